/*
 * Drives a real effect window through the shared fixture and checks what must survive or change
 * around it: size, stored layout and setting, title, clipboard, selection, search, menus, usage
 * values and style sheet. A typical test opens the window on sample copies, pushes changes through
 * the window's own methods or key events, closes it with OK or cancel, and opens it again to see
 * what came back. Trees, thumbnails and the strip fill from the event loop, so results are waited
 * for before they are read. Tests that replace process-wide things, such as the preset questions
 * or search paths, put them back at the end.
 */
#include "WindowTestSupport.h"

#include "app/BaseGraphicsApplication.h"
#include "presets/LastUsedSetting.h"
#include "presets/PresetWriter.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/window/LineEditWithButton.h"
#include "ui/window/NotificationPanel.h"

#include <QComboBox>
#include <QDirIterator>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Effect code compared with effect() and pushed as the FilterMode value, so it has to match what
// the "Wood" setting selects.
const std::int32_t kWood = fourCC("luwO");

class WindowState : public WindowFixture {
protected:
    // Reads the folder on disk rather than the user tree, so the count does not depend on whether
    // the tree has finished filling. A folder that does not exist yet gives an empty list, which
    // counts as zero.
    QStringList recentlyUsedFiles() {
        return QDir(folder() + "/user/Vantroke/Lustrane 7/Lustrane/Recently Used")
            .entryList({"*.f1s"}, QDir::Files);
    }
    // The user tree has listed what was written (a fill may follow a fill).
    void settle() {
        // One wait is not enough: a second fill may begin just after the first ends. Each round
        // waits for the end of a fill, then runs the event loop for 20 ms so that a queued one can
        // start and be caught by the next round. A failed ASSERT here leaves settle() alone; the
        // calling test goes on.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(waitFor([&] { return !window->userTree()->isFilling(); }));
            QTest::qWait(20);
        }
    }
};

} // namespace

// Pure arithmetic on rectangles, so it needs no window. On 1920 x 1080 the 1240 x 740 window
// leaves 680 and 340 pixels, halved to the corner (340, 170). With a panel on top, 760 high, the
// height drops to 712; the remaining 48 are split, so the top is 40 + 24 = 64. Where the minimum
// does not fit, it wins over the screen and the window starts at the screen's corner.
TEST(WindowGeometry, AFreshWindowFitsItsScreen) {
    struct Case {
        const char* what;
        QRect available;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"1280 x 800: all of it but the frame, centred", {0, 0, 1280, 800}, {1030, 633}, {20, 30, 1240, 740}},
        {"a large screen: the comfortable size", {0, 0, 1920, 1080}, {1030, 633}, {340, 170, 1240, 740}},
        {"a second screen to the right", {1920, 0, 1280, 800}, {1030, 633}, {1940, 30, 1240, 740}},
        {"a panel on top", {0, 40, 1280, 760}, {1030, 633}, {20, 64, 1240, 712}},
        {"too small: the minimum, from the top left", {0, 0, 1024, 600}, {1030, 633}, {0, 0, 1030, 633}},
    };
    // The case text is printed on failure, since the rectangles alone do not say which screen was
    // meant.
    for (const Case& c : cases)
        EXPECT_EQ(FilterWindow::defaultGeometry(c.available, c.minimum), c.expected) << c.what;
}

// Compares the window's size before and after each thing that takes room inside it. The panel or
// strip must take its space from the contents; a minimum size that grew past the window would push
// the window larger.
TEST_F(WindowState, ANoticeOrTheStripNeverResizesTheWindow) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    // The size a fresh window gets on a 1280 x 800 screen.
    window->setGeometry(FilterWindow::defaultGeometry({0, 0, 1280, 800}, window->minimumSizeHint()));
    // The layout has to finish before the size is recorded, or a late resize would be blamed on
    // the notice.
    QCoreApplication::processEvents();
    const QSize opened = window->size();
    // The tip is given twice to get a text too long for one line, and the link argument adds to
    // what the panel has to fit.
    window->ShowNotifyPanel(NotifyTip, EffectSwitch::fixedScalingTip() + " " + EffectSwitch::fixedScalingTip(),
                            NotifyInfoScalingMode, "https://www.example.com/docs");
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->notificationPanel()->isVisible());
    EXPECT_EQ(window->size(), opened) << "after a long notice";
    window->HideNotifyPanel();
    // A second file arrives: the strip appears below the preview, inside the window.
    adapter->addFiles({copySample("star.tif")});
    // The strip appears some time after the file is added, so its size effect can be measured only
    // once it is visible.
    ASSERT_TRUE(waitFor([&] { return window->batchStrip()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), opened) << "after the strip";
    // 400 letters without a space offer word wrap no place to break, the hardest case for a
    // label's minimum width.
    window->ShowNotifyPanel(NotifyWarning, QString(400, QLatin1Char('w')));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), opened) << "after a notice without a break";
}

// The layout, the tool's split mode and the accepted setting come back in the next run; a
// cancelled run keeps the layout but not its setting.
TEST_F(WindowState, StateRoundTripsAcrossLaunches) {
    // The same file is opened in three runs. If the parameter starts at 10, the first run accepts
    // 12, the second changes it to 17 and cancels, and the third must show 12 again, while the
    // window size and split mode of the cancelled run are kept.
    const QString file = copySample("landscape.jpg");
    open({file}, "Wood");
    // Zero at the start proves that the one file found later comes from the OK.
    ASSERT_EQ(recentlyUsedFiles().size(), 0);
    // The remaining steps need a real integer parameter of the effect, so a zero key ends the test
    // here.
    const int key = intKeyOfEffect();
    ASSERT_NE(key, 0);
    const int value = general->currentParameters().value(key).toInt() + 2;
    // Goes the way a control reports its change, so the setting is also marked modified; the
    // second run checks that mark.
    window->OnUIParameterChanged(key, value);
    window->splitModeBox()->setCurrentIndex(3);
    // Choosing a mode in the box counts as one use. The second run checks that restoring the same
    // mode does not.
    EXPECT_EQ(uiUsageCounts().value("SplitMode-HORIZONTAL_BA"), 1);
    // The user makes the window larger and moves it.
    const QRect resized(QPoint(30, 20), window->size() + QSize(90, 60));
    // Built from the present size plus 90 x 60, so it differs from the size the window opened with
    // and cannot match by chance.
    window->setGeometry(resized);
    QCoreApplication::processEvents();
    // True ends the run with OK and false cancels it. The stored values are read after this call,
    // because closing is what writes them.
    closeWith(true);
    QSettings settings;
    EXPECT_EQ(settings.value("FilterDialog/Last Mode").toString(), "Wood");
    EXPECT_TRUE(
        settings.value(lastUsedSettingKey(QStringLiteral("Lustrane"))).toString().contains("setting"));
    EXPECT_EQ(recentlyUsedFiles().size(), 1) << "OK records the setting as recently used";

    // The counts outlive the window. Without clearing them, the use recorded in the first run
    // would make the check for restoring fail.
    uiUsageCounts().clear();
    // No setting name is passed this time, so what the window shows has to come from the stored
    // one.
    open({file});
    EXPECT_EQ(window->size(), resized.size());
    EXPECT_EQ(window->splitModeBox()->currentIndex(), 3);
    // The box and the scene are checked separately: restoring the index without passing it on
    // would leave the preview unsplit.
    EXPECT_EQ(window->previewScene()->splitMode(), 3);
    EXPECT_FALSE(uiUsageCounts().contains("SplitMode-HORIZONTAL_BA")) << "restoring is no use";
    EXPECT_EQ(effect(), kWood);
    EXPECT_EQ(general->currentParameters().value(key).toInt(), value);
    // The modified mark is part of what is stored, so a changed preset does not come back looking
    // like the original.
    EXPECT_TRUE(general->currentParameters().value(keys::SettingModified).toBool());
    EXPECT_TRUE(window->windowTitle().contains("(modified)")) << window->windowTitle().toStdString();
    ASSERT_EQ(window->undoSteps().size(), 1) << "the opening setting is one step";
    // The child count is read from a tree that fills in the background; read too early it could
    // still be zero.
    ASSERT_TRUE(waitFor([&] { return !window->userTree()->isFilling(); }));
    EXPECT_EQ(window->userTree()->topLevelItem(0)->childCount(), 1) << "Recently Used lists it";

    // A run cancelled after a change: the layout is kept, the setting is not.
    window->OnUIParameterChanged(key, value + 5);
    window->splitModeBox()->setCurrentIndex(1);
    window->resize(window->size() - QSize(40, 30));
    // Read back rather than computed, because the window's minimum size may stop it from shrinking
    // by the full 40 x 30.
    const QSize smaller = window->size();
    closeWith(false);
    // Still the one file from the first run: a cancelled run records no recently used setting.
    EXPECT_EQ(recentlyUsedFiles().size(), 1);
    open({file});
    EXPECT_EQ(window->size(), smaller);
    EXPECT_EQ(window->splitModeBox()->currentIndex(), 1);
    EXPECT_EQ(general->currentParameters().value(key).toInt(), value);

    // Ctrl+L brings the accepted setting back after F5.
    QApplication::setActiveWindow(window.get());
    // Key presses reach a window's shortcuts only while it is active, and the focus decides which
    // widget handles the key.
    window->previewView()->setFocus();
    QTest::keyClick(window->previewView(), Qt::Key_F5);
    // F5 has to move the value off the accepted one first, otherwise the Ctrl+L check below would
    // prove nothing.
    EXPECT_EQ(general->currentParameters().value(key), parameterDefault(key));
    QTest::keyClick(window->previewView(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(general->currentParameters().value(key).toInt(), value);
    EXPECT_EQ(effect(), kWood);
}

// A host's recorded step (GIMP's Re-Show after an OK on a changed setting) opens
// the window on that setting, still marked as modified.
TEST_F(WindowState, AGivenSettingThatWasModifiedOpensMarkedModified) {
    // Builds the fixture's parts by hand instead of calling open(), since the recorded setting has
    // to be in the filter before the window initialises.
    const QString file = copySample("landscape.jpg");
    adapter = std::make_unique<StandaloneHostAdapter>();
    adapter->addFiles({file});
    service = createGeneralFilter(adapter.get(), 0);
    // The factory returns a more general type. The cast gives null for another kind of filter, and
    // the ASSERT below stops the test before it is used.
    general = dynamic_cast<GeneralFilter*>(service);
    ASSERT_TRUE(general);
    ASSERT_TRUE(applySettingByName(*general, "Brick Wall"));
    // A copy of the map gets the modified mark and is then loaded as a whole, the way a host would
    // hand back a recorded step. Zero is the result the test requires from loading.
    ParameterMap recorded = general->currentParameters();
    recorded.insert(keys::SettingModified, true);
    ASSERT_EQ(general->loadNamedSetting(recorded), 0);
    window = std::make_unique<FilterWindow>(nullptr, FilterWindow::Kind::Effects);
    // Told to the window before InitializeUI, so that it knows a setting was given by the time it
    // builds itself.
    window->setStartSettingGiven(true);
    window->InitializeUI();
    window->show();
    // Three things must be ready: both trees filled and an image current. The null test on the
    // factory tree comes first because the next term calls through that pointer.
    ASSERT_TRUE(waitFor([&] {
        return window->factoryTree() && !window->factoryTree()->isFilling() && !window->userTree()->isFilling() &&
               adapter->currentImageIndex() >= 0;
    }));
    QCoreApplication::processEvents();
    // Either name is accepted, because what matters here is that the modified mark survives, not
    // which name the window puts in front of it.
    EXPECT_TRUE(window->windowTitle().contains("Brick Wall (modified)") ||
                window->windowTitle().contains("Default (modified)"))
        << window->windowTitle().toStdString();
}

// Stores something unusable, opens the window, and expects a registered effect with an unmodified
// setting. The second half does the same for the stored window geometry.
TEST_F(WindowState, AStoredSettingThatCannotBeUsedGivesTheNeutralOne) {
    const QString file = copySample("landscape.jpg");
    ParameterMap unknownEffect = newParameterMap();
    unknownEffect.insert(keys::FilterMode, fourCC("zzzz"));
    unknownEffect.insert(keys::LanguageNames, QVariantMap{{"en-us", "Odd"}});
    // Four ways to fail, each getting further: no text, text that is not XML, a setting without
    // parameters, and a well-formed preset whose effect code is not registered.
    const QString stored[] = {"", "not xml at all <<<",
                              "<setting vtxml_version=\"1\"><parameters/></setting>",
                              writePresetXml(unknownEffect)};
    for (const QString& text : stored) {
        SCOPED_TRACE(text.left(60).toStdString());
        {
            // The inner scope destroys the QSettings object, which writes pending changes, before
            // the window opens and reads them.
            QSettings settings;
            settings.setValue(lastUsedSettingKey(QStringLiteral("Lustrane")), text);
        }
        open({file});
        EXPECT_TRUE(registeredEffect(effect())) << "an effect the program has";
        EXPECT_FALSE(general->currentParameters().value(keys::SettingModified).toBool());
        // Cancelled, so that this run does not store its own setting as an accepted one; the next
        // round writes its own text anyway.
        closeWith(false);
    }
    // Screens that are no longer there (or garbage) leave the window on the screen it has.
    {
        QSettings settings;
        QByteArray screens;
        QDataStream out(&screens, QIODevice::WriteOnly);
        // A count of two followed by two rectangles: a readable arrangement that does not match
        // the test screen. The geometry stored beside it is unreadable as well, so neither can
        // place the window.
        out << qint32(2) << QRect(0, 0, 800, 600) << QRect(800, 0, 1920, 1080);
        settings.setValue("FilterDialog/screens", screens);
        settings.setValue("FilterDialog/geometry", QByteArray("broken"));
    }
    open({file});
    const QRect available = window->screen()->availableGeometry();
    const QRect fresh = FilterWindow::defaultGeometry(available, window->minimumSizeHint());
    // The off-screen test screen is narrower than the window's contents, which may widen it.
    EXPECT_EQ(window->height(), fresh.height());
    // Height and corner must match the fresh geometry exactly, but the width may be larger, so it
    // is checked only from below.
    EXPECT_GE(window->width(), fresh.width());
    // The frame's corner is compared, since the window's own geometry leaves out the title bar and
    // borders.
    EXPECT_EQ(window->frameGeometry().topLeft(), fresh.topLeft());
}

// Saving makes the user preset the current setting, and OK stores it. The next run must recognise
// it as a user preset and select its file in the tree.
TEST_F(WindowState, ALastUsedUserPresetIsSelectedInTheUserTree) {
    const QString file = copySample("landscape.jpg");
    open({file}, "Brick Wall");
    window->onSaveCurrentSettings(); // the answers name it "Stuff, Mine"
    closeWith(true);
    open({file});
    EXPECT_TRUE(general->currentParameters().value(keys::UserSetting).toBool());
    ASSERT_TRUE(waitFor([&] { return !window->userTree()->isFilling(); }));
    // A second wait, because the selection may be made after the fill ends.
    ASSERT_TRUE(waitFor([&] { return !window->userTree()->selectedPath().isEmpty(); }));
    // Category and name are joined by two underscores in the file name, so "Stuff, Mine" becomes
    // Stuff__Mine.f1s.
    EXPECT_TRUE(window->userTree()->selectedPath().endsWith("Stuff__Mine.f1s"))
        << window->userTree()->selectedPath().toStdString();
    EXPECT_TRUE(window->windowTitle().contains("Stuff, Mine")) << window->windowTitle().toStdString();
}

namespace {

// Answers a rename with another name.
struct RenamingQuestions : QuietQuestions {
    // Changed by the test between saving and renaming, so the same object can answer both
    // questions.
    QString nextName = QStringLiteral("Mine");
    // The answers go back through the two references; returning true accepts the dialog, so the
    // command goes ahead.
    bool askNameAndCategory(QWidget*, QString& n, QString& c) override {
        n = nextName;
        c = QStringLiteral("Stuff");
        return true;
    }
};

} // namespace

// Follows one setting through its life and checks the title after each step: a factory preset,
// modified, saved as "Stuff, Mine", renamed to "Stuff, Ours" and deleted.
TEST_F(WindowState, TheTitleFollowsSaveRenameAndDelete) {
    RenamingQuestions renaming;
    // The questions object is a local of this test, so the fixture's own answers have to be put
    // back before it goes out of scope.
    setPresetQuestions(&renaming);
    open({copySample("landscape.jpg")}, "Brick Wall");
    const QString title = [&] { return window->windowTitle(); }();
    EXPECT_TRUE(title.startsWith("Lustrane 7 - Brick Wall - ")) << title.toStdString();
    window->OnUIParameterChanged(intKeyOfEffect(),
                                 general->currentParameters().value(intKeyOfEffect()).toInt() + 1);
    EXPECT_TRUE(window->windowTitle().contains(" (modified)"));

    // Saving asks for a name, gets "Stuff" and "Mine", and the modified mark must go because the
    // setting now equals its file.
    window->Save();
    settle();
    EXPECT_TRUE(window->windowTitle().contains(" - Stuff, Mine")) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->windowTitle().contains("(modified)")) << window->windowTitle().toStdString();

    // Renaming acts on the selected preset, so the test selects it and makes sure of the file
    // before going on.
    window->userTree()->SelectSetting("Stuff", "Mine", false);
    ASSERT_TRUE(window->userTree()->selectedPath().endsWith("Stuff__Mine.f1s"))
        << window->userTree()->selectedPath().toStdString();
    renaming.nextName = QStringLiteral("Ours");
    window->userTree()->renameSelected();
    settle();
    // The renamed preset is the current setting too, so the title has to follow although no
    // parameter changed.
    EXPECT_TRUE(window->windowTitle().contains(" - Stuff, Ours")) << window->windowTitle().toStdString();

    window->userTree()->SelectSetting("Stuff", "Ours", false);
    window->DeleteSelectedUserPreset();
    settle();
    EXPECT_FALSE(window->windowTitle().contains("Ours")) << window->windowTitle().toStdString();
    // With the preset gone the title has no setting name: the effect is followed directly by the
    // bracket, where the first title had " - " and a name.
    EXPECT_TRUE(window->windowTitle().startsWith("Lustrane 7 - Brick Wall ["))
        << window->windowTitle().toStdString();
    EXPECT_FALSE(general->currentParameters().value(keys::UserSetting).toBool());
    // The window goes first, so nothing in it can still ask the local questions object when that
    // object ends.
    window.reset();
    setPresetQuestions(&answers);
}

// Copies Brick Wall, turns one of two images into Wood, then pastes back. This shows that a change
// reaches the selected images and that pasting depends on where the focus is.
TEST_F(WindowState, CtrlVPastesTheCopiedSettingOntoTheSelectedImages) {
    open({copySample("landscape.jpg"), copySample("landscape.jpg", "second.jpg")}, "Brick Wall");
    const QList<int> ids = adapter->imageIDs();
    QApplication::setActiveWindow(window.get());
    window->previewView()->setFocus();
    // Copied while Brick Wall is current; the later paste must give this setting, not the one
    // current at that time.
    QTest::keyClick(window->previewView(), Qt::Key_C, Qt::ControlModifier);
    // Only the first image, now Wood.
    window->batchStrip()->SelectCurrentOnly();
    window->OnUIParameterChanged(keys::FilterMode, kWood);
    // The second image was not selected, so the change to Wood must leave it alone.
    EXPECT_EQ(adapter->imageSettings(ids[1]).value(keys::FilterMode).toInt(), codes::BrickWall);
    // Ctrl+V away from the strip pastes nothing.
    window->batchStrip()->SetAllSelected(true);
    // Both images are selected here, so the focus in the preview is the one reason nothing is
    // pasted.
    QTest::keyClick(window->previewView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(effect(), kWood);
    window->batchStrip()->setFocus();
    QTest::keyClick(window->batchStrip(), Qt::Key_V, Qt::ControlModifier);
    // Checks the settings stored for each image, while the line after the loop checks what the
    // window shows for the current one.
    for (int id : ids)
        EXPECT_EQ(adapter->imageSettings(id).value(keys::FilterMode).toInt(), codes::BrickWall) << id;
    EXPECT_EQ(effect(), codes::BrickWall) << "the current image shows what it got";
}

// The selection is checked twice, as indices and as pixels, since a style could hide the highlight
// while the indices are right.
TEST_F(WindowState, BothImagesStartSelectedAndTheSelectionShows) {
    open({copySample("landscape.jpg"), copySample("landscape.jpg", "second.jpg")}, "Brick Wall");
    MultipleThumbnailsWidget* strip = window->batchStrip();
    // A thumbnail arriving between the two pictures would make them differ for the wrong reason.
    ASSERT_TRUE(waitFor([&] { return window->thumbnailsIdle(); }));
    EXPECT_EQ(strip->SelectedFileIndices().size(), 2);
    // Item 1 is not the current image, so selecting the current one alone takes its highlight
    // away.
    const QRect second = strip->visualItemRect(strip->item(1));
    const auto picture = [&] { return strip->viewport()->grab(second).toImage(); };
    const QImage selected = picture();
    strip->SelectCurrentOnly();
    QCoreApplication::processEvents();
    EXPECT_NE(picture(), selected) << "a selected image looks other than an unselected one";
}

// The two fields show one search: text typed or cleared in either must appear in the other and
// filter both trees.
TEST_F(WindowState, SearchFieldsTypeInBothTrees) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    auto* factory = qobject_cast<LineEditWithButton*>(window->factorySearchField());
    auto* user = qobject_cast<LineEditWithButton*>(window->userSearchField());
    ASSERT_TRUE(factory && user);
    EXPECT_FALSE(factory->showsClear());
    // Counts the leaves whose own hidden flag is off. A category with three presets, one of them
    // hidden, adds two; a category that has children adds nothing itself.
    const auto shownIn = [](QTreeWidget* tree) {
        int n = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            n += !(*it)->isHidden() && (*it)->childCount() == 0;
        return n;
    };
    // A user preset ("Stuff, Mine") that the search below does not match.
    window->onSaveCurrentSettings();
    ASSERT_TRUE(waitFor([&] { return !window->userTree()->isFilling() && shownIn(window->userTree()) > 0; }));
    // Taken before typing, as the numbers that clearing the search must bring back.
    const int shown = shownIn(window->factoryTree());
    const int userShown = shownIn(window->userTree());
    QApplication::setActiveWindow(window.get());
    factory->setFocus();
    QTest::keyClicks(factory, "square");
    EXPECT_EQ(user->text(), "square");
    EXPECT_TRUE(factory->showsClear());
    const int left = shownIn(window->factoryTree());
    // Fewer than before shows that the filter ran, and more than zero that it did not simply hide
    // everything.
    EXPECT_LT(left, shown);
    EXPECT_GT(left, 0);
    // The clear button ends the one search on both tabs: the user tab is not left filtered
    // by a text no longer shown in front.
    QTest::mouseClick(factory->button(), Qt::LeftButton);
    EXPECT_TRUE(factory->text().isEmpty());
    EXPECT_FALSE(factory->showsClear());
    EXPECT_TRUE(user->text().isEmpty());
    EXPECT_EQ(shownIn(window->userTree()), userShown) << "the user tab is still filtered";
    // The same steps from the other field, to show that the link works in both directions.
    user->setFocus();
    QTest::keyClicks(user, "square");
    EXPECT_EQ(factory->text(), "square");
    QTest::mouseClick(user->button(), Qt::LeftButton);
    EXPECT_TRUE(factory->text().isEmpty());
    EXPECT_EQ(shownIn(window->factoryTree()), shown);
}

// Reads the context menus as lists of texts, first without and then with a selection, and runs
// Import from the menu itself.
TEST_F(WindowState, PresetCommandsCanBeReached) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    // Takes over the menu it is given and deletes it, so each call needs a fresh contextMenu().
    // The texts are copied out first, and a disabled command is marked "(off)".
    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                list << a->text() + (a->isEnabled() ? "" : " (off)");
        delete menu;
        return list;
    };
    EXPECT_EQ(texts(window->factoryTree()->contextMenu()),
              (QStringList{"Show Properties... (off)", "Export... (off)"}));
    // Gives the factory tree a selection, which turns its two commands on.
    window->factoryTree()->movetoNextSetting();
    EXPECT_EQ(texts(window->factoryTree()->contextMenu()), (QStringList{"Show Properties...", "Export..."}));
    // Nothing is selected in the user tree, yet Import stays enabled because it needs no preset to
    // act on.
    EXPECT_EQ(texts(window->userTree()->contextMenu()),
              (QStringList{"Properties... (off)", "Rename... (off)", "Delete (off)", "Export... (off)",
                           "Import..."}));
    EXPECT_TRUE(window->findChild<QToolButton*>("presetMenuButton"));

    // Import, reached from the menu, copies a preset file into the user folder.
    struct Importing : QuietQuestions {
        // Stands in for the file dialog: the menu command asks for files and gets this path. It is
        // filled in before the command is triggered.
        QString file;
        QStringList chooseImportFiles(QWidget*) override { return {file}; }
    } importing;
    ParameterMap preset = general->savableParameters();
    preset.insert(keys::LanguageNames, QVariantMap{{"en-us", "Brought"}});
    preset.insert(keys::LanguageCategories, QVariantMap{{"en-us", "Outside"}});
    // Written outside the user folder, so finding the preset in the user tree afterwards proves
    // that it was imported.
    importing.file = folder() + "/files/brought.f1s";
    ASSERT_TRUE(writePresetFile(importing.file, preset, "Lustrane"));
    setPresetQuestions(&importing);
    QMenu* menu = window->userTree()->contextMenu();
    for (QAction* a : menu->actions())
        if (a->text() == "Import...")
            a->trigger();
    // The menu has to live until the triggered action returns, so it is deleted after the loop.
    delete menu;
    ASSERT_TRUE(waitFor([&] { return !window->userTree()->isFilling(); }));
    EXPECT_TRUE(window->userTree()->HasSetting("Outside", "Brought"));
    setPresetQuestions(&answers);
}

// Checks how a user folder is classed, then that cancelling records the undo count and that class.
TEST_F(WindowState, CloseRecordsTheUsageValues) {
    struct Case {
        const char* folder;
        const char* kind;
    } cases[] = {{"/home/me/Dropbox/art", "Dropbox"},
                 {"/home/me/DROPBOX", "Dropbox"},
                 {"/home/me/google drive/x", "Google Drive"},
                 {"/srv/pictures", "Changed"}};
    for (const Case& c : cases)
        EXPECT_EQ(FilterWindow::userFolderClass(QString::fromLatin1(c.folder)), c.kind) << c.folder;
    // Cloud folder names match in any letter case, but the default folder is compared exactly: its
    // upper-case spelling is no longer "Default".
    EXPECT_EQ(FilterWindow::userFolderClass(roamingAppDataPath()), "Default");
    EXPECT_NE(FilterWindow::userFolderClass(roamingAppDataPath().toUpper()), "Default");

    open({copySample("landscape.jpg")}, "Brick Wall");
    window->OnUIParameterChanged(intKeyOfEffect(),
                                 general->currentParameters().value(intKeyOfEffect()).toInt() + 1);
    window->AddStepToUndoStack();
    // Emptied just before closing, so a value found afterwards was recorded by this close.
    uiStateValues().clear();
    window->OnCancel();
    // The opening setting is one step and the step added above is the second.
    EXPECT_EQ(uiUsageCounts().value("UndoStackSize"), 2);
    EXPECT_FALSE(uiStateValues().value("UserFolder").isEmpty());
}

TEST_F(WindowState, StyleSheetReloadsAndClears) {
    // Search paths belong to the whole process, so the old ones are kept here and restored in the
    // last line.
    const QStringList before = QDir::searchPaths("AppData");
    QDir().mkpath(folder() + "/data/styles");
    QFile sheet(folder() + "/data/styles/gray.txt");
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("QToolTip { color: #123456; }");
    // Closing writes the buffered text to disk; the window reads the file by its path.
    sheet.close();
    QDir::setSearchPaths("AppData", {folder() + "/data"});
    open({copySample("landscape.jpg")}, "Brick Wall");
    window->onReloadStyle();
    EXPECT_EQ(qApp->styleSheet(), "QToolTip { color: #123456; }");
    window->onClearStyle();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // Points to a folder that does not exist. The sheet is empty by now, and a failed reload must
    // not bring the old one back.
    QDir::setSearchPaths("AppData", {folder() + "/nowhere"});
    window->onReloadStyle();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    QDir::setSearchPaths("AppData", before);
}
