/*
 * Builds the three tabs of a bevel panel and keeps two dependencies between its settings up to
 * date. Size settings are registered in PrepareControls, and BuildControls then adds those sliders
 * by key alone, so the registration has to come first. During building the panel stores the bump
 * controls and the width slider's scaler. OnParameterChanged uses them later: the surface choice
 * enables or disables the bump controls, and the placement choice tells the scaler which side of
 * the edge to convert for.
 */
#include "ui/panels/BevelUI.h"

#include "filter/FourCC.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/BevelEditorControl.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/SliderScaler.h"

#include <QCoreApplication>

namespace lustrane {

namespace {

// These codes are named because they are used more than once: the sizes when registered and again
// when added, the choices when built and again in OnParameterChanged.
const int kWidth = fourCC("Wdth");
const int kBumpSpacing = fourCC("Spcn");
const int kPlacement = fourCC("BEty");
const int kInside = fourCC("beT0");
const int kSurface = fourCC("BEbs");
const int kNoSurface = fourCC("suR0");

QString label(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

QString tip(const char* text) {
    return QCoreApplication::translate("BevelUI", text);
}

} // namespace

void BevelUI::PrepareControls() {
    // Both sizes: 80 pixels at four fifths of the travel, percent linear.
    const auto sizes = [this](int key, const char* text, const char* tooltip) {
        // The last fifth of the pixel travel covers 80 to 1000, which leaves the finer control to
        // small sizes. The key given here must match the one passed to AddRegisteredSizeSlider.
        RegisterSizeSettings(key, label(text), tip(tooltip), {3, 1000, 0.8, 80}, {1, 100});
    };
    sizes(kWidth, "Bevel Width", "Width of the bevel at the selection edge");
    sizes(kBumpSpacing, "Bump Spacing", "Spacing between the surface bumps");
}

void BevelUI::BuildControls() {
    TabWidget* basic = AddPage(tip("Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), basic, false);
    // Made before the slider, which is handed this scaler. The panel holds on to the same object,
    // so that a later change of placement reaches the scaler of the slider already on the page.
    m_widthScaler = std::make_shared<DistanceTransFormSliderScaler>(kWidth);
    AddRegisteredSizeSlider(basic, kWidth, m_widthScaler);
    window()->AddControl(new IntSliderControl(fourCC("Cntr"), label("Bevel Height"),
                                              tip("Amount the selection appears to swell out of the screen"),
                                              1, 100, 0),
                         basic, true);
    // A fractional slider that nevertheless moves in steps of 1.0; the two zeros before the step
    // are the midpoint's position and value.
    window()->AddControl(new DoubleSliderControl(fourCC("Smth"), label("Smoothness"),
                                                 tip("Smoothes away wrinkles and ridges"), 0, 100, 0, 0, 1.0,
                                                 0),
                         basic, true);
    window()->AddControl(new IntSliderControl(fourCC("BErc"), label("Round Corners"),
                                              tip("Rounds the corners of the original selection or object"),
                                              0, 100, 0),
                         basic, true);
    // OnParameterChanged compares with kInside alone, so the second button, and any button added
    // later, counts as outside.
    auto* placement = new RadioGroupControl(kPlacement, label("Bevel Placement"),
                                            tip("Draws bevel inside or outside the selection edge"), 2, 1);
    placement->AddButton(kInside, label("Inside Selection"), tip("Draws bevel inside selection edge"));
    placement->AddButton(fourCC("beT1"), label("Outside Selection"),
                         tip("Draws bevel outside selection edge"));
    window()->AddControl(placement, basic, true);
    window()->AddControl(
        new IntSliderControl(fourCC("Drkn"), label("Darken Deep Areas"),
                             tip("Darkens low-lying areas of the bevel, useful for carve effects"), 0, 100,
                             0),
        basic, true);
    window()->AddControl(new CheckboxControl(fourCC("BEfi"), label("Shade interior"),
                                             tip("Darkens the non-bevelled part of the selection")),
                         basic, true);
    // kNoSurface is the one value that turns the bump controls off; any other item added here
    // counts as bumpy.
    auto* surface = new ListBoxControl(kSurface, label("Surface"),
                                       tip("Specified the type of bumpy texture to add to the surface"));
    surface->AddItem(kNoSurface, label("None"));
    surface->AddItem(fourCC("suR1"), label("Pits"));
    surface->AddItem(fourCC("suR2"), label("Lumps"));
    surface->AddItem(fourCC("suR3"), label("Rough"));
    window()->AddControl(surface, basic, true);
    // AddControl hands the control back, so it can be stored as it is added. The three bump
    // members share the type ParameterControl, whatever kind of control stands behind them.
    m_bumpDepth = window()->AddControl(new IntSliderControl(fourCC("BmpA"), label("Bump Depth"),
                                                            tip("Depth of the surface bumps"), 1, 100, 0),
                                       basic, true);
    m_bumpSpacing = AddRegisteredSizeSlider(basic, kBumpSpacing);
    m_randomSeed = window()->AddControl(new RandomSeedControl(fourCC("BErS")), basic, false);

    TabWidget* lighting = AddPage(tip("Lighting"));
    window()->AddControl(new LightingControl(fourCC("BEli"), true, 0.0), lighting, true);
    window()->AddControl(
        new ColorControl(fourCC("sdwC"), label("Shadow Color"), tip("Color of the shadow"), true), lighting,
        true);

    TabWidget* profile = AddPage(tip("Bevel Profile"));
    window()->AddControl(new BevelEditorControl(fourCC("BEpr")), profile, true);
}

void BevelUI::OnParameterChanged(int key, const QVariant& value) {
    if (key == kSurface) {
        const bool bumps = value.toInt() != kNoSurface;
        // With suR0 chosen the three are disabled, with suR1 they are enabled. The members are
        // null until BuildControls has run, so an early change is skipped.
        for (ParameterControl* control : {m_bumpDepth, m_bumpSpacing, m_randomSeed})
            if (control)
                control->setEnabled(bumps);
    } else if (key == kPlacement) {
        // Only later conversions between pixels and percent see the new side.
        if (m_widthScaler)
            m_widthScaler->setInsideSelection(value.toInt() == kInside);
    }
}

} // namespace lustrane
