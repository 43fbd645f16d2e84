/*
 * Tests what the panels have in common: size slider records for two scaling modes, the shared
 * scaling mode buttons, the parameter tables behind the controls, and the rules that enable them.
 * Small panel classes defined here expose one mechanism at a time, while other tests walk through
 * the effect panels of a window. The hand-made panels borrow an existing pane as their container,
 * which is set before controls are prepared and built. Values are then sent either through the
 * window or straight to a panel's OnParameterChanged.
 */
#include "tests/ui/panels/PanelTestSupport.h"

#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/EffectFilter.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/window/NotificationPanel.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

// A panel that only uses the base's helpers.
class BarePanel : public SubFilterUI {
public:
    using SubFilterUI::AddRegisteredSizeSlider;
    using SubFilterUI::SubFilterUI;
    // Empty, so the panel holds no controls but those a test adds.
    void BuildControls() override {}
};

// The values after the range are the same for every record, so records in these tests differ only
// in label, tip and range.
SliderSettings record(const QString& label, const QString& tip, double lo, double hi) {
    return SliderSettings(label, tip, lo, hi, 0.0, 0.0, 1.0, false, 0);
}

} // namespace

TEST(PanelBase, ScalingModeSettingsDecorateOnceAndKeepTheFirstRegistration) {
    ensureUiApplication();
    // The first record becomes the fixed mode entry and the second the adaptive one. Each keeps
    // its own tip: the empty one leaves just the mode's heading, and "Long" is appended after the
    // heading.
    const ScalingModeSettings s = SubFilterUI::MakeScalingModeSettings(record("Hair Length", "", 6, 300),
                                                                       record("Hair Length", "Long", 1, 100));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.at(codes::FixedScaling).label, "Hair Length (pixels)");
    EXPECT_EQ(s.at(codes::AdaptiveScaling).label, "Hair Length (%)");
    EXPECT_EQ(s.at(codes::FixedScaling).tooltip,
              "<b>Fixed Mode: Size of the effect is expressed in pixels.</b><br>");
    EXPECT_EQ(s.at(codes::AdaptiveScaling).tooltip,
              "<b>Adaptive Mode: Size of the effect is relative to the image size.</b><br>Long");

    // The host is null, so registering settings must work without a window.
    BarePanel panel(nullptr);
    panel.UpdateScaledSliderSettings(fourCC("Wdth"), record("A", "", 3, 1000), record("A", "", 1, 100));
    // Registering the same key again must change nothing: the label stays "A (pixels)", neither "B
    // (pixels)" nor a doubled suffix, and the maximum stays 1000, not 50.
    panel.UpdateScaledSliderSettings(fourCC("Wdth"), record("B", "", 5, 50), record("B", "", 5, 50));
    EXPECT_EQ(panel.scaledSliderSettings.at(fourCC("Wdth")).at(codes::FixedScaling).label, "A (pixels)");
    EXPECT_EQ(panel.scaledSliderSettings.at(fourCC("Wdth")).at(codes::FixedScaling).maximum, 1000.0);
}

using PanelWindow = PanelFixture;

TEST_F(PanelWindow, AnUnregisteredSizeSliderShowsTheDefaultRecordInBothModes) {
    openWith("Brick Wall");
    BarePanel bare(window.get());
    // The pane has to be set before AddTabPage, which receives it as the place for the new page.
    bare.container = pane(fourCC("lubW"));
    TabWidget* page = window->AddTabPage("Extra", bare.container);
    // No settings were registered for this key on the panel, so the slider has to fall back on the
    // default record.
    MultiModeSliderControl* slider = bare.AddRegisteredSizeSlider(
        page, fourCC("XXzz"), std::make_shared<ModeBasedSliderScaler>(fourCC("XXzz")));
    for (int mode : {codes::FixedScaling, codes::AdaptiveScaling}) {
        // The signal is emitted directly, which tests the slider's reaction without changing the
        // stored scaling mode.
        emit window->ScalingModeChanged(mode);
        EXPECT_EQ(slider->valueRange(), qMakePair(0.0, 100.0));
        EXPECT_TRUE(slider->settings().integer);
        EXPECT_TRUE(slider->settings().label.isEmpty());
    }
}

TEST_F(PanelWindow, EveryScalingModeControlFollowsAChangeOnAnyPanelAndTheTipShows) {
    openWith("Brick Wall");
    // The fixed-mode tip comes from the control's own report.
    RadioGroupControl* own = control<RadioGroupControl>(fourCC("lufU"), keys::ScalingMode);
    ASSERT_TRUE(own);
    // A real click on the button, so the change passes through the control's own report before it
    // reaches the parameters and the notification.
    own->button(codes::FixedScaling)->click();
    EXPECT_EQ(general->currentParameters().value(keys::ScalingMode).toInt(), codes::FixedScaling);
    EXPECT_TRUE(window->notificationPanel()->isVisible());
    EXPECT_EQ(window->notificationPanel()->message(), EffectSwitch::fixedScalingTip());
    for (std::int32_t code : effectPanelCodes()) {
        SCOPED_TRACE(codeText(code).toStdString());
        auto* radio = control<RadioGroupControl>(code, keys::ScalingMode);
        // Every panel with a size has the pair, and each follows the change; a handle in the
        // preview may hold the panel's only size.
        EXPECT_EQ(bool(radio), !pane(code)->findChildren<MultiModeSliderControl*>().isEmpty() ||
                                   !pane(code)->findChildren<InPreviewParameterControl*>().isEmpty());
        if (radio) {
            EXPECT_TRUE(radio->button(codes::FixedScaling)->isChecked());
        }
    }
    // The click now lands on a different panel, and the first panel's buttons must follow it.
    // Returning to the adaptive mode also has to hide the tip.
    control<RadioGroupControl>(fourCC("lubV"), keys::ScalingMode)->button(codes::AdaptiveScaling)->click();
    EXPECT_TRUE(own->button(codes::AdaptiveScaling)->isChecked());
    EXPECT_FALSE(window->notificationPanel()->isVisible());
}

// What every panel's controls show comes from its effect's table: each key has a row, a
// slider never reaches past what the effect renders soundly, every choice has its text.
TEST_F(PanelWindow, EveryPanelShowsItsTableRowsWithinWhatRenders) {
    openWith("Brick Wall");
    // Counts the panels really checked, so the test cannot pass when the loop skips them all.
    int built = 0;
    for (std::int32_t code : effectPanelCodes()) {
        if (!hasEffectPanel(code))
            continue;
        ++built;
        SCOPED_TRACE(codeText(code).toStdString());
        const QList<std::int32_t> own = parameterKeysOfEffect(code);
        for (ParameterControl* c : pane(code)->findChildren<ParameterControl*>()) {
            for (int key : c->GetKeys()) {
                if (key == keys::ScalingMode || !own.contains(key))
                    continue; // the shared pair; the parts of a compound control
                SCOPED_TRACE(codeText(key).toStdString());
                // The row is looked up by key and effect together, so the limits are those this
                // effect sets for the key.
                const ParameterSpec* row = findParameterSpec(key, code);
                ASSERT_TRUE(row);
                const ParameterLimits limits = row->limits();
                if (auto* multi = qobject_cast<MultiModeSliderControl*>(c)) {
                    // The two modes have separate limits: the fixed record is held against
                    // fixedValue and the adaptive one against value. A slider of 3..1000 pixels
                    // can thus be right while its adaptive range ends at 100.
                    const SliderSettings& fixed = multi->settingsByMode().at(codes::FixedScaling);
                    const SliderSettings& adaptive = multi->settingsByMode().at(codes::AdaptiveScaling);
                    EXPECT_TRUE(limits.fixedValue.low <= fixed.minimum &&
                                fixed.maximum <= limits.fixedValue.high);
                    EXPECT_TRUE(limits.value.low <= adaptive.minimum &&
                                adaptive.maximum <= limits.value.high);
                } else if (auto* slider = qobject_cast<SliderControl*>(c)) {
                    // Limits are compared for whole and fractional numbers only; a slider over a
                    // row of another kind is left out.
                    if (row->kind == ParameterKind::Integer || row->kind == ParameterKind::Number) {
                        EXPECT_TRUE(limits.value.low <= slider->settings().minimum &&
                                    slider->settings().maximum <= limits.value.high);
                    }
                } else if (auto* list = qobject_cast<ListBoxControl*>(c)) {
                    // Asserted before the count is compared, since a row without items has no
                    // texts for the list to show.
                    ASSERT_TRUE(row->choiceList.items) << "the choices have no labels";
                    EXPECT_EQ(list->comboBox()->count(), row->choiceList.count);
                }
            }
        }
    }
    EXPECT_GT(built, 0);
}

namespace {

// A panel over Brick Wall's keys whose mortar colour depends on two choices at once.
class RuledPanel : public SubFilterUI {
public:
    using F = BrickWallFilter;
    explicit RuledPanel(PanelHost* host) : SubFilterUI(host, F::kCode) {}

protected:
    PanelLayout layout() const override {
        return {page("Ruled"), lustrane::control(F::kMortarColor), lustrane::control(F::kMortarDepth)};
    }
    // A control named in several rules is on only while all of them hold. The colour needs flat
    // mortar off and a running or stack pattern; the depth needs the same pattern and a thickness
    // above 0.5.
    EnableRules enableRules() const override {
        return {disabledWhen({F::kMortarColor}, F::kFlatMortar, {true}),
                enabledWhen({F::kMortarColor, F::kMortarDepth}, F::kPattern, {F::kRunning, F::kStack}),
                enabledWhen({F::kMortarDepth}, F::kMortarThickness,
                            [](const QVariant& v) { return v.toDouble() > 0.5; })};
    }
};

} // namespace

TEST_F(PanelWindow, AControlIsOnWhileEveryRuleOnItHoldsInWhateverOrderTheValuesCome) {
    using F = BrickWallFilter;
    openWith("Brick Wall");
    RuledPanel panel(window.get());
    panel.container = pane(F::kCode);
    // The controls must be prepared and built before controlFor can return them.
    panel.PrepareControls();
    panel.BuildControls();
    ParameterControl* colour = panel.controlFor(F::kMortarColor);
    ParameterControl* depth = panel.controlFor(F::kMortarDepth);
    ASSERT_TRUE(colour && depth);
    EXPECT_TRUE(colour->isEnabled()) << "nothing heard yet holds";
    // Each row is one value sent and the states expected after it, on top of the rows before.
    // After flat mortar and kDutch, turning flat mortar off leaves the colour off because the
    // pattern rule still fails; only kStack turns it on. Thickness 0 then fails the 0.5 threshold
    // and switches off the depth alone, and 3 brings it back.
    struct Step {
        std::int32_t key;
        QVariant value;
        bool colourOn, depthOn;
    } steps[] = {
        {F::kFlatMortar, true, false, true},
        {F::kPattern, F::kDutch, false, false},
        {F::kFlatMortar, false, false, false},
        {F::kPattern, F::kStack, true, true},
        {F::kMortarThickness, 0, true, false},
        {F::kMortarThickness, 3, true, true},
        {F::kBrickColor, QStringLiteral("x"), true, true}, // not an input of any rule
        {F::kFlatMortar, true, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(codeText(s.key).toStdString() + " " + s.value.toString().toStdString());
        // Values go straight to the panel, one key at a time, so it must remember the earlier ones
        // to judge both colour rules.
        panel.OnParameterChanged(s.key, s.value);
        EXPECT_EQ(colour->isEnabled(), s.colourOn);
        EXPECT_EQ(depth->isEnabled(), s.depthOn);
    }
}

// A key never heard of by the registry still gets a control, off, named by its code.
TEST_F(PanelWindow, ALayoutKeyWithoutARowShowsAsADisabledSliderNamedByItsCode) {
    openWith("Brick Wall");
    // A local panel whose only control uses a key without a parameter row, so label and range
    // cannot come from a table.
    struct Stray : SubFilterUI {
        using SubFilterUI::SubFilterUI;
        PanelLayout layout() const override { return {page("Stray"), lustrane::control(fourCC("XXzz"))}; }
    } stray(window.get(), BrickWallFilter::kCode);
    stray.container = pane(BrickWallFilter::kCode);
    stray.PrepareControls();
    stray.BuildControls();
    auto* slider = qobject_cast<SliderControl*>(stray.controlFor(fourCC("XXzz")));
    ASSERT_TRUE(slider);
    // The control exists but stays off, so a layout mistake is visible on the panel and cannot be
    // used to edit a value.
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->settings().label, "XXzz");
}
