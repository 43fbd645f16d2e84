#include "tests/ui/panels/PanelTestSupport.h"

#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/SliderScaler.h"
#include "ui/window/NotificationPanel.h"

using namespace lustrane;
using namespace lustrane::test;

namespace {

// A panel that only uses the base's helpers.
class BarePanel : public SubFilterUI {
public:
    using SubFilterUI::AddRegisteredSizeSlider;
    using SubFilterUI::SubFilterUI;
    void BuildControls() override {}
};

SliderSettings record(const QString& label, const QString& tip, double lo, double hi) {
    return SliderSettings(label, tip, lo, hi, 0.0, 0.0, 1.0, false, 0);
}

} // namespace

TEST(PanelBase, ScalingModeSettingsDecorateOnceAndKeepTheFirstRegistration) {
    ensureUiApplication();
    const ScalingModeSettings s = SubFilterUI::MakeScalingModeSettings(record("Hair Length", "", 6, 300),
                                                                       record("Hair Length", "Long", 1, 100));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.at(codes::FixedScaling).label, "Hair Length (pixels)");
    EXPECT_EQ(s.at(codes::AdaptiveScaling).label, "Hair Length (%)");
    EXPECT_EQ(s.at(codes::FixedScaling).tooltip,
              "<b>Fixed Mode: Size of the effect is expressed in pixels.</b><br>");
    EXPECT_EQ(s.at(codes::AdaptiveScaling).tooltip,
              "<b>Adaptive Mode: Size of the effect is relative to the image size.</b><br>Long");

    BarePanel panel(nullptr);
    panel.UpdateScaledSliderSettings(fourCC("Wdth"), record("A", "", 3, 1000), record("A", "", 1, 100));
    panel.UpdateScaledSliderSettings(fourCC("Wdth"), record("B", "", 5, 50), record("B", "", 5, 50));
    EXPECT_EQ(panel.scaledSliderSettings.at(fourCC("Wdth")).at(codes::FixedScaling).label, "A (pixels)");
    EXPECT_EQ(panel.scaledSliderSettings.at(fourCC("Wdth")).at(codes::FixedScaling).maximum, 1000.0);
}

using PanelWindow = PanelFixture;

TEST_F(PanelWindow, AnUnregisteredSizeSliderShowsTheDefaultRecordInBothModes) {
    openWith("Brick Wall");
    BarePanel bare(window.get());
    bare.container = pane(fourCC("lubW"));
    TabWidget* page = window->AddTabPage("Extra", bare.container);
    MultiModeSliderControl* slider = bare.AddRegisteredSizeSlider(
        page, fourCC("XXzz"), std::make_shared<ModeBasedSliderScaler>(fourCC("XXzz")));
    for (int mode : {codes::FixedScaling, codes::AdaptiveScaling}) {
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
    own->button(codes::FixedScaling)->click();
    EXPECT_EQ(general->currentParameters().value(keys::ScalingMode).toInt(), codes::FixedScaling);
    EXPECT_TRUE(window->notificationPanel()->isVisible());
    EXPECT_EQ(window->notificationPanel()->message(), LustraneUI::fixedScalingTip());
    int panels = 0;
    for (std::int32_t code : effectPanelCodes()) {
        if (auto* radio = control<RadioGroupControl>(code, keys::ScalingMode)) {
            ++panels;
            EXPECT_TRUE(radio->button(codes::FixedScaling)->isChecked()) << codeText(code).toStdString();
        }
    }
    EXPECT_EQ(panels, 4);
    control<RadioGroupControl>(fourCC("lubV"), keys::ScalingMode)->button(codes::AdaptiveScaling)->click();
    EXPECT_TRUE(own->button(codes::AdaptiveScaling)->isChecked());
    EXPECT_FALSE(window->notificationPanel()->isVisible());
}
