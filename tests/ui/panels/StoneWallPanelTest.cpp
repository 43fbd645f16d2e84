/*
 * Checks the Stone Wall page, opened by SetUp for each test: the stored dump and light settings,
 * the stone size in both scaling modes, a drag that has to render again, and that nothing is
 * disabled under three presets.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/stonewall/StoneWallFilter.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class StoneWallPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(StoneWallFilter::kCode, "Stone Wall");
    }
};

} // namespace

TEST_F(StoneWallPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(StoneWallFilter::kCode), "stone-wall"));
    // The light, with its highlight colour, never lower than 45 degrees.
    auto* lighting = control<LightingControl>(StoneWallFilter::kCode, StoneWallFilter::kLighting);
    // The highlight colour is an optional part of the lighting control, so its presence is tested
    // apart from the angle.
    EXPECT_TRUE(lighting->colorControl());
    EXPECT_EQ(lighting->inclinationBox()->rangeBottom(), 45.0);
}

TEST_F(StoneWallPanel, NothingIsEverDisabled) {
    checkNothingIsEverDisabled("Stone Wall", {"Field Stone", "Sandstone Paving", "Slate Mosaic"});
}

TEST_F(StoneWallPanel, StoneSizeFollowsTheScalingMode) {
    // Stone size runs from 5 to 600 pixels or from 3 to 100 percent, while mortar thickness has
    // one plain range from 1 to 100.
    checkSizesFollowTheMode({{StoneWallFilter::kStoneSize, "Stone Size", {5, 600}, {3, 100}, 100}});
    EXPECT_EQ(control<SliderControl>(StoneWallFilter::kCode, StoneWallFilter::kMortarThickness)->valueRange(),
              qMakePair(1.0, 100.0));
}

TEST_F(StoneWallPanel, DraggingASliderRendersAgain) {
    checkDragRenders(StoneWallFilter::kGrain);
}
