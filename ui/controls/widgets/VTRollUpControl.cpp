/*
 * Builds a titled section from nested layouts: a title row with a tool bar, and below it a frame
 * whose content layout receives the widgets and layouts added later. The parts are created without
 * parents; setLayout at the end of the constructor makes this widget their parent, so Qt deletes
 * them with it.
 */
#include "ui/controls/widgets/VTRollUpControl.h"

#include "ui/common/StyleHelpers.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace lustrane {

VTRollUpControl::VTRollUpControl(const QString& title, int titleSize, QWidget* parent)
    : QWidget(parent), m_title(title) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContentsMargins(0, 0, 0, 0);
    m_outer = new QVBoxLayout;
    m_outer->setContentsMargins(3, 3, 3, 3);
    m_outer->setSpacing(4);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(2, 0, 2, 0);
    auto* titleLabel = new QLabel(title);
    titleLabel->setContentsMargins(0, 0, 15, 0);
    titleLabel->setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), titleSize));
    titleRow->addWidget(titleLabel, 0, Qt::AlignLeft);
    titleRow->addStretch(1);
    m_toolBar = new QToolBar(QStringLiteral("RollUpToolBar"));
    m_toolBar->setContentsMargins(0, 0, 0, 0);
    m_toolBar->setIconSize(QSize(16, 16));
    // Takes up the free width of the tool bar, so actions added after it sit at the right.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setVisible(true);
    m_toolBar->addWidget(spacer);
    titleRow->addWidget(m_toolBar, 0, Qt::AlignRight);
    m_outer->addLayout(titleRow);

    m_frame = new QFrame;
    m_frame->setObjectName(QStringLiteral("RollUpFrame"));
    m_frame->setContentsMargins(0, 0, 0, 0);
    m_frameLayout = new QVBoxLayout;
    m_frameLayout->setContentsMargins(3, 3, 3, 3);
    m_frameLayout->setSpacing(0);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content->setContentsMargins(0, 0, 0, 0);
    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    content->setLayout(m_contentLayout);
    m_frameLayout->addWidget(content, 0);
    m_frame->setLayout(m_frameLayout);
    m_outer->addWidget(m_frame, 0);
    setLayout(m_outer);
}

void VTRollUpControl::AddWidget(QWidget* widget) {
    m_contentLayout->addWidget(widget, 0);
    m_frame->show();
}

// Also clears the 3 pixel margins of the outer layout, which moves the title row and earlier
// content too.
void VTRollUpControl::AddLayout(QLayout* layout) {
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->addLayout(layout, 0);
    m_frame->show();
}

// The icon size only grows: from 16 by 16, an icon of 24 makes it 24 for the whole bar, and a
// later smaller one leaves it there. Asking for 100 by 100 caps the growth at 100.
void VTRollUpControl::AddToolBarAction(QAction* action) {
    m_toolBar->addAction(action);
    QSize size = m_toolBar->iconSize();
    const QSize actual = action->icon().actualSize(QSize(100, 100), QIcon::Normal, QIcon::Off);
    size = size.expandedTo(actual);
    m_toolBar->setIconSize(size);
}

QAction* VTRollUpControl::AddToolBarWidget(QWidget* widget) {
    return m_toolBar->addWidget(widget);
}

// Adds to the margins already set, so calls add up: two calls with 2 give 4 on each side from the
// initial 0.
void VTRollUpControl::GrowContentsMargins(int n) {
    QMargins m = m_frame->contentsMargins();
    m_frame->setContentsMargins(m.left() + n, m.top() + n, m.right() + n, m.bottom() + n);
}

} // namespace lustrane
