/*
 * Tests the help menu, the preferences dialog and what the window takes over from the stored
 * preferences. Questions, notices and opened addresses go to a recording object, so a test reads
 * them from lists and no message box stops it. Real modal dialogs are driven from a timer while
 * the command that opened them is still running. Preferences pass through QSettings: the dialog
 * stores them on OK, and the window, its matte box and the reflection maps then have to follow.
 */
#include "WindowTestSupport.h"

#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/common/UsageMaps.h"
#include "ui/prefs/AboutBox.h"
#include "ui/prefs/LustranePreferencesDialog.h"
#include "ui/prefs/PreferencesQuestions.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Takes the place of the message boxes and the browser: each call is noted and returns at once.
// notice() and warn() fill the same list, so a test cannot tell them apart; reports have their
// own.
class RecordingQuestions : public PreferencesQuestions {
public:
    // The answer given to the question about copying to a new folder; a test can change it before
    // it runs the command.
    FolderCopyAnswer copyAnswer = FolderCopyAnswer::NoCopy;
    QStringList notices, reports;
    QList<QUrl> opened;
    FolderCopyAnswer askCopyToNewFolder(QWidget*) override { return copyAnswer; }
    void notice(QWidget*, const QString& text) override { notices << text; }
    void warn(const QString& text) override { notices << text; }
    void showReport(QWidget*, const QString& html) override { reports << html; }
    bool openUrl(const QUrl& url) override {
        // Reports success, so the caller has no reason to add a notice about a page that could not
        // be opened.
        opened << url;
        return true;
    }
};

class WindowPreferences : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Only a pointer to the fixture's member is handed over, so it has to be taken back before
        // the fixture ends.
        setPreferencesQuestions(&questions);
    }
    void TearDown() override {
        // Withdrawn before the base class tears down the window, so nothing is left pointing at
        // the recorder when it is destroyed.
        setPreferencesQuestions(nullptr);
        WindowFixture::TearDown();
    }
    // Null if the toolbar has no such button; helpEntry() needs a menu and does not check for one.
    QMenu* helpMenu() const {
        auto* button = window->findChild<QToolButton*>("toolbarHelpButton");
        return button ? button->menu() : nullptr;
    }
    // Matching the start is enough, so "About" finds "About Lustrane...". The first match wins,
    // and null means there is none.
    QAction* helpEntry(const QString& startsWith) const {
        for (QAction* action : helpMenu()->actions())
            if (!action->isSeparator() && action->text().startsWith(startsWith))
                return action;
        return nullptr;
    }
    // The box is recognised by the opening words of its tooltip; if those are reworded, this
    // returns null.
    QComboBox* matteBox() const {
        for (QComboBox* box : window->findChildren<QComboBox*>())
            if (box->toolTip().startsWith("Changes the way the background"))
                return box;
        return nullptr;
    }
    // Runs the command; once its modal dialog is up, acts on it (then it must be closed).
    // The check repeats until the dialog shows, however long the command takes to get there.
    template <class Dialog>
    void whileModal(const std::function<void()>& command, const std::function<void(Dialog*)>& act) {
        // The command does not return while its dialog is open, but the dialog's event loop still
        // fires the timer, so the action runs in the middle of the command. The captured locals
        // stay valid because the timer ends with this function.
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before acting: an action that handles events itself could otherwise be
            // started a second time by the next tick.
            poll.stop();
            seen = true;
            act(dialog);
            // A dialog the action left open is closed here, otherwise command() would not return
            // and the test would hang.
            if (QWidget* still = QApplication::activeModalWidget())
                still->close();
        });
        poll.start();
        command();
        // If no dialog came up the timer is still running; it stops here and the check below
        // fails.
        poll.stop();
        EXPECT_TRUE(seen);
    }
    template <class Dialog> void whileModal(QAction* command, const std::function<void(Dialog*)>& act) {
        whileModal<Dialog>([command] { command->trigger(); }, act);
    }
    RecordingQuestions questions;
};

TEST_F(WindowPreferences, HelpMenuEntriesAreEnabled) {
    open({copySample("landscape.jpg")}, "Chrome");
    ASSERT_TRUE(helpMenu());
    for (const char* entry : {"Online Help...", "Preferences...", "About Lustrane..."}) {
        ASSERT_TRUE(helpEntry(entry)) << entry;
        EXPECT_TRUE(helpEntry(entry)->isEnabled()) << entry;
    }
    // The matte box shows the swatches from the start.
    ASSERT_TRUE(matteBox());
    EXPECT_FALSE(matteBox()->itemIcon(0).isNull());
}

TEST_F(WindowPreferences, AboutShowsTheBoxAndCountsIt) {
    open({copySample("landscape.jpg")}, "Chrome");
    // The count is compared with its value before the command, since earlier tests in the same
    // process may have raised it.
    const int before = uiUsageCounts().value("AboutBoxShown");
    whileModal<AboutBox>(helpEntry("About"), [](AboutBox* box) { box->accept(); });
    EXPECT_EQ(uiUsageCounts().value("AboutBoxShown"), before + 1);
}

TEST_F(WindowPreferences, OnlineHelpOpensOnlyASecurePageOrSaysWhereTheReadmeIs) {
    open({copySample("landscape.jpg")}, "Chrome");
    struct Case {
        const char* address; // null: none set
        bool opens;
        const char* says;
    } cases[] = {
        {nullptr, false, "README.md"},
        {"http://help.test/lustrane", false, "Unable to open 'http://help.test/lustrane'."},
        {"https://help.test/lustrane", true, ""},
    };
    // The order matters: the case without an address leaves the setting alone, while the others
    // store theirs and do not remove it.
    for (const Case& c : cases) {
        if (c.address)
            QSettings().setValue("Online Help", c.address);
        // Both lists are emptied, so each case sees only its own notices and addresses.
        questions.notices.clear();
        questions.opened.clear();
        helpEntry("Online Help")->trigger();
        EXPECT_EQ(questions.opened.size(), c.opens ? 1 : 0) << (c.address ? c.address : "none");
        // An empty text means that the case makes no check on notices.
        if (*c.says) {
            ASSERT_EQ(questions.notices.size(), 1);
            EXPECT_TRUE(questions.notices[0].contains(c.says)) << questions.notices[0].toStdString();
        }
        EXPECT_TRUE(window->okButton()->isEnabled());
    }
}

TEST_F(WindowPreferences, PreferencesOpenTheProductFormAndTheWindowFollowsWhatWasStored) {
    open({copySample("landscape.jpg")}, "Chrome");
    // Stored before the dialog is built, so the form has to pick up 2 from the settings when it
    // opens.
    QSettings().setValue("FilterDialog/Output On New Layer", 2);
    QSignalSpy moved(window.get(), &FilterWindow::UserFolderPathChanged);
    whileModal<LustranePreferencesDialog>(helpEntry("Preferences"), [&](LustranePreferencesDialog* dialog) {
        // The form was read again once complete: the stored choice is shown.
        EXPECT_TRUE(dialog->outputLayerButton(2)->isChecked());
        dialog->styleCombo()->setCurrentIndex(3);
        dialog->userFolderEdit()->setText(folder() + "/elsewhere");
        dialog->OnOk();
    });
    // The chosen index is stored as it is, 3 here, and the window's own box has to show the same
    // row.
    EXPECT_EQ(QSettings().value("FilterDialog/Preview Matte").toInt(), 3);
    EXPECT_EQ(matteBox()->currentIndex(), 3);
    EXPECT_EQ(QSettings().value("User Folder").toString(), folder() + "/elsewhere");
    EXPECT_EQ(moved.count(), 1);

    // Cancel: nothing stored.
    QSettings().sync();
    // Style 1 is chosen and then rejected, so the 3 stored before has to stay in the settings and
    // in the box, and the folder signal stays at one.
    whileModal<LustranePreferencesDialog>(helpEntry("Preferences"), [&](LustranePreferencesDialog* dialog) {
        dialog->styleCombo()->setCurrentIndex(1);
        dialog->reject();
    });
    EXPECT_EQ(QSettings().value("FilterDialog/Preview Matte").toInt(), 3);
    EXPECT_EQ(matteBox()->currentIndex(), 3);
    EXPECT_EQ(moved.count(), 1);

    // Ctrl+K opens them too, with the menu closed.
    QApplication::setActiveWindow(window.get());
    // A shortcut reaches only the active window, so the key press waits for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    whileModal<LustranePreferencesDialog>(
        [&] { QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier); },
        [](LustranePreferencesDialog* dialog) { dialog->reject(); });
}

TEST_F(WindowPreferences, AMovedUserFolderReachesTheReflectionMapsOfRendersAndPages) {
    open({copySample("landscape.jpg")}, "Chrome");
    const QString moved = folder() + "/elsewhere";
    const QString maps = moved + "/Vantroke/Lustrane 7/ReflectionMaps";
    ASSERT_TRUE(QDir().mkpath(maps));
    // The copy gets a name of its own, so finding "Our Beach" in a tree shows that the new user
    // folder was read.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps/Nature - Beach.jpg"),
                            maps + "/Holiday - Our Beach.jpg"));
    const auto listsTheBeach = [&] {
        for (ReflectionMapControl* control : window->findChildren<ReflectionMapControl*>())
            if (control->userTree()->findItems("Our Beach", Qt::MatchContains | Qt::MatchRecursive).isEmpty())
                return false;
        // Without any control the loop above finds nothing missing, so this line demands at least
        // one before the answer is yes.
        return !window->findChildren<ReflectionMapControl*>().isEmpty();
    };
    EXPECT_FALSE(listsTheBeach());
    whileModal<LustranePreferencesDialog>(helpEntry("Preferences"), [&](LustranePreferencesDialog* dialog) {
        dialog->userFolderEdit()->setText(moved);
        // Set before OnOk(), because the window looks up the new folders during that call.
        m_scope.environment.user = moved; // as the program's own folders follow the stored preference
        dialog->OnOk();
    });
    // First the service that renders ask, then the trees on the pages: both have to have moved.
    EXPECT_EQ(reflectionMapServices().userSettingsFolder(), moved + "/Vantroke/Lustrane 7");
    EXPECT_TRUE(listsTheBeach());
}

TEST_F(WindowPreferences, ThePreviousVersionsPresetsAreImportedOnceByThemselves) {
    // The old product's folder in the roaming folder the filter service is given.
    const QString legacy = folder() + "/user/Vantroke/Lustrane 6/Clouds/";
    // The old preset is written before open(), because the import starts by itself once the window
    // is there.
    QDir().mkpath(legacy);
    QFile file(legacy + "Window Import.f1s");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<setting vtxml_version=\"1\"></setting>");
    file.close();
    open({copySample("landscape.jpg")}, "Chrome");
    // The stored flag marks the import as done, and it is what the second opening below has to
    // respect.
    EXPECT_TRUE(
        waitFor([] { return QSettings().value("FilterDialog/User Settings Imported").toBool(); }, 5000));
    ASSERT_EQ(questions.reports.size(), 1);
    EXPECT_TRUE(questions.reports[0].contains(" Window Import<br>"));
    // The preview is allowed to finish before the window and the service are destroyed.
    waitFor([&] { return window->isPreviewDone(); });
    window.reset();
    destroyGeneralFilter(service);
    service = nullptr;
    // Not again by itself.
    open({copySample("landscape.jpg")}, "Chrome");
    // An import that must not happen gives no signal to wait for, so it gets 400 ms in which it
    // could show up.
    QTest::qWait(400);
    EXPECT_EQ(questions.reports.size(), 1);
    waitFor([&] { return window->isPreviewDone(); });
    // The old Clouds folder is kept as the folder in the new place, and the file name gains a
    // prefix.
    EXPECT_TRUE(QFileInfo::exists(folder() +
                                  "/user/Vantroke/Lustrane 7/Lustrane/Clouds/Upgraded__Window Import.f1s"));
}

// Each transparency background behind a picture with transparent parts, for a person to
// look at; only with a folder to write them to (the xvfb-labelled test gives one).
class PreferencesLook : public WindowPreferences {
protected:
    // The skip returns before the base class is set up, yet googletest still calls TearDown(), so
    // the inherited one has to cope with a fixture that was not set up.
    void SetUp() override {
        m_out = qEnvironmentVariable("LUSTRANE_LOOK_DIR");
        if (m_out.isEmpty())
            GTEST_SKIP() << "set LUSTRANE_LOOK_DIR to write the pictures";
        QDir().mkpath(m_out);
        WindowPreferences::SetUp();
    }
    QString m_out;
};

TEST_F(PreferencesLook, EveryTransparencyStyleInPreviewAndNavigator) {
    QSettings().setValue("FilterDialog/Custom Matte Color", "RGB: 255 120 0 ");
    QSettings().setValue("FilterDialog/Preview Checkerboard Size", 16);
    open({copySample("star.tif")}, "Chrome");
    window->move(10, 10);
    window->resize(1250, 900);
    for (int style = 0; style <= 4; ++style) {
        QSettings().setValue("FilterDialog/Preview Matte", style);
        // The style was written straight to the settings without the dialog, so the window has to
        // be told to draw again.
        window->TriggerRedraw(3);
        window->update();
        waitFor([&] { return window->isPreviewDone(); }, 20000);
        // The original, whose transparent parts show the background.
        window->originalPressed();
        QTest::qWait(300);
        // The offscreen platform has no real screen to photograph, so the window draws itself into
        // the picture; elsewhere the whole screen is taken.
        const QPixmap picture = QGuiApplication::platformName() == "offscreen"
                                    ? window->grab()
                                    : QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(picture.save(m_out + QString("/transparency-style-%1.png").arg(style)));
        // Released again, so the next style starts from the rendered preview.
        window->originalReleased();
    }
}

} // namespace
