/*
 * Drives the preferences dialogs against a settings store and reads the store back. A dialog loads
 * its controls from the store when it is constructed, so the tests put control values there first,
 * then change widgets or call slots, and finish with OnOk or a rejection. Questions, warnings and
 * opened pages go to the fixture's scripted object, so nothing waits for input and each request
 * can be counted. Tables cover the stored values that are missing or out of range.
 */
#include "PrefsTestSupport.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/values/VTColorText.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/prefs/LustranePreferencesDialog.h"
#include "ui/prefs/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using PreferencesDialogTest = PrefsFixture;

// Colours are compared in the text form that the store also holds. Each component is followed by a
// space, so the trailing space in the expected strings matters.
QString colorText(const ColorControl* control) {
    return colorToString(control->color());
}

TEST_F(PreferencesDialogTest, EmptyStoreShowsTheDefaults) {
    // The fixture has stored a user folder of its own. Without this clear the folder box would
    // show that one and not the roaming default.
    QSettings().clear();
    PreferencesDialog dialog(host->general);
    EXPECT_EQ(dialog.speedSlider()->value(), 50);
    EXPECT_TRUE(dialog.progressivePreviewCheck()->isChecked());
    EXPECT_EQ(dialog.styleCombo()->currentIndex(), 0);
    EXPECT_TRUE(dialog.checkerboardGroup()->isEnabled());
    EXPECT_EQ(colorText(dialog.checkerColor1()), "RGB: 204 204 204 ");
    EXPECT_EQ(colorText(dialog.checkerColor2()), "RGB: 255 255 255 ");
    EXPECT_EQ(colorToString(dialog.customMatteColor()), "RGB: 0 255 255 ");
    EXPECT_EQ(dialog.gridSizeEdit()->intValue(), 8);
    EXPECT_TRUE(dialog.outputInNewLayerCheck()->isChecked());
    // The standalone host cannot output to a new layer but works on files.
    EXPECT_FALSE(dialog.outputInNewLayerCheck()->isEnabled());
    EXPECT_FALSE(dialog.statisticsCheck()->isChecked());
    EXPECT_EQ(dialog.jpegQualitySlider()->value(), 80);
    // The dialog is not shown in this test, so isVisible would be false for every child. isHidden
    // tells whether the slider itself is hidden.
    EXPECT_FALSE(dialog.jpegQualitySlider()->isHidden());
    EXPECT_EQ(dialog.userFolderEdit()->text(), roamingAppDataPath());
    EXPECT_FALSE(dialog.resetNotificationsButton()->isEnabled());
    EXPECT_EQ(dialog.notificationsLabel()->text(), "All notifications are currently set to show.");
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
}

TEST_F(PreferencesDialogTest, OkStoresEveryValueAndUntouchedOkStoresTheDefaults) {
    {
        QSettings().clear();
        PreferencesDialog dialog(host->general);
        QSignalSpy moved(&dialog, &PreferencesDialog::UserFolderPathChanged);
        dialog.OnOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // With no folder stored, the roaming folder shown in the box counts as the current one.
        // Pressing OK is then no move: no signal is sent and no copy question is asked.
        EXPECT_EQ(moved.count(), 0);
        QSettings s;
        EXPECT_EQ(s.value("Favor Speed Factor").toInt(), 50);
        EXPECT_EQ(s.value("JPEG Compression Level").toInt(), 80);
        EXPECT_EQ(s.value("FilterDialog/Lustrane/Use Progressive Preview").toBool(), true);
        EXPECT_EQ(s.value("FilterDialog/Custom Matte Color").toString(), "RGB: 0 255 255 ");
        EXPECT_EQ(s.value("FilterDialog/Preview Checkerboard Color 1").toString(), "RGB: 204 204 204 ");
        EXPECT_EQ(s.value("FilterDialog/Preview Checkerboard Color 2").toString(), "RGB: 255 255 255 ");
        EXPECT_EQ(s.value("FilterDialog/Preview Matte").toInt(), 0);
        EXPECT_EQ(s.value("FilterDialog/Preview Checkerboard Size").toInt(), 8);
        EXPECT_EQ(s.value("FilterDialog/Output On New Layer").toInt(), 1);
        // An unticked box does not create the key. Its absence stays distinguishable from a stored
        // false, on which the deletion of pending reports depends.
        EXPECT_FALSE(s.contains("FilterDialog/AnalyticsEnabled"));
        EXPECT_EQ(s.value("User Folder").toString(), roamingAppDataPath());
        EXPECT_TRUE(questions.asked.isEmpty());
    }
    // Every control changed, then OK: each value lands under its key, and a second
    // dialog shows them back.
    QSettings().setValue("User Folder", userFolder);
    PreferencesDialog dialog(host->general);
    dialog.speedSlider()->setValue(10);
    dialog.jpegQualitySlider()->setValue(35);
    dialog.progressivePreviewCheck()->setChecked(false);
    dialog.checkerColor1()->setColor(VTColor::fromRgb(1, 2, 3));
    dialog.checkerColor2()->setColor(VTColor::fromRgb(4, 5, 6));
    dialog.styleCombo()->setCurrentIndex(2);
    // Style 2 turns the checkerboard group off, yet the colours and the size set in it are still
    // stored by OK, as the checks below expect.
    EXPECT_FALSE(dialog.checkerboardGroup()->isEnabled());
    dialog.gridSizeEdit()->setText("12"); // typed, not yet committed
    dialog.outputInNewLayerCheck()->setChecked(false);
    dialog.statisticsCheck()->setChecked(true);
    // OnOk has to take over the text still waiting in the size box; otherwise the old size 8 would
    // be stored where 12 is expected.
    dialog.OnOk();
    QSettings s;
    EXPECT_EQ(s.value("Favor Speed Factor").toInt(), 10);
    EXPECT_EQ(s.value("JPEG Compression Level").toInt(), 35);
    EXPECT_EQ(s.value("FilterDialog/Lustrane/Use Progressive Preview").toBool(), false);
    EXPECT_EQ(s.value("FilterDialog/Preview Checkerboard Color 1").toString(), "RGB: 1 2 3 ");
    EXPECT_EQ(s.value("FilterDialog/Preview Checkerboard Color 2").toString(), "RGB: 4 5 6 ");
    EXPECT_EQ(s.value("FilterDialog/Preview Matte").toInt(), 2);
    EXPECT_EQ(s.value("FilterDialog/Preview Checkerboard Size").toInt(), 12);
    EXPECT_EQ(s.value("FilterDialog/Output On New Layer").toInt(), 0);
    EXPECT_EQ(s.value("FilterDialog/AnalyticsEnabled").toBool(), true);
    EXPECT_EQ(s.value("User Folder").toString(), userFolder);

    // A fresh dialog is needed because the first one would show its own widgets' state whether or
    // not the store had been written.
    PreferencesDialog again(host->general);
    EXPECT_EQ(again.speedSlider()->value(), 10);
    EXPECT_EQ(again.jpegQualitySlider()->value(), 35);
    EXPECT_FALSE(again.progressivePreviewCheck()->isChecked());
    EXPECT_EQ(colorText(again.checkerColor1()), "RGB: 1 2 3 ");
    EXPECT_EQ(again.styleCombo()->currentIndex(), 2);
    EXPECT_EQ(again.gridSizeEdit()->intValue(), 12);
    EXPECT_FALSE(again.outputInNewLayerCheck()->isChecked());
    EXPECT_TRUE(again.statisticsCheck()->isChecked());
    EXPECT_EQ(again.userFolderEdit()->text(), userFolder);
}

TEST_F(PreferencesDialogTest, CancelLeavesTheStoreByteIdentical) {
    QSettings s;
    s.setValue("Favor Speed Factor", 70);
    s.setValue("FilterDialog/Preview Matte", 1);
    s.setValue("FilterDialog/AnalyticsEnabled", true);
    s.setValue("FilterDialog/Preview Checkerboard Color 1", "RGB: 9 9 9 ");
    const QByteArray before = storeBytes();
    // storeBytes returns nothing when the file cannot be read, and two empty results would compare
    // equal without proving anything.
    ASSERT_FALSE(before.isEmpty());
    // Each round changes the controls in the same way and then leaves by another route: first the
    // Cancel button, then the Escape key. Both must end as Rejected with the same bytes in the
    // settings file.
    for (const bool escape : {false, true}) {
        PreferencesDialog dialog(host->general);
        dialog.speedSlider()->setValue(3);
        dialog.styleCombo()->setCurrentIndex(3);
        dialog.statisticsCheck()->setChecked(false);
        dialog.gridSizeEdit()->setIntValue(20);
        dialog.ResetCheckerboardToDefaults();
        dialog.OnChangeUserFolder(); // the chooser answers nothing
        dialog.OnResetUserFolder();
        dialog.show();
        // The Cancel button is looked up by its text. If none is found, the dialog is rejected
        // directly, so the store is compared either way.
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.button("Cancel") ? dialog.button("Cancel")->click() : dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(storeBytes(), before) << (escape ? "escape" : "cancel");
    }
    // The folder was changed in both rounds, but the copy question belongs to OK, so a rejected
    // dialog asks nothing.
    EXPECT_TRUE(questions.asked.isEmpty());
}

TEST_F(PreferencesDialogTest, StoredValuesOutsideTheirRangesAreShownAndStoredSafely) {
    // The repair differs by key. An unknown style, 7 or -1, falls back to 0, while a speed of 150
    // is clamped to 100 and a quality of -5 to 0. An unreadable colour becomes 192 192 192 and not
    // the default 204 204 204. The output value 2 comes back as 1 because this dialog offers only
    // a check box for it.
    struct Case {
        const char* key;
        QVariant stored;
        const char* storedBack; // as text after OK
    } cases[] = {
        {"FilterDialog/Preview Matte", 7, "0"},
        {"FilterDialog/Preview Matte", -1, "0"},
        {"Favor Speed Factor", 150, "100"},
        {"JPEG Compression Level", -5, "0"},
        {"FilterDialog/Preview Checkerboard Size", 50, "50"}, // shown as stored, kept unless typed
        {"FilterDialog/Preview Checkerboard Color 1", "Purple", "RGB: 192 192 192 "},
        {"FilterDialog/Output On New Layer", 2, "1"},
    };
    for (const Case& c : cases) {
        QSettings().clear();
        QSettings().setValue(c.key, c.stored);
        PreferencesDialog dialog(host->general);
        // Nothing is touched between loading and OK, so the stored result shows what the controls
        // made of the odd value.
        dialog.OnOk();
        EXPECT_EQ(QSettings().value(c.key).toString(), c.storedBack) << c.key;
    }
    // Typed sizes are clamped to 2..30 when committed; an emptied box keeps its value.
    for (const auto& typed : {std::make_pair("1", 2), std::make_pair("", 8)}) {
        // An empty store starts the box at 8, which is the value the emptied box returns to. The
        // typed 1 is raised to 2.
        QSettings().clear();
        PreferencesDialog dialog(host->general);
        dialog.gridSizeEdit()->setText(typed.first);
        dialog.OnOk();
        EXPECT_EQ(QSettings().value("FilterDialog/Preview Checkerboard Size").toInt(), typed.second)
            << typed.first;
    }
}

TEST_F(PreferencesDialogTest, StatisticsSwitchedOffDeletesTheQueueOnlyWhenTheKeyIsThere) {
    int deletions = 0;
    // The deleter is held statically and captures a local counter by reference, so it must be
    // taken out again before this test returns.
    PreferencesDialog::setPendingReportsDeleter([&] { ++deletions; });
    // The key's presence decides, not a change of the tick. Absent and unticked writes nothing and
    // deletes nothing, while a stored false that stays unticked deletes the queue once more. A
    // ticked box never deletes.
    struct Case {
        QVariant stored; // invalid: absent
        bool ticked;
        QVariant storedAfter;
        int deleted;
    } cases[] = {
        {QVariant(), false, QVariant(), 0}, {QVariant(), true, true, 0}, {true, false, false, 1},
        {false, false, false, 1},           {true, true, true, 0},
    };
    for (const Case& c : cases) {
        QSettings().clear();
        if (c.stored.isValid())
            QSettings().setValue("FilterDialog/AnalyticsEnabled", c.stored);
        // Reset for each case, so the count covers only the OK pressed below.
        deletions = 0;
        PreferencesDialog dialog(host->general);
        dialog.statisticsCheck()->setChecked(c.ticked);
        dialog.OnOk();
        // An absent key reads as an invalid QVariant, which equals the expected QVariant() of the
        // first case. A false written by mistake would not.
        EXPECT_EQ(QSettings().value("FilterDialog/AnalyticsEnabled"), c.storedAfter)
            << c.stored.toString().toStdString() << c.ticked;
        EXPECT_EQ(deletions, c.deleted);
    }
    // Without this, a later dialog would call a lambda whose counter no longer exists.
    PreferencesDialog::setPendingReportsDeleter(nullptr);
}

TEST_F(PreferencesDialogTest, NotificationResetActsAtOnceAndSurvivesCancel) {
    QSettings().setValue("NotificationDismiss/NotificationWarning", true);
    PreferencesDialog dialog(host->general);
    EXPECT_TRUE(dialog.resetNotificationsButton()->isEnabled());
    EXPECT_EQ(dialog.notificationsLabel()->text(), "Reset dismissal of all notifications.");
    // The click writes to the store straight away, so the rejection that follows has nothing left
    // to discard.
    dialog.resetNotificationsButton()->click();
    dialog.reject();
    QSettings s;
    // Only the warning key was stored beforehand, but the reset writes false under all three.
    for (const char* key : {"NotificationCritical", "NotificationWarning", "NotificationTip"})
        EXPECT_EQ(s.value(QString("NotificationDismiss/") + key), QVariant(false)) << key;
    EXPECT_FALSE(dialog.resetNotificationsButton()->isEnabled());
}

TEST_F(PreferencesDialogTest, ChosenFolderIsCutBeforeTheCompanyNameAndDefaultRestoresTheRoamingFolder) {
    // The path is cut at the last folder with the company's name, whatever its case, and the slash
    // before it stays. In the third case the first match in /data/vantroke/x/VANTROKE is kept as
    // an ordinary folder and only the second one is cut, leaving /data/vantroke/x/.
    struct Case {
        const char* chosen;
        const char* shown;
    } cases[] = {
        {"/data/shared", "/data/shared"},
        {"/data/shared/Vantroke/Lustrane 7", "/data/shared/"},
        {"/data/vantroke/x/VANTROKE/Lustrane 7", "/data/vantroke/x/"},
    };
    PreferencesDialog dialog(host->general);
    for (const Case& c : cases) {
        questions.chosenFolder = c.chosen;
        dialog.OnChangeUserFolder();
        EXPECT_EQ(dialog.userFolderEdit()->text(), c.shown) << c.chosen;
    }
    // An empty answer means that the chooser was cancelled, and the folder shown before must stay
    // in the box.
    questions.chosenFolder.clear();
    dialog.OnChangeUserFolder();
    EXPECT_EQ(dialog.userFolderEdit()->text(), "/data/vantroke/x/");
    // Back to the stored folder: OK asks nothing.
    QSettings().setValue("User Folder", roamingAppDataPath());
    dialog.OnResetUserFolder();
    dialog.OnOk();
    EXPECT_TRUE(questions.asked.isEmpty());
}

TEST_F(PreferencesDialogTest, LearnMoreOpensOnlyASecurePageAndSaysWhenItCannot) {
    PreferencesDialog dialog(host->general);
    // No site configured: nothing is opened.
    dialog.OnLearnMore();
    EXPECT_TRUE(questions.opened.isEmpty());
    // The missing site is reported by one warning. The list is then emptied so that the counts
    // below start from zero.
    ASSERT_EQ(questions.warnings.size(), 1);
    questions.warnings.clear();
    QSettings().setValue("Documentation Site", "https://docs.test");
    dialog.OnLearnMore();
    ASSERT_EQ(questions.opened.size(), 1);
    // The page path is appended to the configured site, which itself has none.
    EXPECT_EQ(questions.opened[0].path(), "/docs/ChangeUserFolder");
    EXPECT_EQ(questions.opened[0].scheme(), "https");
    EXPECT_TRUE(questions.warnings.isEmpty());
    // The scripted object still records the address but reports that it could not be opened, so
    // opened grows to 2 along with the new warning.
    questions.urlOpens = false;
    dialog.OnLearnMore();
    ASSERT_EQ(questions.warnings.size(), 1);
    EXPECT_TRUE(questions.warnings[0].startsWith("Unable to open 'https://"));
    QSettings().setValue("Documentation Site", "file:///etc");
    questions.urlOpens = true;
    dialog.OnLearnMore();
    // The file address is turned down before openUrl is reached. The count stays at 2 from the two
    // https attempts, although opening would have succeeded, and only the warnings grow.
    EXPECT_EQ(questions.opened.size(), 2);
    EXPECT_EQ(questions.warnings.size(), 2);
}

TEST_F(PreferencesDialogTest, SwatchesAndResetToDefault) {
    PreferencesDialog dialog(host->general);
    // Asking for the icon at its own size of 24 keeps the pixel positions below exact, without
    // scaling.
    const QImage grid = dialog.styleCombo()->itemIcon(0).pixmap(24, 24).toImage();
    ASSERT_EQ(grid.size(), QSize(24, 24));
    EXPECT_EQ(dialog.styleCombo()->iconSize(), QSize(24, 24));
    // Colour 2 (white) in the top-left and bottom-right squares, colour 1 in the others;
    // a black-white-black frame around them.
    EXPECT_EQ(grid.pixelColor(5, 5), QColor(255, 255, 255));
    EXPECT_EQ(grid.pixelColor(15, 15), QColor(255, 255, 255));
    EXPECT_EQ(grid.pixelColor(15, 5), QColor(204, 204, 204));
    // These two points lie on the corner diagonal of the frame: (0, 0) is on its outer black line
    // and (1, 1) on the white line inside it.
    EXPECT_EQ(grid.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(grid.pixelColor(1, 1), QColor(255, 255, 255));
    // Style 2 is a single colour, so one pixel in the middle is enough. The value is that of
    // Qt::gray.
    EXPECT_EQ(dialog.styleCombo()->itemIcon(2).pixmap(24, 24).toImage().pixelColor(10, 10),
              QColor(160, 160, 164));

    dialog.checkerColor1()->setColor(VTColor::fromRgb(10, 20, 30));
    dialog.checkerColor2()->setColor(VTColor::fromRgb(40, 50, 60));
    dialog.gridSizeEdit()->setIntValue(17);
    dialog.styleCombo()->setCurrentIndex(3);
    dialog.ResetCheckerboardToDefaults();
    EXPECT_EQ(colorText(dialog.checkerColor1()), "RGB: 204 204 204 ");
    EXPECT_EQ(colorText(dialog.checkerColor2()), "RGB: 255 255 255 ");
    EXPECT_EQ(dialog.gridSizeEdit()->intValue(), 8);
    // The reset covers the two colours and the size, but leaves the chosen style alone.
    EXPECT_EQ(dialog.styleCombo()->currentIndex(), 3);
    // The swatch in the list must be redrawn with the restored colour; at (15, 5) it would
    // otherwise still show 10 20 30.
    EXPECT_EQ(dialog.styleCombo()->itemIcon(0).pixmap(24, 24).toImage().pixelColor(15, 5),
              QColor(204, 204, 204));
}

TEST_F(PreferencesDialogTest, OutputLayerFormStoresTheChosenButton) {
    // The button number is the value stored. A missing key and the unknown 7 both select button 1,
    // and OK then stores 1 even if nothing was clicked.
    struct Case {
        QVariant stored; // invalid: absent
        int shown;
        int click; // -1: none
        int storedAfter;
    } cases[] = {
        {QVariant(), 1, -1, 1}, {QVariant(), 1, 0, 0}, {QVariant(), 1, 2, 2},
        {2, 2, -1, 2},          {0, 0, 1, 1},          {7, 1, -1, 1},
    };
    for (const Case& c : cases) {
        QSettings().clear();
        // Starting from true makes the false expected after OK a result of this dialog and not
        // just a missing key.
        QSettings().setValue("FilterDialog/Lustrane/Use Progressive Preview", true);
        if (c.stored.isValid())
            QSettings().setValue("FilterDialog/Output On New Layer", c.stored);
        LustranePreferencesDialog dialog(host->general);
        // This dialog gets a separate ReadSettings call after construction, and its buttons are
        // checked only after that.
        dialog.ReadSettings();
        dialog.show();
        EXPECT_TRUE(dialog.outputLayerButton(c.shown)->isChecked()) << c.shown;
        EXPECT_EQ(dialog.outputLayerChoice(), c.shown);
        // The dialog is on screen now, so isVisible is meaningful: both check boxes are kept out
        // of this form.
        EXPECT_FALSE(dialog.progressivePreviewCheck()->isVisible());
        EXPECT_FALSE(dialog.outputInNewLayerCheck()->isVisible());
        if (c.click >= 0)
            dialog.outputLayerButton(c.click)->click();
        dialog.OnOk();
        EXPECT_EQ(QSettings().value("FilterDialog/Output On New Layer").toInt(), c.storedAfter);
        EXPECT_EQ(QSettings().value("FilterDialog/Lustrane/Use Progressive Preview").toBool(), false);
    }
    // Grid order: Off, own layer, duplicate.
    LustranePreferencesDialog dialog(host->general);
    auto* grid = qobject_cast<QGridLayout*>(dialog.outputLayerButton(0)->parentWidget()->layout());
    ASSERT_TRUE(grid);
    // Rows do not follow the button numbers. Row 1 holds button 2 and row 2 holds button 1, so
    // code that maps a row to a stored value would swap the two.
    const int order[] = {0, 2, 1};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(grid->itemAtPosition(row, 0)->widget(), dialog.outputLayerButton(order[row])) << row;
    EXPECT_EQ(dialog.outputLayerButton(0)->text(), "Off");
    QSettings().setValue("FilterDialog/Output On New Layer", 0);
    // The bytes are taken before the second dialog exists, so a write during its construction or
    // ReadSettings would show up as well.
    const QByteArray bytes = storeBytes();
    LustranePreferencesDialog cancelled(host->general);
    cancelled.ReadSettings();
    cancelled.outputLayerButton(2)->setChecked(true);
    cancelled.reject();
    EXPECT_EQ(storeBytes(), bytes);
}

} // namespace
