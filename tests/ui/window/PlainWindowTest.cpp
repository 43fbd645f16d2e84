#include "WindowTestSupport.h"

#include "ui/controls/RadioGroupControl.h"
#include "ui/window/LineEditWithButton.h"

#include <QTabWidget>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// A window that offers a mode filter on each presets page.
class FilteringWindow : public FilterWindow {
public:
    QList<RadioGroupControl*> made;

protected:
    RadioGroupControl* CreateModeFilter() override {
        auto* filter = new RadioGroupControl(keys::FilterMode, tr("Settings"), QString(), 1, 1);
        filter->AddButton(0, tr("All"), QString());
        made.append(filter);
        return filter;
    }
};

class PlainWindow : public WindowFixture {
protected:
    template <typename Window>
    std::unique_ptr<Window> build() {
        adapter = std::make_unique<StandaloneHostAdapter>();
        adapter->addFiles({copySample("landscape.jpg")});
        service = createGeneralFilter(adapter.get(), 0);
        general = dynamic_cast<GeneralFilter*>(service);
        auto built = std::make_unique<Window>();
        built->setStartSettingGiven(true);
        built->InitializeUI();
        built->show();
        EXPECT_TRUE(waitFor([&] {
            return built->factoryTree() && !built->factoryTree()->isFilling() && !built->userTree()->isFilling();
        }));
        return built;
    }
    static int shownPresets(SettingsTreeWidget* tree) {
        int n = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            n += !(*it)->isHidden() && (*it)->childCount() == 0;
        return n;
    }
};

} // namespace

// The plain window's settings pane: both trees in their tabs, searched from either field.
TEST_F(PlainWindow, ItsSettingsPaneListsAndSearchesBothTrees) {
    std::unique_ptr<FilterWindow> plain = build<FilterWindow>();
    QTabWidget* tabs = plain->settingsTabs();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Factory");
    EXPECT_EQ(tabs->tabText(1), "User");
    EXPECT_EQ(plain->factoryTree()->kind(), SettingsTreeWidget::FactoryPresets);
    EXPECT_EQ(plain->userTree()->kind(), SettingsTreeWidget::UserPresets);
    EXPECT_TRUE(plain->factoryTree()->isHeaderHidden());
    const int all = shownPresets(plain->factoryTree());
    ASSERT_GT(all, 0);

    auto* factory = qobject_cast<LineEditWithButton*>(plain->factorySearchField());
    auto* user = qobject_cast<LineEditWithButton*>(plain->userSearchField());
    ASSERT_TRUE(factory && user);
    EXPECT_TRUE(factory->isVisible()) << "without a mode filter the field sits above the tree";
    QApplication::setActiveWindow(plain.get());
    factory->setFocus();
    QTest::keyClicks(factory, "stone");
    EXPECT_EQ(user->text(), "stone");
    EXPECT_LT(shownPresets(plain->factoryTree()), all);
    EXPECT_GT(shownPresets(plain->factoryTree()), 0);
    // Clearing is no edit: the other field keeps its text.
    QTest::mouseClick(user->button(), Qt::LeftButton);
    EXPECT_TRUE(user->text().isEmpty());
    EXPECT_EQ(factory->text(), "stone");

    // Choosing a preset of a tree brings its tab to the front.
    emit plain->userTree()->SettingSelected();
    EXPECT_EQ(tabs->currentIndex(), 1);
    emit plain->factoryTree()->SettingSelected();
    EXPECT_EQ(tabs->currentIndex(), 0);
    plain.reset();
}

TEST_F(PlainWindow, AModeFilterTakesTheSearchFieldOnItsLastLine) {
    std::unique_ptr<FilteringWindow> filtering = build<FilteringWindow>();
    ASSERT_EQ(filtering->made.size(), 2) << "one for each page";
    EXPECT_TRUE(filtering->made[0]->isAncestorOf(filtering->factorySearchField()));
    EXPECT_TRUE(filtering->made[1]->isAncestorOf(filtering->userSearchField()));
    EXPECT_TRUE(filtering->factorySearchField()->isVisible());
    filtering.reset();
}
