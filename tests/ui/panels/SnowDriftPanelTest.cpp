/*
 * Checks the Snow page, where two values switch other controls off: a drift height of zero
 * disables four shape controls, and no bright dust disables the brightness threshold. SetUp opens
 * the effect, then one long test changes the values by typing, direct edits, presets, undo and F5.
 * After each step the controls are compared with the row's flags and again with flags worked out
 * from the parameters. The other tests cover the dump, the ranges and a drag.
 */
#include "tests/ui/panels/PanelPageFixture.h"

#include "effects/snowdrift/SnowDriftFilter.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <functional>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// These four are switched together, so statesFor takes the list as a whole when there is no drift
// height.
const std::vector<std::int32_t> kShapeKeys = {SnowDriftFilter::kClumping, SnowDriftFilter::kRoughness,
                                              SnowDriftFilter::kDroop, SnowDriftFilter::kFromBottom};

class SnowDriftPanel : public PanelPageFixture {
protected:
    void SetUp() override {
        PanelPageFixture::SetUp();
        openEffect(SnowDriftFilter::kCode, "Snow");
    }
    ::testing::AssertionResult statesFor(bool height, bool brightDust) {
        // The two conditions are independent and their keys add up: with neither height nor bright
        // dust, five controls are expected off.
        std::vector<std::int32_t> off;
        if (!height)
            off = kShapeKeys;
        if (!brightDust)
            off.push_back(SnowDriftFilter::kBrightThreshold);
        return offAre(off);
    }
    ::testing::AssertionResult statesFollowTheMap() {
        // The height is stored as text with its unit, so it is parsed first, and only the number
        // is compared, whichever unit it has. The comparison is strict: 0.000001 still counts as
        // no height, 0.00001 counts as some, and a negative number counts as none.
        return statesFor(parseScaledValue(current(SnowDriftFilter::kDriftHeight).toString()).value > 1e-6,
                         current(SnowDriftFilter::kDustBright).toInt() > 0);
    }
    // Builds the text form in which the height is stored, so a step can set exact numbers in a
    // chosen unit without typing.
    QString height(double value, std::int32_t mode) { return ScaledValue(mode, value).toString(); }
};

} // namespace

TEST_F(SnowDriftPanel, DumpEqualsGolden) {
    EXPECT_TRUE(matchesGolden(pane(SnowDriftFilter::kCode), "snow-drift"));
    EXPECT_EQ(control<RotationControl>(SnowDriftFilter::kCode, SnowDriftFilter::kLightDirection)->maximum(),
              360);
}

TEST_F(SnowDriftPanel, DriftHeightAndBrightDustEnableTheirControls) {
    // The opening page must have both groups enabled, since the first row changes the height and
    // expects bright dust to be still on.
    EXPECT_TRUE(statesFor(true, true));
    struct Step {
        const char* what;
        std::function<void()> act;
        bool height, brightDust;
    };
    // Types as a user would. Selecting everything first makes the new text replace the old;
    // otherwise the digits would join the number already there. The text is then committed and the
    // change closed as one undo step.
    const auto typeInto = [&](std::int32_t key, const QString& text) {
        SliderEditBox* box = control<SliderControl>(SnowDriftFilter::kCode, key)->editBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        box->commitText();
        window->AddStepToUndoStack();
    };
    // The rows run in sequence. After the height without a unit, the first undo returns to the
    // negative height and the second to 0.00001, which is why the flags go from false to true; the
    // redo brings the negative height back. Before F5 the edit leaves both flags false, and
    // undoing F5 must return exactly there.
    const Step steps[] = {
        {"height 0 typed", [&] { typeInto(SnowDriftFilter::kDriftHeight, "0"); }, false, true},
        {"bright dust 0 typed", [&] { typeInto(SnowDriftFilter::kDustBright, "0"); }, false, false},
        {"bright dust 1 typed", [&] { typeInto(SnowDriftFilter::kDustBright, "1"); }, false, true},
        {"height 3 typed", [&] { typeInto(SnowDriftFilter::kDriftHeight, "3"); }, true, true},
        {"0 pixels", [&] { edit(SnowDriftFilter::kDriftHeight, height(0, codes::FixedScaling)); }, false,
         true},
        {"a millionth", [&] { edit(SnowDriftFilter::kDriftHeight, height(1e-6, codes::AdaptiveScaling)); },
         false, true},
        {"ten millionths", [&] { edit(SnowDriftFilter::kDriftHeight, height(1e-5, codes::FixedScaling)); },
         true, true},
        {"a negative height",
         [&] { edit(SnowDriftFilter::kDriftHeight, height(-4, codes::AdaptiveScaling)); }, false, true},
        // Text that is no size reads as 50.
        {"a height without unit", [&] { edit(SnowDriftFilter::kDriftHeight, QStringLiteral("0")); }, true,
         true},
        {"undo", [&] { window->Undo(); }, false, true},
        {"undo again", [&] { window->Undo(); }, true, true},
        {"redo", [&] { window->Redo(); }, false, true},
        {"a preset without bright dust", [&] { clickPreset("Snow", "Deep Drifts"); }, true, false},
        {"a preset with bright dust", [&] { clickPreset("Snow", "Hard Frost"); }, true, true},
        {"undo the preset", [&] { window->Undo(); }, true, false},
        {"height 0, then F5",
         [&] { edit(SnowDriftFilter::kDriftHeight, height(0, codes::AdaptiveScaling)), pressF5(); }, true,
         true},
        {"undo F5", [&] { window->Undo(); }, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(statesFor(s.height, s.brightDust));
        // The row above fixes what the result must be; this line also ties it to the stored
        // values, so controls and parameters cannot drift apart unnoticed.
        EXPECT_TRUE(statesFollowTheMap());
    }
}

TEST_F(SnowDriftPanel, DriftHeightFollowsTheScalingMode) {
    checkSizesFollowTheMode({{SnowDriftFilter::kDriftHeight, "Drift Height", {0, 2000}, {0, 100}, 120}});
    EXPECT_EQ(control<SliderControl>(SnowDriftFilter::kCode, SnowDriftFilter::kClumping)->valueRange(),
              qMakePair(0.0, 100.0));
}

TEST_F(SnowDriftPanel, DraggingASliderRendersAgain) {
    checkDragRenders(SnowDriftFilter::kDustAll);
}
