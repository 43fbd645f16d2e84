/*
 * Checks how the Marble panel looks and how its style choice enables either the vein sliders or
 * the layer rotation dial. The fixture opens the effect before each test, and statesFor turns a
 * style into the list of controls expected to be off. The style test drives one long history of
 * clicks, undo, redo, presets and F5, where each step starts from the state the previous one left.
 * The size and drag tests hand their work to shared helpers of the fixture.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/marble/MarbleFilter.h"
#include "ui/controls/RotationControl.h"

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

class MarblePanel : public PanelPageFixture {
protected:
    // The base has to set up first, because opening the effect needs what it prepares.
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(MarbleFilter::kCode, "Marble");
    }
    // What the style rule gives: the vein sliders off for layers, the dial off for anything else.
    ::testing::AssertionResult statesFor(bool layered) {
        if (layered)
            return offAre({MarbleFilter::kVeinThickness, MarbleFilter::kCoverage});
        return offAre({MarbleFilter::kLayerRotation});
    }
};

} // namespace

TEST_F(MarblePanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(MarbleFilter::kCode), "marble"));
    // The style buttons stand in one column, one to a row.
    auto* style = control<RadioGroupControl>(MarbleFilter::kCode, MarbleFilter::kStyle);
    QRadioButton* veiny = style->button(MarbleFilter::kVeiny);
    QRadioButton* layered = style->button(MarbleFilter::kLayered);
    QRadioButton* fractured = style->button(MarbleFilter::kFractured);
    // Equal x with growing y is what makes it a column; a row or a grid would fail one of these
    // comparisons.
    EXPECT_EQ(veiny->x(), layered->x());
    EXPECT_EQ(layered->x(), fractured->x());
    EXPECT_LT(veiny->y(), layered->y());
    EXPECT_LT(layered->y(), fractured->y());
    // A full dial, not the inclination quarter.
    EXPECT_EQ(control<RotationControl>(MarbleFilter::kCode, MarbleFilter::kLayerRotation)->maximum(), 360);
}

TEST_F(MarblePanel, TheStyleSwitchesBetweenVeinsAndLayerRotation) {
    // The steps below count on starting from the veiny style, so any other default stops the test
    // here.
    ASSERT_EQ(current(MarbleFilter::kStyle).toInt(), MarbleFilter::kVeiny);
    EXPECT_TRUE(statesFor(false));
    struct Step {
        // Shown in the failure trace, and also used by the loop to recognise the unknown style.
        const char* what;
        std::function<void()> act;
        bool layered;
    };
    // Each expectation follows from the steps before it. After the clicks Layered, Fractured,
    // Layered, Veiny, the first undo returns to Layered (true), the second to Fractured (false),
    // and the redo to Layered (true). Likewise, undoing the Cracked Slate preset returns to the
    // layered Sandstone Strata, and so does undoing F5.
    const Step steps[] = {
        {"click Layered", [&] { clickRadio(MarbleFilter::kStyle, MarbleFilter::kLayered); }, true},
        {"click Fractured", [&] { clickRadio(MarbleFilter::kStyle, MarbleFilter::kFractured); }, false},
        {"click Layered again", [&] { clickRadio(MarbleFilter::kStyle, MarbleFilter::kLayered); }, true},
        {"click Veiny", [&] { clickRadio(MarbleFilter::kStyle, MarbleFilter::kVeiny); }, false},
        {"undo Veiny", [&] { window->Undo(); }, true},
        {"undo Layered", [&] { window->Undo(); }, false},
        {"redo Layered", [&] { window->Redo(); }, true},
        {"a veined preset", [&] { clickPreset("Marble", "Green Serpentine"); }, false},
        {"a layered preset", [&] { clickPreset("Marble", "Sandstone Strata"); }, true},
        {"a fractured preset", [&] { clickPreset("Marble", "Cracked Slate"); }, false},
        {"undo the preset", [&] { window->Undo(); }, true},
        {"F5", [&] { pressF5(); }, false},
        {"undo F5", [&] { window->Undo(); }, true},
        // A style none of the three counts as veins.
        {"an unknown style", [&] { edit(MarbleFilter::kStyle, fourCC("MMzz")); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(statesFor(s.layered));
        // The stored style is compared for the three known styles only. Wrapping the text in
        // std::string compares the characters, where two plain pointers would compare addresses.
        if (std::string(s.what) != "an unknown style") {
            EXPECT_EQ(current(MarbleFilter::kStyle).toInt() == MarbleFilter::kLayered, s.layered)
                << "the map agrees";
        }
    }
    // The other keys of the panel leave the states alone, whatever value they bring.
    for (std::int32_t key : {MarbleFilter::kSeamless, MarbleFilter::kVeinThickness, MarbleFilter::kCoverage,
                             MarbleFilter::kLayerRotation}) {
        // The value sent is kLayered, the one that would switch the states if the panel looked at
        // the value without checking the key. The last step left the panel in the vein state, so
        // false must still hold.
        panel(MarbleFilter::kCode)->OnParameterChanged(key, MarbleFilter::kLayered);
        EXPECT_TRUE(statesFor(false)) << codeText(key).toStdString();
    }
}

TEST_F(MarblePanel, FeatureSizeFollowsTheScalingMode) {
    checkSizesFollowTheMode({{MarbleFilter::kFeatureSize, "Feature Size", {1, 600}, {1, 100}, 100}});
}

TEST_F(MarblePanel, DraggingASliderRendersAgain) {
    checkDragRenders(MarbleFilter::kRoughness);
}
