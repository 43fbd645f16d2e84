/*
 * Checks the panels of Extrude, Reptile Skin, Swirl, Texture Noise and Weave in a filter window
 * that holds all five, whichever effect is current. Input arrives as clicks, keys, presets and
 * slider moves, or goes straight into the parameter map, and the tests read back both the map and
 * the state of the controls. Tables of cases and steps carry the expected ranges and enabled
 * states. Where a control depends on the host's picture, the window is built over an adapter that
 * reports alpha or CMYK.
 */
#include "tests/ui/panels/PanelTestSupport.h"

#include "effects/extrude/ExtrudeFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/swirl/SwirlFilter.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/weave/WeaveFilter.h"
#include "filter/values/ScaledValue.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LayerFillControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/panels/texture/TextureNoiseUI.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTile.h"
#include "ui/preview/TileRenderer.h"

#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItem>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using EX = ExtrudeFilter;
using RS = ReptileSkinFilter;
using SW = SwirlFilter;
using TN = TextureNoiseFilter;
using WE = WeaveFilter;

// An adapter whose pictures have alpha, or are CMYK.
class AlphaAdapter : public StandaloneHostAdapter {
public:
    // The index is ignored, so even the JPEG sample, whose format has no alpha, counts as a
    // picture with alpha.
    bool imageHasAlpha(int) override { return true; }
};
class CmykAdapter : public StandaloneHostAdapter {
public:
    PixelFormat pixelFormat(const BufferPtr&) override {
        return PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    }
};

class LayerFillPanels : public PanelFixture {
protected:
    // As open(), over another adapter.
    void openOn(std::unique_ptr<StandaloneHostAdapter> custom, const QString& setting) {
        // The adapter goes into the fixture before the service is created, because the service is
        // given only a raw pointer. The fixture has to keep the adapter for as long as the service
        // is in use.
        adapter = std::move(custom);
        adapter->addFiles({copySample("landscape.jpg")});
        // Current before the panels are built, as in a host.
        ASSERT_TRUE(adapter->setCurrentImage(adapter->imageIDs().first(), true));
        service = createGeneralFilter(adapter.get(), 0);
        general = dynamic_cast<GeneralFilter*>(service);
        ASSERT_TRUE(general);
        // The setting is applied before the window exists, so the panels are built on its values
        // and its effect is the current one from the start.
        ASSERT_TRUE(applySettingByName(*general, setting));
        window = std::make_unique<FilterWindow>(nullptr, FilterWindow::Kind::Effects);
        window->InitializeUI();
        window->show();
        // Presets are looked up in the factory tree by path, so a test may go on only when both
        // trees have stopped filling and an image is current.
        ASSERT_TRUE(waitFor([&] {
            return window->factoryTree() && !window->factoryTree()->isFilling() &&
                   !window->userTree()->isFilling() && adapter->currentImageIndex() >= 0;
        }));
        QCoreApplication::processEvents();
    }
    void clickPreset(const QString& category, const QString& name) {
        // The file name joins category and preset with two underscores: "Swirl" and "Flowing
        // Picture" give "Swirl__Flowing Picture.f1s".
        const QString path =
            folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + category + "__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        // Emitting the tree's signal selects the preset without needing its row to be visible on
        // screen. The events are then processed so that queued work is done before the test reads
        // any state.
        emit window->factoryTree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
    }
    // The map is read anew on each call, so a value taken before a click has to be kept in a
    // variable to be compared later.
    QVariant value(std::int32_t key) { return general->currentParameters().value(key); }
};

struct Panel {
    std::int32_t code;
    const char* golden;
};
const Panel kLayerFillPanels[] = {{EX::kCode, "extrude"},
                                  {RS::kCode, "reptile-skin"},
                                  {SW::kCode, "swirl"},
                                  {TN::kCode, "texture-noise"},
                                  {WE::kCode, "weave"}};

} // namespace

TEST_F(LayerFillPanels, PagesAndControlsMatchTheGoldenDumps) {
    openWith("Extrude");
    // The effect is not switched between the passes: each page is dumped while Extrude stays
    // current.
    for (const Panel& p : kLayerFillPanels) {
        SCOPED_TRACE(p.golden);
        EXPECT_TRUE(matchesGolden(pane(p.code), p.golden));
    }
}

// What the dumps leave out: the dials' full circle, the lowest light, the list's tip, the in-preview handle.
TEST_F(LayerFillPanels, DialsListsAndLightsAreThePanels) {
    openWith("Reptile Skin");
    // The dial and its edit box each hold a range of their own, so both upper ends are checked; a
    // box that stopped short of 360 would refuse angles the dial can reach.
    for (const auto& [code, key] :
         {std::make_pair(EX::kCode, EX::kLightDirection), std::make_pair(RS::kCode, RS::kOrientation),
          std::make_pair(TN::kCode, TN::kRotation), std::make_pair(WE::kCode, WE::kOrientation)}) {
        SCOPED_TRACE(codeText(key).toStdString());
        auto* dial = control<RotationControl>(code, key);
        ASSERT_TRUE(dial);
        EXPECT_EQ(dial->maximum(), 360);
        EXPECT_EQ(dial->editBox()->rangeBottom(), 0.0);
        EXPECT_EQ(dial->editBox()->rangeTop(), 360.0);
    }
    auto* light = control<LightingControl>(RS::kCode, RS::kLighting);
    ASSERT_TRUE(light);
    EXPECT_TRUE(light->colorControl());
    EXPECT_EQ(light->inclinationBox()->rangeBottom(), 30.0);
    EXPECT_EQ(control<ListBoxControl>(TN::kCode, TN::kTexture)->comboBox()->toolTip(),
              "Choose a texture pattern for the noise");
    auto* handle = control<ExtrudeInPreviewControl>(EX::kCode, EX::kInPreview);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->ActiveMode(), EX::kCode);
}

// Every slider's travel, in both modes for sizes, and each inside what the effect renders.
TEST_F(LayerFillPanels, SlidersOfferThePanelsRangesInsideWhatRenders) {
    openWith("Weave");
    // A plain slider fills only low, high and step, and its fixed columns stay 0. A size uses both
    // halves: Reptile Skin's feature size runs from 3 to 100 in adaptive mode and from 5 to 250 in
    // fixed mode, with a midpoint value of 100 at position 0.8. A size without a midpoint, such as
    // Extrude's smoothness, has 0 for both midpoint columns.
    struct Case {
        std::int32_t code, key;
        double low, high, step; // a plain slider's; a size's adaptive
        double fixedLow, fixedHigh, fixedStep, fixedMidValue, fixedMidAt; // sizes only
        bool size, integer;
    } cases[] = {
        {EX::kCode, EX::kTaper, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {EX::kCode, EX::kSmoothness, 5, 100, 1, 0.1, 5, 0.1, 0, 0, true, false},
        {EX::kCode, EX::kHighlightBrightness, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {EX::kCode, EX::kShadowing, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {RS::kCode, RS::kFeatureSize, 3, 100, 1, 5, 250, 1, 100, 0.8, true, false},
        {RS::kCode, RS::kSurfaceHeight, 1, 100, 1, 0, 0, 0, 0, 0, false, true},
        {RS::kCode, RS::kAspect, 0.5, 2, 0.25, 0, 0, 0, 0, 0, false, false},
        {RS::kCode, RS::kEdges, -10, 10, 1, 0, 0, 0, 0, 0, false, false},
        {RS::kCode, RS::kLightBoost, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {SW::kCode, SW::kFeatureSize, 1, 100, 1, 5, 999, 1, 150, 0.8, true, false},
        {SW::kCode, SW::kSmearLength, 1, 100, 1, 2, 600, 1, 80, 0.8, true, false},
        {SW::kCode, SW::kTwist, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {SW::kCode, SW::kStreakDetail, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {TN::kCode, TN::kOpacityNoise, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {TN::kCode, TN::kFeatureWidth, 1, 100, 1, 1, 1000, 1, 100, 0.8, true, false},
        {TN::kCode, TN::kFeatureHeight, 1, 100, 1, 1, 1000, 1, 100, 0.8, true, false},
        {TN::kCode, TN::kRoughness, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {WE::kCode, WE::kRibbonWidth, 1, 100, 1, 2, 600, 1, 100, 0.8, true, false},
        {WE::kCode, WE::kGapWidth, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
        {WE::kCode, WE::kSmearLength, 1, 100, 1, 2, 100, 1, 0, 0, true, false},
        {WE::kCode, WE::kRoughness, 0, 100, 1, 0, 0, 0, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        const ParameterLimits limits = parameterLimits(c.key);
        // The two kinds are different control classes. A plain slider has one set of settings,
        // while a size keeps one set for each scaling mode, so the lookups and the checks are
        // separate.
        if (!c.size) {
            auto* slider = control<SliderControl>(c.code, c.key);
            ASSERT_TRUE(slider);
            const SliderSettings& s = slider->settings();
            EXPECT_EQ(qMakePair(s.minimum, s.maximum), qMakePair(c.low, c.high));
            EXPECT_EQ(s.integer, c.integer);
            // The step is compared only for sliders with fractions, such as the 0.25 of Reptile
            // Skin's aspect; for whole-number sliders the column is not read.
            if (!c.integer) {
                EXPECT_EQ(s.step, c.step);
            }
            EXPECT_EQ(s.labelWidth, 0);
            EXPECT_TRUE(limits.value.low <= c.low && c.high <= limits.value.high);
            continue;
        }
        auto* slider = control<MultiModeSliderControl>(c.code, c.key);
        ASSERT_TRUE(slider);
        const SliderSettings& fixed = slider->settingsByMode().at(codes::FixedScaling);
        const SliderSettings& adaptive = slider->settingsByMode().at(codes::AdaptiveScaling);
        EXPECT_EQ(qMakePair(adaptive.minimum, adaptive.maximum), qMakePair(c.low, c.high));
        EXPECT_EQ(adaptive.step, c.step);
        // Adaptive ranges have no midpoint; only the fixed ranges may carry one.
        EXPECT_EQ(adaptive.midpointPosition, 0.0);
        EXPECT_EQ(qMakePair(fixed.minimum, fixed.maximum), qMakePair(c.fixedLow, c.fixedHigh));
        EXPECT_EQ(fixed.step, c.fixedStep);
        EXPECT_EQ(qMakePair(fixed.midpointValue, fixed.midpointPosition),
                  qMakePair(c.fixedMidValue, c.fixedMidAt));
        EXPECT_TRUE(limits.value.low <= c.low && c.high <= limits.value.high);
        // Pixels have limits of their own, so the fixed range is compared with fixedValue and not
        // with the percent limits used above.
        EXPECT_TRUE(limits.fixedValue.low <= c.fixedLow && c.fixedHigh <= limits.fixedValue.high);
    }
}

// Fixed mode re-ranges only the size sliders, each converting its value through its scaler.
TEST_F(LayerFillPanels, SizeSlidersFollowTheScalingMode) {
    openWith("Swirl");
    struct Case {
        std::int32_t code, key;
        const char* label;
        double fixedLow, fixedHigh, adaptiveLow, adaptiveHigh;
    } cases[] = {{EX::kCode, EX::kSmoothness, "Smoothness", 0.1, 5, 5, 100},
                 {RS::kCode, RS::kFeatureSize, "Feature Size", 5, 250, 3, 100},
                 {SW::kCode, SW::kFeatureSize, "Feature Size", 5, 999, 1, 100},
                 {SW::kCode, SW::kSmearLength, "Smear Length", 2, 600, 1, 100},
                 {TN::kCode, TN::kFeatureWidth, "Texture Feature Width", 1, 1000, 1, 100},
                 {TN::kCode, TN::kFeatureHeight, "Texture Feature Height", 1, 1000, 1, 100},
                 {WE::kCode, WE::kRibbonWidth, "Ribbon Width", 2, 600, 1, 100},
                 {WE::kCode, WE::kSmearLength, "Thread Smear Length", 2, 100, 1, 100}};
    // Fixed mode comes twice, so the last pass shows that labels and ranges return after a visit
    // to adaptive mode.
    for (std::int32_t mode : {codes::FixedScaling, codes::AdaptiveScaling, codes::FixedScaling}) {
        const bool fixedMode = mode == codes::FixedScaling;
        // The mode is clicked on Swirl's page alone, yet the size sliders on all five pages are
        // expected to follow it.
        control<RadioGroupControl>(SW::kCode, keys::ScalingMode)->button(mode)->click();
        for (const Case& c : cases) {
            SCOPED_TRACE((codeText(c.key) + " " + codeText(mode)).toStdString());
            auto* slider = control<MultiModeSliderControl>(c.code, c.key);
            ASSERT_TRUE(slider);
            // Swirl's feature size, for instance, reads "Feature Size (pixels)" with a range of 5
            // to 999, then "Feature Size (%)" with 1 to 100.
            EXPECT_EQ(slider->label()->text(), QString(c.label) + (fixedMode ? " (pixels)" : " (%)"));
            EXPECT_EQ(slider->valueRange(), fixedMode ? qMakePair(c.fixedLow, c.fixedHigh)
                                                      : qMakePair(c.adaptiveLow, c.adaptiveHigh));
        }
        // The current effect's sizes are reported in the new mode, inside the new range.
        for (std::int32_t key : {SW::kFeatureSize, SW::kSmearLength}) {
            const ScaledValue v = parseScaledValue(value(key).toString());
            EXPECT_EQ(v.mode, mode);
        }
        // Twist is a plain slider, not a size, so its range must be the same in both modes.
        EXPECT_EQ(control<SliderControl>(SW::kCode, SW::kTwist)->valueRange(), qMakePair(0.0, 100.0));
    }
}

// Each rule follows the clicks, undo and redo, presets and the neutral settings (F5).
TEST_F(LayerFillPanels, EnableRulesFollowClicksUndoRedoPresetsAndF5) {
    openWith("Reptile Skin");
    // A control that is not found counts as off, so a step that expects it on fails instead of
    // reading through a null pointer.
    const auto on = [&](std::int32_t code, std::int32_t key) {
        ParameterControl* c = control<ParameterControl>(code, key);
        return c && c->isEnabled();
    };
    // kMode2 is the fill mode in which the ribbons take their colour from the original; the
    // "ribbons from the original" step reaches it through noneRadio().
    const auto ribbonFromOriginal = [&] {
        return layerFillFromString(value(WE::kRibbonColor).toString(), true).fillMode ==
               LayerFillValue::kMode2;
    };
    // What the rules say for the current map, for the current effect's panel.
    const auto statesFollowTheMap = [&]() -> ::testing::AssertionResult {
        const std::int32_t code = effect();
        struct Expect {
            std::int32_t key;
            bool enabled;
        };
        // The list stays empty for an effect without a branch below, and the check then succeeds
        // without looking at a control.
        std::vector<Expect> expected;
        if (code == RS::kCode) {
            const bool lizard = value(RS::kType).toInt() == RS::kLizard;
            // The bump controls follow the lizard type, while flattening and pointing are listed
            // with a constant true to show that the rule leaves their neighbours alone. Drawing
            // outside goes the other way from the seamless box: on while the box is clear.
            expected = std::vector<Expect>{{RS::kShrinkBumps, lizard},
                                           {RS::kEdgeBumps, lizard},
                                           {RS::kFlattenBumps, true},
                                           {RS::kMakePointed, true},
                                           {RS::kDrawOutside, !value(RS::kSeamless).toBool()}};
        } else if (code == SW::kCode) {
            expected = std::vector<Expect>{{SW::kSeamless, value(SW::kPattern).toInt() == SW::kRandom},
                                           {SW::kTwist, true}};
        } else if (code == TN::kCode) {
            // Roughness counts for the two fractal textures only, so a switch from wrinkled
            // fractal to smooth lumps turns it off.
            const int texture = value(TN::kTexture).toInt();
            expected = std::vector<Expect>{
                {TN::kRoughness, texture == TN::kSmoothFractal || texture == TN::kWrinkledFractal},
                {TN::kHueNoise, true}};
        } else if (code == WE::kCode) {
            expected = std::vector<Expect>{{WE::kSmearOriginal, ribbonFromOriginal()}, {WE::kGapFill, true}};
        }
        // The first mismatch ends the check. The message prints the opposite of the expected
        // state, which at that point is the state the control really has.
        for (const Expect& e : expected)
            if (on(code, e.key) != e.enabled)
                return ::testing::AssertionFailure()
                       << codeText(e.key).toStdString() << " enabled " << !e.enabled;
        return ::testing::AssertionSuccess();
    };
    const auto radioClick = [&](std::int32_t code, std::int32_t key, std::int32_t choice) {
        control<RadioGroupControl>(code, key)->button(choice)->click();
    };
    // A click toggles the box and does not set it, so the outcome depends on the state before. The
    // "tile on" step relies on the box being clear.
    const auto check = [&](std::int32_t code, std::int32_t key) {
        control<CheckboxControl>(code, key)->checkBox()->click();
    };
    // Qt sends activated() only when a user picks an entry, not when the index is set from code.
    // The signal is therefore emitted by hand after the index has been changed.
    const auto pick = [&](std::int32_t code, std::int32_t key, std::int32_t item) {
        QComboBox* combo = control<ListBoxControl>(code, key)->comboBox();
        const int index = combo->findData(item);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    const auto fill = [&](std::int32_t code, std::int32_t key) {
        return control<LayerFillControl>(code, key);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool expectedRuleOn; // the state of the step's rule afterwards
        std::int32_t code, key;
    };
    // Each step starts from the state the one before left, so steps cannot be moved or dropped
    // alone. "Undo twice" takes back the gap fill and then the solid ribbons, which turns the
    // smear box on; the single redo brings back only the solid ribbons and turns it off. The snake
    // steps and their undo and redo read either of the two bump controls, so both are seen to
    // follow.
    const Step steps[] = {
        {"lizard", [&] { radioClick(RS::kCode, RS::kType, RS::kLizard); }, true, RS::kCode, RS::kShrinkBumps},
        {"snake", [&] { radioClick(RS::kCode, RS::kType, RS::kSnake); }, false, RS::kCode, RS::kEdgeBumps},
        {"undo snake", [&] { window->Undo(); }, true, RS::kCode, RS::kEdgeBumps},
        {"redo snake", [&] { window->Redo(); }, false, RS::kCode, RS::kShrinkBumps},
        {"tile on", [&] { check(RS::kCode, RS::kSeamless); }, false, RS::kCode, RS::kDrawOutside},
        {"undo tile", [&] { window->Undo(); }, true, RS::kCode, RS::kDrawOutside},
        {"lizard preset", [&] { clickPreset("Reptile Skin", "Green Lizard"); }, true, RS::kCode,
         RS::kShrinkBumps},
        {"snake preset", [&] { clickPreset("Reptile Skin", "Desert Snake"); }, false, RS::kCode,
         RS::kShrinkBumps},
        {"swirl preset from the image", [&] { clickPreset("Swirl", "Flowing Picture"); }, false, SW::kCode,
         SW::kSeamless},
        {"random", [&] { radioClick(SW::kCode, SW::kPattern, SW::kRandom); }, true, SW::kCode, SW::kSeamless},
        {"undo random", [&] { window->Undo(); }, false, SW::kCode, SW::kSeamless},
        {"F5 on swirl", [&] { QTest::keyClick(window->previewView(), Qt::Key_F5); }, true, SW::kCode,
         SW::kSeamless},
        {"crinkles preset", [&] { clickPreset("Texture Noise", "Crackle Glaze"); }, false, TN::kCode,
         TN::kRoughness},
        {"wrinkled", [&] { pick(TN::kCode, TN::kTexture, TN::kWrinkledFractal); }, true, TN::kCode,
         TN::kRoughness},
        {"lumps", [&] { pick(TN::kCode, TN::kTexture, TN::kSmoothLumps); }, false, TN::kCode, TN::kRoughness},
        {"undo lumps", [&] { window->Undo(); }, true, TN::kCode, TN::kRoughness},
        {"woven picture", [&] { clickPreset("Weave", "Woven Picture"); }, true, WE::kCode,
         WE::kSmearOriginal},
        {"solid ribbons", [&] { fill(WE::kCode, WE::kRibbonColor)->colorRadio()->click(); }, false, WE::kCode,
         WE::kSmearOriginal},
        {"the gap fill changes nothing", [&] { fill(WE::kCode, WE::kGapFill)->noneRadio()->click(); }, false,
         WE::kCode, WE::kSmearOriginal},
        {"undo twice", [&] { window->Undo(), window->Undo(); }, true, WE::kCode, WE::kSmearOriginal},
        {"redo", [&] { window->Redo(); }, false, WE::kCode, WE::kSmearOriginal},
        {"ribbons from the original", [&] { fill(WE::kCode, WE::kRibbonColor)->noneRadio()->click(); }, true,
         WE::kCode, WE::kSmearOriginal},
        {"F5 on weave", [&] { QTest::keyClick(window->previewView(), Qt::Key_F5); }, false, WE::kCode,
         WE::kSmearOriginal},
        {"undo F5", [&] { window->Undo(); }, true, WE::kCode, WE::kSmearOriginal},
    };
    // Some steps press F5 as a real key, and Qt lets a window's shortcuts act only while that
    // window is active.
    QApplication::setActiveWindow(window.get());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Presets may switch the effect, and statesFollowTheMap() judges only the current one.
        // With the wrong effect the remaining checks of the step would say nothing about its key,
        // so the test stops here.
        ASSERT_EQ(effect(), s.code);
        EXPECT_EQ(on(s.code, s.key), s.expectedRuleOn);
        EXPECT_TRUE(statesFollowTheMap());
    }
    // A check box keeps its value while greyed out.
    EXPECT_TRUE(on(WE::kCode, WE::kSmearOriginal));
    // The box may be set or clear at this point, and a click toggles it. Clicking only when it is
    // clear makes sure the value is true before the control is greyed out below.
    if (!value(WE::kSmearOriginal).toBool())
        check(WE::kCode, WE::kSmearOriginal);
    ASSERT_TRUE(value(WE::kSmearOriginal).toBool());
    fill(WE::kCode, WE::kRibbonColor)->colorRadio()->click();
    EXPECT_FALSE(on(WE::kCode, WE::kSmearOriginal));
    EXPECT_TRUE(value(WE::kSmearOriginal).toBool());
    EXPECT_TRUE(control<CheckboxControl>(WE::kCode, WE::kSmearOriginal)->checkBox()->isChecked());
    // Unreadable ribbon texts read as solid colours.
    for (const char* text : {"", "1718174258", "x|y"}) {
        change(WE::kRibbonColor, QString(text));
        EXPECT_FALSE(on(WE::kCode, WE::kSmearOriginal)) << text;
    }
}

// The layer-fill sections edit the map through the window: one step per click, undone as one.
TEST_F(LayerFillPanels, LayerFillClicksAreOneUndoStepEach) {
    openWith("Extrude");
    LayerFillControl* side = control<LayerFillControl>(EX::kCode, EX::kSideColor);
    ASSERT_TRUE(side);
    // The exact text is kept so that the last undo can be compared with it character by character,
    // not only by fill mode.
    const QString before = value(EX::kSideColor).toString();
    ASSERT_TRUE(side->noneRadio()->isChecked()) << before.toStdString();
    EXPECT_FALSE(side->firstColorControl()->isEnabled());
    side->colorRadio()->click();
    // The stored text begins with the number of the fill mode and a bar, followed by the colours.
    // Comparing with the bar included keeps a longer number with the same first digits from
    // matching.
    EXPECT_TRUE(value(EX::kSideColor).toString().startsWith(QString::number(LayerFillValue::kMode0) + "|"));
    EXPECT_TRUE(side->firstColorControl()->isEnabled());
    // The swatch's signal is emitted directly, as if a colour had been picked. It makes the second
    // undo step, after the click on the colour radio button.
    emit side->firstColorControl()->swatch()->ColorPicked(VTColor::fromRgb(10, 20, 30));
    EXPECT_EQ(layerFillFromString(value(EX::kSideColor).toString(), true).firstColor,
              VTColor::fromRgb(10, 20, 30));
    // The steps come back in reverse order. The first undo restores only the colour and leaves the
    // colour button chosen; the second restores the original text, chooses the none button and
    // greys the colour control out again.
    window->Undo();
    EXPECT_EQ(side->firstColorControl()->color(), layerFillFromString(before, true).firstColor);
    EXPECT_TRUE(side->colorRadio()->isChecked());
    window->Undo();
    EXPECT_EQ(value(EX::kSideColor).toString(), before);
    EXPECT_TRUE(side->noneRadio()->isChecked());
    EXPECT_FALSE(side->firstColorControl()->isEnabled());
    window->Redo();
    EXPECT_TRUE(side->colorRadio()->isChecked());
}

// The standalone host has no alpha: opacity noise and transparent gaps stay off.
TEST_F(LayerFillPanels, WithoutAlphaOpacityNoiseAndTransparentGapsAreOff) {
    openWith("Weave");
    // Weave is the current effect here, so the noise slider's state comes from the host's picture
    // and not from a change to the Texture Noise effect.
    EXPECT_FALSE(control<SliderControl>(TN::kCode, TN::kOpacityNoise)->isEnabled());
    LayerFillControl* gaps = control<LayerFillControl>(WE::kCode, WE::kGapFill);
    EXPECT_FALSE(gaps->transparentRadio()->isEnabled());
    change(WE::kGapFill, QString::number(LayerFillValue::kMode1) + "|RGB: 0 0 0 |RGB: 0 0 0 ");
    // The controls are refreshed from the map so that the stored transparent fill meets a panel
    // that cannot offer it. The panel then shows the none button, but this refresh must not write
    // that choice back into the map.
    window->CopyCurrentParametersToControls();
    EXPECT_TRUE(gaps->noneRadio()->isChecked());
    EXPECT_EQ(value(WE::kGapFill).toString().left(10), QString::number(LayerFillValue::kMode1))
        << "the stored value stays until the user acts";
}

TEST_F(LayerFillPanels, WithAlphaOpacityNoiseAndTransparentGapsAreOn) {
    openOn(std::make_unique<AlphaAdapter>(), "Weave");
    EXPECT_TRUE(control<SliderControl>(TN::kCode, TN::kOpacityNoise)->isEnabled());
    LayerFillControl* gaps = control<LayerFillControl>(WE::kCode, WE::kGapFill);
    // The click has to reach the map as the transparent mode, and the button must stay usable
    // afterwards.
    gaps->transparentRadio()->click();
    EXPECT_TRUE(value(WE::kGapFill).toString().startsWith(QString::number(LayerFillValue::kMode1) + "|"));
    EXPECT_TRUE(gaps->transparentRadio()->isChecked());
    EXPECT_TRUE(gaps->transparentRadio()->isEnabled());
}

// Choosing the effect for a CMYK picture greys its whole page out, the scaling mode included.
TEST_F(LayerFillPanels, TheNoisePageIsOffForCmykPictures) {
    openOn(std::make_unique<CmykAdapter>(), "Swirl");
    auto* noise = static_cast<TextureNoiseUI*>(panel(TN::kCode));
    ASSERT_TRUE(noise->basicPage());
    // The panel is called directly, so the effect in the map stays Swirl and the page reacts only
    // to the value handed in. Swirl's code must leave the page on; the Texture Noise code then
    // turns it off.
    noise->OnParameterChanged(keys::FilterMode, SW::kCode);
    EXPECT_TRUE(noise->basicPage()->isEnabled()) << "another effect changes nothing";
    noise->OnParameterChanged(keys::FilterMode, TN::kCode);
    EXPECT_FALSE(noise->basicPage()->isEnabled());
    // isEnabledTo() also looks at the parents below the window, so it reports a control as off
    // when the page around it is disabled.
    EXPECT_FALSE(control<RadioGroupControl>(TN::kCode, keys::ScalingMode)->isEnabledTo(window.get()));
    // The window works on the service, so it goes first. The pointer is cleared so that it no
    // longer names the destroyed service when openWith() sets up again.
    window.reset();
    destroyGeneralFilter(service);
    service = nullptr;

    openWith("Swirl");
    // The earlier panel went away with its window, so the pointer must be fetched again before it
    // is used. With the standalone host's own picture, choosing the effect leaves the page on.
    noise = static_cast<TextureNoiseUI*>(panel(TN::kCode));
    change(keys::FilterMode, TN::kCode);
    EXPECT_TRUE(noise->basicPage()->isEnabled());
}

// Extrude's handle takes part in the parameter traffic, and its effect chooses the adjustment tool
// by itself; leaving it gives back the hand.
TEST_F(LayerFillPanels, ExtrudeChoosesItsHandleAndTheAdjustmentTool) {
    openWith("Extrude");
    auto* handle = control<ExtrudeInPreviewControl>(EX::kCode, EX::kInPreview);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(window->inPreviewButton()->isEnabled());
    EXPECT_TRUE(window->inPreviewButton()->isChecked());
    EXPECT_TRUE(static_cast<QGraphicsItem*>(handle)->isVisible());
    change(keys::FilterMode, SW::kCode);
    EXPECT_FALSE(window->inPreviewButton()->isEnabled());
    EXPECT_TRUE(window->handButton()->isChecked());
    EXPECT_FALSE(static_cast<QGraphicsItem*>(handle)->isVisible());
    change(keys::FilterMode, EX::kCode);
    EXPECT_TRUE(window->inPreviewButton()->isChecked());
    EXPECT_TRUE(static_cast<QGraphicsItem*>(handle)->isVisible());

    // A value in the map shows on the handle's dial; an edit of the dial lands in the map.
    change(EX::kInPreview, QStringLiteral("120|7 1179869540"));
    // The map text holds "120|7 1179869540", and the dial shows the part before the bar, 120. The
    // edit below replaces that part, so the text must then begin with "200|".
    window->CopyCurrentParametersToControls();
    EXPECT_EQ(handle->rotationControl()->value(), 120);
    // The value is set and the signal is emitted by hand with the same key, so the edit takes the
    // path of a user turning the dial.
    handle->rotationControl()->SetValueWithKey(handle->rotationControl()->GetKeys().first(), 200);
    emit handle->rotationControl()->ValueChanged(handle->rotationControl()->GetKeys().first(), 200);
    EXPECT_TRUE(value(EX::kInPreview).toString().startsWith("200|"))
        << value(EX::kInPreview).toString().toStdString();

    // No value greys out a control of this panel.
    for (const char* preset : {"Deep Block", "Slate Slab", "Vanishing Point"})
        clickPreset("Extrude", preset);
    control<LayerFillControl>(EX::kCode, EX::kSideColor)->colorRadio()->click();
    window->LoadNeutralSettings();
    int controls = 0;
    // findChildren() searches the whole depth, so it also returns parameter controls nested inside
    // others. The walk up the parents finds those and skips them, because a part may be rightly
    // off, as the colour control of a layer fill is while another fill is chosen. Only the
    // outermost controls must all be on.
    for (ParameterControl* c : pane(EX::kCode)->findChildren<ParameterControl*>()) {
        QWidget* p = c->parentWidget();
        while (p && !qobject_cast<ParameterControl*>(p))
            p = p->parentWidget();
        if (p)
            continue; // a part of a control
        ++controls;
        EXPECT_TRUE(c->isEnabledTo(pane(EX::kCode))) << c->metaObject()->className();
    }
    // The fixed count keeps the loop from passing without having looked at anything, and it must
    // be updated when a control is added to or removed from the page.
    EXPECT_EQ(controls, 9);
}

// A slider moved on each panel changes the map and brings a new preview picture.
TEST_F(LayerFillPanels, MovingASliderRendersThePreviewAgain) {
    openWith("Extrude");
    bool rendered = false;
    // The flag is set each time the renderer's low-resolution tile finishes, whatever caused the
    // rendering, so it has to be cleared at the right moment below.
    QObject::connect(&window->previewScene()->renderer().lowResTile(), &PreviewTile::processDone,
                     window.get(), [&] { rendered = true; });
    const std::pair<std::int32_t, std::int32_t> sliders[] = {{EX::kCode, EX::kTaper},
                                                             {RS::kCode, RS::kSurfaceHeight},
                                                             {SW::kCode, SW::kTwist},
                                                             {TN::kCode, TN::kHueNoise},
                                                             {WE::kCode, WE::kGapWidth}};
    for (const auto& [code, key] : sliders) {
        SCOPED_TRACE(codeText(key).toStdString());
        change(keys::FilterMode, code);
        // Changing the effect starts a rendering of its own. The test waits for it to end before
        // clearing the flag, or its late signal would be taken for the slider's.
        ASSERT_TRUE(waitFor([&] { return window->isPreviewDone(); }, 30000));
        rendered = false;
        auto* slider = control<SliderControl>(code, key);
        ASSERT_TRUE(slider);
        const int before = value(key).toInt();
        // The target always differs from the old value, since an unchanged slider would send no
        // signal, and it stays within 0 to 100: 50 goes to 55 and 51 goes to 46.
        const int target = before <= 50 ? before + 5 : before - 5;
        slider->slider()->setValue(target); // as a drag moves it
        EXPECT_EQ(value(key).toInt(), target);
        EXPECT_TRUE(waitFor([&] { return rendered; }, 30000));
    }
}
