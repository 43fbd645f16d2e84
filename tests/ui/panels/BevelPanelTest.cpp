#include "tests/ui/panels/PanelTestSupport.h"

#include "ui/controls/ColorControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/shape/BevelUI.h"

#include <QMenu>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

const std::int32_t kBevel = fourCC("lubV");
const std::int32_t kWidth = fourCC("Wdth");
const std::int32_t kSurface = fourCC("BEbs");
const std::int32_t kPlacement = fourCC("BEty");
const std::int32_t kInside = fourCC("beT0");
const std::int32_t kOutside = fourCC("beT1");
const std::int32_t kNone = fourCC("suR0");

class BevelPanel : public PanelFixture {
protected:
    BevelUI* bevel() { return dynamic_cast<BevelUI*>(panel(kBevel)); }
    // "Bump Depth", "Bump Spacing" and "Random Seed", as the person can use them.
    std::vector<bool> bumpControlsEnabled() {
        std::vector<bool> enabled;
        for (std::int32_t k : {fourCC("BmpA"), fourCC("Spcn"), fourCC("BErS")}) {
            ParameterControl* c = control<ParameterControl>(kBevel, k);
            enabled.push_back(c && c->isEnabledTo(pane(kBevel)));
        }
        return enabled;
    }
    void expectBumps(bool on, const std::string& when) {
        EXPECT_EQ(bumpControlsEnabled(), std::vector<bool>(3, on)) << when;
    }
    bool measuresInside() { return bevel()->widthScaler()->insideSelection(); }
    void clickPreset(const QString& name) {
        const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/Bevel__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0); // as a click on the preset
        QCoreApplication::processEvents();
    }
    // A change as a control reports it, then the step its gesture ends with.
    void edit(std::int32_t key, const QVariant& value) {
        change(key, value);
        window->AddStepToUndoStack();
    }
};

} // namespace

TEST_F(BevelPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Bevel");
    EXPECT_TRUE(matchesGolden(pane(kBevel), "bevel"));
    // What the dump leaves out: the tips of the choices, the lowest light and the eyedropper.
    EXPECT_EQ(control<RadioGroupControl>(kBevel, kPlacement)->section()->toolTip(),
              "Draws bevel inside or outside the selection edge");
    EXPECT_EQ(control<ListBoxControl>(kBevel, kSurface)->comboBox()->toolTip(),
              "Specified the type of bumpy texture to add to the surface");
    EXPECT_EQ(control<LightingControl>(kBevel, fourCC("BEli"))->inclinationBox()->rangeBottom(), 0.0);
    ColorControl* shadow = control<ColorControl>(kBevel, fourCC("sdwC"));
    shadow->buildMenu();
    QStringList choices;
    for (QAction* action : shadow->menu()->actions())
        choices << action->text();
    EXPECT_TRUE(choices.contains("Eyedropper")) << choices.join(", ").toStdString();
}

// The panel's ranges, each inside what the effect renders soundly.
TEST_F(BevelPanel, RangesAreThePanelsAndInsideWhatRenders) {
    openWith("Bevel");
    struct Case {
        std::int32_t key;
        double low, high;                 // integer and plain sliders; the pixel range of sizes
        double adaptiveLow, adaptiveHigh; // sizes only
        bool size;
    };
    const Case cases[] = {
        {fourCC("Cntr"), 1, 100, 0, 0, false},   {fourCC("Smth"), 0, 100, 0, 0, false},
        {fourCC("BErc"), 0, 100, 0, 0, false},   {fourCC("Drkn"), 0, 100, 0, 0, false},
        {fourCC("BmpA"), 1, 100, 0, 0, false},   {kWidth, 3, 1000, 1, 100, true},
        {fourCC("Spcn"), 3, 1000, 1, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        const ParameterLimits limits = parameterLimits(c.key);
        if (!c.size) {
            auto* slider = control<SliderControl>(kBevel, c.key);
            ASSERT_TRUE(slider);
            EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
            continue;
        }
        auto* slider = control<MultiModeSliderControl>(kBevel, c.key);
        ASSERT_TRUE(slider);
        const SliderSettings& fixed = slider->settingsByMode().at(codes::FixedScaling);
        const SliderSettings& adaptive = slider->settingsByMode().at(codes::AdaptiveScaling);
        EXPECT_EQ(qMakePair(fixed.minimum, fixed.maximum), qMakePair(c.low, c.high));
        EXPECT_EQ(qMakePair(adaptive.minimum, adaptive.maximum), qMakePair(c.adaptiveLow, c.adaptiveHigh));
        EXPECT_TRUE(limits.fixedValue.low <= c.low && c.high <= limits.fixedValue.high);
    }
    // The integer-only sliders show whole numbers, Smoothness two decimals.
    EXPECT_TRUE(control<SliderControl>(kBevel, fourCC("Cntr"))->settings().integer);
    EXPECT_FALSE(control<SliderControl>(kBevel, fourCC("Smth"))->settings().integer);
}

TEST_F(BevelPanel, SizeSlidersFollowTheScalingModeWithTheirMidpoint) {
    openWith("Bevel");
    struct Case {
        std::int32_t mode;
        const char* suffix;
        double low, high;
        double probe; // pixels: the midpoint 80; percent: halfway on a linear scale
        int position; // of 1000 handle positions
    };
    for (const Case& c : {Case{codes::FixedScaling, " (pixels)", 3, 1000, 80, 800},
                          Case{codes::AdaptiveScaling, " (%)", 1, 100, 50.5, 500}}) {
        change(keys::ScalingMode, c.mode);
        for (const auto& size :
             {std::make_pair(kWidth, "Bevel Width"), std::make_pair(fourCC("Spcn"), "Bump Spacing")}) {
            SCOPED_TRACE((codeText(size.first) + " " + codeText(c.mode)).toStdString());
            auto* slider = control<MultiModeSliderControl>(kBevel, size.first);
            ASSERT_TRUE(slider);
            EXPECT_EQ(slider->label()->text(), QString(size.second) + c.suffix);
            EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
            EXPECT_EQ(slider->positionOfValue(c.probe), c.position);
            EXPECT_EQ(slider->settings().step, 1.0);
            ScaledValue reported;
            ASSERT_TRUE(
                readScaledValueText(general->currentParameters().value(size.first).toString(), reported));
            EXPECT_EQ(reported.mode, c.mode);
            EXPECT_GE(reported.value, c.low);
            EXPECT_LE(reported.value, c.high);
        }
    }
}

TEST_F(BevelPanel, SmoothnessTakesTwoDecimalsAndStepsByOne) {
    openWith("Bevel");
    auto* smoothness = control<SliderControl>(kBevel, fourCC("Smth"));
    ASSERT_TRUE(smoothness);
    SliderEditBox* box = smoothness->editBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "12.34");
    box->commitText();
    EXPECT_DOUBLE_EQ(general->currentParameters().value(fourCC("Smth")).toDouble(), 12.34);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(general->currentParameters().value(fourCC("Smth")).toDouble(), 13.34);
}

// "Surface" enables the bump controls exactly when it names a bump texture, whatever brings the
// value: a click, undo and redo, a preset, the neutral setting.
TEST_F(BevelPanel, BumpControlsFollowTheSurface) {
    openWith("Bevel");
    ASSERT_EQ(general->currentParameters().value(kSurface).toInt(), kNone) << "the neutral surface";
    expectBumps(false, "opening");
    struct Click {
        std::int32_t surface;
        bool bumps;
    };
    for (const Click& c : {Click{fourCC("suR1"), true}, Click{kNone, false}, Click{fourCC("suR2"), true},
                           Click{fourCC("suR3"), true}, Click{kNone, false}}) {
        edit(kSurface, c.surface);
        expectBumps(c.bumps, "click " + codeText(c.surface).toStdString());
    }
    // Steps: opening (None), Pits, None, Lumps, Rough, None.
    const bool afterUndo[] = {true, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        window->Undo();
        expectBumps(afterUndo[i], "undo " + std::to_string(i + 1));
    }
    window->Redo();
    expectBumps(true, "redo to Pits");

    // Another effect's keys, and a value this panel does not know, leave them as they are.
    change(fourCC("BLmo"), fourCC("BLso"));
    change(keys::FilterMode, fourCC("lubL"));
    change(keys::FilterMode, kBevel);
    expectBumps(true, "other keys");

    for (const auto& preset :
         {std::make_pair("Soft Pillow", false), std::make_pair("Chiselled Stone", true),
          std::make_pair("Gilded Frame", false), std::make_pair("Hammered Metal", true)}) {
        clickPreset(preset.first);
        expectBumps(preset.second, std::string("preset ") + preset.first);
    }
    window->LoadNeutralSettings();
    expectBumps(false, "neutral settings");
}

// The width converts through the side of the selection edge the bevel lies on; the value stays
// put when only the side changes.
TEST_F(BevelPanel, TheWidthScalerFollowsThePlacement) {
    openWith("Bevel");
    ASSERT_TRUE(bevel()->widthScaler());
    EXPECT_TRUE(measuresInside()) << "the neutral placement is inside";
    change(keys::ScalingMode, codes::FixedScaling);
    const QVariant width = general->currentParameters().value(kWidth);

    edit(kPlacement, kOutside);
    EXPECT_FALSE(measuresInside());
    EXPECT_EQ(general->currentParameters().value(kWidth), width) << "only later conversions change";
    edit(kPlacement, kInside);
    EXPECT_TRUE(measuresInside());
    window->Undo();
    EXPECT_FALSE(measuresInside()) << "undo";
    window->Redo();
    EXPECT_TRUE(measuresInside()) << "redo";
    window->Undo();
    clickPreset("Gilded Frame"); // inside, as all shipped Bevel presets
    EXPECT_TRUE(measuresInside()) << "preset";
    change(kPlacement, kOutside);
    window->LoadNeutralSettings();
    EXPECT_TRUE(measuresInside()) << "neutral settings";

    // Each side converts the same number of pixels to its own percentage, and the slider uses
    // the panel's scaler: its reported value is the scaler's conversion of the pixels.
    change(kPlacement, kOutside);
    change(keys::ScalingMode, codes::FixedScaling);
    const QString pixels = ScaledValue(codes::FixedScaling, 200).toString();
    edit(kWidth, pixels);
    control<MultiModeSliderControl>(kBevel, kWidth)
        ->SetValueWithKey(kWidth, pixels); // as the window shows it
    DistanceTransFormSliderScaler* scaler = bevel()->widthScaler();
    const double outside = scaler->convert(200, codes::FixedScaling, codes::AdaptiveScaling);
    scaler->setInsideSelection(true);
    const double inside = scaler->convert(200, codes::FixedScaling, codes::AdaptiveScaling);
    scaler->setInsideSelection(false);
    EXPECT_NE(inside, outside);
    change(keys::ScalingMode, codes::AdaptiveScaling);
    ScaledValue reported;
    ASSERT_TRUE(readScaledValueText(general->currentParameters().value(kWidth).toString(), reported));
    EXPECT_EQ(reported.mode, codes::AdaptiveScaling);
    EXPECT_NEAR(reported.value, std::min(std::max(outside, 1.0), 100.0), 0.01);
}
