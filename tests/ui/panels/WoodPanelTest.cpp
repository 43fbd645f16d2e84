#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/wood/WoodFilter.h"
#include "filter/ParameterRegistry.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using F = WoodFilter;

class WoodPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(F::kCode, "Wood");
    }
    ::testing::AssertionResult statesFor(bool tile) {
        if (tile)
            return offAre({F::kCutOffset, F::kKnotCount, F::kKnotSize});
        return offAre({});
    }
};

} // namespace

TEST_F(WoodPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(F::kCode), "wood"));
    EXPECT_EQ(control<RotationControl>(F::kCode, F::kOrientation)->maximum(), 360);
    // The key keeps the sentence it is registered under; only the box says "Seamless tile".
    EXPECT_EQ(parameterDisplayName(F::kSeamless), "Check this box to create a smoothly repeating pattern");
    EXPECT_EQ(control<CheckboxControl>(F::kCode, F::kSeamless)->checkBox()->text(), "Seamless tile");
}

TEST_F(WoodPanel, TheTileGreysOutTheCutOffsetAndTheKnots) {
    ASSERT_FALSE(current(F::kSeamless).toBool());
    EXPECT_TRUE(statesFor(false));
    const QVariant knots = current(F::kKnotCount);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool tile;
    };
    const Step steps[] = {
        {"tile on", [&] { clickCheckBox(F::kSeamless); }, true},
        {"tile off", [&] { clickCheckBox(F::kSeamless); }, false},
        {"tile on again", [&] { clickCheckBox(F::kSeamless); }, true},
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
        EXPECT_EQ(current(F::kSeamless).toBool(), s.tile);
        EXPECT_TRUE(statesFor(s.tile));
    }
    // Disabled controls keep their values.
    clickPreset("Wood", "Knotty Pine");
    const QVariant pine = current(F::kKnotCount);
    ASSERT_NE(pine, knots) << "the preset brings its own knots";
    clickCheckBox(F::kSeamless);
    EXPECT_EQ(current(F::kKnotCount), pine);
    EXPECT_EQ(control<IntSliderControl>(F::kCode, F::kKnotCount)->valueRange(), qMakePair(0.0, 10.0));
}

TEST_F(WoodPanel, SizeSlidersFollowTheScalingMode) {
    checkSizesFollowTheMode({{F::kRingThickness, "Ring Thickness", {5, 300}, {5, 100}, 100},
                             {F::kKnotSize, "Knot Size", {10, 300}, {5, 100}, 100}});
}

TEST_F(WoodPanel, GrainAspectRatioTakesFractions) {
    auto* aspect = control<SliderControl>(F::kCode, F::kGrainAspect);
    ASSERT_TRUE(aspect);
    SliderEditBox* box = aspect->editBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "0.75");
    box->commitText();
    EXPECT_DOUBLE_EQ(current(F::kGrainAspect).toDouble(), 0.75);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(current(F::kGrainAspect).toDouble(), 1.75);
}

TEST_F(WoodPanel, DraggingASliderRendersAgain) {
    checkDragRenders(F::kContrast);
}
