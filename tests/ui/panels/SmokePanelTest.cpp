#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/smoke/SmokeFilter.h"
#include "ui/controls/RotationControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

using F = SmokeFilter;

class SmokePanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(F::kCode, "Smoke");
    }
};

} // namespace

TEST_F(SmokePanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(F::kCode), "smoke"));
    for (std::int32_t key : {F::kDirection, F::kLightDirection}) {
        EXPECT_EQ(control<RotationControl>(F::kCode, key)->maximum(), 360) << codeText(key).toStdString();
    }
}

TEST_F(SmokePanel, TheTypeButtonsWriteTheirCodesAndNothingIsEverDisabled) {
    for (std::int32_t type : {F::kBillowing, F::kWispy, F::kBillowing}) {
        clickRadio(F::kType, type);
        EXPECT_EQ(current(F::kType).toInt(), type);
    }
    checkNothingIsEverDisabled("Smoke", {"Black Smoke", "Chimney Smoke", "Incense Wisps"});
}

TEST_F(SmokePanel, SizeSlidersFollowTheScalingMode) {
    checkSizesFollowTheMode({{F::kColumnLength, "Column Length", {5, 5000}, {3, 100}, 600},
                             {F::kPuffSize, "Puff Size", {5, 600}, {5, 100}, 60}});
    // Expansion alone reaches below zero, in either mode.
    EXPECT_EQ(control<SliderControl>(F::kCode, F::kExpansion)->valueRange(), qMakePair(-10.0, 100.0));
}

TEST_F(SmokePanel, DraggingASliderRendersAgain) {
    checkDragRenders(F::kWaver);
}
