/*
 * Checks the Shadow page: its stored dump, the labels and ranges of its two blur sliders in each
 * scaling mode, and which controls are usable. Each test opens the effect itself with openWith.
 * The rules are not listed per step: states() reads six controls, expected() works out the same
 * six flags from the parameter map, and the two lists are compared after each action. chooseMode
 * imitates a click on the mode switch and closes an undo step, which the undo rows rely on.
 */
#include "tests/ui/panels/InPreviewPanelsTestSupport.h"

#include "effects/shadow/ShadowFilter.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/inpreview/ShadowInPreviewControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class ShadowPanel : public InPreviewPanelFixture {
protected:
    // Perspective Blur, Fade Out, Reflect | Shadow Color | Overall Opacity, Overall Blur.
    std::vector<bool> states() {
        // The flags come back in the order of these keys and are compared by position, so a key
        // added or moved here needs the same change in expected().
        return usable(ShadowFilter::kCode, {ShadowFilter::kPerspectiveBlur, ShadowFilter::kFadeOut,
                                            ShadowFilter::kReflectSelectionColor, ShadowFilter::kColor,
                                            ShadowFilter::kOpacity, ShadowFilter::kOverallBlur});
    }
    // The mode is stored as text inside the in-preview parameter, so it has to be parsed through
    // ShadowValue, while the reflection flag is a plain boolean.
    std::vector<bool> expected() {
        const bool drop =
            ShadowValue(general->currentParameters().value(ShadowFilter::kInPreview).toString()).dropShadow;
        const bool reflect =
            general->currentParameters().value(ShadowFilter::kReflectSelectionColor).toBool();
        // A drop shadow rules out perspective blur, fade out and reflection. The colour is usable
        // for a drop shadow or when nothing is reflected. Perspective with reflection gives true,
        // true, true, false, true, true; switching to a drop shadow gives false, false, false,
        // true, true, true, even though the reflection flag is still set.
        return {!drop, !drop, !drop, drop || !reflect, true, true};
    }
    ShadowInPreviewControl* shadow() {
        return control<ShadowInPreviewControl>(ShadowFilter::kCode, ShadowFilter::kInPreview);
    }
    void chooseMode(std::int32_t mode) {
        shadow()->OnShadowModeChanged(0, mode); // as the mode switch reports a click
        // Closes the mode change as an undo step of its own, so that the row undoing the mode goes
        // back from perspective to drop shadow and no further.
        window->AddStepToUndoStack();
    }
};

TEST_F(ShadowPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Shadow");
    EXPECT_TRUE(matchesGolden(pane(ShadowFilter::kCode), "shadow"));
}

TEST_F(ShadowPanel, SizeSlidersFollowTheScalingMode) {
    openWith("Shadow");
    struct Case {
        std::int32_t mode;
        std::int32_t key;
        const char* label;
        double low, high;
    } cases[] = {
        {codes::FixedScaling, ShadowFilter::kOverallBlur, "Overall Blur (pixels)", 0, 750},
        {codes::FixedScaling, ShadowFilter::kPerspectiveBlur, "Perspective Blur (pixels)", 0, 750},
        {codes::AdaptiveScaling, ShadowFilter::kOverallBlur, "Overall Blur (%)", 0, 100},
        {codes::AdaptiveScaling, ShadowFilter::kPerspectiveBlur, "Perspective Blur (%)", 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((codeText(c.key) + " " + codeText(c.mode)).toStdString());
        // The mode is set before the slider is examined, because label and range belong to the
        // mode in force.
        change(keys::ScalingMode, c.mode);
        auto* slider = control<MultiModeSliderControl>(ShadowFilter::kCode, c.key);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->label()->text(), c.label);
        EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
        if (c.mode == codes::FixedScaling) {
            // Positions count in thousandths of the track. An even scale from 0 to 750 would put
            // 100 near 133, so 800 shows that small sizes get most of the track.
            EXPECT_EQ(slider->positionOfValue(100), 800) << "0.8 of the track at 100 pixels";
        }
        const ParameterLimits limits = parameterLimits(c.key);
        // The whole pixel range of the slider must fit inside the parameter's limits for fixed
        // values, so no position on it gives a size outside them. The check does not depend on the
        // mode and is repeated for the percent rows.
        EXPECT_TRUE(limits.fixedValue.low <= 0 && 750 <= limits.fixedValue.high);
    }
    EXPECT_EQ(control<SliderControl>(ShadowFilter::kCode, ShadowFilter::kOpacity)->valueRange(),
              qMakePair(0.0, 100.0));
    EXPECT_EQ(control<SliderControl>(ShadowFilter::kCode, ShadowFilter::kFadeOut)->valueRange(),
              qMakePair(0.0, 100.0));
}

TEST_F(ShadowPanel, EnableRulesFollowTheModeAndTheReflection) {
    openWith("Shadow");
    // chooseMode and the loop use this control without testing it, so the test stops here if it is
    // absent.
    ASSERT_TRUE(shadow());
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"reflect on", [&] { edit(ShadowFilter::kReflectSelectionColor, true); }},
        {"drop shadow", [&] { chooseMode(ShadowFilter::kDropShadowMode); }},
        {"perspective", [&] { chooseMode(ShadowFilter::kPerspectiveShadowMode); }},
        {"reflect off", [&] { edit(ShadowFilter::kReflectSelectionColor, false); }},
        {"undo", [&] { window->Undo(); }},
        {"undo the mode", [&] { window->Undo(); }},
        {"redo", [&] { window->Redo(); }},
        {"Colour Echo", [&] { clickPreset("Shadow", "Colour Echo"); }},
        {"Soft Drop Shadow", [&] { clickPreset("Shadow", "Soft Drop Shadow"); }},
        {"undo the preset", [&] { window->Undo(); }},
        {"Long Evening Shadow", [&] { clickPreset("Shadow", "Long Evening Shadow"); }},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }},
    };
    // The rows build on each other. The first undo turns reflection on again, the second returns
    // to the drop shadow and the redo restores perspective, all judged by the values then in the
    // map.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(states(), expected());
        // The in-preview control holds a mode of its own, which the six flags would not reveal. It
        // has to agree with the parsed parameter after undo, presets and neutral settings too.
        EXPECT_EQ(
            shadow()->isDropShadow(),
            ShadowValue(general->currentParameters().value(ShadowFilter::kInPreview).toString()).dropShadow);
    }
}

} // namespace
