/*
 * Checks what the effect window does when its effect changes, whether by the switcher, by a preset
 * click or by a bad value. A change is pushed as FilterMode through OnUIParameterChanged or by
 * emitting a tree's itemClicked, and the tests then compare the shown pane, the visible presets,
 * the notices, the OK button and the parameter map. The effect registry is shared by the process,
 * so the test that alters an entry puts it back. The last tests look at who owns the panes and at
 * the names each effect keeps.
 */
#include "WindowTestSupport.h"

#include "app/BaseGraphicsApplication.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/window/NotificationPanel.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <tuple>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using WindowSwitch = WindowFixture;

// Gives an empty string for a code that is not registered, so it can be used in trace messages for
// any code.
QString effectName(int code) {
    const EffectIdentity* identity = registeredEffect(code);
    return identity ? QString::fromLatin1(identity->displayName) : QString();
}

// The categories of the presets a tree shows.
QStringList visibleCategories(SettingsTreeWidget* tree) {
    QStringList categories;
    // The iterator also visits hidden items, and hiding a category leaves the flags of its presets
    // unchanged. So each item's parents are checked up to the root. Items without a path are
    // categories, not presets, and are skipped; a preset's parent supplies the category name.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        bool visible = true;
        for (QTreeWidgetItem* p = *it; p && visible; p = p->parent())
            visible = !p->isHidden();
        if (visible && !(*it)->data(0, SettingsTreeWidget::kPathRole).toString().isEmpty())
            categories << (*it)->parent()->text(0);
    }
    // Several presets share a category, so it is listed once, in the order of the tree.
    categories.removeDuplicates();
    return categories;
}

} // namespace

TEST_F(WindowSwitch, EveryEffectShowsItsPageAndPresets) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    ASSERT_EQ(window->effectPanels().size(), 33u);
    // Goes through the effects in one window, so each page is reached by a switch from the one
    // before it, as in use.
    for (std::int32_t code : effectPanelCodes()) {
        SCOPED_TRACE(effectName(code).toStdString());
        window->OnUIParameterChanged(keys::FilterMode, code); // as the switcher reports a choice
        const auto& panel = window->effectPanels().at(code);
        // The window must show this panel's own container, not a copy or the previous effect's
        // pane.
        ASSERT_EQ(window->parameterPane(), panel->container);
        EXPECT_TRUE(panel->container->isVisible());
        ASSERT_GT(panel->container->tabs()->count(), 0) << "never a blank pane";
        // Null for an effect with real controls; then the check of the placeholder text does not
        // apply.
        auto* placeholder = dynamic_cast<PlaceholderUI*>(panel.get());
        if (placeholder) {
            EXPECT_EQ(
                placeholder->label()->text(),
                QString("The controls of %1 come in a later version; choose one of its presets on the left.")
                    .arg(effectName(code)));
        }
        // Compared by its beginning, so a category that adds words to the effect's name still
        // belongs to it.
        for (const QString& category : visibleCategories(window->factoryTree()))
            EXPECT_TRUE(category.startsWith(effectName(code))) << category.toStdString();
        EXPECT_EQ(window->effectSwitch()->currentEffect(), code);
        // OK depends on whether the effect can render, not on whether it has controls.
        EXPECT_EQ(window->okButton()->isEnabled(), registeredEffect(code)->renders);
    }
    // Choosing an effect alone does not mark the setting modified.
    EXPECT_FALSE(general->currentParameters().value(keys::SettingModified).toBool());
}

TEST_F(WindowSwitch, NoticesOfTheEffectAndOfAnEffectThatCannotRender) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    // This effect brings its own notice as soon as it is chosen, with no change to any parameter.
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubL"));
    ASSERT_TRUE(window->notificationPanel()->isVisible());
    EXPECT_TRUE(window->notificationPanel()->message().contains("requires a shape in a layer or a selection"))
        << window->notificationPanel()->message().toStdString();

    // An effect without a renderer: a critical notice and OK off, until a rendering effect comes back.
    const EffectIdentity original = *registeredEffect(fourCC("lubW"));
    // Both the original entry and this one are copies, since registering replaces what the
    // registry holds.
    EffectIdentity withoutRenderer = original;
    withoutRenderer.renders = false;
    // The creator is fetched before registering, because both registrations below need it.
    const EffectFilterCreator creator = effectFilterCreator(original.code);
    registerEffectFilter(withoutRenderer, creator);
    window->OnUIParameterChanged(keys::FilterMode, original.code);
    EXPECT_EQ(window->notificationPanel()->message(), "Brick Wall cannot render in this build yet.");
    EXPECT_EQ(window->notificationPanel()->type(), NotifyCritical);
    EXPECT_FALSE(window->okButton()->isEnabled());
    // Put back before the next switch, so that later tests find Brick Wall able to render.
    registerEffectFilter(original, creator);
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubV"));
    EXPECT_TRUE(window->okButton()->isEnabled());
}

TEST_F(WindowSwitch, APresetSwitchesTheEffectAndItsPreviewRenders) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    struct Case {
        const char* category;
        const char* name;
        std::int32_t code;
    };
    // Each preset belongs to another effect than the one showing, so each click has to switch the
    // effect as well as load the setting.
    for (const Case& c : {Case{"Bevel", "Chiselled Stone", fourCC("lubV")},
                          Case{"Backlight", "Sunburst", fourCC("lubL")}, Case{"Star", "", fourCC("lusT")}}) {
        SCOPED_TRACE(c.category);
        // An empty name is filled from the shipped files: "Star__Name.f1s" loses the part before
        // the underscores and the four characters of ".f1s", which leaves "Name".
        QString name = QString::fromLatin1(c.name);
        if (name.isEmpty()) {
            // The first shipped preset of an effect whose page is the placeholder.
            for (const QString& file : QDir(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets"))
                                           .entryList({QString(c.category) + "__*.f1s"}))
                name = file.section("__", 1).chopped(4);
        }
        const QString path =
            folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + QString(c.category) + "__" + name + ".f1s";
        // A wrong path gives null, so the ASSERT below prints the path instead of letting the
        // click use it.
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        const int stepsBefore = window->undoSteps().size();
        emit window->factoryTree()->itemClicked(item, 0); // as a click on the preset
        QCoreApplication::processEvents();
        // Effect and parameters change together, yet the click must add a single undo step.
        EXPECT_EQ(window->undoSteps().size(), stepsBefore + 1);
        EXPECT_EQ(effect(), c.code);
        EXPECT_EQ(window->parameterPane(), window->effectPanels().at(c.code)->container);
        // Only the first four letters are compared, for instance "Beve". With no visible category,
        // value(0) is empty and the check fails.
        EXPECT_EQ(visibleCategories(window->factoryTree()).value(0).left(4), QString(c.category).left(4));
        // Rendering runs in the background and can be slow, hence the longer limit.
        EXPECT_TRUE(waitFor([&] { return window->isPreviewDone(); }, 30000)) << "the preview renders";
    }
}

// Two kinds of bad input, an unknown effect code and a broken preset file. Neither may change the
// page, the current setting or the file.
TEST_F(WindowSwitch, ABadPushedValueOrUserPresetChangesNothing) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    const ParameterMap before = general->currentParameters();
    // An effect code that names no panel: the page stays, nothing is lost.
    ControlLayoutWidget* pane = window->parameterPane();
    window->OnUIParameterChanged(keys::FilterMode, fourCC("abcd"));
    EXPECT_EQ(window->parameterPane(), pane);
    // The count shows that looking up the unknown code did not add an entry to the map of panels.
    EXPECT_EQ(window->effectPanels().size(), 33u);
    window->OnUIParameterChanged(keys::FilterMode, before.value(keys::FilterMode));

    // A malformed user preset: the tree says so, and the current setting stays.
    const QString user = folder() + "/user/Vantroke/Lustrane 7/Lustrane/Mine__Broken.f1s";
    QFile file(user);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Setting><not closed");
    file.close();
    // The hash is taken before the window sees the file, to show later that it was not rewritten.
    const QByteArray bytes = fileHash(user);
    const ParameterMap current = general->currentParameters();
    // The file was written after the window opened, so the tree has to be filled again to find it.
    window->userTree()->PopulateList();
    EXPECT_TRUE(waitFor([&] { return !window->userTree()->isFilling(); }));
    QTreeWidgetItem* item = window->userTree()->itemForPath(user);
    // The tree may leave a malformed file out. Then there is nothing to click, and the two checks
    // at the end still apply.
    if (item) {
        emit window->userTree()->itemClicked(item, 0);
        ASSERT_FALSE(answers.notices.isEmpty());
        EXPECT_TRUE(answers.notices.last().contains("Broken")) << answers.notices.last().toStdString();
    }
    EXPECT_EQ(general->currentParameters(), current);
    EXPECT_EQ(fileHash(user), bytes);
}

TEST_F(WindowSwitch, ThePanesOfEveryEffectGoWithTheWindow) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    // Shown once, or never: either way the pane belongs to the window.
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubL"));
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubW"));
    // A QPointer turns null when its object is deleted, so it can tell afterwards whether a pane
    // is gone.
    std::vector<QPointer<ControlLayoutWidget>> panes;
    // Collected before the window is destroyed, because effectPanels() cannot be asked after that.
    // Most panes in this list were never shown.
    for (const auto& entry : window->effectPanels())
        panes.emplace_back(entry.second->container);
    window->close();
    window.reset();
    for (const QPointer<ControlLayoutWidget>& pane : panes)
        EXPECT_TRUE(pane.isNull());
}

// Each effect keeps the name of its own setting: switching away and back names the map after
// the preset again, unmodified, in every language field the last-used setting stores.
TEST_F(WindowSwitch, SwitchingBackNamesTheSettingAfterTheEffectsPreset) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    const std::int32_t brick = effect();
    const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/Bevel__Chiselled Stone.f1s";
    QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
    ASSERT_TRUE(item);
    emit window->factoryTree()->itemClicked(item, 0);
    QCoreApplication::processEvents();
    const std::int32_t bevel = effect();
    ASSERT_NE(bevel, brick);
    // Asked from the filter, which keeps a name per effect, while Bevel is the current one.
    const QString brickName = general->filter()->settingName(brick);
    // Brick comes first because Bevel is current at this point, so both rounds are real switches
    // back to an effect used before.
    for (const auto& [code, name, category] :
         {std::tuple{brick, brickName, general->filter()->category(brick)},
          std::tuple{bevel, QString("Chiselled Stone"), QString("Bevel")}}) {
        window->OnUIParameterChanged(keys::FilterMode, code);
        QCoreApplication::processEvents();
        const ParameterMap& map = general->currentParameters();
        SCOPED_TRACE(name.toStdString());
        // The name and category in the map must follow the switch, not stay with the effect that
        // was left.
        EXPECT_EQ(map.value(keys::SettingName).toString(), name);
        EXPECT_EQ(map.value(keys::SettingCategory).toString(), category);
        EXPECT_FALSE(map.value(keys::SettingModified).toBool());
        EXPECT_FALSE(map.value(keys::UserSetting).toBool());
        // The language maps are looked up in the interface language, and their entries must agree
        // with the plain name and category above.
        const QString language = BaseGraphicsApplication::uiLanguage();
        EXPECT_EQ(map.value(keys::LanguageNames).toMap().value(language).toString(), name);
        EXPECT_EQ(map.value(keys::LanguageCategories).toMap().value(language).toString(), category);
    }
}
