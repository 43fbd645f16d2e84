/*
 * Drives the Fire effect's panel by clicks, undo, presets and direct notices, and compares the
 * controls with the parameter map. A predicate works out from the map whether a control should be
 * on, so the whole panel can be checked after each step and not only the gradient. Each test opens
 * the panel first, since the lookups of controls and values need it.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/fire/FireFilter.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class FirePanel : public EffectPanelFixture {
protected:
    FirePanel() : EffectPanelFixture(FireFilter::kCode, "Fire") {}
    // The gradient counts only without the natural colours; everything else always.
    ::testing::AssertionResult statesFollowTheNaturalColours() {
        return statesAre([](std::int32_t key, const ParameterMap& map) {
            return key != FireFilter::kGradient || !map.value(FireFilter::kNaturalColors).toBool();
        });
    }
};

} // namespace

TEST_F(FirePanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(FireFilter::kCode), "fire"));
    auto* direction = control<RotationControl>(FireFilter::kCode, FireFilter::kDirection);
    EXPECT_EQ(direction->maximum(), 360);
    EXPECT_EQ(direction->editBox()->rangeTop(), 360.0);
}

TEST_F(FirePanel, TheGradientFollowsTheNaturalColours) {
    openPanel();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool gradientOn;
    };
    // The steps share one window and one undo history, so their order matters. For example,
    // undoing Campfire returns to Gas Burner, whose natural colours are off, and the gradient
    // comes on again.
    const Step steps[] = {
        {"opening, natural colours", [] {}, false},
        {"natural off", [&] { clickBox(FireFilter::kNaturalColors); }, true},
        {"natural on", [&] { clickBox(FireFilter::kNaturalColors); }, false},
        {"undo", [&] { window->Undo(); }, true},
        {"redo", [&] { window->Redo(); }, false},
        {"preset Gas Burner", [&] { clickPreset("Gas Burner"); }, true},
        {"preset Campfire", [&] { clickPreset("Campfire"); }, false},
        {"undo the preset", [&] { window->Undo(); }, true},
        {"another effect's key",
         [&] {
             // This calls the panels directly, so the gradient must keep the state that the undo
             // before it left.
             for (const auto& entry : window->effectPanels())
                 entry.second->OnParameterChanged(fourCC("CLst"), true);
         },
         true},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }, false},
        {"undo neutral", [&] { window->Undo(); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // The fixed expectation shows that the step really changed the setting; the predicate then
        // checks the other controls against the same map.
        EXPECT_EQ(of(FireFilter::kGradient)->isEnabled(), s.gradientOn);
        EXPECT_TRUE(statesFollowTheNaturalColours());
    }
}

TEST_F(FirePanel, TheColumnLengthFollowsTheScalingModeAndNothingElseReRanges) {
    openPanel();
    const auto range = [&](std::int32_t key) {
        return control<SliderControl>(FireFilter::kCode, key)->valueRange();
    };
    expectSizesFollowTheMode({{FireFilter::kColumnLength, "Column Length", {20, 5000}, 850, {5, 100}}});
    for (const std::int32_t mode : {codes::FixedScaling, codes::AdaptiveScaling}) {
        clickButton(keys::ScalingMode, mode);
        EXPECT_EQ(range(FireFilter::kExpansion), qMakePair(-10.0, 100.0));
        EXPECT_EQ(range(FireFilter::kSoftenEdges), qMakePair(0.0, 50.0));
    }
}

TEST_F(FirePanel, ADragReRendersThePreview) {
    openPanel();
    expectADragReRenders(FireFilter::kFlameWidth);
}
