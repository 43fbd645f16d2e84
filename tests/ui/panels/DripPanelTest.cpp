/*
 * Checks that the Drip panel turns two groups of controls on and off with two lengths: one group
 * follows the drip length, the other the melt length. A length is stored as text, so the rule
 * parses it from the parameter map and asks whether it is more than a trace. The tests write such
 * texts directly, or reach them by undo, redo, presets and neutral settings. Literal flags for one
 * control of each group back up the rule.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/drip/DripFilter.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <algorithm>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// What a drip length and a melt length govern; neither holds its own length.
const std::int32_t kDripKeys[] = {
    DripFilter::kWidth,          DripFilter::kDensity,     DripFilter::kTaper,
    DripFilter::kDribble,        DripFilter::kSeed,        DripFilter::kLighting,
    DripFilter::kShadowStrength, DripFilter::kShadowColor, DripFilter::kCoverage};
// With two entries this array does not fit governs, which takes exactly nine, so the rule searches
// it directly.
const std::int32_t kMeltKeys[] = {DripFilter::kRippleWidth, DripFilter::kPooling};

// The array's size is part of the parameter type: adding a key to kDripKeys without changing the 9
// here stops the build.
bool governs(const std::int32_t (&keys)[9], std::int32_t key) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The comparison is strict, so 0.000001 itself counts as no length while 0.000002 counts as one.
// The mode in the text plays no part.
bool hasLength(const QVariant& text) {
    return parseScaledValue(text.toString()).value > 0.000001;
}

class DripPanel : public EffectPanelFixture {
protected:
    DripPanel() : EffectPanelFixture(DripFilter::kCode, "Drip") {}
    ::testing::AssertionResult statesFollowTheLengths() {
        // Keys in neither group are expected on, the two lengths included. A length at zero can
        // therefore be raised again from its own slider.
        return statesAre([](std::int32_t key, const ParameterMap& map) {
            if (governs(kDripKeys, key))
                return hasLength(map.value(DripFilter::kDripLength));
            if (std::find(std::begin(kMeltKeys), std::end(kMeltKeys), key) != std::end(kMeltKeys))
                return hasLength(map.value(DripFilter::kMeltLength));
            return true;
        });
    }
    // Density stands for the drip group and pooling for the melt group; statesFollowTheLengths
    // checks the other members.
    bool dripOn() { return of(DripFilter::kDensity)->isEnabled(); }
    bool meltOn() { return of(DripFilter::kPooling)->isEnabled(); }
};

} // namespace

TEST_F(DripPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(DripFilter::kCode), "drip"));
    // The light may not sink below 55 degrees, and the highlight has its colour.
    auto* lighting = control<LightingControl>(DripFilter::kCode, DripFilter::kLighting);
    EXPECT_EQ(lighting->inclinationBox()->rangeBottom(), 55.0);
    EXPECT_TRUE(lighting->colorControl());
}

// A length counts once it is more than a trace, in either mode; a text that is no size reads as
// the default size, which has length.
TEST_F(DripPanel, DripAndMeltControlsFollowTheirLengths) {
    openPanel();
    ASSERT_TRUE(statesFollowTheLengths());
    // Each row edits one length and the other keeps its last text, so the order of the rows
    // matters. In the last three, drip goes to zero with melt on, melt goes to zero as well so
    // that both are off, and a drip length of 20 brings back the drip group alone. The bare "0"
    // has no mode and so is read as no size, which leaves the drips on.
    struct Case {
        std::int32_t key;
        const char* text;
        bool drip, melt;
    } cases[] = {
        {DripFilter::kDripLength, "0 1179869540", false, true},
        {DripFilter::kDripLength, "0 1179870840", false, true},
        {DripFilter::kDripLength, "0.000001 1179869540", false, true},
        {DripFilter::kDripLength, "0.000002 1179870840", true, true},
        {DripFilter::kDripLength, "0", true, true},
        {DripFilter::kDripLength, "lots", true, true},
        {DripFilter::kMeltLength, "0 1179870840", true, false},
        {DripFilter::kMeltLength, "0.5 1179870840", true, true},
        {DripFilter::kDripLength, "0 1179869540", false, true},
        {DripFilter::kMeltLength, "0 1179869540", false, false},
        {DripFilter::kDripLength, "20 1179869540", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString() + " " + c.text);
        edit(c.key, QString(c.text));
        EXPECT_EQ(dripOn(), c.drip);
        EXPECT_EQ(meltOn(), c.melt);
        EXPECT_TRUE(statesFollowTheLengths());
    }
}

TEST_F(DripPanel, LengthsFollowUndoRedoPresetsAndNeutral) {
    openPanel();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool drip, melt;
    };
    // The combined step starts from the state after the undone preset, with drips on and melt off.
    // Its edit turns the drips off too, and the neutral settings turn both on. Undoing only the
    // neutral settings must then leave both off.
    const Step steps[] = {
        {"opening", [] {}, true, true},
        {"no drips", [&] { edit(DripFilter::kDripLength, QString("0 1179869540")); }, false, true},
        {"no melt", [&] { edit(DripFilter::kMeltLength, QString("0 1179870840")); }, false, false},
        {"undo", [&] { window->Undo(); }, false, true},
        {"undo", [&] { window->Undo(); }, true, true},
        {"redo", [&] { window->Redo(); }, false, true},
        {"preset Wet Paint", [&] { clickPreset("Wet Paint"); }, true, false},
        {"preset Candle Wax", [&] { clickPreset("Candle Wax"); }, true, true},
        {"undo the preset", [&] { window->Undo(); }, true, false},
        {"no drips, then neutral",
         [&] { edit(DripFilter::kDripLength, QString("0 1179869540")), window->LoadNeutralSettings(); }, true,
         true},
        {"undo neutral", [&] { window->Undo(); }, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(dripOn(), s.drip);
        EXPECT_EQ(meltOn(), s.melt);
        EXPECT_TRUE(statesFollowTheLengths());
    }
}

TEST_F(DripPanel, SizesFollowTheScalingMode) {
    openPanel();
    // Both lengths start at 0 in either mode, so their sliders can reach the state that turns a
    // group off. The two widths start above zero.
    expectSizesFollowTheMode({{DripFilter::kDripLength, "Drip Length", {0, 5000}, 500, {0, 100}},
                              {DripFilter::kWidth, "Width", {2, 600}, 60, {5, 100}},
                              {DripFilter::kMeltLength, "Melt Length", {0, 3000}, 500, {0, 100}},
                              {DripFilter::kRippleWidth, "Ripple Width", {10, 800}, 100, {1, 100}}});
}

TEST_F(DripPanel, ADragReRendersThePreview) {
    openPanel();
    // Taper is on only while there is a drip length, which the opening settings have.
    expectADragReRenders(DripFilter::kTaper);
}
