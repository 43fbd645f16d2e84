/*
 * Checks that the Corona panel switches its offset box and its two offset sliders according to two
 * flags, radiate and offset. The rule is a plain function, fed from the parameter map when the
 * tests go through the window and from literal cases when they call the panel directly. Steps and
 * cases run in sequence on one panel, so each starts from the state the previous one left. The
 * remaining tests cover the dump, the size ranges and the preview.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/corona/CoronaFilter.h"
#include "ui/controls/ColorGradientControl.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

// A corona radiating from the selection has no centre to offset; otherwise the offsets count
// while the offset box is on.
bool coronaExpectedOn(std::int32_t key, bool radiate, bool offset) {
    // The box depends on radiate alone and the sliders on both flags. With radiate and offset both
    // true, the box and the sliders are off; with radiate false again, all three come back on.
    if (key == CoronaFilter::kOffsetCenter)
        return !radiate;
    if (key == CoronaFilter::kHorizontalOffset || key == CoronaFilter::kVerticalOffset)
        return !radiate && offset;
    return true;
}

class CoronaPanel : public EffectPanelFixture {
protected:
    CoronaPanel() : EffectPanelFixture(CoronaFilter::kCode, "Corona") {}
    ::testing::AssertionResult statesFollowTheBoxes() {
        // Both flags are taken from the map for each key, so the expectation follows whatever a
        // click, an undo or a preset has written.
        return statesAre([](std::int32_t key, const ParameterMap& map) {
            return coronaExpectedOn(key, map.value(CoronaFilter::kRadiateFromSelection).toBool(),
                                    map.value(CoronaFilter::kOffsetCenter).toBool());
        });
    }
};

} // namespace

TEST_F(CoronaPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(CoronaFilter::kCode), "corona"));
    EXPECT_TRUE(control<ColorGradientControl>(CoronaFilter::kCode, CoronaFilter::kGradient));
}

TEST_F(CoronaPanel, OffsetsFollowRadiateAndOffsetBoxes) {
    openPanel();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool radiate, offset; // the map's afterwards
    };
    // The offset box is clicked only while radiate is off, since it is greyed out otherwise. Its
    // value outlives radiating: switching radiate on and off again returns to an offset that is
    // still on without another click. The two undos then pass back through both of those states.
    const Step steps[] = {
        {"opening", [] {}, false, false},
        {"offset on", [&] { clickBox(CoronaFilter::kOffsetCenter); }, false, true},
        {"radiate on", [&] { clickBox(CoronaFilter::kRadiateFromSelection); }, true, true},
        {"radiate off", [&] { clickBox(CoronaFilter::kRadiateFromSelection); }, false, true},
        {"offset off", [&] { clickBox(CoronaFilter::kOffsetCenter); }, false, false},
        {"undo", [&] { window->Undo(); }, false, true},
        {"undo", [&] { window->Undo(); }, true, true},
        {"redo", [&] { window->Redo(); }, false, true},
        {"preset Ring of Fire", [&] { clickPreset("Ring of Fire"); }, true, false},
        {"preset Solar Flare", [&] { clickPreset("Solar Flare"); }, false, false},
        {"undo the preset", [&] { window->Undo(); }, true, false},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // The literal flags pin the map itself; the rule below reads the same map and could not
        // tell if it were wrong.
        EXPECT_EQ(current(CoronaFilter::kRadiateFromSelection).toBool(), s.radiate);
        EXPECT_EQ(current(CoronaFilter::kOffsetCenter).toBool(), s.offset);
        EXPECT_TRUE(statesFollowTheBoxes());
    }
}

// The offset box is greyed out while the corona radiates from the selection, but its value may
// still arrive on its own (a host's script, a map handed over key by key): the offsets then stay
// off, as their centre does not exist.
TEST_F(CoronaPanel, AnOffsetArrivingWhileRadiatingLeavesTheOffsetsOff) {
    openPanel();
    SubFilterUI* corona = panel(CoronaFilter::kCode);
    // A case lists only what arrives, and the panel keeps the rest from the case before. The third
    // sends just radiate false and still expects offset on, because the second case had set it.
    struct Case {
        std::vector<std::pair<std::int32_t, bool>> arrivals;
        bool radiate, offset;
    } cases[] = {
        {{{CoronaFilter::kRadiateFromSelection, true}, {CoronaFilter::kOffsetCenter, true}}, true, true},
        {{{CoronaFilter::kOffsetCenter, true}, {CoronaFilter::kRadiateFromSelection, true}}, true, true},
        {{{CoronaFilter::kRadiateFromSelection, false}}, false, true},
        {{{CoronaFilter::kOffsetCenter, false},
          {CoronaFilter::kRadiateFromSelection, true},
          {CoronaFilter::kOffsetCenter, true}},
         true,
         true},
        {{{CoronaFilter::kRadiateFromSelection, false}, {CoronaFilter::kOffsetCenter, false}}, false, false},
    };
    for (const Case& c : cases) {
        for (const auto& arrival : c.arrivals)
            corona->OnParameterChanged(arrival.first, arrival.second);
        // The arrivals go to the panel and not through the map, so the flags of the case decide
        // what is expected.
        EXPECT_TRUE(statesAre([&c](std::int32_t key, const ParameterMap&) {
            return coronaExpectedOn(key, c.radiate, c.offset);
        }));
    }
}

TEST_F(CoronaPanel, SizesFollowTheScalingMode) {
    openPanel();
    // At opening the offset box is off and so are both offset sliders, yet they are expected to
    // re-range like the two sizes that are on. Their ranges reach equally far below and above
    // zero.
    expectSizesFollowTheMode(
        {{CoronaFilter::kRadius, "Corona Radius", {5, 3000}, 300, {1, 100}},
         {CoronaFilter::kFlareWidth, "Flare Width", {2, 500}, 60, {1, 100}},
         {CoronaFilter::kHorizontalOffset, "Horizontal Offset", {-200, 200}, 0, {-100, 100}},
         {CoronaFilter::kVerticalOffset, "Vertical Offset", {-200, 200}, 0, {-100, 100}}});
}

TEST_F(CoronaPanel, ADragReRendersThePreview) {
    openPanel();
    // Waver has no rule in coronaExpectedOn, so its slider is on whatever the boxes say.
    expectADragReRenders(CoronaFilter::kWaver);
}
