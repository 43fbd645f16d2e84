#include "WindowTestSupport.h"

#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollBar>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using WindowPages = WindowFixture;

// Where a widget's box lies inside an ancestor's.
QRect boxIn(QWidget* widget, QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

// In a window of the opening size, no control of any page is cut: every row lies inside its
// page, every part inside its row and no smaller than it asks, and the page scrolls to its end.
TEST_F(WindowPages, EveryControlOfEveryPageFitsAndCanBeScrolledTo) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    window->show();
    QCoreApplication::processEvents();
    int pagesSeen = 0;
    for (const auto& [code, panel] : window->effectPanels()) {
        window->OnUIParameterChanged(keys::FilterMode, code);
        QCoreApplication::processEvents();
        ButtonTabWidget* pages = panel->container ? panel->container->tabs() : nullptr;
        if (!pages)
            continue;
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            auto* page = qobject_cast<TabWidget*>(pages->widget(i));
            if (!page)
                continue;
            ++pagesSeen;
            const std::string where = pages->tabText(i).toStdString() + " of effect " + std::to_string(code);
            QWidget* inner = page->widget();
            EXPECT_LE(inner->height() - page->viewport()->height(), page->verticalScrollBar()->maximum())
                << where;
            QVBoxLayout* column = page->controlColumn();
            for (int r = 0; r < column->count(); ++r) {
                QWidget* row = column->itemAt(r)->widget();
                if (!row || !row->isVisibleTo(inner))
                    continue;
                const std::string what = where + ", " + row->metaObject()->className();
                EXPECT_TRUE(inner->rect().contains(boxIn(row, inner))) << what;
                EXPECT_GE(row->height(), row->minimumSizeHint().height()) << what;
                for (QWidget* part : row->findChildren<QWidget*>()) {
                    // A scroll area's own hint asks for room for its scroll bars, not for its content.
                    if (!part->isVisibleTo(row) || part->isWindow() ||
                        qobject_cast<QAbstractScrollArea*>(part) ||
                        qobject_cast<QAbstractScrollArea*>(part->parentWidget()))
                        continue;
                    EXPECT_TRUE(row->rect().contains(boxIn(part, row)))
                        << what << " / " << part->metaObject()->className();
                }
            }
        }
    }
    EXPECT_GT(pagesSeen, 33);

    // The page a new user met cut at its Random Seed row shows it whole at the opening size of
    // a 1280 x 800 screen.
    window->setGeometry(FilterWindow::defaultGeometry({0, 0, 1280, 800}, window->minimumSizeHint()));
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubW"));
    ButtonTabWidget* brickPages = window->effectPanels().at(fourCC("lubW"))->container->tabs();
    brickPages->setCurrentIndex(0);
    QCoreApplication::processEvents();
    auto* basic = qobject_cast<TabWidget*>(brickPages->widget(0));
    ASSERT_TRUE(basic);
    EXPECT_LE(basic->widget()->height(), basic->viewport()->height());
}
