/*
 * Checks which controls of the Clouds panel are on for the eight combinations of its seamless,
 * perspective and sky boxes. One function states the rule, and the tests compare the panel with it
 * after clicks, undo, redo, presets and neutral settings. In those steps the boxes are read from
 * the parameter map. Another test calls the panel directly, key by key, and takes the expected
 * boxes from its own loop instead.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/clouds/CloudsFilter.h"

#include <algorithm>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// The order of the fields matters, since the steps and boxes() fill them by position.
struct Boxes {
    bool seamless, perspective, sky;
};

bool in(std::int32_t key, std::initializer_list<std::int32_t> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The camera counts only in perspective, which a seamless tile cannot have; the zenith needs
// the sky, and the horizon colour, haze and gradient the sky in perspective.
bool cloudsExpectedOn(std::int32_t key, const Boxes& b) {
    // With seamless, perspective and sky all on, the camera keys are expected off, the perspective
    // box off, the zenith colour on and the haze off. Turning seamless off brings all of these on.
    if (in(key, {CloudsFilter::kViewElevation, CloudsFilter::kFieldOfView, CloudsFilter::kCloudHeight}))
        return !b.seamless && b.perspective;
    if (key == CloudsFilter::kPerspective)
        return !b.seamless;
    if (key == CloudsFilter::kZenithColor)
        return b.sky;
    if (in(key, {CloudsFilter::kHorizonColor, CloudsFilter::kHaze, CloudsFilter::kSkyGradient}))
        return b.sky && b.perspective && !b.seamless;
    // Keys without a rule stay on. The seamless and sky boxes are among them, so they can be
    // clicked in any state.
    return true;
}

class CloudsPanel : public EffectPanelFixture {
protected:
    CloudsPanel() : EffectPanelFixture(CloudsFilter::kCode, "Clouds") {}
    // Reads the parameter map rather than the check boxes, so a box whose tick disagrees with the
    // map does not alter the expected states.
    Boxes boxes() {
        return {current(CloudsFilter::kSeamless).toBool(), current(CloudsFilter::kPerspective).toBool(),
                current(CloudsFilter::kDrawSky).toBool()};
    }
    ::testing::AssertionResult statesFollowTheBoxes() {
        // The boxes are read once and captured by value, so the keys are judged by the same state.
        const Boxes b = boxes();
        return statesAre([b](std::int32_t key, const ParameterMap&) { return cloudsExpectedOn(key, b); });
    }
};

} // namespace

TEST_F(CloudsPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(CloudsFilter::kCode), "clouds"));
    EXPECT_FALSE(control<RadioGroupControl>(CloudsFilter::kCode, keys::ScalingMode))
        << "no sizes, no scaling mode";
}

TEST_F(CloudsPanel, SkyAndCameraFollowTheThreeBoxes) {
    openPanel();
    struct Step {
        const char* what;
        std::function<void()> act;
        Boxes expected; // the map's boxes afterwards
    };
    // Perspective is clicked only once seamless is off, because its box is greyed out until then.
    // The undos take back the last three clicks in turn, and the redo repeats the perspective
    // click. The last step must end with seamless and perspective both on, as the check after the
    // loop needs a greyed box that is still ticked.
    const Step steps[] = {
        {"opening", [] {}, {false, true, true}},
        {"seamless on", [&] { clickBox(CloudsFilter::kSeamless); }, {true, true, true}},
        {"sky off", [&] { clickBox(CloudsFilter::kDrawSky); }, {true, true, false}},
        {"seamless off", [&] { clickBox(CloudsFilter::kSeamless); }, {false, true, false}},
        {"perspective off", [&] { clickBox(CloudsFilter::kPerspective); }, {false, false, false}},
        {"sky on", [&] { clickBox(CloudsFilter::kDrawSky); }, {false, false, true}},
        {"seamless on without perspective", [&] { clickBox(CloudsFilter::kSeamless); }, {true, false, true}},
        {"undo", [&] { window->Undo(); }, {false, false, true}},
        {"undo", [&] { window->Undo(); }, {false, false, false}},
        {"undo", [&] { window->Undo(); }, {false, true, false}},
        {"redo", [&] { window->Redo(); }, {false, false, false}},
        {"preset Seamless Overcast", [&] { clickPreset("Seamless Overcast"); }, {true, true, false}},
        {"preset Storm Front", [&] { clickPreset("Storm Front"); }, {false, true, true}},
        {"undo the preset", [&] { window->Undo(); }, {true, true, false}},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }, {false, true, true}},
        {"undo neutral", [&] { window->Undo(); }, {true, true, false}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const Boxes b = boxes();
        // Boxes has no comparison of its own, so its fields are compared as tuples. This pins the
        // map's values, and the next check then pins the controls that follow from them.
        EXPECT_EQ(std::make_tuple(b.seamless, b.perspective, b.sky),
                  std::make_tuple(s.expected.seamless, s.expected.perspective, s.expected.sky));
        EXPECT_TRUE(statesFollowTheBoxes());
    }
    // A seamless tile keeps the perspective box's state while it greys it out.
    EXPECT_TRUE(
        control<CheckboxControl>(CloudsFilter::kCode, CloudsFilter::kPerspective)->checkBox()->isChecked());
}

// The three keys may come in any order (a host's script, a map handed over key by key): the
// states follow the last value of each.
TEST_F(CloudsPanel, AnyOrderOfTheThreeKeysEndsInTheSameStates) {
    openPanel();
    SubFilterUI* clouds = panel(CloudsFilter::kCode);
    for (int bits = 0; bits < 8; ++bits) {
        // Bit 0 is seamless, bit 1 perspective and bit 2 sky: bits 5 gives seamless and sky
        // without perspective.
        const Boxes b{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
        std::int32_t order[] = {CloudsFilter::kSeamless, CloudsFilter::kPerspective, CloudsFilter::kDrawSky};
        // next_permutation runs through all orders only when it starts from the sorted one. The do
        // loop also tests that first order, which makes 6 orders for each of the 8 combinations.
        std::sort(std::begin(order), std::end(order));
        do {
            // The value belongs to the key and not to its place in the order, so each permutation
            // delivers the same three settings.
            for (std::int32_t key : order)
                clouds->OnParameterChanged(key, key == CloudsFilter::kSeamless      ? b.seamless
                                                : key == CloudsFilter::kPerspective ? b.perspective
                                                                                    : b.sky);
            SCOPED_TRACE(codeText(order[0]).toStdString() + codeText(order[1]).toStdString() +
                         codeText(order[2]).toStdString() + " bits " + std::to_string(bits));
            // The calls go straight to the panel, so the expected states come from b and the map
            // is ignored.
            EXPECT_TRUE(
                statesAre([b](std::int32_t key, const ParameterMap&) { return cloudsExpectedOn(key, b); }));
        } while (std::next_permutation(std::begin(order), std::end(order)));
    }
    // Other keys, with values that would flip a rule, change nothing.
    clouds->OnParameterChanged(CloudsFilter::kSeamless, true);
    for (std::int32_t key :
         {CloudsFilter::kCoverage, CloudsFilter::kCloudMode, fourCC("BKST"), fourCC("ICes")})
        clouds->OnParameterChanged(key, false);
    EXPECT_TRUE(statesAre([](std::int32_t key, const ParameterMap&) {
        return cloudsExpectedOn(key, Boxes{true, true, true});
    }));
}

TEST_F(CloudsPanel, ADragReRendersThePreview) {
    openPanel();
    expectADragReRenders(CloudsFilter::kPuffSize);
}
