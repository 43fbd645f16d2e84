/*
 * Puts the controls on one page, gives each a value worth seeing, and saves grabs of the page and
 * its parts in both enabled states. It then opens the colour dialog and the switcher's popup in
 * turn and grabs those too. The steps share the page and depend on their order: widgets must be
 * exposed before they are grabbed, and the page must be enabled again before the popup is opened.
 * Nothing compares the pictures; the assertions only check that the windows appear.
 */
#include "ControlsTestSupport.h"

#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/controls/widgets/VTColorDialog.h"
#include "ui/controls/widgets/VTRollUpControl.h"

#include <QDir>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

// Pictures of every control, enabled and disabled, of the open colour dialog and of the
// switcher's popup, for a person to look at: written only when LUSTRANE_CONTROL_GRABS
// names a folder (run it under Xvfb with QT_QPA_PLATFORM=xcb for the real look).
TEST(ControlGalleryTest, WritesPicturesWhenAskedTo) {
    const QString folder = qEnvironmentVariable("LUSTRANE_CONTROL_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_CONTROL_GRABS to a folder to write the pictures";
    // Saving a picture does not create missing folders, so the whole path has to exist before the
    // first grab.
    QDir().mkpath(folder);
    test::ControlsHost host;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    test::NamedControls controls;
    controls.emplace_back("int-slider", new IntSliderControl(1, "Brick Height", "tip", -50, 50, 0));
    controls.emplace_back("double-slider",
                          new DoubleSliderControl(2, "Roughness", "tip", 0, 100, 0.5, 10, 0.01, 90));
    controls.emplace_back(
        "size-slider", new MultiModeSliderControl(
                           3,
                           {{fourCC("FSad"), SliderSettings("Size (%)", "tip", 0, 100, 0, 0, 0.01, false, 0)},
                            {fourCC("FSfx"), SliderSettings("Size (px)", "tip", 0, 500, 0, 0, 1, true, 0)}},
                           std::make_shared<ModeBasedSliderScaler>(3)));
    auto* list = new ListBoxControl(4, "Pattern", "tip");
    list->AddItem(fourCC("aaaa"), "Running Bond");
    list->AddItem(fourCC("bbbb"), "Stack Bond");
    controls.emplace_back("list-box", list);
    controls.emplace_back("check-box", new CheckboxControl(5, "Seamless Tile", "tip"));
    controls.emplace_back("random-seed", new RandomSeedControl(6));
    auto* radio = new RadioGroupControl(7, "Scaling", "tip", 2, 1);
    radio->AddButton(fourCC("FSad"), "Adaptive", QString());
    radio->AddButton(fourCC("FSfx"), "Fixed", QString());
    controls.emplace_back("radio-group", radio);
    controls.emplace_back("colour", new ColorControl(8, "Mortar Colour", "tip", true));
    controls.emplace_back("effect-switcher", new FilterSwitchControl(keys::FilterMode, "Effect", "tip"));
    // One value per control, in the order the controls were added above. A control inserted in the
    // middle needs its value at the same place here.
    const QVariant values[] = {20,   42.5,           QStringLiteral("12.5 1179869540"), fourCC("bbbb"), true,
                               1234, fourCC("FSfx"), QStringLiteral("RGB: 200 80 40 "), fourCC("luwO")};
    test::addShowingValues(layout, controls, values);
    auto* section = new VTRollUpControl("Highlights", 14, nullptr);
    section->AddWidget(new CheckboxControl(9, "Inside a section", "tip"));
    // The layout hands the section to the page, which deletes it. It is not in the controls list,
    // so it gets no value from the array and is grabbed separately in the loop.
    layout->addWidget(section);
    page.resize(340, page.sizeHint().height());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::qWait(50);
    for (bool enabled : {true, false}) {
        page.setEnabled(enabled);
        // Disabling the page reaches its child widgets; pending events are then handled so that
        // the grabs show the new state.
        QApplication::processEvents();
        test::savePictures(folder, controls, enabled);
        section->grab().save(QStringLiteral("%1/section-%2.png").arg(folder, enabled ? "on" : "off"));
        page.grab().save(QStringLiteral("%1/page-%2.png").arg(folder, enabled ? "on" : "off"));
    }
    // The loop ends with the page disabled, and the switcher opened below sits on it.
    page.setEnabled(true);

    VTColorDialog dialog(VTColor::fromRgb(0, 255, 255), &page);
    // Shown without exec(), which would block here until someone closed the dialog.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    dialog.grab().save(folder + QStringLiteral("/colour-dialog.png"));
    dialog.panel()->radio(3)->setChecked(true);
    QTest::qWait(20);
    dialog.grab().save(folder + QStringLiteral("/colour-dialog-red.png"));
    // Closes the dialog so that it does not cover the popup or appear in the screen picture.
    dialog.done(QDialog::Rejected);

    // The cast relies on the switcher being the last control added. Append new controls before it,
    // or this treats another class as a FilterSwitchControl.
    auto* switcher = static_cast<FilterSwitchControl*>(controls.back().second);
    switcher->popup()->ageHide(1000);
    // The popup gets the button's first and last pixels in screen coordinates; a button 100 wide
    // covers 0 to 99, hence the - 1.
    switcher->popup()->showAt(switcher->button()->mapToGlobal(QPoint(0, 0)),
                              switcher->button()->mapToGlobal(
                                  QPoint(switcher->button()->width() - 1, switcher->button()->height() - 1)));
    QTest::qWait(300);
    switcher->popup()->grab().save(folder + QStringLiteral("/switcher-popup.png"));
    // Window id 0 means the whole screen, which shows where the popup landed relative to its
    // button. There may be no primary screen, hence the check.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(folder + QStringLiteral("/screen.png"));
    switcher->popup()->hide();
}

} // namespace
} // namespace lustrane
