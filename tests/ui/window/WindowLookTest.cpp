/*
 * Writes PNG pictures of the filter window, its effect panels and its dialogs into the folder
 * named by LUSTRANE_LOOK_DIR, and skips the tests when none is given. A test opens the window,
 * picks an effect by reporting its code under keys::FilterMode, lets settle() wait for the preview
 * and then calls shoot(); shootPages() does this for a whole panel. The few checks mostly concern
 * saving and sizes, since the look itself is for a person to judge. The reflection map test also
 * swaps the program-wide map services and must put them back.
 */
#include "WindowTestSupport.h"

#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include "app/RenderErrorDialog.h"
#include "app/StandAloneProgressAbort.h"
#include "ui/controls/BevelEditorControl.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/controls/widgets/VTColorDialog.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/ZoomLineEdit.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/reflectionmaps/ReflectionMapLibrary.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Pictures of the window for a person to look at; only with a folder to write them to
// (the xvfb-labelled test gives one).
class WindowLook : public WindowFixture {
protected:
    // Skipping here, before the base SetUp() has run, means that no fixture is built and the test
    // body does not start. An empty variable counts the same as one that is not set.
    void SetUp() override {
        m_out = qEnvironmentVariable("LUSTRANE_LOOK_DIR");
        if (m_out.isEmpty())
            GTEST_SKIP() << "set LUSTRANE_LOOK_DIR to write the pictures";
        QDir().mkpath(m_out);
        WindowFixture::SetUp();
    }
    // A failed save marks the test as failed but returns only from this method, so the remaining
    // pictures are still taken.
    void shoot(const QString& name) {
        QCoreApplication::processEvents();
        // The wait keeps the event loop running, so late repaints and popups can reach the screen
        // before it is grabbed.
        QTest::qWait(200);
        // The whole screen where there is one, so popups show too.
        QPixmap picture = QGuiApplication::platformName() == "offscreen"
                              ? window->grab()
                              : QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(picture.save(m_out + "/" + name + ".png")) << name.toStdString();
    }
    // What waitFor() returns is not looked at: when the limit runs out, the picture is taken with
    // the preview as it stands.
    void settle() {
        waitFor([&] { return window->isPreviewDone(); }, 20000);
    }
    // The window at a size that shows every control of a page.
    void openLarge(const char* setting) {
        open({copySample("landscape.jpg")}, setting);
        window->move(10, 10);
        window->resize(1250, 900);
    }
    // Every page of the effect's panel, as "<name>-page-N".
    ButtonTabWidget* shootPages(std::int32_t code, const QString& name) {
        // The effect is switched first and its panel looked up after that. The lookup by code
        // takes for granted that a panel for it exists by then.
        window->OnUIParameterChanged(keys::FilterMode, code);
        ButtonTabWidget* pages = window->effectPanels().at(code)->container->tabs();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            settle();
            // Pages are numbered from 1 in the names, so index 0 of "fire" is saved as
            // "fire-page-1.png".
            shoot(QStringLiteral("%1-page-%2").arg(name).arg(i + 1));
        }
        // The last page is left open. A caller that goes on with the first page has to set index 0
        // itself.
        return pages;
    }
    QString m_out;
};

} // namespace

TEST_F(WindowLook, PlaceholderSplitSwitcherAndBatch) {
    open({copySample("landscape.jpg"), copySample("star.tif")}, "Chrome");
    window->move(10, 10);
    window->resize(1250, 900);
    settle();
    shoot("batch-of-two-placeholder");

    window->splitModeBox()->setCurrentIndex(2);
    settle();
    shoot("split-view");
    // Set back before going on, so that the split does not show in the later pictures.
    window->splitModeBox()->setCurrentIndex(0);

    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubL"));
    settle();
    shoot("backlight-notice");

    QMetaObject::invokeMethod(window->effectSwitch(), "OnChangeFilterModeClicked");
    // Time for the popup to open, as the call above does not wait for it.
    QTest::qWait(400);
    shoot("switcher-popup");
    // The popup must be gone before the next picture, where it would cover part of the window in a
    // grab of the whole screen.
    if (window->effectSwitch()->popup())
        window->effectSwitch()->popup()->hide();

    // Positions count from 0, so this goes to the second picture, star.tif. ClearAndSelect leaves
    // it as the only one selected.
    window->batchStrip()->GotoIndex(1, QItemSelectionModel::ClearAndSelect, true, false, false);
    settle();
    shoot("batch-second-image");
}

TEST_F(WindowLook, AnimalFurAndBrickWallPages) {
    openLarge("Brick Wall");
    for (const auto& effect : {std::make_pair(fourCC("lufU"), QString("animal-fur")),
                               std::make_pair(fourCC("lubW"), QString("brick-wall"))}) {
        window->OnUIParameterChanged(keys::FilterMode, effect.first);
        // The tabs are asked for again after each switch, so no pointer from the effect before is
        // used.
        QTabWidget* tabs = window->parameterPane()->tabs();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            settle();
            shoot(effect.second + "-page-" + QString::number(page + 1));
        }
    }
    // The pattern controls greyed out for the picture's own colours.
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lufU"));
    window->parameterPane()->tabs()->setCurrentIndex(0);
    // Every list in the pane goes to its first entry, not just the one that governs the pattern
    // controls.
    for (auto* list : window->parameterPane()->findChildren<ListBoxControl*>())
        list->comboBox()->setCurrentIndex(0);
    // The change of lists starts a new preview, so the wait is needed here as it is after a change
    // of page.
    settle();
    shoot("animal-fur-original-image");
}

TEST_F(WindowLook, BacklightAndBevelPages) {
    openLarge("Backlight");
    for (const auto& effect :
         {std::make_pair(fourCC("lubL"), "backlight"), std::make_pair(fourCC("lubV"), "bevel")})
        shootPages(effect.first, effect.second);
}

TEST_F(WindowLook, BrushedMetalToIciclesPages) {
    openLarge("Brushed Metal");
    const std::pair<std::int32_t, const char*> effects[] = {
        {fourCC("lubM"), "brushed-metal"}, {fourCC("lucL"), "clouds"},    {fourCC("lucO"), "corona"},
        {fourCC("ludR"), "drip"},          {fourCC("lueL"), "electrify"}, {fourCC("lufI"), "fire"},
        {fourCC("lugL"), "glow"},          {fourCC("luiC"), "icicles"}};
    for (const auto& effect : effects)
        shootPages(effect.first, effect.second);
    // Greyed out: the camera and horizon under a seamless tile, the drip controls without drips,
    // the ice height under a whole sheet. The controls show the value, then report it.
    const auto set = [&](std::int32_t code, std::int32_t key, const QVariant& value) {
        window->OnUIParameterChanged(keys::FilterMode, code);
        for (ParameterControl* c :
             window->effectPanels().at(code)->container->findChildren<ParameterControl*>())
            if (c->GetKeys().contains(key))
                c->SetValueWithKey(key, value);
        window->OnUIParameterChanged(key, value);
    };
    set(fourCC("lucL"), fourCC("CLst"), true);
    // All pages are taken again under a second name, so the greyed-out pictures lie beside the
    // plain ones and do not overwrite them.
    shootPages(fourCC("lucL"), "clouds-seamless");
    set(fourCC("ludR"), fourCC("DRdl"), QStringLiteral("0 1179869540"));
    shootPages(fourCC("ludR"), "drip-no-drips");
    set(fourCC("luiC"), fourCC("ICes"), true);
    shootPages(fourCC("luiC"), "icicles-whole-sheet");
}

// Every page of the five panels with layer fills, over the sample.
TEST_F(WindowLook, LayerFillPanelPages) {
    openLarge("Extrude");
    const std::pair<std::int32_t, const char*> effects[] = {{fourCC("lueX"), "extrude"},
                                                            {fourCC("lurS"), "reptile-skin"},
                                                            {fourCC("lusL"), "swirl"},
                                                            {fourCC("lutN"), "texture-noise"},
                                                            {fourCC("luwE"), "weave"}};
    for (const auto& effect : effects)
        shootPages(effect.first, effect.second);
}

// The four effects placed by handles in the preview: every page, and the handles over the
// photograph at two zoom levels.
TEST_F(WindowLook, HandlePanelsAndTheirHandles) {
    openLarge("Lightning");
    for (const auto& effect :
         {std::make_pair(fourCC("luLi"), "lightning"), std::make_pair(fourCC("lumT"), "motion-trail"),
          std::make_pair(fourCC("lusH"), "shadow"), std::make_pair(fourCC("lusT"), "star")}) {
        // shootPages() ends on the last page, so the first is brought back for the pictures of the
        // handles.
        shootPages(effect.first, effect.second)->setCurrentIndex(0);
        for (double zoom : {0.25, 1.0}) {
            window->previewView()->setZoomLevel(zoom);
            settle();
            // The factor becomes a whole percentage: 0.25 gives "zoom-25" and 1.0 gives
            // "zoom-100". The conversion cuts off decimals, so a factor such as 0.29, whose
            // product falls just under 29, would be named 28.
            shoot(QStringLiteral("%1-handles-zoom-%2").arg(effect.second).arg(int(zoom * 100)));
        }
    }
    // Back to a zoom without scroll bars: the view scrolls while a scrolled scene is torn down.
    window->previewView()->setZoomLevel(0.125);
    settle();
}

TEST_F(WindowLook, MarbleToWoodPages) {
    openLarge("Marble");
    const std::pair<std::int32_t, const char*> effects[] = {{MarbleFilter::kCode, "marble"},
                                                            {RustFilter::kCode, "rust"},
                                                            {SmokeFilter::kCode, "smoke"},
                                                            {SnowDriftFilter::kCode, "snow-drift"},
                                                            {SquintFilter::kCode, "squint"},
                                                            {StoneWallFilter::kCode, "stone-wall"},
                                                            {WaterDropsFilter::kCode, "water-drops"},
                                                            {WoodFilter::kCode, "wood"}};
    for (const auto& effect : effects)
        shootPages(effect.first, effect.second);
    // Each panel's greyed-out state on its first page.
    const struct {
        std::int32_t effect;
        std::int32_t key;
        // A QVariant, because the rows mix switches with the text form of a scaled value.
        QVariant value;
        const char* name;
    } greyed[] = {
        {MarbleFilter::kCode, MarbleFilter::kStyle, MarbleFilter::kLayered, "marble-layered"},
        {RustFilter::kCode, RustFilter::kSeamless, true, "rust-seamless"},
        {SnowDriftFilter::kCode, SnowDriftFilter::kDriftHeight,
         ScaledValue(codes::AdaptiveScaling, 0).toString(), "snow-drift-flat"},
        {WoodFilter::kCode, WoodFilter::kSeamless, true, "wood-seamless"},
    };
    for (const auto& g : greyed) {
        // The order matters: the effect first, then its page, then the parameter, so that the
        // value is reported while its own effect is the current one.
        window->OnUIParameterChanged(keys::FilterMode, g.effect);
        window->effectPanels().at(g.effect)->container->tabs()->setCurrentIndex(0);
        window->OnUIParameterChanged(g.key, g.value);
        // The snow drift picture needs two values at zero: the height from the table and this one.
        if (g.effect == SnowDriftFilter::kCode)
            window->OnUIParameterChanged(SnowDriftFilter::kDustBright, 0);
        window->CopyCurrentParametersToControls(); // the reporting control is not told back
        settle();
        shoot(g.name);
    }
}

TEST_F(WindowLook, ReflectionMapPanelsAndTrees) {
    // The shipped maps where the effects read them, and one imported map of the user's.
    const QString factory = folder() + "/common/Vantroke/Lustrane 7";
    const QString user = folder() + "/user/Vantroke/Lustrane 7";
    // QFile::copy() does not create folders, so both must exist before the maps are copied.
    QDir().mkpath(factory + "/ReflectionMaps");
    QDir().mkpath(user + "/ReflectionMaps");
    const QDir maps(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps"));
    // The results of the copies are not checked; a file that is already there is left as it is,
    // since QFile::copy() does not overwrite.
    for (const QString& file : maps.entryList({"*.jpg", "*.f1s"}, QDir::Files))
        QFile::copy(maps.filePath(file), factory + "/ReflectionMaps/" + file);
    // The same picture under another name, so that the imported map can be told from the shipped
    // one in the trees.
    QFile::copy(maps.filePath("Nature - Beach.jpg"), user + "/ReflectionMaps/Holiday - Our Beach.jpg");
    ReflectionMapServices services;
    // The folder names are captured by value, so each function carries its own copy and does not
    // lean on the local variables of this test.
    services.factorySettingsFolder = [factory] { return factory; };
    services.userSettingsFolder = [user] { return user; };
    setReflectionMapServices(services);
    // Emptied after the new services are set and before the window opens, so that maps listed from
    // earlier folders are not shown.
    factoryMapCache().clear();
    userMapCache().clear();

    openLarge("Chrome");
    const std::pair<std::int32_t, const char*> effects[] = {{ChromeFilter::kCode, "chrome"},
                                                            {DiamondPlateFilter::kCode, "diamond-plate"},
                                                            {GlassFilter::kCode, "glass"},
                                                            {RipplesFilter::kCode, "ripples"}};
    for (const auto& effect : effects)
        shootPages(effect.first, effect.second);
    // The Diamond Plate control alone, on both tabs, with its categories open.
    window->OnUIParameterChanged(keys::FilterMode, DiamondPlateFilter::kCode);
    ReflectionMapControl* control = nullptr;
    // Keeps the last control found; the check below ends the test if the panel has none.
    for (auto* c : window->effectPanels()
                       .at(DiamondPlateFilter::kCode)
                       ->container->findChildren<ReflectionMapControl*>())
        control = c;
    ASSERT_TRUE(control);
    control->factoryTree()->expandAll();
    control->userTree()->expandAll();
    control->tabs()->setCurrentIndex(0);
    // Lets the opened branches and the tab be laid out before the control is drawn.
    QCoreApplication::processEvents();
    // The control is drawn by itself with grab(), so this picture is the same kind with or without
    // a real screen, and shoot() is not used.
    ASSERT_TRUE(control->grab().save(m_out + "/reflection-map-control-factory.png"));
    control->tabs()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->grab().save(m_out + "/reflection-map-control-imported.png"));
    // A map that is gone: the notice names it.
    ReflectionMapValue gone(
        general->currentParameters().value(DiamondPlateFilter::kReflectionMap).toString());
    // Starts from the current value and changes three fields: a map read from a file, among the
    // user's own, under a name that was not copied above. The other fields stay as the effect had
    // them.
    gone.mode = ReflectionMapValue::kModeFromFile;
    gone.factory = false;
    gone.fileName = "{deleted}.jpg";
    // The value goes straight to the control and is not reported to the window, because only the
    // control's notice is wanted here.
    control->SetValueWithKey(DiamondPlateFilter::kReflectionMap, formatReflectionMapValue(gone));
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->grab().save(m_out + "/reflection-map-control-missing.png"));
    // The services and caches belong to the whole program, so they are reset for the tests that
    // follow; otherwise those would look into this test's folders.
    setReflectionMapServices(ReflectionMapServices());
    factoryMapCache().clear();
    userMapCache().clear();
}

// The window at its opening size and the dialogs a run shows, each where a user once met a fault.
TEST_F(WindowLook, OpeningSizeSwitcherZoomAndDialogs) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    // Only moved, not resized as openLarge() does, because the opening size is the point of the
    // picture.
    window->move(10, 10);
    settle();
    shoot("opening-size-brick-wall");

    // The switcher's name after the popup was open, the pointer still on it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(window->effectSwitch(), &enter);
    QMetaObject::invokeMethod(window->effectSwitch(), "OnChangeFilterModeClicked");
    QTest::qWait(400);
    window->effectSwitch()->popup()->hide();
    shoot("switcher-after-popup");

    // 150 and Return in the zoom field: the preview zooms, the window stays.
    window->activateWindow();
    // Typing needs an active window. A failure is noted, but the test goes on so that the later
    // pictures are still made.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* zoom = window->findChild<ZoomLineEdit*>();
    ASSERT_TRUE(zoom);
    // Focus and keys go to the widget around the field, not to the field itself.
    zoom->parentWidget()->setFocus();
    // With everything selected, the typed 150 replaces the zoom shown; otherwise it would be added
    // to the old text.
    zoom->selectAll();
    QTest::keyClicks(zoom->parentWidget(), "150");
    QTest::keyClick(zoom->parentWidget(), Qt::Key_Return);
    settle();
    shoot("zoom-field-return");

    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubV"));
    ButtonTabWidget* pages = window->effectPanels().at(fourCC("lubV"))->container->tabs();
    pages->setCurrentIndex(pages->count() - 1);
    // If no bevel editor is found, the page is still taken, just without the factory profile.
    if (auto* bevel = window->parameterPane()->findChild<BevelEditorControl*>()) {
        bevel->factoryRadio()->click();
        // The profile is looked up by its data, so the order of the list may change without harm
        // to this picture.
        bevel->profileCombo()->setCurrentIndex(bevel->profileCombo()->findData(bevel::SharpPeak));
    }
    settle();
    shoot("bevel-factory-profile");

    // On the off-screen platform shoot() grabs just the filter window, so this dialog and the next
    // ones appear only where there is a real screen.
    VTColorDialog colours(VTColor::fromRgb(0xdd, 0x88, 0x22));
    colours.move(60, 60);
    colours.show();
    shoot("colour-dialog");
    colours.hide();

    StandAloneProgressAbort progress;
    // The first of two files, counted from 0. At 0.6 of that file the whole run stands at (0 +
    // 0.6) / 2 = 0.3, which is the overall value set below.
    progress.setCurrentFile("landscape.jpg", 0, 2);
    progress.setProgress(0.6);
    progress.setOverallProgress(0.3);
    progress.move(60, 60);
    progress.show();
    shoot("progress-dialog");
    progress.hide();

    // Started before the dialog, because show() holds up the test until the dialog is closed. The
    // timer fires in the dialog's own event loop, takes the picture and presses OK, which lets the
    // test go on.
    QTimer::singleShot(300, [this] {
        shoot("render-error-list");
        if (QWidget* dialog = QApplication::activeModalWidget())
            if (auto* ok = dialog->findChild<QPushButton*>("OKButton"))
                ok->click();
    });
    // One failure to a line, each closed by a line break: a file that did not load and one that
    // was not saved.
    RenderErrorDialog::show(
        "Unable to load 'one.jpg': Not a JPEG file.\nUnable to save 'two.tif': Disk full.\n");
}

// A fresh window on a 1280 x 800 screen, with a notice and the strip, then after a preset was
// saved (its title), the search field typed in and the presets' menu open.
TEST_F(WindowLook, FreshWindowNoticeStripTitleAndPresetMenu) {
    open({copySample("landscape.jpg"), copySample("star.tif")}, "Brick Wall");
    // The screen is given as numbers rather than asked for, so the picture has the same size on
    // whatever screen the test runs.
    const QRect fresh = FilterWindow::defaultGeometry({0, 0, 1280, 800}, window->minimumSizeHint());
    window->setGeometry(fresh);
    settle();
    QCoreApplication::processEvents();
    // Contents with a larger minimum would have pushed the window beyond the size asked for. That
    // shows only after the layout has run, hence the events handled above.
    EXPECT_EQ(window->size(), fresh.size()) << "the contents fit a 1280 x 800 screen";
    // The preview must take half the width, less 4 pixels for rounding and borders. At a width of
    // 1280 this means 2 * preview >= 1272, so at least 636 pixels.
    EXPECT_GE(2 * window->previewView()->width(), window->width() - 8)
        << "preview " << window->previewView()->width() << " of " << window->width();
    shoot("fresh-1280x800");
    window->ShowNotifyPanel(NotifyTip, EffectSwitch::fixedScalingTip(), NotifyInfoScalingMode,
                            "https://www.example.com/docs");
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), fresh.size()) << "a notice leaves the size";
    shoot("fresh-with-notice");
    // Taken away again so that the notice is not in the last picture.
    window->HideNotifyPanel();
    window->Save();
    // The tree is filled again after saving, and not at once. Selecting before it is done could
    // miss the preset, so the test stops here if the filling does not end.
    ASSERT_TRUE(waitFor([&] { return !window->userTree()->isFilling(); }));
    window->factorySearchField()->setText("brick");
    window->settingsTabs()->setCurrentIndex(1);
    window->userTree()->SelectSetting("Stuff", "Mine", false);
    QMenu* menu = window->userTree()->contextMenu();
    // popup() returns at once, where exec() would wait for a choice, so the picture can be taken
    // with the menu open.
    menu->popup(window->userTree()->mapToGlobal(QPoint(40, 40)));
    shoot("saved-title-search-and-menu");
    menu->close();
    // The menu made by contextMenu() is the caller's to delete, and it is closed first.
    delete menu;
    // The window's own title bar is not in a grab: the title goes beside the pictures.
    QFile title(m_out + "/saved-title.txt");
    ASSERT_TRUE(title.open(QIODevice::WriteOnly));
    // Written as UTF-8, so letters outside ASCII in the title are kept.
    title.write(window->windowTitle().toUtf8() + "\n");
}
