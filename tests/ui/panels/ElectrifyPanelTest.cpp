/*
 * Checks the Electrify panel, where no parameter turns a control off. The tests compare the dump,
 * switch the scaling mode to see which sliders re-range, and try a box, zero sizes, a preset and
 * the neutral settings.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/electrify/ElectrifyFilter.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class ElectrifyPanel : public EffectPanelFixture {
protected:
    ElectrifyPanel() : EffectPanelFixture(ElectrifyFilter::kCode, "Electrify") {}
};

} // namespace

TEST_F(ElectrifyPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(ElectrifyFilter::kCode), "electrify"));
}

TEST_F(ElectrifyPanel, SizesFollowTheScalingModeAndTheThicknessKeepsItsRange) {
    openPanel();
    expectSizesFollowTheMode({{ElectrifyFilter::kSpacing, "Arc Spacing", {10, 600}, 100, {1, 100}},
                              {ElectrifyFilter::kLength, "Arc Length", {10, 2000}, 300, {1, 100}}});
    // Thickness is not a scaled size: its range must stay 1 to 100 after a click on either mode.
    for (const std::int32_t mode : {codes::FixedScaling, codes::AdaptiveScaling}) {
        clickButton(keys::ScalingMode, mode);
        auto* thickness = control<SliderControl>(ElectrifyFilter::kCode, ElectrifyFilter::kThickness);
        EXPECT_EQ(thickness->valueRange(), qMakePair(1.0, 100.0));
        // The value 50 is expected at 1 + 99 * 0.8 = 80.2 rather than halfway, and the tolerance
        // of 0.5 leaves room for a whole position such as 80.
        EXPECT_NEAR(thickness->positionOfValue(50), 1 + 99 * 0.8, 0.5) << "50 at 0.8 of the travel";
    }
}

TEST_F(ElectrifyPanel, NothingEverGoesOff) {
    openPanel();
    const auto allOn = [](std::int32_t, const ParameterMap&) { return true; };
    clickBox(ElectrifyFilter::kRadiate);
    EXPECT_TRUE(statesAre(allOn));
    clickButton(keys::ScalingMode, codes::FixedScaling);
    // Zero is written once with each mode's code; the undo then takes back the length and leaves
    // the spacing at zero until the preset.
    edit(ElectrifyFilter::kSpacing, QString("0 1179870840"));
    edit(ElectrifyFilter::kLength, QString("0 1179869540"));
    window->Undo();
    clickPreset("Static Crackle");
    EXPECT_TRUE(statesAre(allOn));
    window->LoadNeutralSettings();
    EXPECT_TRUE(statesAre(allOn));
}

TEST_F(ElectrifyPanel, ADragReRendersThePreview) {
    openPanel();
    expectADragReRenders(ElectrifyFilter::kJaggedness);
}
