/*
 * Checks the Smoke page, which SetUp opens for each test: the stored dump, the type buttons, the
 * size ranges in both scaling modes and a drag that has to render again. No control here depends
 * on another, so one check runs through three presets looking for anything disabled.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/smoke/SmokeFilter.h"
#include "ui/controls/RotationControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class SmokePanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(SmokeFilter::kCode, "Smoke");
    }
};

} // namespace

TEST_F(SmokePanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(SmokeFilter::kCode), "smoke"));
    // Both angles must cover a full turn; the key is added to the message to tell which of the two
    // failed.
    for (std::int32_t key : {SmokeFilter::kDirection, SmokeFilter::kLightDirection}) {
        EXPECT_EQ(control<RotationControl>(SmokeFilter::kCode, key)->maximum(), 360)
            << codeText(key).toStdString();
    }
}

TEST_F(SmokePanel, TheTypeButtonsWriteTheirCodesAndNothingIsEverDisabled) {
    // Billowing stands at both ends so that it is also chosen after Wispy. The first click may
    // find it already selected, but the second and third each have to change the value.
    for (std::int32_t type : {SmokeFilter::kBillowing, SmokeFilter::kWispy, SmokeFilter::kBillowing}) {
        clickRadio(SmokeFilter::kType, type);
        EXPECT_EQ(current(SmokeFilter::kType).toInt(), type);
    }
    checkNothingIsEverDisabled("Smoke", {"Black Smoke", "Chimney Smoke", "Incense Wisps"});
}

TEST_F(SmokePanel, SizeSlidersFollowTheScalingMode) {
    // The percent ranges have their own lower ends and are not scaled from the pixels: both sizes
    // start at 5 pixels, but at 3 and 5 percent.
    checkSizesFollowTheMode({{SmokeFilter::kColumnLength, "Column Length", {5, 5000}, {3, 100}, 600},
                             {SmokeFilter::kPuffSize, "Puff Size", {5, 600}, {5, 100}, 60}});
    // Expansion alone reaches below zero, in either mode.
    EXPECT_EQ(control<SliderControl>(SmokeFilter::kCode, SmokeFilter::kExpansion)->valueRange(),
              qMakePair(-10.0, 100.0));
}

TEST_F(SmokePanel, DraggingASliderRendersAgain) {
    checkDragRenders(SmokeFilter::kWaver);
}
