/*
 * Checks the Squint page, on which ten parameters have no control but must still be carried by
 * presets and undo. SetUp opens the effect for each test. The remaining tests cover the dump, the
 * range and even scale of the ghost radius, and a drag that has to render again.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/squint/SquintFilter.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class SquintPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(SquintFilter::kCode, "Squint");
    }
};

// The parameters the render keeps without drawing with them.
const std::int32_t kKept[] = {SquintFilter::kGhostSegments,   SquintFilter::kGhostRotation,
                              SquintFilter::kDrawStreaks,     SquintFilter::kStreakOpacity,
                              SquintFilter::kStreakThreshold, SquintFilter::kStreakLength,
                              SquintFilter::kStreakCount,     SquintFilter::kStreakVariation,
                              SquintFilter::kStreakRotation,  SquintFilter::kSeed};

} // namespace

TEST_F(SquintPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(SquintFilter::kCode), "squint"));
}

// Only the two drawn parameters have controls; the others still travel with presets and undo.
TEST_F(SquintPanel, TheKeptParametersHaveNoControlsAndStillTravel) {
    // The lookup must find nothing for these keys; a control added for one of them fails here.
    for (std::int32_t key : kKept) {
        EXPECT_FALSE(of(key)) << codeText(key).toStdString();
    }
    // Taken before the preset, because the undo below is compared with it value by value.
    const ParameterMap before = general->currentParameters();
    clickPreset("Squint", "Fine Edges");
    const ParameterMap preset = general->currentParameters();
    // Presence is enough here: the preset may set these keys to the values they already had.
    for (std::int32_t key : kKept) {
        EXPECT_TRUE(preset.contains(key)) << codeText(key).toStdString();
    }
    // A single undo has to take back the whole preset, including the values that no control shows.
    window->Undo();
    for (std::int32_t key : kKept) {
        EXPECT_EQ(current(key), before.value(key)) << codeText(key).toStdString();
    }
    checkNothingIsEverDisabled("Squint", {"Fine Edges", "Soft Outlines"});
}

TEST_F(SquintPanel, GhostRadiusFollowsTheScalingModeOnALinearScale) {
    checkSizesFollowTheMode({{SquintFilter::kGhostRadius, "Ghost Radius", {0, 2000}, {0, 100}, 0}});
    // On an even scale 1000 lies halfway between 0 and 2000, which is position 500 on a track
    // counted in thousandths.
    EXPECT_EQ(control<MultiModeSliderControl>(SquintFilter::kCode, SquintFilter::kGhostRadius)
                  ->positionOfValue(1000),
              500);
    EXPECT_EQ(control<SliderControl>(SquintFilter::kCode, SquintFilter::kStreakBrightness)->valueRange(),
              qMakePair(10.0, 100.0));
}

TEST_F(SquintPanel, DraggingASliderRendersAgain) {
    checkDragRenders(SquintFilter::kGhostRadius);
}
