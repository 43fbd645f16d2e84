/*
 * Lays out the settings of a light projection effect on two tabs, shape and streaks on the first,
 * colour and opacity on the second. BuildControls does everything in one pass and keeps no
 * pointers, and the panel adds no change handler of its own. Labels and tooltips go through two
 * small helpers that differ in their translation context.
 */
#include "ui/panels/BacklightUI.h"

#include "filter/FourCC.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"

#include <QCoreApplication>

namespace lustrane {

namespace {

QString label(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

// Page titles and tooltips are looked up in this panel's own context, labels in the general one
// above. Qt returns the source text when a context has no match, so a mix-up shows as untranslated
// text.
QString tip(const char* text) {
    return QCoreApplication::translate("BacklightUI", text);
}

} // namespace

void BacklightUI::BuildControls() {
    TabWidget* basic = AddPage(tip("Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), basic, false);
    window()->AddInPreviewControl(
        new ExtrudeInPreviewControl(window()->hostObject(), fourCC("BLip"), fourCC("lubL")), basic);
    window()->AddControl(
        new IntSliderControl(fourCC("BLdc"), label("Expand"), tip("Perspective expansion"), 0, 200, 0), basic,
        true);
    // The closing numbers are columns and rows, so the two buttons stand side by side.
    auto* mode = new RadioGroupControl(fourCC("BLmo"), label("Drawing Mode"),
                                       tip("Choose how light is projected"), 2, 1);
    mode->AddButton(fourCC("BLol"), label("Outline"), tip("Projects light through the selection outline"));
    mode->AddButton(fourCC("BLso"), label("Fill"), tip("Projects light through the full selection"));
    window()->AddControl(mode, basic, true);
    window()->AddControl(
        new IntSliderControl(fourCC("BLri"), label("Slices"),
                             tip("Number of discrete slices to draw; 100 gives full coverage"), 2, 100, 0),
        basic, true);
    // The pixel travel runs from 0 to 10 in steps of 0.5; the two zeros in between fill the
    // midpoint's places so that the step can be given.
    AddSizeSlider(
        basic, fourCC("BLbl"),
        MakeSizeSettings(label("Blur"), tip("Blurs the projected colors"), {0, 10, 0, 0, 0.5}, {0, 100}));
    window()->AddControl(
        new IntSliderControl(fourCC("BLda"), label("Streaks"),
                             tip("Varies the opacity of the projected light to make streaks"), 3, 100, 0),
        basic, true);
    AddSizeSlider(basic, fourCC("BLds"),
                  MakeSizeSettings(label("Streak Size"), tip("Controls the scale of the random streaks"),
                                   {2, 50}, {3, 100}));
    window()->AddControl(new RandomSeedControl(fourCC("BLrs")), basic, false);

    TabWidget* color = AddPage(tip("Color"));
    window()->AddControl(new ColorGradientControl(fourCC("BLge")), color, true);
    window()->AddControl(new IntSliderControl(fourCC("BLop"), label("Overall Opacity"),
                                              tip("Opacity of the projected colors"), 0, 100, 0),
                         color, true);
}

} // namespace lustrane
