/*
 * Checks which Icicles controls are on as the maximum length and the entire-selection box change,
 * and how the sizes follow the scaling mode. The expected states come twice: as fixed values in a
 * table of steps, and from a predicate that reads the parameter map. Edits, clicks, presets, undo
 * and redo all run on one open panel, so each step starts from the result of the one before.
 */
#include "tests/ui/panels/PanelStepSupport.h"

#include "effects/icicles/IciclesFilter.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

class IciclesPanel : public EffectPanelFixture {
protected:
    IciclesPanel() : EffectPanelFixture(IciclesFilter::kCode, "Icicles") {}
    // The shape of the icicles counts once they are a pixel or a percent long, the ice height
    // below a partial sheet.
    ::testing::AssertionResult statesFollowTheLengthAndSheet() {
        return statesAre([](std::int32_t key, const ParameterMap& map) {
            // Only the number is compared, not its unit: 0.5 turns the three shape controls off
            // and 1 turns them on, in pixels and in percent alike.
            if (key == IciclesFilter::kDensity || key == IciclesFilter::kPointedness ||
                key == IciclesFilter::kRegularity)
                return parseScaledValue(map.value(IciclesFilter::kMaximumLength).toString()).value >= 1.0;
            if (key == IciclesFilter::kIceHeight)
                return !map.value(IciclesFilter::kEntireSelection).toBool();
            return true;
        });
    }
    bool shapeOn() { return of(IciclesFilter::kPointedness)->isEnabled(); }
    bool heightOn() { return of(IciclesFilter::kIceHeight)->isEnabled(); }
};

} // namespace

TEST_F(IciclesPanel, DumpEqualsGolden) {
    openPanel();
    EXPECT_TRUE(matchesGolden(pane(IciclesFilter::kCode), "icicles"));
    auto* lighting = control<LightingControl>(IciclesFilter::kCode, IciclesFilter::kLighting);
    EXPECT_EQ(lighting->inclinationBox()->rangeBottom(), 55.0);
    EXPECT_TRUE(lighting->colorControl());
}

TEST_F(IciclesPanel, ShapeAndHeightFollowLengthAndSheet) {
    openPanel();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool shape, height;
    };
    const auto length = [&](const char* text) { edit(IciclesFilter::kMaximumLength, QString(text)); };
    // Order matters, because the undo steps walk back through the earlier ones. After "sheet off",
    // the first undo brings the sheet back with zero length (both off), and the second restores
    // the length text "0" (shape on, height off). That text has no mode after the number, and
    // unlike "0 1179869540" it is expected to leave the shape controls on.
    const Step steps[] = {
        {"opening", [] {}, true, true},
        {"no length", [&] { length("0 1179869540"); }, false, true},
        {"half a pixel", [&] { length("0.5 1179870840"); }, false, true},
        {"one pixel", [&] { length("1 1179870840"); }, true, true},
        {"half a percent", [&] { length("0.5 1179869540"); }, false, true},
        {"one percent", [&] { length("1 1179869540"); }, true, true},
        {"no size at all", [&] { length("0"); }, true, true},
        {"sheet on", [&] { clickBox(IciclesFilter::kEntireSelection); }, true, false},
        {"no length again", [&] { length("0 1179870840"); }, false, false},
        {"sheet off", [&] { clickBox(IciclesFilter::kEntireSelection); }, false, true},
        {"undo", [&] { window->Undo(); }, false, false},
        {"undo", [&] { window->Undo(); }, true, false},
        {"redo", [&] { window->Redo(); }, false, false},
        {"preset Frozen Eaves", [&] { clickPreset("Frozen Eaves"); }, true, true},
        {"preset Hoarfrost", [&] { clickPreset("Hoarfrost"); }, true, false},
        {"undo the preset", [&] { window->Undo(); }, true, true},
        {"sheet on, then neutral",
         [&] { clickBox(IciclesFilter::kEntireSelection), window->LoadNeutralSettings(); }, true, true},
        {"undo neutral", [&] { window->Undo(); }, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // The two rules are checked apart, since a step such as "sheet on" changes the height and
        // must leave the shape alone.
        EXPECT_EQ(shapeOn(), s.shape);
        EXPECT_EQ(heightOn(), s.height);
        EXPECT_TRUE(statesFollowTheLengthAndSheet());
    }
}

TEST_F(IciclesPanel, SizesFollowTheScalingMode) {
    openPanel();
    expectSizesFollowTheMode({{IciclesFilter::kMaximumLength, "Maximum Length", {0, 4000}, 500, {0, 100}},
                              {IciclesFilter::kWidth, "Width", {10, 800}, 80, {1, 100}},
                              {IciclesFilter::kIceHeight, "Ice Height", {5, 500}, 100, {1, 100}}});
}

TEST_F(IciclesPanel, ADragReRendersThePreview) {
    openPanel();
    expectADragReRenders(IciclesFilter::kRefraction);
}
