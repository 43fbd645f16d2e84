/*
 * Checks that the Glow panel re-ranges its radius with the scaling mode while other sliders keep
 * theirs, and that no glow type, preset or neutral setting greys out a control. The tests work
 * through clicks and slider moves, then read the controls or the parameter map back.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/glow/GlowFilter.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class GlowPanel : public EffectPanelFixture {
protected:
    GlowPanel() : EffectPanelFixture(GlowFilter::kCode, "Glow") {}
};

} // namespace

TEST_F(GlowPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(GlowFilter::kCode), "glow"));
}

TEST_F(GlowPanel, TheRadiusFollowsTheScalingModeAndTheOthersKeepTheirRange) {
    openPanel();
    expectSizesFollowTheMode({{GlowFilter::kRadius, "Glow Radius", {5, 4000}, 300, {1, 100}}});
    for (const std::int32_t mode : {codes::FixedScaling, codes::AdaptiveScaling}) {
        clickButton(keys::ScalingMode, mode);
        for (std::int32_t key : {GlowFilter::kSoftenCorners, GlowFilter::kOpacity,
                                 GlowFilter::kDistortionAmount, GlowFilter::kLumpSize})
            EXPECT_EQ(control<SliderControl>(GlowFilter::kCode, key)->valueRange(), qMakePair(0.0, 100.0));
    }
    // Fixed mode: the radius goes no lower than 5 pixels.
    clickButton(keys::ScalingMode, codes::FixedScaling);
    auto* radius = control<MultiModeSliderControl>(GlowFilter::kCode, GlowFilter::kRadius);
    // The slider is put at its own lowest position, and the result is read from the map, so the
    // conversion from slider position to stored pixels is covered as well as the range.
    radius->slider()->setValue(radius->slider()->minimum());
    EXPECT_EQ(parseScaledValue(current(GlowFilter::kRadius).toString()).value, 5.0);
}

TEST_F(GlowPanel, NothingEverGoesOff) {
    openPanel();
    // Ignoring both key and map makes statesAre() expect every control it visits to be on.
    const auto allOn = [](std::int32_t, const ParameterMap&) { return true; };
    for (std::int32_t type : {GlowFilter::kInsideGlow, GlowFilter::kBothWays, GlowFilter::kOutsideGlow}) {
        clickButton(GlowFilter::kGlowType, type);
        EXPECT_TRUE(statesAre(allOn)) << codeText(type).toStdString();
    }
    window->Undo();
    clickPreset("Inner Fire");
    EXPECT_TRUE(statesAre(allOn));
    window->LoadNeutralSettings();
    EXPECT_TRUE(statesAre(allOn));
}

TEST_F(GlowPanel, ADragReRendersThePreview) {
    openPanel();
    expectADragReRenders(GlowFilter::kSoftenCorners);
}
