#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QMenu>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using F = BrushedMetalFilter;

class BrushedMetalPanel : public EffectPanelFixture {
protected:
    BrushedMetalPanel() : EffectPanelFixture(F::kCode, "Brushed Metal") {}
    // The brush controls are on exactly for hand-brushed strokes; every other control always.
    ::testing::AssertionResult statesFollowTheStyle() {
        return statesAre([](std::int32_t key, const ParameterMap& map) {
            const bool brush = key == F::kBrushSize || key == F::kBrushDensity || key == F::kBrushVariation;
            return !brush || map.value(F::kStyle).toInt() == F::kHandBrushed;
        });
    }
};

} // namespace

TEST_F(BrushedMetalPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(F::kCode), "brushed-metal"));
    // The dump leaves out the dial's circle and the colour menu's eyedropper.
    auto* direction = control<RotationControl>(F::kCode, F::kDirection);
    EXPECT_EQ(direction->maximum(), 360);
    EXPECT_EQ(direction->editBox()->rangeTop(), 360.0);
    ColorControl* metal = control<ColorControl>(F::kCode, F::kMetalColor);
    metal->buildMenu();
    QStringList entries;
    for (QAction* action : metal->menu()->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains("Eyedropper")) << entries.join(", ").toStdString();
}

// Whatever brings the style (a click, undo and redo, a preset, the neutral setting, a code no
// button shows), the brush controls follow it and nothing else changes.
TEST_F(BrushedMetalPanel, BrushControlsFollowTheStyle) {
    openPanel();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool brushOn;
    };
    const Step steps[] = {
        {"opening, linear", [] {}, false},
        {"hand-brushed", [&] { clickButton(F::kStyle, F::kHandBrushed); }, true},
        {"circular", [&] { clickButton(F::kStyle, F::kCircular); }, false},
        {"hand-brushed again", [&] { clickButton(F::kStyle, F::kHandBrushed); }, true},
        {"linear", [&] { clickButton(F::kStyle, F::kLinear); }, false},
        {"undo to hand-brushed", [&] { window->Undo(); }, true},
        {"undo to circular", [&] { window->Undo(); }, false},
        {"redo to hand-brushed", [&] { window->Redo(); }, true},
        {"another effect's key",
         [&] {
             for (const auto& entry : window->effectPanels())
                 entry.second->OnParameterChanged(fourCC("BEbs"), F::kLinear);
         },
         true},
        {"a code no button shows", [&] { edit(F::kStyle, fourCC("BMzz")); }, false},
        {"preset Engine Turned", [&] { clickPreset("Engine Turned"); }, true},
        {"preset Stainless Steel", [&] { clickPreset("Stainless Steel"); }, false},
        {"undo the preset", [&] { window->Undo(); }, true},
        {"preset Turned Brass", [&] { clickPreset("Turned Brass"); }, false},
        {"hand-brushed, then neutral",
         [&] { clickButton(F::kStyle, F::kHandBrushed), window->LoadNeutralSettings(); }, false},
        {"undo neutral", [&] { window->Undo(); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(statesFollowTheStyle());
        EXPECT_EQ(of(F::kBrushSize)->isEnabled(), s.brushOn);
    }
}

TEST_F(BrushedMetalPanel, SizesFollowTheScalingModeEvenWhenOff) {
    openPanel();
    ASSERT_FALSE(of(F::kBrushSize)->isEnabled())
        << "linear: the brush size is off and re-ranges all the same";
    expectSizesFollowTheMode({{F::kGrainLength, "Grain Length", {2, 1000}, 200, {1, 100}},
                              {F::kBrushSize, "Brush Size", {5, 1000}, 200, {5, 100}}});
}

TEST_F(BrushedMetalPanel, ADragReRendersThePreview) {
    openPanel();
    expectADragReRenders(F::kGrainContrast);
}
