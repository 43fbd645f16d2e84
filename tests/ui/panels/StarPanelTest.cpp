/*
 * Checks the Star page: its stored dump, slider ranges against the parameters' own limits, the
 * rules for usable controls, and the handles drawn in the preview. Each test calls openWith first.
 * For the rules, states() reads nine controls and expected() derives nine flags from the star type
 * and the single-colour flag, both taken from the parameter map. For the handles, presets, undo
 * and redo change the placement value, and the grab points have to follow it.
 */
#include "tests/ui/panels/InPreviewPanelsTestSupport.h"

#include "effects/star/StarFilter.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/StarInPreviewControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class StarPanel : public InPreviewPanelFixture {
protected:
    // Bulge, Flatten, Gap | Irregularity, Alternation, Seed | Colour | Gradient, Radiate.
    std::vector<bool> states() {
        // Read in the same order as expected() builds its flags. The vectors are compared by
        // position, so both lists have to change together.
        return usable(StarFilter::kCode,
                      {StarFilter::kBulge, StarFilter::kFlattenTips, StarFilter::kGap,
                       StarFilter::kIrregularity, StarFilter::kAlternation, StarFilter::kSeed,
                       StarFilter::kColor, StarFilter::kGradient, StarFilter::kRadiate});
    }
    static std::vector<bool> expected(std::int32_t type, bool single) {
        // Two separate tests on the type: all but Classic have a shape to adjust, and Irregular
        // alone adds the three irregularity controls. Curvy therefore gets the first group without
        // the second.
        const bool shaped = type != StarFilter::kClassic, irregular = type == StarFilter::kIrregular;
        // The colour choice does not depend on the type. Irregular with a single colour enables
        // the first seven and disables gradient and radiate; Classic without a single colour
        // enables just those last two.
        return {shaped, shaped, shaped, irregular, irregular, irregular, single, !single, !single};
    }
    std::int32_t type() { return general->currentParameters().value(StarFilter::kType).toInt(); }
    bool single() { return general->currentParameters().value(StarFilter::kSingleColor).toBool(); }
};

TEST_F(StarPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Star");
    EXPECT_TRUE(matchesGolden(pane(StarFilter::kCode), "star"));
    // The placement is edited in the preview, so its control is also looked up by type and not
    // left to the dump alone.
    EXPECT_TRUE(control<StarInPreviewControl>(StarFilter::kCode, StarFilter::kPlacement));
}

TEST_F(StarPanel, RangesAreThePanelsAndInsideWhatRenders) {
    openWith("Star");
    struct Case {
        std::int32_t key;
        double low, high;
    } cases[] = {{StarFilter::kSides, 3, 50},        {StarFilter::kIndentation, 0, 100},
                 {StarFilter::kBulge, -50, 50},      {StarFilter::kFlattenTips, 0, 100},
                 {StarFilter::kGap, 0, 100},         {StarFilter::kIrregularity, 0, 100},
                 {StarFilter::kAlternation, 0, 100}, {StarFilter::kOpacity, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        auto* slider = control<SliderControl>(StarFilter::kCode, c.key);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
        const ParameterLimits limits = parameterLimits(c.key);
        // The slider range must lie within the parameter's limits. Bulge, for instance, needs a
        // lower limit of -50 or less and an upper one of 50 or more, or the slider could offer a
        // value beyond them.
        EXPECT_TRUE(limits.value.low <= c.low && c.high <= limits.value.high);
    }
    // The radius inside the handle's widget follows the scaling mode.
    MultiModeSliderControl* radius =
        control<StarInPreviewControl>(StarFilter::kCode, StarFilter::kPlacement)->radiusSlider();
    // The slider was fetched before the mode changes, so this very widget has to change its label
    // and range in place, from 0 to 5000 pixels to 0 to 100 percent.
    change(keys::ScalingMode, codes::FixedScaling);
    EXPECT_EQ(radius->label()->text(), "Radius (pixels)");
    EXPECT_EQ(radius->valueRange(), qMakePair(0.0, 5000.0));
    change(keys::ScalingMode, codes::AdaptiveScaling);
    EXPECT_EQ(radius->label()->text(), "Radius (%)");
    EXPECT_EQ(radius->valueRange(), qMakePair(0.0, 100.0));
}

TEST_F(StarPanel, EnableRulesFollowClicksUndoPresetsAndNeutral) {
    openWith("Star");
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"Classic", [&] { edit(StarFilter::kType, StarFilter::kClassic); }},
        {"Irregular", [&] { edit(StarFilter::kType, StarFilter::kIrregular); }},
        {"single colour", [&] { edit(StarFilter::kSingleColor, true); }},
        {"Curvy", [&] { edit(StarFilter::kType, StarFilter::kCurvy); }},
        {"undo", [&] { window->Undo(); }},
        {"undo again", [&] { window->Undo(); }},
        {"redo", [&] { window->Redo(); }},
        {"Gold Medal", [&] { clickPreset("Star", "Gold Medal"); }},
        {"Comic Burst", [&] { clickPreset("Star", "Comic Burst"); }},
        {"Sunburst Seal", [&] { clickPreset("Star", "Sunburst Seal"); }},
        {"undo the preset", [&] { window->Undo(); }},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }},
    };
    // The steps build on each other: the first undo returns from Curvy to Irregular, the second
    // takes back the single colour and the redo sets it again.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Both sides are read after the step, so this compares the controls with the current
        // values and does not check that a step reached the type its label names.
        EXPECT_EQ(states(), expected(type(), single()));
    }
}

// A preset and undo move the handles along with the value.
TEST_F(StarPanel, ValuesFromPresetsAndUndoMoveTheHandles) {
    openWith("Star");
    auto* star = control<StarInPreviewControl>(StarFilter::kCode, StarFilter::kPlacement);
    ASSERT_TRUE(star);
    // Kept as a copy, to be compared after both presets have been undone.
    const QPointF opening = star->centerGrabPoint()->point();
    // Compares the control with the map in two stages. The stored text goes through StarValue and
    // back, so both texts are written in the same form; then the two grab points must sit where
    // the control itself places the centre and the orientation.
    const auto followsTheMap = [&] {
        EXPECT_EQ(
            star->value().toString(),
            StarValue(general->currentParameters().value(StarFilter::kPlacement).toString()).toString());
        EXPECT_EQ(star->starCentre(), star->centerGrabPoint()->point());
        EXPECT_EQ(star->orientationPoint(), star->orientationGrabPoint()->point());
    };
    clickPreset("Star", "Sunburst Seal");
    followsTheMap();
    clickPreset("Star", "Cog Wheel");
    followsTheMap();
    // Two presets were applied, so two undos lead back to the opening placement. The redo further
    // down then brings back Sunburst Seal, the first of them.
    window->Undo();
    window->Undo();
    followsTheMap();
    EXPECT_EQ(star->centerGrabPoint()->point(), opening);
    window->Redo();
    followsTheMap();
    window->LoadNeutralSettings();
    followsTheMap();
}

} // namespace
