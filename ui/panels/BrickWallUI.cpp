/*
 * Describes the settings of a brick pattern on two tabs, a long one for the wall itself and a
 * short one for shifting the texture. PrepareControls registers the texts and travels of the three
 * size sliders, and BuildControls later places them by key, so the registration has to come first.
 * The remaining sliders carry their ranges in the call that creates them. Parameter keys and
 * pattern codes are mostly taken from the filter class, so the panel and the effect share one
 * definition of them.
 */
#include "ui/panels/BrickWallUI.h"

#include "effects/brickwall/BrickWallFilter.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderControl.h"

#include <QCoreApplication>

namespace lustrane {

using F = BrickWallFilter;

// Each entry gives the pixel travel first and the percent travel second. A registered size slider
// added in BuildControls needs an entry here under the same key.
void BrickWallUI::PrepareControls() {
    // 100 pixels sits at 0.8 of the travel: the first four fifths run from 4 to 100, the last
    // fifth from 100 to 600. Percent runs from 3 to 100 with no midpoint.
    RegisterSizeSettings(F::kBrickHeight, QCoreApplication::translate("QObject", "Brick Height"),
                         QCoreApplication::translate("BrickWallUI", "Vertical spacing of brick pattern"),
                         {4, 600, 0.8, 100}, {3, 100});
    // Both offsets take negative values and use the same numbers in pixels and in percent. With
    // the ends at -100 and 100 and no midpoint given, zero shift lies in the middle of the travel
    // and the bricks can move either way.
    RegisterSizeSettings(
        F::kOffsetX, QCoreApplication::translate("QObject", "Horizontal Offset"),
        QCoreApplication::translate("BrickWallUI",
                                    "Offset the bricks horizontally from the left side of the selection"),
        {-100, 100}, {-100, 100});
    RegisterSizeSettings(F::kOffsetY, QCoreApplication::translate("QObject", "Vertical Offset"),
                         QCoreApplication::translate(
                             "BrickWallUI", "Offset the bricks vertically from the bottom of the selection"),
                         {-100, 100}, {-100, 100});
}

void BrickWallUI::BuildControls() {
    TabWidget* page = AddPage(QCoreApplication::translate("BrickWallUI", "Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), page, false);
    // The key is all that is passed here; label, tooltip and both travels come from
    // PrepareControls.
    AddRegisteredSizeSlider(page, F::kBrickHeight);
    // Runs from 1.00 to 8.00 in steps of 0.01, which makes 700 steps. The two zeros are the
    // midpoint's position and value. At 1 a brick is as long as it is high, so the slider cannot
    // ask for bricks taller than they are long.
    window()->AddControl(
        new DoubleSliderControl(
            F::kAspectRatio, QCoreApplication::translate("QObject", "Aspect Ratio"),
            QCoreApplication::translate("BrickWallUI", "Length of bricks relative to height"), 1.0, 8.0, 0.0,
            0.0, 0.01, 0),
        page, true);

    // The code given with each item identifies the choice and the text is just its translated
    // name, so a label can change without touching the value.
    auto* pattern =
        new ListBoxControl(F::kPattern, QCoreApplication::translate("QObject", "Brick Pattern"),
                           QCoreApplication::translate("BrickWallUI", "Pattern for laying out the bricks"));
    pattern->AddItem(F::kRunning, QCoreApplication::translate("QObject", "Running"));
    pattern->AddItem(F::kOneThirdRunning, QCoreApplication::translate("QObject", "One-Third Running"));
    pattern->AddItem(F::kStack, QCoreApplication::translate("QObject", "Stack"));
    pattern->AddItem(F::kCommon, QCoreApplication::translate("QObject", "Common"));
    pattern->AddItem(F::kEnglish, QCoreApplication::translate("QObject", "English"));
    pattern->AddItem(F::kDutch, QCoreApplication::translate("QObject", "Dutch"));
    window()->AddControl(pattern, page, true);

    window()->AddControl(
        new ColorControl(F::kBrickColor, QCoreApplication::translate("QObject", "Brick Color"),
                         QCoreApplication::translate("BrickWallUI", "Main color for the brick faces"), true),
        page, true);
    // Thickness and depth both start at 1, so these sliders cannot take the mortar down to
    // nothing. The variation, detail, roughness and highlight sliders further down do reach 0.
    window()->AddControl(
        new IntSliderControl(
            F::kMortarThickness, QCoreApplication::translate("QObject", "Mortar Thickness"),
            QCoreApplication::translate("BrickWallUI", "Width of mortar grooves relative to brick size"), 1,
            100, 0),
        page, true);
    window()->AddControl(
        new IntSliderControl(F::kMortarDepth, QCoreApplication::translate("QObject", "Mortar Depth"),
                             QCoreApplication::translate("BrickWallUI", "Depth of the mortar grooves"), 1,
                             100, 0),
        page, true);
    window()->AddControl(
        new ColorControl(F::kMortarColor, QCoreApplication::translate("QObject", "Mortar Color"),
                         QCoreApplication::translate("BrickWallUI", "Color for the gaps between bricks"),
                         true),
        page, true);
    // Ticking this leaves the depth slider above enabled, as the panel does not link the two.
    window()->AddControl(
        new CheckboxControl(
            F::kFlatMortar, QCoreApplication::translate("QObject", "Flat mortar"),
            QCoreApplication::translate("BrickWallUI", "Make the mortar flat instead of curved")),
        page, true);
    window()->AddControl(
        new IntSliderControl(
            F::kColorVariation, QCoreApplication::translate("QObject", "Color Variation"),
            QCoreApplication::translate("BrickWallUI", "Amount to vary the color between bricks"), 0, 100, 0),
        page, true);
    window()->AddControl(
        new IntSliderControl(F::kSurfaceDetail, QCoreApplication::translate("QObject", "Surface Detail"),
                             QCoreApplication::translate(
                                 "BrickWallUI", "Add texture relief detail to the brick face and mortar"),
                             0, 100, 0),
        page, true);
    window()->AddControl(
        new IntSliderControl(F::kEdgeRoughness, QCoreApplication::translate("QObject", "Edge Roughness"),
                             QCoreApplication::translate("BrickWallUI", "Roughness of the brick edges"), 0,
                             100, 0),
        page, true);
    window()->AddControl(
        new IntSliderControl(F::kHighlight, QCoreApplication::translate("QObject", "Highlight Brightness"),
                             QCoreApplication::translate("BrickWallUI", "Add shiny highlights"), 0, 100, 0),
        page, true);
    // The tile's tooltip is shared with the other effects that tile.
    window()->AddControl(
        new CheckboxControl(
            F::kSeamless, QCoreApplication::translate("QObject", "Seamless tile"),
            QCoreApplication::translate("QObject", "Check this box to create a smoothly repeating pattern")),
        page, true);
    window()->AddControl(new RandomSeedControl(F::kSeed), page, false);

    // The offsets are registered together with the brick height but stand on a page of their own,
    // horizontal first.
    TabWidget* offsets = AddPage(QCoreApplication::translate("BrickWallUI", "Texture Offset"));
    AddRegisteredSizeSlider(offsets, F::kOffsetX);
    AddRegisteredSizeSlider(offsets, F::kOffsetY);
}

} // namespace lustrane
