#include "ui/panels/BacklightUI.h"

#include "filter/FourCC.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/SliderScaler.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"

#include <QCoreApplication>

namespace lustrane {

namespace {

QString label(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

QString tip(const char* text) {
    return QCoreApplication::translate("BacklightUI", text);
}

// Both modes of a size slider carry the same texts; only ranges and steps differ.
ScalingModeSettings sizeSettings(const char* text, const char* tooltip, double fixedLow, double fixedHigh,
                                 double fixedStep, double adaptiveLow, double adaptiveHigh,
                                 double adaptiveStep) {
    return SubFilterUI::MakeScalingModeSettings(
        SliderSettings(label(text), tip(tooltip), fixedLow, fixedHigh, 0.0, 0.0, fixedStep, false, 0),
        SliderSettings(label(text), tip(tooltip), adaptiveLow, adaptiveHigh, 0.0, 0.0, adaptiveStep, false,
                       0));
}

} // namespace

void BacklightUI::BuildControls() {
    const int blur = fourCC("BLbl");
    const int streakSize = fourCC("BLds");

    TabWidget* basic = AddPage(tip("Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), basic, false);
    window()->AddInPreviewControl(
        new ExtrudeInPreviewControl(window()->hostObject(), fourCC("BLip"), fourCC("lubL")), basic);
    window()->AddControl(
        new IntSliderControl(fourCC("BLdc"), label("Expand"), tip("Perspective expansion"), 0, 200, 0), basic,
        true);
    auto* mode = new RadioGroupControl(fourCC("BLmo"), label("Drawing Mode"),
                                       tip("Choose how light is projected"), 2, 1);
    mode->AddButton(fourCC("BLol"), label("Outline"), tip("Projects light through the selection outline"));
    mode->AddButton(fourCC("BLso"), label("Fill"), tip("Projects light through the full selection"));
    window()->AddControl(mode, basic, true);
    window()->AddControl(
        new IntSliderControl(fourCC("BLri"), label("Slices"),
                             tip("Number of discrete slices to draw; 100 gives full coverage"), 2, 100, 0),
        basic, true);
    AddSizeSlider(basic, blur, sizeSettings("Blur", "Blurs the projected colors", 0, 10, 0.5, 0, 100, 1),
                  std::make_shared<ModeBasedSliderScaler>(blur));
    window()->AddControl(
        new IntSliderControl(fourCC("BLda"), label("Streaks"),
                             tip("Varies the opacity of the projected light to make streaks"), 3, 100, 0),
        basic, true);
    AddSizeSlider(
        basic, streakSize,
        sizeSettings("Streak Size", "Controls the scale of the random streaks", 2, 50, 1, 3, 100, 1),
        std::make_shared<ModeBasedSliderScaler>(streakSize));
    window()->AddControl(new RandomSeedControl(fourCC("BLrs")), basic, false);

    TabWidget* color = AddPage(tip("Color"));
    window()->AddControl(new ColorGradientControl(fourCC("BLge")), color, true);
    window()->AddControl(new IntSliderControl(fourCC("BLop"), label("Overall Opacity"),
                                              tip("Opacity of the projected colors"), 0, 100, 0),
                         color, true);
}

} // namespace lustrane
