/*
 * Operates the animal fur panel inside the whole window and checks which controls are enabled, how
 * their ranges are set and how sizes react to the scaling mode. Two rules decide the enabled
 * states: the pattern controls need a pattern other than the original image, and the edge cover
 * needs the seamless tile to be off. The fixture can test the controls against literal
 * expectations or against the current parameter map. Settings are changed by clicks, presets,
 * undo, redo and neutral settings, so a state has to follow its parameter whichever way that
 * changed.
 */
#include "tests/ui/panels/PanelTestSupport.h"

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/window/NotificationPanel.h"

#include <QTreeWidgetItem>

using namespace lustrane;
using namespace lustrane::test;
namespace fur = lustrane::animalfur;

namespace {

// Selects the panel of this effect when a control is looked up, since other panels can hold a
// control for the same key.
constexpr std::int32_t kAnimalFur = fourCC("lufU");

// The controls that only matter for a generated pattern.
const std::int32_t kPatternKeys[] = {fur::BaseColor,      fur::SpotColor, fur::Speckle,
                                     fur::PatternSpacing, fur::SpotSize,  fur::PatternVariation};
// The controls no rule of the panel touches.
const std::int32_t kFreeKeys[] = {keys::ScalingMode, fur::PatternType,  fur::DrawsOutsideSelection,
                                  fur::SeamlessTile, fur::RandomSeed,   fur::MainHairDirection,
                                  fur::HairLength,   fur::WaveStrength, fur::WaveSpacing,
                                  fur::Stiffness,    fur::Lighting,     fur::ShadowStrength};

// The helpers act through the widgets and do not write parameters themselves, so a test covers the
// way from the signal to the parameter map and back to the enabled states.
class AnimalFurPanel : public PanelFixture {
protected:
    // Returns the common base type, because the keys belong to lists, sliders, check boxes and
    // other kinds of control.
    ParameterControl* of(std::int32_t key) { return control<ParameterControl>(kAnimalFur, key); }

    // Every control's enabled state against the two rules; the message names the first that differs.
    ::testing::AssertionResult statesAre(bool patternOn, bool edgeOn) {
        // The group has to switch as one. A control that differs from patternOn is in the opposite
        // state, which is why the message prints the negated flag.
        for (std::int32_t key : kPatternKeys)
            if (of(key)->isEnabled() != patternOn)
                return ::testing::AssertionFailure()
                       << codeText(key).toStdString() << " enabled " << !patternOn;
        if (of(fur::EdgeCover)->isEnabled() != edgeOn)
            return ::testing::AssertionFailure() << "FUec enabled " << !edgeOn;
        // The counter-check: these have to stay enabled under every combination of the two rules.
        for (std::int32_t key : kFreeKeys)
            if (!of(key)->isEnabled())
                return ::testing::AssertionFailure() << codeText(key).toStdString() << " disabled";
        return ::testing::AssertionSuccess();
    }
    // What the rules give for the current map.
    ::testing::AssertionResult statesFollowTheMap() {
        // Takes the expectation from the stored parameters: a pattern other than OriginalImage
        // turns the pattern group on, and SeamlessTile turns the edge cover off.
        const ParameterMap& map = general->currentParameters();
        return statesAre(map.value(fur::PatternType).toInt() != fur::OriginalImage,
                         !map.value(fur::SeamlessTile).toBool());
    }
    // As a person picks an item of the list.
    void choosePattern(std::int32_t code) {
        QComboBox* combo = control<ListBoxControl>(kAnimalFur, fur::PatternType)->comboBox();
        const int index = combo->findData(code);
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the
        // user, so the signal is sent by hand.
        emit combo->activated(index);
    }
    // Each click toggles the box, so two in a row restore the tile setting.
    void clickSeamless() { control<CheckboxControl>(kAnimalFur, fur::SeamlessTile)->checkBox()->click(); }
    void clickPreset(const QString& name) {
        // The tree is searched by path, whose last part joins the effect name and the preset name
        // with two underscores, so the name has to match the preset exactly.
        const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/Animal Fur__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0);
        // Lets posted events run before the caller looks at the controls.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(AnimalFurPanel, DumpEqualsGolden) {
    openWith("Animal Fur");
    EXPECT_TRUE(matchesGolden(pane(kAnimalFur), "animal-fur"));
    // The dump leaves out the list's tooltip, which sits on its label and list.
    auto* pattern = control<ListBoxControl>(kAnimalFur, fur::PatternType);
    EXPECT_EQ(pattern->comboBox()->toolTip(),
              "The pattern can come from the original image or spots can be generated");
    // The lighting shows its highlight colour and lets the light lie flat.
    auto* lighting = control<LightingControl>(kAnimalFur, fur::Lighting);
    EXPECT_TRUE(lighting->colorControl());
    EXPECT_EQ(lighting->inclinationBox()->rangeBottom(), 0.0);
}

TEST_F(AnimalFurPanel, TheHairDirectionDialGoesRoundTheFullCircle) {
    openWith("Animal Fur");
    // The dial goes round the full circle, one more than the table's 0 to 359: the panel's own range.
    auto* direction = control<RotationControl>(kAnimalFur, fur::MainHairDirection);
    EXPECT_EQ(direction->maximum(), 360);
    // The box beside the dial has to take the same range, or 360 could be reached by turning but
    // not by typing.
    EXPECT_EQ(direction->editBox()->rangeBottom(), 0.0);
    EXPECT_EQ(direction->editBox()->rangeTop(), 360.0);
}

TEST_F(AnimalFurPanel, EnableRulesFollowClicks) {
    openWith("Animal Fur");
    ASSERT_TRUE(statesFollowTheMap());
    // The cases go from the original image to a pattern and back, and also from one pattern
    // straight to the next, where the group has to stay on.
    struct Case {
        std::int32_t pattern;
        bool generated;
    } cases[] = {{fur::OriginalImage, false}, {fur::Cheetah, true},        {fur::OriginalImage, false},
                 {fur::Dalmatian, true},      {fur::Giraffe, true},        {fur::Leopard, true},
                 {fur::Tiger, true},          {fur::OriginalImage, false}, {fur::Zebra, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.pattern).toStdString());
        choosePattern(c.pattern);
        // Confirms that the pick reached the parameters, so the states are not judged against an
        // old pattern.
        EXPECT_EQ(general->currentParameters().value(fur::PatternType).toInt(), c.pattern);
        // No click touches the tile in this loop, so the edge cover is expected on throughout.
        EXPECT_TRUE(statesAre(c.generated, true));
    }
    // The tile rule alone, over both pattern states.
    for (std::int32_t pattern : {fur::Zebra, fur::OriginalImage}) {
        choosePattern(pattern);
        const bool generated = pattern != fur::OriginalImage;
        // The first click turns the tile on and the second turns it off again, so the next pattern
        // starts with the edge cover enabled.
        clickSeamless();
        EXPECT_TRUE(statesAre(generated, false));
        clickSeamless();
        EXPECT_TRUE(statesAre(generated, true));
    }
}

TEST_F(AnimalFurPanel, EnableRulesFollowUndoRedoPresetsAndNeutral) {
    // The opening setting brings the picture's own colours: the pattern controls are off from the start.
    openWith("Animal Fur, Long Soft Fur");
    // The steps below count on this start: undoing Tiger has to lead back to the original image.
    ASSERT_EQ(general->currentParameters().value(fur::PatternType).toInt(), fur::OriginalImage);
    EXPECT_TRUE(statesAre(false, true));

    struct Step {
        const char* what;
        std::function<void()> act;
        bool patternOn;
        bool edgeOn;
    };
    // The steps share one history and cannot be reordered, as each starts from the state the
    // previous one left. Undoing the first preset, for instance, brings back Tiger with the tile
    // on, so the pattern group is on and the edge cover off.
    const Step steps[] = {
        {"pick Tiger", [&] { choosePattern(fur::Tiger); }, true, true},
        {"tile on", [&] { clickSeamless(); }, true, false},
        {"undo the tile", [&] { window->Undo(); }, true, true},
        {"undo Tiger", [&] { window->Undo(); }, false, true},
        {"redo Tiger", [&] { window->Redo(); }, true, true},
        {"redo the tile", [&] { window->Redo(); }, true, false},
        {"a preset without pattern or tile", [&] { clickPreset("Long Soft Fur"); }, false, true},
        {"undo the preset", [&] { window->Undo(); }, true, false},
        {"a preset with a pattern", [&] { clickPreset("Zebra Hide"); }, true, true},
        {"original, tile on", [&] { choosePattern(fur::OriginalImage), clickSeamless(); }, false, false},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }, true, true},
        {"undo neutral", [&] { window->Undo(); }, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // One check compares the controls with the map, the other with the written expectation.
        // Together they also catch a map and controls that agree on a wrong state.
        EXPECT_TRUE(statesFollowTheMap());
        EXPECT_TRUE(statesAre(s.patternOn, s.edgeOn));
    }
}

TEST_F(AnimalFurPanel, OnlyThePatternAndTileKeysChangeStates) {
    openWith("Animal Fur");
    // Brings both rules to their off state, so a key mistaken for one of theirs would show by
    // enabling something.
    choosePattern(fur::OriginalImage);
    clickSeamless();
    ASSERT_TRUE(statesAre(false, false));
    // Keys of other effects and the panel's other keys, with values that would flip a rule.
    const std::pair<std::int32_t, QVariant> others[] = {
        {keys::ScalingMode, codes::FixedScaling}, {fourCC("BKST"), false},
        {fourCC("BPmo"), fur::Leopard},           {fourCC("BEbs"), fur::Leopard},
        {fur::DrawsOutsideSelection, false},      {fur::EdgeCover, 50},
        {fur::SpotColor, QString("RGB: 1 2 3 ")}};
    for (const auto& f : others) {
        // Every panel is notified directly and the parameter map is not written. Leopard under a
        // foreign key would enable the pattern group, and false under another would enable the
        // edge cover, if a panel did not tell the keys apart.
        for (const auto& entry : window->effectPanels())
            entry.second->OnParameterChanged(f.first, f.second);
        EXPECT_TRUE(statesAre(false, false)) << codeText(f.first).toStdString();
    }
}

// Fixed mode through the window: the size sliders re-range and convert, every panel's
// mode control follows, and the tip about fixed sizes shows until adaptive comes back.
TEST_F(AnimalFurPanel, ScalingModeSwitchReRangesTheSizesAndShowsTheTip) {
    openWith("Animal Fur");
    // Each size has one range in pixels for fixed mode and another in percent for adaptive mode.
    struct Size {
        std::int32_t key;
        const char* label;
        ValueRange fixed;
        ValueRange adaptive;
    } sizes[] = {{fur::HairLength, "Hair Length", {6, 300}, {1, 100}},
                 {fur::PatternSpacing, "Pattern Spacing", {10, 999}, {5, 100}},
                 {fur::WaveSpacing, "Wave Spacing", {30, 999}, {5, 100}}};
    struct Mode {
        std::int32_t code;
        const char* suffix;
        bool tip;
    } modes[] = {{codes::FixedScaling, " (pixels)", true}, {codes::AdaptiveScaling, " (%)", false}};

    for (const Mode& mode : modes) {
        SCOPED_TRACE(codeText(mode.code).toStdString());
        // Worked out before the click, while the map still holds the old value and mode.
        std::map<std::int32_t, double> expected;
        for (const Size& s : sizes) {
            const ScaledValue before = parseScaledValue(general->currentParameters().value(s.key).toString());
            const ValueRange range = mode.code == codes::FixedScaling ? s.fixed : s.adaptive;
            // Converts first and limits afterwards. A hair length that came out as 340 pixels, for
            // example, would be expected as 300, the top of its fixed range.
            expected[s.key] =
                qBound(range.low, sizeScaler(s.key).convert(before.value, before.mode, mode.code),
                       range.high);
        }
        // In the second round this click starts from the fixed sizes left by the first, so the way
        // back to percent is tested on converted values.
        control<RadioGroupControl>(kAnimalFur, keys::ScalingMode)->button(mode.code)->click();

        for (const Size& s : sizes) {
            SCOPED_TRACE(s.label);
            auto* slider = control<MultiModeSliderControl>(kAnimalFur, s.key);
            const ValueRange range = mode.code == codes::FixedScaling ? s.fixed : s.adaptive;
            EXPECT_EQ(slider->label()->text(), QString(s.label) + mode.suffix);
            EXPECT_EQ(slider->valueRange(), qMakePair(range.low, range.high));
            // Parsed again from the map, so the mode and the number are both checked as they are
            // stored, not as the slider shows them.
            const ScaledValue now = parseScaledValue(general->currentParameters().value(s.key).toString());
            EXPECT_EQ(now.mode, mode.code);
            EXPECT_NEAR(now.value, expected[s.key], 0.01) << "converted through the key's own scaler";
        }
        // These two panels must have the mode control, so a missing one ends the test. The loop
        // after this covers all panels and skips those without the control.
        for (std::int32_t code : {kAnimalFur, fourCC("lubW")}) {
            auto* radio = control<RadioGroupControl>(code, keys::ScalingMode);
            ASSERT_TRUE(radio) << codeText(code).toStdString();
            EXPECT_TRUE(radio->button(mode.code)->isChecked()) << codeText(code).toStdString();
        }
        for (std::int32_t code : effectPanelCodes()) {
            if (auto* radio = control<RadioGroupControl>(code, keys::ScalingMode)) {
                EXPECT_TRUE(radio->button(mode.code)->isChecked()) << codeText(code).toStdString();
            }
        }
        EXPECT_EQ(window->notificationPanel()->isVisible(), mode.tip);
        if (mode.tip) {
            EXPECT_EQ(
                window->notificationPanel()->message(),
                "In Fixed Scaling Mode, the size of this effect will not change, even when it is applied to "
                "a different image.");
        }
    }
}
