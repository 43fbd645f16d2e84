#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/waterdrops/WaterDropsFilter.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class WaterDropsPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(WaterDropsFilter::kCode, "Water Drops");
    }
};

} // namespace

TEST_F(WaterDropsPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(WaterDropsFilter::kCode), "water-drops"));
    // The light on the same page, with its highlight colour, down to a flat 0 degrees.
    auto* lighting = control<LightingControl>(WaterDropsFilter::kCode, WaterDropsFilter::kLighting);
    EXPECT_TRUE(lighting->colorControl());
    EXPECT_EQ(lighting->inclinationBox()->rangeBottom(), 0.0);
}

TEST_F(WaterDropsPanel, NothingIsEverDisabled) {
    checkNothingIsEverDisabled("Water Drops", {"Green Slime", "Honey Spill", "Light Rain"});
}

// The pixels stop at 500, where the effect holds the drop size, not at 999.
TEST_F(WaterDropsPanel, DropSizeFollowsTheScalingMode) {
    checkSizesFollowTheMode({{WaterDropsFilter::kDropSize, "Drop Size", {5, 500}, {1, 100}, 200}});
    EXPECT_EQ(control<SliderControl>(WaterDropsFilter::kCode, WaterDropsFilter::kCoverage)->valueRange(),
              qMakePair(1.0, 100.0));
}

TEST_F(WaterDropsPanel, DraggingASliderRendersAgain) {
    checkDragRenders(WaterDropsFilter::kRefraction);
}
