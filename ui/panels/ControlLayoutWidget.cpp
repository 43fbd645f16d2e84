#include "ui/panels/ControlLayoutWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace lustrane {

TabWidget::TabWidget(QWidget* parent) : QScrollArea(parent) {
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("TabInner"));
    auto* outer = new QHBoxLayout(inner);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    // Rows sit close, as their labels already part them: the longer pages (Brick Wall's
    // among them) then show their last row whole in a window of the opening size.
    m_column->setSpacing(3);
    m_column->setSizeConstraint(QLayout::SetFixedSize);
    outer->addLayout(m_column);
    outer->addSpacing(10);
    setWidget(inner);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = viewport()->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::NoBrush));
    viewport()->setPalette(palette);
    setFrameShape(QFrame::NoFrame);
    // The page is no stop of the Tab cycle (it would show no focus); Tab goes through its
    // controls, and the page scrolls to the one with the focus.
    setFocusPolicy(Qt::NoFocus);
}

void TabWidget::addToColumn(QWidget* widget) {
    m_column->addWidget(widget);
}

void TabWidget::wheelEvent(QWheelEvent* event) {
    // Parameter pages never scroll sideways: the wheel goes on to the pane.
    if (!acceptsHorizontalWheel && qAbs(event->angleDelta().x()) > qAbs(event->angleDelta().y())) {
        event->ignore();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

ControlLayoutWidget::ControlLayoutWidget(int mode, QWidget* parent) : QWidget(parent), m_mode(mode) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (mode == 1) {
        auto* frame = new QFrame;
        frame->setContentsMargins(0, 0, 0, 0);
        frame->setFrameShape(QFrame::Box);
        m_pageLayout = new QVBoxLayout(frame);
        m_pageLayout->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        return;
    }
    m_tabs = new ButtonTabWidget;
    m_tabs->setContentsMargins(0, 0, 0, 0);
    m_tabs->setObjectName(QStringLiteral("parameterPane"));
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar { font-size:10.5pt; }"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setObjectName(QStringLiteral("rightSidePane"));
    outer->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ControlLayoutWidget::currentTabChanged);
}

} // namespace lustrane
