/*
 * Runs a whole filter window over a sample image and checks its settings pane: the two preset
 * tabs, their linked search fields and the F5 key. build() makes the host adapter, then the filter
 * service on it, then the window, and returns once both preset trees are filled. Tests then act
 * through key presses, clicks and signals and read the result from the widgets and from the
 * service's current parameters. A preset file that a test needs must be in place before build(),
 * because the window lists the folder as it starts.
 */
#include "WindowTestSupport.h"

#include "filter/PresetReaders.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/window/LineEditWithButton.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// A window that offers a mode filter on each presets page.
class FilteringWindow : public FilterWindow {
public:
    // Holds the filters in the order the window asked for them: the factory page's first, then the
    // user page's.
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
    // Window is the type to build, so a test can pass a subclass. InitializeUI runs after
    // construction, when a virtual call such as CreateModeFilter reaches the subclass.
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
        // The trees may still be filling after show(), and a test that counted presets then would
        // get a partial number.
        EXPECT_TRUE(waitFor([&] {
            return built->factoryTree() && !built->factoryTree()->isFilling() && !built->userTree()->isFilling();
        }));
        return built;
    }
    // A factory preset under the neutral setting's name and the empty category: a Brick Wall
    // preset renamed. Its path.
    QString addNeutralPreset() {
        QFile source(
            QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets/Brick Wall__Concrete Blocks.f1s"));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        const QByteArray from = R"(name="Concrete Blocks" category="Brick Wall")";
        // The replacement needs this exact text. If it were absent, replace() would change nothing
        // and the file would keep its old name.
        EXPECT_TRUE(text.contains(from));
        text.replace(from, R"(name="Factory Default" category="")");
        const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/__Factory Default.f1s";
        QFile target(path);
        EXPECT_TRUE(target.open(QIODevice::WriteOnly) && target.write(text) == text.size());
        return path;
    }
    static int shownPresets(SettingsTreeWidget* tree) {
        int n = 0;
        // Visible items without children are counted as presets, so category headings that hold
        // presets are left out.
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
    // Keyboard focus takes effect only in the active window.
    QApplication::setActiveWindow(plain.get());
    factory->setFocus();
    QTest::keyClicks(factory, "stone");
    // Typing in one field is passed on to the other, so the user tree is searched for the same
    // text.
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
    // The counts and positions rely on one call for each page, with the factory page first.
    ASSERT_EQ(filtering->made.size(), 2) << "one for each page";
    EXPECT_TRUE(filtering->made[0]->isAncestorOf(filtering->factorySearchField()));
    EXPECT_TRUE(filtering->made[1]->isAncestorOf(filtering->userSearchField()));
    EXPECT_TRUE(filtering->factorySearchField()->isVisible());
    filtering.reset();
}

// F5 in the plain window loads its factory preset "Factory Default" as a click on it would,
// shows the whole tree again and records one undo step; without that preset the setting
// stays and the controls are only told it again.
TEST_F(PlainWindow, F5LoadsTheFactoryDefaultPresetAsOneUndoStep) {
    // The round with the preset comes first and removes its file at the end, so the second round
    // finds none.
    for (const bool withPreset : {true, false}) {
        SCOPED_TRACE(withPreset);
        // The file is written before the window is built, so that the factory tree lists it.
        const QString preset = withPreset ? addNeutralPreset() : QString();
        std::unique_ptr<FilterWindow> plain = build<FilterWindow>();
        QApplication::setActiveWindow(plain.get());
        ASSERT_TRUE(applySettingByName(*general, "Brick Wall, Old Red Brick"));
        // Records the unedited setting; the edit below becomes a second step on top of it.
        plain->AddStepToUndoStack();
        std::int32_t key = 0;
        for (std::int32_t k : parameterKeysOfEffect(codes::BrickWall))
            if (parameterType(k) == 2 && !key)
                key = k;
        ASSERT_NE(key, 0);
        // The value is moved by 7 so that it can be recognised later, both when F5 replaces it and
        // when undo brings it back.
        const int edited = general->currentParameters().value(key).toInt() + 7;
        plain->OnUIParameterChanged(key, edited);
        plain->AddStepToUndoStack();
        // Leaves a search in place, so that the emptied fields after F5 show that the whole tree
        // is back.
        QTest::keyClicks(plain->factorySearchField(), "stone");
        // A copy, taken before the key press. The variable now, further down, is a reference and
        // follows the service's live map.
        const ParameterMap before = general->currentParameters();
        const int stepsBefore = plain->undoSteps().size();
        QSignalSpy told(plain.get(), &FilterWindow::CurrentParametersChanged);

        QTest::keyClick(plain->previewView(), Qt::Key_F5);
        const ParameterMap& now = general->currentParameters();
        EXPECT_TRUE(plain->factorySearchField()->text().isEmpty());
        EXPECT_TRUE(plain->userSearchField()->text().isEmpty());
        EXPECT_GE(told.count(), now.size()) << "every control hears the setting";
        // A freshly loaded preset is unmodified. Without one, the earlier edit still stands and so
        // does its mark, in the map and in the title.
        EXPECT_EQ(now.value(keys::SettingModified).toBool(), !withPreset);
        EXPECT_EQ(plain->windowTitle().contains("(modified)"), !withPreset)
            << plain->windowTitle().toStdString();
        if (withPreset) {
            // The preset file is read a second time, apart from the window, to get the values F5
            // should have loaded.
            ParameterMap expected = newParameterMap();
            bool changed = false;
            ASSERT_TRUE(readPresetFileHook(preset, expected, changed));
            EXPECT_EQ(now.value(keys::SettingName).toString(), "Factory Default");
            EXPECT_EQ(now.value(keys::SettingCategory).toString(), "");
            EXPECT_FALSE(now.value(keys::UserSetting).toBool());
            for (std::int32_t k : parameterKeysOfEffect(codes::BrickWall)) {
                // Only parameters that the file itself sets are compared.
                if (expected.contains(k)) {
                    EXPECT_EQ(now.value(k), expected.value(k)) << k;
                }
            }
            // If the preset happened to hold the edited value, the undo check below would prove
            // nothing.
            ASSERT_NE(now.value(key).toInt(), edited);
            ASSERT_TRUE(plain->factoryTree()->currentItem());
            EXPECT_EQ(plain->factoryTree()->currentItem()->text(0), "Factory Default");
            EXPECT_EQ(plain->settingsTabs()->currentIndex(), 0);
            ASSERT_EQ(plain->undoSteps().size(), stepsBefore + 1);
            EXPECT_EQ(plain->undoSteps().last(), now);
            // Again at once: nothing changed, so no step.
            QTest::keyClick(plain->previewView(), Qt::Key_F5);
            EXPECT_EQ(plain->undoSteps().size(), stepsBefore + 1);
            // The step before it is one undo away.
            plain->Undo();
            // F5 added just one step, so a single undo passes over the loaded preset and reaches
            // the edit.
            EXPECT_EQ(general->currentParameters().value(key).toInt(), edited);
        } else {
            EXPECT_EQ(now, before);
            EXPECT_EQ(now.value(key).toInt(), edited);
            EXPECT_EQ(plain->undoSteps().size(), stepsBefore) << "the map equals the newest step";
            // An edit not yet recorded becomes a step of its own.
            plain->OnUIParameterChanged(key, edited + 1);
            QTest::keyClick(plain->previewView(), Qt::Key_F5);
            // With no preset to load, F5 keeps the unrecorded edit and records it, so one step is
            // added and it holds edited + 1.
            EXPECT_EQ(general->currentParameters().value(key).toInt(), edited + 1);
            ASSERT_EQ(plain->undoSteps().size(), stepsBefore + 1);
            EXPECT_EQ(plain->undoSteps().last().value(key).toInt(), edited + 1);
        }
        // The window goes first, as it works on the service, and the service goes before the next
        // build() replaces the adapter it was given. The cleared pointers keep later code from
        // reaching the destroyed service.
        plain.reset();
        destroyGeneralFilter(service);
        service = nullptr;
        general = nullptr;
        if (withPreset)
            QFile::remove(preset);
    }
}
