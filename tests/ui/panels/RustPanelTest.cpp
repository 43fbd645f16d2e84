/*
 * Drives the settings page of the Rust effect with clicks, presets, undo, redo and F5, and checks
 * after each one which streak controls are off. SetUp opens the effect before each test, so a body
 * starts from the freshly opened page. The expected state follows from two booleans, drawing
 * streaks and tiling, which statesFor turns into a list of disabled keys. One test bypasses the
 * user interface and hands parameters straight to the panel. The others compare a stored dump,
 * slider ranges and the effect of a drag.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/rust/RustFilter.h"

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

class RustPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(RustFilter::kCode, "Rust");
    }
    // A tile turns off all three streak controls; otherwise length and opacity follow the box.
    ::testing::AssertionResult statesFor(bool streaks, bool tile) {
        // The tile is tested first because it overrides the streak box: with streaks and tile both
        // true, all three keys are expected off, the streak box among them.
        if (tile)
            return offAre({RustFilter::kDrawStreaks, RustFilter::kStreakLength, RustFilter::kStreakOpacity});
        if (!streaks)
            return offAre({RustFilter::kStreakLength, RustFilter::kStreakOpacity});
        return offAre({});
    }
    ::testing::AssertionResult statesFollowTheMap() {
        // Works out the expectation from the parameter values instead of a table. It could agree
        // with a wrong value, so the step test also compares both values with its own row.
        return statesFor(current(RustFilter::kDrawStreaks).toBool(), current(RustFilter::kSeamless).toBool());
    }
};

} // namespace

TEST_F(RustPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(RustFilter::kCode), "rust"));
}

TEST_F(RustPanel, StreakControlsFollowTheStreakAndTileBoxes) {
    // The first row is a click that toggles the streak box, so the table holds only from streaks
    // on and tile off. The asserts end the test here if the opening values differ.
    ASSERT_TRUE(current(RustFilter::kDrawStreaks).toBool());
    ASSERT_FALSE(current(RustFilter::kSeamless).toBool());
    EXPECT_TRUE(statesFor(true, false));
    struct Step {
        const char* what;
        std::function<void()> act;
        bool streaks, tile;
    };
    // Each row starts from the state the previous one left, so rows cannot be reordered or dropped
    // alone. For example, the preset without streaks leaves false and false, the next preset gives
    // true and false, and undoing that must return to false and false. Undoing F5 must likewise
    // bring back false and true, the state after the tile click, so F5 has to be an undo step of
    // its own.
    const Step steps[] = {
        {"streaks off", [&] { clickCheckBox(RustFilter::kDrawStreaks); }, false, false},
        {"tile on", [&] { clickCheckBox(RustFilter::kSeamless); }, false, true},
        {"tile off", [&] { clickCheckBox(RustFilter::kSeamless); }, false, false},
        {"streaks on", [&] { clickCheckBox(RustFilter::kDrawStreaks); }, true, false},
        {"tile on over streaks", [&] { clickCheckBox(RustFilter::kSeamless); }, true, true},
        {"undo the tile", [&] { window->Undo(); }, true, false},
        {"redo the tile", [&] { window->Redo(); }, true, true},
        // The box is off now, so only a setting turns streaks off under a tile; on again they stay off.
        {"streaks off under the tile", [&] { edit(RustFilter::kDrawStreaks, false); }, false, true},
        {"streaks on under the tile", [&] { edit(RustFilter::kDrawStreaks, true); }, true, true},
        {"a preset without streaks", [&] { clickPreset("Rust", "Rust Freckles"); }, false, false},
        {"a preset with streaks", [&] { clickPreset("Rust", "Heavy Corrosion"); }, true, false},
        {"undo the preset", [&] { window->Undo(); }, false, false},
        {"tile on, then F5", [&] { clickCheckBox(RustFilter::kSeamless), pressF5(); }, true, false},
        {"undo F5", [&] { window->Undo(); }, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(current(RustFilter::kDrawStreaks).toBool(), s.streaks);
        EXPECT_EQ(current(RustFilter::kSeamless).toBool(), s.tile);
        EXPECT_TRUE(statesFollowTheMap());
    }
}

// A whole setting handed over key by key ends the same whichever of the two keys comes last.
TEST_F(RustPanel, TheStatesDoNotDependOnTheOrderTheKeysArriveIn) {
    // The panel is called directly, without clicks or undo, so the test decides the order in which
    // the two keys arrive. The loops cover two values of each key in two orders, eight runs.
    SubFilterUI* rust = panel(RustFilter::kCode);
    for (bool streaks : {false, true}) {
        for (bool tile : {false, true}) {
            for (bool tileLast : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "streaks " << streaks << " tile " << tile << " tile last " << tileLast);
                // Start from the opposite state so that every key changes something.
                rust->OnParameterChanged(RustFilter::kSeamless, !tile);
                // With streaks false and tile true, the run starts from true and false. It then
                // passes through false and false when the tile comes last, or through true and
                // true when the streaks do. Both ways must end with all three controls off.
                rust->OnParameterChanged(RustFilter::kDrawStreaks, !streaks);
                if (tileLast) {
                    rust->OnParameterChanged(RustFilter::kDrawStreaks, streaks);
                    rust->OnParameterChanged(RustFilter::kSeamless, tile);
                } else {
                    rust->OnParameterChanged(RustFilter::kSeamless, tile);
                    rust->OnParameterChanged(RustFilter::kDrawStreaks, streaks);
                }
                // Compared with the loop's own values, so the result does not depend on what the
                // parameter map holds after direct calls to the panel.
                EXPECT_TRUE(statesFor(streaks, tile));
            }
        }
    }
}

TEST_F(RustPanel, SizeSlidersFollowTheScalingMode) {
    // Each row gives the key, the label, the range in pixels and then the range in percent.
    // Feature size starts at 1 in both modes, while streak length may go down to 0.
    checkSizesFollowTheMode({{RustFilter::kFeatureSize, "Feature Size", {1, 600}, {1, 100}, 100},
                             {RustFilter::kStreakLength, "Streak Length", {0, 1000}, {0, 100}, 100}});
    // The plain sliders keep their ranges.
    EXPECT_EQ(control<SliderControl>(RustFilter::kCode, RustFilter::kStreakOpacity)->valueRange(),
              qMakePair(0.0, 50.0));
    EXPECT_EQ(control<SliderControl>(RustFilter::kCode, RustFilter::kCoverage)->valueRange(),
              qMakePair(1.0, 100.0));
}

TEST_F(RustPanel, DraggingASliderRendersAgain) {
    checkDragRenders(RustFilter::kCoverage);
}
