/*
 * Opens the filter window on sample pictures and checks its fixed texts, sizes, shortcuts, panes,
 * notice panel and keys. A test calls open() first, because everything after it goes through the
 * window that call leaves in the fixture. It then acts on the window by plain calls, by slots
 * invoked by name or by made-up key events, and reads the result back from the widgets. QSettings
 * is the second place looked at: pane visibility must be stored there, while merely building the
 * window must not store the progressive-preview preference.
 */
#include "WindowTestSupport.h"

#include "app/BaseGraphicsApplication.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/window/NotificationPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>

#include <QToolButton>
#include <algorithm>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using WindowLayout = WindowFixture;

// Shortcuts owned by nested widgets are left out, since only direct children of the window are
// searched. Keys are written in Qt's portable form, so a comparison with "Ctrl+Z" does not depend
// on platform or language.
QStringList shortcutKeys(QWidget* window) {
    QStringList keys;
    for (QShortcut* s : window->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
        keys << s->key().toString();
    return keys;
}

} // namespace

TEST_F(WindowLayout, ObjectNamesTextsAndShortcuts) {
    // Two pictures make this a batch session, which is why the button reads "Finish Batch" below.
    // With one picture it reads "OK", as the next test checks.
    open({copySample("landscape.jpg"), copySample("star.tif")});
    struct Named {
        const char* name;
        const char* text; // empty: any
    };
    const Named named[] = {{"mainOKButton", "Finish Batch"},
                           {"mainCancelButton", "Cancel"},
                           {"PreviewView", ""},
                           {"Thumbnail", ""},
                           {"zoomLevelCombo", ""},
                           {"notificationsWidget", ""},
                           {"settingsPane", ""},
                           {"centralPanelWidget", ""},
                           {"leftPaneWidget", ""},
                           {"rightPaneWidget", ""},
                           {"bottomRightWidget", ""},
                           {"mainToolBar", ""},
                           {"LeftTabTool", ""},
                           {"MiddleTabTool", ""},
                           {"RightTabTool", ""},
                           {"OriginalButton", "Before"},
                           {"toolbarHelpButton", ""},
                           {"effectFrame", ""},
                           {"miniTab", ""}};
    for (const Named& n : named) {
        QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(n.name));
        // A missing widget ends the test here, with its name in the message, before the pointer is
        // used.
        ASSERT_TRUE(w) << n.name;
        if (*n.text) {
            // Only buttons have a text to read this way, so an entry with a text must name a
            // button; a label of the same name would fail the next check.
            auto* button = qobject_cast<QAbstractButton*>(w);
            ASSERT_TRUE(button) << n.name;
            EXPECT_EQ(button->text(), QString::fromLatin1(n.text)) << n.name;
        }
    }
    // The three buttons share one object name, so they are counted with findChildren; findChild
    // would return just one of them.
    EXPECT_EQ(window->findChildren<QToolButton*>(QStringLiteral("CollapsiblePaneButton")).size(), 3);
    EXPECT_EQ(window->settingsTabs()->tabText(0), "Factory");
    EXPECT_EQ(window->settingsTabs()->tabText(1), "User");
    EXPECT_TRUE(window->okButton()->isDefault());
    EXPECT_EQ(window->okButton()->toolTip(),
              "Finish the batch session. The current setting will be applied to any "
              "unmodified images in the batch list.");
    EXPECT_EQ(window->cancelButton()->toolTip(),
              "Cancels the filter and closes the preview window.  All previous work will be lost.");

    auto* zoom = window->findChild<QComboBox*>(QStringLiteral("zoomLevelCombo"));
    // Each entry joins the text shown with the factor behind it, so a wrong factor under a right
    // text is caught too. An item "12.5%" holding 0.125 becomes "12.5%=0.125", and one holding 1.0
    // ends in "=1".
    QStringList levels;
    for (int i = 0; i < zoom->count(); ++i)
        levels << zoom->itemText(i) + "=" + QString::number(zoom->itemData(i).toDouble());
    const QStringList fixed{"12.5%=0.125", "25%=0.25", "50%=0.5", "75%=0.75", "100%=1",
                            "200%=2",      "400%=4",   "800%=8",  "1600%=16", "3200%=32"};
    // The zoom field adds one item of its own for the zoom shown now.
    QStringList preset = levels;
    // Drops what is not in the fixed list but keeps the order of the box. The comparison below
    // therefore still notices a missing, doubled or misplaced level.
    preset.erase(
        std::remove_if(preset.begin(), preset.end(), [&](const QString& l) { return !fixed.contains(l); }),
        preset.end());
    EXPECT_EQ(preset, fixed);
    // With ten fixed levels the box may hold eleven items at most.
    EXPECT_LE(levels.size(), fixed.size() + 1);
    EXPECT_EQ(window->splitModeBox()->count(), 5);

    const QStringList keys = shortcutKeys(window.get());
    // Qt tells the keypad key, Enter, from the main one, Return, so both need a shortcut of their
    // own.
    for (const char* key : {"Ctrl+Z", "Ctrl+Y", "F5", "Ctrl+L", "Ctrl+S", "Esc", "Enter", "Return", "Ctrl+="})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key << " in " << keys.join(' ').toStdString();

    // The window of the product offers the in-preview tool; the hand tool starts.
    EXPECT_TRUE(window->handButton()->isChecked());
    EXPECT_FALSE(window->zoomButton()->isChecked());
    EXPECT_EQ(window->toolMode(), 0);
    // The progressive-preview preference is the user's: building the window stores nothing there.
    QSettings settings;
    // allKeys() also lists the keys inside groups, with the group in front of the name, hence the
    // search for a part of the key.
    for (const QString& key : settings.allKeys())
        EXPECT_FALSE(key.contains("Use Progressive Preview")) << key.toStdString();
    // Opening builds nothing the user did.
    EXPECT_FALSE(uiUsageCounts().contains(QStringLiteral("HandDragSet")));
    // A fresh window lies on its screen (as far as its contents allow).
    const QRect available = window->screen()->availableGeometry();
    // The expected rectangle comes from the screen and size hint of this very run, so the checks
    // do not rest on one screen size.
    const QRect fresh = FilterWindow::defaultGeometry(available, window->minimumSizeHint());
    // The off-screen test screen is narrower than the window's contents, which may widen it.
    EXPECT_EQ(window->height(), fresh.height());
    EXPECT_GE(window->width(), fresh.width());
    // The position is that of the frame, title bar included, while height() and width() above
    // measure the window without its frame.
    EXPECT_EQ(window->frameGeometry().topLeft(), fresh.topLeft());
}

// Each pane is toggled twice, so that both directions are checked and the window ends as it began.
TEST_F(WindowLayout, SingleImageOkAndPaneTogglesRoundTrip) {
    open({copySample("landscape.jpg")});
    EXPECT_EQ(window->okButton()->text(), "OK");
    EXPECT_EQ(window->okButton()->toolTip(), "Applies the filter with the current setting");
    EXPECT_FALSE(window->batchStrip()->isVisible());
    auto* left = window->findChild<QWidget*>(QStringLiteral("leftPaneWidget"));
    EXPECT_TRUE(left->isVisible());
    // The collapse buttons are reachable: they sit in the layout, shown.
    for (QToolButton* b : window->findChildren<QToolButton*>(QStringLiteral("CollapsiblePaneButton"))) {
        // The batch area's button is left out: with one picture the strip is hidden, and nothing
        // is claimed about its button.
        if (b->toolTip() != "Show or hide the batch area") {
            EXPECT_TRUE(b->isVisible()) << b->toolTip().toStdString();
        }
    }
    // The slot is found by its name at run time and runs before the call returns, so no waiting is
    // needed. If the name no longer matched, nothing would happen and the visibility check below
    // would fail.
    QMetaObject::invokeMethod(window.get(), "ShowHideLeftPane");
    EXPECT_FALSE(left->isVisible());
    // A key that was never written reads as false as well. It is the true value after the second
    // toggle that shows the state is really stored.
    EXPECT_FALSE(QSettings().value("FilterDialog/LeftPane Visible").toBool());
    QMetaObject::invokeMethod(window.get(), "ShowHideLeftPane");
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(QSettings().value("FilterDialog/LeftPane Visible").toBool());
    QMetaObject::invokeMethod(window.get(), "ShowHideRightPane");
    EXPECT_FALSE(window->parameterPane()->isVisible());
    QMetaObject::invokeMethod(window.get(), "ShowHideRightPane");
    EXPECT_TRUE(window->parameterPane()->isVisible());
}

TEST_F(WindowLayout, WidthMetricsFollowTheAverageCharacter) {
    open({copySample("landscape.jpg")});
    const int w = FilterWindow::averageCharWidth();
    // With an average character of 7 pixels the three widths would be 19 * 7 + 196 = 329, 21 * 7 +
    // 200 = 347 and 15 * 7 + 200 = 305. The font decides the character width, so the test asks for
    // it rather than fixing pixels.
    EXPECT_EQ(window->ControlWidth(), 19 * w + 196);
    EXPECT_EQ(window->ParameterPaneWidth(), 21 * w + 200);
    EXPECT_EQ(window->SettingsWidgetMinimumWidth(), 15 * w + 200);
}

TEST_F(WindowLayout, NoticePanelKindsDismissalAndAddresses) {
    open({copySample("landscape.jpg")});
    NotificationPanel* panel = window->notificationPanel();
    window->ShowNotifyPanel(NotifyWarning, "first warning");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->dismissButton()->isVisible());
    // No address was given with this warning, so there is nothing to learn more about. The tip
    // further down has one and shows the button.
    EXPECT_FALSE(panel->learnMoreButton()->isVisible());
    // The tick has to be set before the notice is dismissed; after that the next warning must stay
    // hidden.
    panel->dontShowAgain()->setChecked(true);
    panel->OnDismissClicked();
    EXPECT_FALSE(panel->isVisible());
    window->ShowNotifyPanel(NotifyWarning, "second warning");
    EXPECT_FALSE(panel->isVisible()) << "warnings were silenced";
    // Silencing goes by kind: warnings are off now, yet a tip still appears, and with its box
    // unticked again.
    window->ShowNotifyPanel(NotifyTip, "a tip", NotifyInfoScalingMode, "https://example.com/x");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->learnMoreButton()->isVisible());
    EXPECT_FALSE(panel->dontShowAgain()->isChecked());
    // A critical notice can be neither dismissed nor silenced by the user, so both controls are
    // hidden.
    window->ShowNotifyPanel(NotifyCritical, "critical");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->dismissButton()->isVisible());
    EXPECT_FALSE(panel->dontShowAgain()->isVisible());

    struct Address {
        const char* text;
        bool opens;
    };
    // An address opens only with http or https written out. "example.com/page" is refused for want
    // of a scheme, and an empty text is refused as well.
    for (const Address& a :
         {Address{"https://www.example.com/docs", true}, Address{"http://example.com", true},
          Address{"file:///etc/passwd", false}, Address{"javascript:alert(1)", false},
          Address{"example.com/page", false}, Address{"ftp://example.com/a", false}, Address{"", false}})
        EXPECT_EQ(NotificationPanel::isOpenableAddress(QString::fromLatin1(a.text)), a.opens) << a.text;
}

TEST_F(WindowLayout, KeysActOnlyInsideTheWindow) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    // Qt gives keyboard focus only within the active window, so this comes before setFocus().
    QApplication::setActiveWindow(window.get());
    QWidget* target = window->previewView();
    target->setFocus();

    QTest::keyClick(target, Qt::Key_Z);
    EXPECT_EQ(window->toolMode(), 2);
    QTest::keyClick(target, Qt::Key_H);
    EXPECT_EQ(window->toolMode(), 0);
    // A: no effect has handles in the preview yet, so the key is taken and changes nothing.
    EXPECT_FALSE(window->inPreviewButton()->isEnabled());
    QTest::keyClick(target, Qt::Key_A);
    EXPECT_EQ(window->toolMode(), 0);
    QTest::keyClick(target, Qt::Key_H);

    // Space held shows the unfiltered picture; auto-repeat is swallowed; release restores.
    QTest::keyPress(target, Qt::Key_Space);
    EXPECT_TRUE(window->previewScene()->isShowOriginal());
    // The held state is asked of the application class, not of the window, so press and release
    // are checked in both places.
    EXPECT_TRUE(BaseGraphicsApplication::spaceKeyHeld());
    // The last argument marks the event as auto-repeat, as a key held down sends it. sendEvent()
    // delivers it before returning, so the state can be checked at once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(" "), true);
    QCoreApplication::sendEvent(target, &repeat);
    EXPECT_TRUE(window->previewScene()->isShowOriginal());
    QTest::keyRelease(target, Qt::Key_Space);
    EXPECT_FALSE(window->previewScene()->isShowOriginal());
    EXPECT_FALSE(BaseGraphicsApplication::spaceKeyHeld());

    // "." and "," walk the factory presets of the effect.
    const QString before = window->factoryTree()->selectedPath();
    QTest::keyClick(target, Qt::Key_Period);
    const QString next = window->factoryTree()->selectedPath();
    EXPECT_NE(next, before);
    EXPECT_TRUE(next.contains("Brick Wall")) << next.toStdString();
    // One step on and one step back must end on the same preset, which shows that the two keys
    // undo each other.
    QTest::keyClick(target, Qt::Key_Period);
    QTest::keyClick(target, Qt::Key_Comma);
    EXPECT_EQ(window->factoryTree()->selectedPath(), next);

    // Another window of the program keeps its keys.
    QWidget other;
    auto* box = new QPushButton("x", &other);
    other.show();
    // The tool mode is 0 since the last H, so a Z that reached the filter window would show as 2.
    QTest::keyClick(box, Qt::Key_Z);
    EXPECT_EQ(window->toolMode(), 0);
    QTest::keyPress(box, Qt::Key_Space);
    EXPECT_FALSE(window->previewScene()->isShowOriginal());
    QTest::keyRelease(box, Qt::Key_Space);
}
