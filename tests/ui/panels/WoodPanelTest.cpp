/*
 * Checks the Wood page, where the tile box disables the cut offset and both knot controls. SetUp
 * opens the effect, and the step test then toggles the tile by click, undo, preset and F5,
 * comparing both the value and the disabled controls with each row. It goes on to show that
 * disabling a control leaves its value alone. The other tests cover the dump and texts, the size
 * ranges, typed fractions and a drag.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/wood/WoodFilter.h"
#include "filter/ParameterRegistry.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

class WoodPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(WoodFilter::kCode, "Wood");
    }
    ::testing::AssertionResult statesFor(bool tile) {
        // The tile box itself is not in the list, unlike the three controls it governs, so it can
        // be clicked off again.
        if (tile)
            return offAre({WoodFilter::kCutOffset, WoodFilter::kKnotCount, WoodFilter::kKnotSize});
        return offAre({});
    }
};

} // namespace

TEST_F(WoodPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(WoodFilter::kCode), "wood"));
    EXPECT_EQ(control<RotationControl>(WoodFilter::kCode, WoodFilter::kOrientation)->maximum(), 360);
    // The key keeps the sentence it is registered under; only the box says "Seamless tile".
    EXPECT_EQ(parameterDisplayName(WoodFilter::kSeamless),
              "Check this box to create a smoothly repeating pattern");
    EXPECT_EQ(control<CheckboxControl>(WoodFilter::kCode, WoodFilter::kSeamless)->checkBox()->text(),
              "Seamless tile");
}

TEST_F(WoodPanel, TheTileGreysOutTheCutOffsetAndTheKnots) {
    // The first click toggles the box, so the rows are right only if the tile starts off.
    ASSERT_FALSE(current(WoodFilter::kSeamless).toBool());
    EXPECT_TRUE(statesFor(false));
    // The opening count, kept to show later that the preset really brought a different one.
    const QVariant knots = current(WoodFilter::kKnotCount);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool tile;
    };
    // The rows are cumulative. F5 turns off the tile that Maple Tile brought, and undoing F5 must
    // turn it on again.
    const Step steps[] = {
        {"tile on", [&] { clickCheckBox(WoodFilter::kSeamless); }, true},
        {"tile off", [&] { clickCheckBox(WoodFilter::kSeamless); }, false},
        {"tile on again", [&] { clickCheckBox(WoodFilter::kSeamless); }, true},
        {"undo", [&] { window->Undo(); }, false},
        {"redo", [&] { window->Redo(); }, true},
        {"a preset off a tile", [&] { clickPreset("Wood", "Knotty Pine"); }, false},
        {"a tiled preset", [&] { clickPreset("Wood", "Maple Tile"); }, true},
        {"F5", [&] { pressF5(); }, false},
        {"undo F5", [&] { window->Undo(); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(current(WoodFilter::kSeamless).toBool(), s.tile);
        EXPECT_TRUE(statesFor(s.tile));
    }
    // Disabled controls keep their values.
    clickPreset("Wood", "Knotty Pine");
    const QVariant pine = current(WoodFilter::kKnotCount);
    // If the preset had the opening count, the check below could not tell a kept value from one
    // put back to its start.
    ASSERT_NE(pine, knots) << "the preset brings its own knots";
    // Knotty Pine left the tile off, so this click turns it on and disables the knot count, whose
    // value must stay as the preset set it.
    clickCheckBox(WoodFilter::kSeamless);
    EXPECT_EQ(current(WoodFilter::kKnotCount), pine);
    EXPECT_EQ(control<IntSliderControl>(WoodFilter::kCode, WoodFilter::kKnotCount)->valueRange(),
              qMakePair(0.0, 10.0));
}

TEST_F(WoodPanel, SizeSlidersFollowTheScalingMode) {
    checkSizesFollowTheMode({{WoodFilter::kRingThickness, "Ring Thickness", {5, 300}, {5, 100}, 100},
                             {WoodFilter::kKnotSize, "Knot Size", {10, 300}, {5, 100}, 100}});
}

TEST_F(WoodPanel, GrainAspectRatioTakesFractions) {
    auto* aspect = control<SliderControl>(WoodFilter::kCode, WoodFilter::kGrainAspect);
    ASSERT_TRUE(aspect);
    SliderEditBox* box = aspect->editBox();
    box->setFocus();
    // Without the selection the typed digits would be added to the old number.
    box->selectAll();
    QTest::keyClicks(box, "0.75");
    box->commitText();
    EXPECT_DOUBLE_EQ(current(WoodFilter::kGrainAspect).toDouble(), 0.75);
    // The arrow key adds a whole 1 to the fraction: 0.75 becomes 1.75, neither rounded first nor
    // raised by a smaller step.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(current(WoodFilter::kGrainAspect).toDouble(), 1.75);
}

TEST_F(WoodPanel, DraggingASliderRendersAgain) {
    checkDragRenders(WoodFilter::kContrast);
}
