/*
 * Drives the Brick Wall panel inside the application's window and compares its controls with
 * literal expectations. A test opens the effect, acts on a widget (a list pick, a drag, a button,
 * a preset), then reads the outcome from the map of current parameters or from the controls
 * themselves. The window keeps its state throughout a test, so steps build on one another, and
 * undo or redo depends on what ran before. openWith comes first, since the helpers look their
 * controls up in the effect's pane.
 */
#include "tests/ui/panels/PanelTestSupport.h"

#include "effects/brickwall/BrickWallFilter.h"
#include "filter/values/ScaledValue.h"
#include "ui/controls/widgets/SliderScaler.h"

#include <QTreeWidgetItem>

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

constexpr std::int32_t kBrickWall = BrickWallFilter::kCode;

class BrickWallPanel : public PanelFixture {
protected:
    // The first control of the pane that is disabled, or none.
    QString firstDisabled() {
        // Names the control by the text of its first key, so that a failed comparison shows which
        // one was off. An empty string means that no control in the pane is disabled.
        for (ParameterControl* c : pane(kBrickWall)->findChildren<ParameterControl*>())
            if (!c->isEnabled())
                return codeText(c->GetKeys().value(0));
        return QString();
    }
    // Replaces a mouse click by emitting the tree's signal, then runs pending events, so that work
    // queued by the click is done before the caller checks. The name must match the preset's file
    // name, as the path is built from it. A missing preset fails the test, but ASSERT returns from
    // this helper alone and the caller carries on.
    void clickPreset(const QString& name) {
        const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/Brick Wall__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
    }
    void choose(int index) {
        // setCurrentIndex alone does not raise activated, which Qt keeps for picks by the user, so
        // the signal is sent by hand. The index is set first, so that a listener reading the combo
        // finds the new row.
        QComboBox* combo = control<ListBoxControl>(kBrickWall, BrickWallFilter::kPattern)->comboBox();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

} // namespace

TEST_F(BrickWallPanel, DumpEqualsGolden) {
    openWith("Brick Wall");
    EXPECT_TRUE(matchesGolden(pane(kBrickWall), "brick-wall"));
    // The dump leaves out the list's tooltip.
    EXPECT_EQ(control<ListBoxControl>(kBrickWall, BrickWallFilter::kPattern)->comboBox()->toolTip(),
              "Pattern for laying out the bricks");
}

TEST_F(BrickWallPanel, SliderRangesAreThePanelsAndInsideWhatRenders) {
    openWith("Brick Wall");
    // Ranges expected of the sliders that hold one range per scaling mode. A multi-mode slider
    // without a row here fails the test, so a new one needs its row too.
    struct Own {
        std::int32_t key;
        ValueRange fixed;
        ValueRange adaptive;
    } own[] = {{BrickWallFilter::kBrickHeight, {4, 600}, {3, 100}},
               {BrickWallFilter::kOffsetX, {-100, 100}, {-100, 100}},
               {BrickWallFilter::kOffsetY, {-100, 100}, {-100, 100}}};
    int sliders = 0;
    for (SliderControl* slider : pane(kBrickWall)->findChildren<SliderControl*>()) {
        ++sliders;
        const int key = slider->key();
        SCOPED_TRACE(codeText(key).toStdString());
        ASSERT_TRUE(parameterKeysOfEffect(kBrickWall).contains(key));
        const ParameterLimits limits = parameterLimits(key);
        if (auto* multi = qobject_cast<MultiModeSliderControl*>(slider)) {
            const Own* o =
                std::find_if(std::begin(own), std::end(own), [&](const Own& x) { return x.key == key; });
            // Stops the test before o is dereferenced when the key has no row.
            ASSERT_NE(o, std::end(own));
            const SliderSettings& fixed = multi->settingsByMode().at(codes::FixedScaling);
            const SliderSettings& adaptive = multi->settingsByMode().at(codes::AdaptiveScaling);
            EXPECT_EQ(ValueRange({fixed.minimum, fixed.maximum}), o->fixed);
            EXPECT_EQ(ValueRange({adaptive.minimum, adaptive.maximum}), o->adaptive);
            // Within what the effect renders soundly in either mode.
            EXPECT_TRUE(o->fixed.low >= limits.fixedValue.low && o->fixed.high <= limits.fixedValue.high);
            // Adaptive ranges are held against limits.value and fixed ones against
            // limits.fixedValue; the two limits are not interchangeable.
            EXPECT_TRUE(o->adaptive.low >= limits.value.low && o->adaptive.high <= limits.value.high);
        } else {
            // A slider without modes has a single range, which may be narrower than the effect's
            // limits but may not pass them at either end.
            EXPECT_TRUE(limits.value.low <= slider->settings().minimum &&
                        slider->settings().maximum <= limits.value.high);
        }
    }
    // Without the count, the loop would also pass on a pane where no slider was found. Adding or
    // removing a slider means changing this number.
    EXPECT_EQ(sliders, 10) << "every slider of the effect was compared";
}

TEST_F(BrickWallPanel, ThePatternListWritesEachItemsCode) {
    openWith("Brick Wall");
    // Listed in the order of the combo's rows: row i must write bonds[i], so row 2 writes kStack.
    // The map receives the bond's code, not the row's index.
    const std::int32_t bonds[] = {BrickWallFilter::kRunning, BrickWallFilter::kOneThirdRunning,
                                  BrickWallFilter::kStack,   BrickWallFilter::kCommon,
                                  BrickWallFilter::kEnglish, BrickWallFilter::kDutch};
    QComboBox* combo = control<ListBoxControl>(kBrickWall, BrickWallFilter::kPattern)->comboBox();
    // The loop below indexes bonds from 5 down to 0, so the list must have exactly these six rows.
    ASSERT_EQ(combo->count(), 6);
    // Backwards, so that every pick is a change.
    for (int i = 5; i >= 0; --i) {
        choose(i);
        EXPECT_EQ(general->currentParameters().value(BrickWallFilter::kPattern).toInt(), bonds[i]) << i;
    }
}

TEST_F(BrickWallPanel, ScalingModeSwitchReRangesAndConvertsTheSizes) {
    openWith("Brick Wall");
    // Offsets away from zero, dragged there, so that their conversion shows (one past the fixed range).
    for (const std::pair<std::int32_t, double>& offset :
         {std::pair<std::int32_t, double>{BrickWallFilter::kOffsetX, 2.0},
          std::pair<std::int32_t, double>{BrickWallFilter::kOffsetY, -90.0}}) {
        auto* slider = control<MultiModeSliderControl>(kBrickWall, offset.first);
        // The widget counts in positions rather than values, so the value is turned into its
        // position first.
        slider->slider()->setValue(slider->positionOfValue(offset.second));
        // Confirms that the drag reached the parameter map, from which the expected conversions
        // are worked out below.
        ASSERT_NE(parseScaledValue(general->currentParameters().value(offset.first).toString()).value, 0.0);
    }
    struct Size {
        std::int32_t key;
        const char* label;
        ValueRange fixed;
        ValueRange adaptive;
        bool twoSegments;
    } sizes[] = {{BrickWallFilter::kBrickHeight, "Brick Height", {4, 600}, {3, 100}, true},
                 {BrickWallFilter::kOffsetX, "Horizontal Offset", {-100, 100}, {-100, 100}, false},
                 {BrickWallFilter::kOffsetY, "Vertical Offset", {-100, 100}, {-100, 100}, false}};
    // Fixed runs first, then adaptive. The second pass therefore starts from what the first one
    // wrote, including any value clamped to the fixed range.
    struct Mode {
        std::int32_t code;
        const char* suffix;
    } modes[] = {{codes::FixedScaling, " (pixels)"}, {codes::AdaptiveScaling, " (%)"}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(codeText(mode.code).toStdString());
        const bool fixedMode = mode.code == codes::FixedScaling;
        std::map<std::int32_t, double> expected;
        for (const Size& s : sizes) {
            // Has to be read before the mode button is clicked, because the click replaces the
            // value and its mode in the map.
            const ScaledValue before = parseScaledValue(general->currentParameters().value(s.key).toString());
            const ValueRange range = fixedMode ? s.fixed : s.adaptive;
            // The converted size is clamped to the range of the new mode: an offset that converted
            // to -450 pixels, say, would be expected as -100.
            expected[s.key] =
                qBound(range.low, sizeScaler(s.key).convert(before.value, before.mode, mode.code),
                       range.high);
        }
        control<RadioGroupControl>(kBrickWall, keys::ScalingMode)->button(mode.code)->click();
        for (const Size& s : sizes) {
            SCOPED_TRACE(s.label);
            auto* slider = control<MultiModeSliderControl>(kBrickWall, s.key);
            const ValueRange range = fixedMode ? s.fixed : s.adaptive;
            EXPECT_EQ(slider->label()->text(), QString(s.label) + mode.suffix);
            EXPECT_EQ(slider->valueRange(), qMakePair(range.low, range.high));
            // A midpoint position above zero marks a slider whose travel has two segments. Among
            // these sizes that is expected of the brick height alone, and just in fixed mode.
            EXPECT_EQ(slider->settings().midpointPosition > 0.0, fixedMode && s.twoSegments);
            const ScaledValue now = parseScaledValue(general->currentParameters().value(s.key).toString());
            EXPECT_EQ(now.mode, mode.code);
            EXPECT_NEAR(now.value, expected[s.key], 0.01) << "converted through the key's own scaler";
        }
    }
}

TEST_F(BrickWallPanel, NoChangeDisablesAnyControl) {
    openWith("Brick Wall");
    // Asserted rather than expected: a control that was off from the start would make the steps
    // below fail for a reason that is not theirs.
    ASSERT_EQ(firstDisabled(), QString());
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps run in this order on one window, so undo and redo act on the changes before them.
    // choose(2) picks the third row, which is the stack bond.
    const Step steps[] = {
        {"tile on",
         [&] { control<CheckboxControl>(kBrickWall, BrickWallFilter::kSeamless)->checkBox()->click(); }},
        {"flat mortar",
         [&] { control<CheckboxControl>(kBrickWall, BrickWallFilter::kFlatMortar)->checkBox()->click(); }},
        {"stack bond", [&] { choose(2); }},
        {"fixed mode",
         [&] {
             control<RadioGroupControl>(kBrickWall, keys::ScalingMode)->button(codes::FixedScaling)->click();
         }},
        // Keys that switch other panels' controls.
        {"other panels' keys",
         [&] {
             change(fourCC("FUST"), true);
             change(fourCC("FUpa"), fourCC("FUpo"));
         }},
        {"undo", [&] { window->Undo(); }},
        {"redo", [&] { window->Redo(); }},
        {"a preset", [&] { clickPreset("White Square Tiles"); }},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(firstDisabled(), QString()) << s.what;
    }
}
