/*
 * Checks the Motion Trail panel: its slider ranges, the length slider inside the in-preview
 * control, and the link between the taper and the compress-sides slider. Edits come in through the
 * panel, presets, undo and the trail's handles, and the tests compare what the controls show with
 * the window's current parameters. Every test opens the effect itself before touching a control.
 */
#include "tests/ui/panels/InPreviewPanelsTestSupport.h"

#include "effects/motiontrail/MotionTrailFilter.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/MotionTrailInPreviewControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class MotionTrailPanel : public InPreviewPanelFixture {
protected:
    // One key goes in, so the first answer is the one for kCompressSides.
    bool compressOn() {
        return usable(MotionTrailFilter::kCode, {MotionTrailFilter::kCompressSides}).front();
    }
    // Reads the stored parameter and not the slider, so comparing it with compressOn sets the
    // rule's input against its visible result.
    int taper() { return general->currentParameters().value(MotionTrailFilter::kTaper).toInt(); }
};

TEST_F(MotionTrailPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Motion Trail");
    EXPECT_TRUE(matchesGolden(pane(MotionTrailFilter::kCode), "motion-trail"));
}

TEST_F(MotionTrailPanel, RangesAreThePanelsAndInsideWhatRenders) {
    openWith("Motion Trail");
    struct Case {
        std::int32_t key;
        double low, high;
    } cases[] = {{MotionTrailFilter::kTaper, 0, 100},
                 {MotionTrailFilter::kCompressSides, 0, 100},
                 {MotionTrailFilter::kOpacity, 1, 100},
                 {MotionTrailFilter::kMaskSelection, 0, 100}};
    // The panel may offer less than the effect accepts but not more, so equality is required of
    // the slider and only enclosure of the limits.
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        auto* slider = control<SliderControl>(MotionTrailFilter::kCode, c.key);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
        const ParameterLimits limits = parameterLimits(c.key);
        EXPECT_TRUE(limits.value.low <= c.low && c.high <= limits.value.high);
    }
    // The length slider is part of the in-preview control and is reached through it, not by a key
    // of its own.
    MultiModeSliderControl* length =
        control<MotionTrailInPreviewControl>(MotionTrailFilter::kCode, MotionTrailFilter::kInPreview)
            ->lengthSlider();
    // The same slider object is kept across both switches, so its label and range must be replaced
    // in place when the mode changes.
    change(keys::ScalingMode, codes::FixedScaling);
    EXPECT_EQ(length->label()->text(), "Length (pixels)");
    EXPECT_EQ(length->valueRange(), qMakePair(0.0, 5000.0));
    change(keys::ScalingMode, codes::AdaptiveScaling);
    EXPECT_EQ(length->label()->text(), "Length (%)");
}

TEST_F(MotionTrailPanel, CompressSidesFollowsTheTaper) {
    openWith("Motion Trail");
    // The taper runs 0, 1, 0, then undo brings back 1 and redo 0, so compress-sides should go off,
    // on, off, on, off. The later steps cross over to a preset and to the neutral settings.
    const std::function<void()> steps[] = {
        [&] { edit(MotionTrailFilter::kTaper, 0); },
        [&] { edit(MotionTrailFilter::kTaper, 1); },
        [&] { edit(MotionTrailFilter::kTaper, 0); },
        [&] { window->Undo(); },
        [&] { window->Redo(); },
        [&] { clickPreset("Motion Trail", "Comet Tail"); },
        [&] { edit(MotionTrailFilter::kTaper, 0); },
        [&] { window->LoadNeutralSettings(); },
        [&] { window->Undo(); },
    };
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(++i);
        step();
        // The expected state is worked out from the stored taper at each step, so the test holds
        // whatever taper the preset or the neutral settings bring.
        EXPECT_EQ(compressOn(), taper() != 0);
    }
    // The trail's own edits enable or disable nothing.
    edit(MotionTrailFilter::kTaper, 0);
    auto* trail =
        control<MotionTrailInPreviewControl>(MotionTrailFilter::kCode, MotionTrailFilter::kInPreview);
    // The taper was just set to 0, so the slider is off before the handle moves; it would show up
    // here if the trail's edit switched it on.
    trail->GrabPointReleased(MotionTrailInPreviewControl::EndHandle, {100, 100});
    EXPECT_FALSE(compressOn());
}

TEST_F(MotionTrailPanel, APresetMovesTheHandles) {
    openWith("Motion Trail");
    auto* trail =
        control<MotionTrailInPreviewControl>(MotionTrailFilter::kCode, MotionTrailFilter::kInPreview);
    ASSERT_TRUE(trail);
    clickPreset("Motion Trail", "Swooping Arc");
    // Both handles are compared with the control's points after the preset, so a handle left at
    // its old place fails.
    EXPECT_EQ(trail->points().end, trail->grabPoint(MotionTrailInPreviewControl::EndHandle)->point());
    EXPECT_EQ(trail->points().middle, trail->grabPoint(MotionTrailInPreviewControl::MiddleHandle)->point());
}

} // namespace
