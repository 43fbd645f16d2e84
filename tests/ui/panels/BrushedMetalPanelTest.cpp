/*
 * Checks that the Brushed Metal panel enables its three brush controls for the hand-brushed style
 * and leaves its other controls on. The fixture is given the effect's code and name, and the tests
 * then change the style through buttons, undo, presets and direct edits. After each step the
 * enabled states are compared with a rule evaluated on the current parameters. Further tests cover
 * the panel's dump, the re-ranging of sizes and the preview's response to a drag.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QMenu>

using namespace lustrane;
using namespace lustrane::test;

namespace {

class BrushedMetalPanel : public EffectPanelFixture {
protected:
    BrushedMetalPanel() : EffectPanelFixture(BrushedMetalFilter::kCode, "Brushed Metal") {}
    // The brush controls are on exactly for hand-brushed strokes; every other control always.
    ::testing::AssertionResult statesFollowTheStyle() {
        // The predicate tells for a key and the current map whether its control should be on. With
        // kCircular in the map, kBrushSize gives false and kGrainLength true.
        return statesAre([](std::int32_t key, const ParameterMap& map) {
            const bool brush = key == BrushedMetalFilter::kBrushSize ||
                               key == BrushedMetalFilter::kBrushDensity ||
                               key == BrushedMetalFilter::kBrushVariation;
            return !brush ||
                   map.value(BrushedMetalFilter::kStyle).toInt() == BrushedMetalFilter::kHandBrushed;
        });
    }
};

} // namespace

TEST_F(BrushedMetalPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(BrushedMetalFilter::kCode), "brushed-metal"));
    // The dump leaves out the dial's circle and the colour menu's eyedropper.
    auto* direction = control<RotationControl>(BrushedMetalFilter::kCode, BrushedMetalFilter::kDirection);
    EXPECT_EQ(direction->maximum(), 360);
    // The dial and its edit box hold their upper ends separately, so both are checked for the full
    // circle.
    EXPECT_EQ(direction->editBox()->rangeTop(), 360.0);
    ColorControl* metal = control<ColorControl>(BrushedMetalFilter::kCode, BrushedMetalFilter::kMetalColor);
    // The menu is built here explicitly, before its actions are read.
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
    // The order matters, as undo and redo walk back through the four clicks: from linear to
    // hand-brushed, to circular, and forward to hand-brushed again. The foreign key comes while
    // the brushes are on and carries kLinear, so a panel that took it for its own style would turn
    // them off.
    const Step steps[] = {
        {"opening, linear", [] {}, false},
        {"hand-brushed", [&] { clickButton(BrushedMetalFilter::kStyle, BrushedMetalFilter::kHandBrushed); },
         true},
        {"circular", [&] { clickButton(BrushedMetalFilter::kStyle, BrushedMetalFilter::kCircular); }, false},
        {"hand-brushed again",
         [&] { clickButton(BrushedMetalFilter::kStyle, BrushedMetalFilter::kHandBrushed); }, true},
        {"linear", [&] { clickButton(BrushedMetalFilter::kStyle, BrushedMetalFilter::kLinear); }, false},
        {"undo to hand-brushed", [&] { window->Undo(); }, true},
        {"undo to circular", [&] { window->Undo(); }, false},
        {"redo to hand-brushed", [&] { window->Redo(); }, true},
        {"another effect's key",
         [&] {
             for (const auto& entry : window->effectPanels())
                 entry.second->OnParameterChanged(fourCC("BEbs"), BrushedMetalFilter::kLinear);
         },
         true},
        {"a code no button shows", [&] { edit(BrushedMetalFilter::kStyle, fourCC("BMzz")); }, false},
        {"preset Engine Turned", [&] { clickPreset("Engine Turned"); }, true},
        {"preset Stainless Steel", [&] { clickPreset("Stainless Steel"); }, false},
        {"undo the preset", [&] { window->Undo(); }, true},
        {"preset Turned Brass", [&] { clickPreset("Turned Brass"); }, false},
        {"hand-brushed, then neutral",
         [&] {
             // The comma makes two changes in one step, the click first. Undoing the neutral
             // settings in the next step must then lead back to hand-brushed, with the brushes on.
             clickButton(BrushedMetalFilter::kStyle, BrushedMetalFilter::kHandBrushed),
                 window->LoadNeutralSettings();
         },
         false},
        {"undo neutral", [&] { window->Undo(); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(statesFollowTheStyle());
        // The rule above takes the style from the map and would agree with a map that held the
        // wrong style. The flag written out for each step catches that.
        EXPECT_EQ(of(BrushedMetalFilter::kBrushSize)->isEnabled(), s.brushOn);
    }
}

TEST_F(BrushedMetalPanel, SizesFollowTheScalingModeEvenWhenOff) {
    openPanel();
    ASSERT_FALSE(of(BrushedMetalFilter::kBrushSize)->isEnabled())
        << "linear: the brush size is off and re-ranges all the same";
    // Grain length is on and brush size off at this point, so the pair covers both states. Their
    // lower ends differ in the two modes: 5 for the brush size in both, but 2 and 1 for the grain
    // length.
    expectSizesFollowTheMode({{BrushedMetalFilter::kGrainLength, "Grain Length", {2, 1000}, 200, {1, 100}},
                              {BrushedMetalFilter::kBrushSize, "Brush Size", {5, 1000}, 200, {5, 100}}});
}

TEST_F(BrushedMetalPanel, ADragReRendersThePreview) {
    openPanel();
    // Grain contrast does not depend on the style, so its slider can be dragged in the opening
    // state, where the brush sliders are off.
    expectADragReRenders(BrushedMetalFilter::kGrainContrast);
}
