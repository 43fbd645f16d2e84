#include "tests/ui/panels/InPreviewPanelsTestSupport.h"

#include "effects/star/StarFilter.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/StarInPreviewControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

using F = StarFilter;

class StarPanel : public InPreviewPanelFixture {
protected:
    // Bulge, Flatten, Gap | Irregularity, Alternation, Seed | Colour | Gradient, Radiate.
    std::vector<bool> states() {
        return usable(F::kCode, {F::kBulge, F::kFlattenTips, F::kGap, F::kIrregularity, F::kAlternation,
                                 F::kSeed, F::kColor, F::kGradient, F::kRadiate});
    }
    static std::vector<bool> expected(std::int32_t type, bool single) {
        const bool shaped = type != F::kClassic, irregular = type == F::kIrregular;
        return {shaped, shaped, shaped, irregular, irregular, irregular, single, !single, !single};
    }
    std::int32_t type() { return general->currentParameters().value(F::kType).toInt(); }
    bool single() { return general->currentParameters().value(F::kSingleColor).toBool(); }
};

TEST_F(StarPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Star");
    EXPECT_TRUE(matchesGolden(pane(F::kCode), "star"));
    EXPECT_TRUE(control<StarInPreviewControl>(F::kCode, F::kPlacement));
}

TEST_F(StarPanel, RangesAreThePanelsAndInsideWhatRenders) {
    openWith("Star");
    struct Case {
        std::int32_t key;
        double low, high;
    } cases[] = {{F::kSides, 3, 50},        {F::kIndentation, 0, 100}, {F::kBulge, -50, 50},
                 {F::kFlattenTips, 0, 100}, {F::kGap, 0, 100},         {F::kIrregularity, 0, 100},
                 {F::kAlternation, 0, 100}, {F::kOpacity, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        auto* slider = control<SliderControl>(F::kCode, c.key);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
        const ParameterLimits limits = parameterLimits(c.key);
        EXPECT_TRUE(limits.value.low <= c.low && c.high <= limits.value.high);
    }
    // The radius inside the handle's widget follows the scaling mode.
    MultiModeSliderControl* radius = control<StarInPreviewControl>(F::kCode, F::kPlacement)->radiusSlider();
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
        {"Classic", [&] { edit(F::kType, F::kClassic); }},
        {"Irregular", [&] { edit(F::kType, F::kIrregular); }},
        {"single colour", [&] { edit(F::kSingleColor, true); }},
        {"Curvy", [&] { edit(F::kType, F::kCurvy); }},
        {"undo", [&] { window->Undo(); }},
        {"undo again", [&] { window->Undo(); }},
        {"redo", [&] { window->Redo(); }},
        {"Gold Medal", [&] { clickPreset("Star", "Gold Medal"); }},
        {"Comic Burst", [&] { clickPreset("Star", "Comic Burst"); }},
        {"Sunburst Seal", [&] { clickPreset("Star", "Sunburst Seal"); }},
        {"undo the preset", [&] { window->Undo(); }},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(states(), expected(type(), single()));
    }
}

// A preset and undo move the handles along with the value.
TEST_F(StarPanel, ValuesFromPresetsAndUndoMoveTheHandles) {
    openWith("Star");
    auto* star = control<StarInPreviewControl>(F::kCode, F::kPlacement);
    ASSERT_TRUE(star);
    const QPointF opening = star->centerGrabPoint()->point();
    const auto followsTheMap = [&] {
        EXPECT_EQ(star->value().toString(),
                  StarValue(general->currentParameters().value(F::kPlacement).toString()).toString());
        EXPECT_EQ(star->starCentre(), star->centerGrabPoint()->point());
        EXPECT_EQ(star->orientationPoint(), star->orientationGrabPoint()->point());
    };
    clickPreset("Star", "Sunburst Seal");
    followsTheMap();
    clickPreset("Star", "Cog Wheel");
    followsTheMap();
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
