/*
 * Runs the Lightning panel in a window and checks that its sliders, in-preview handles, setting
 * previews and stored parameters agree. Each test opens the effect first, then acts through
 * parameter changes, presets, undo or a handle release, and reads the outcome back from the
 * controls. Both ends of the bolt travel in the one parameter kPoints, so a handle, the control's
 * points and the stored text are three views of the same value. The preview tests depend on order,
 * since a preview must exist or a count be taken before the bolt moves.
 */
#include "tests/ui/panels/InPreviewPanelsTestSupport.h"

#include "effects/lightning/LightningFilter.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/LightningInPreviewControl.h"
#include "ui/panels/texture/LightningUI.h"
#include "ui/preview/ThumbnailWidget.h"

#include <QSignalSpy>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

class LightningPanel : public InPreviewPanelFixture {
protected:
    // The cast gives null when the panel found under kCode is of another type.
    LightningUI* lightning() { return dynamic_cast<LightningUI*>(panel(LightningFilter::kCode)); }
    // One control serves both ends, so it is looked up by kPoints and not once for each handle.
    LightningInPreviewControl* bolt() {
        return control<LightningInPreviewControl>(LightningFilter::kCode, LightningFilter::kPoints);
    }
};

TEST_F(LightningPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Lightning");
    EXPECT_TRUE(matchesGolden(pane(LightningFilter::kCode), "lightning"));
}

TEST_F(LightningPanel, RangesAreThePanelsAndInsideWhatRenders) {
    openWith("Lightning");
    struct Case {
        std::int32_t key;
        double low, high;
    } cases[] = {{LightningFilter::kThickness, 1, 100}, {LightningFilter::kJaggedness, 40, 100},
                 {LightningFilter::kBranching, 0, 100}, {LightningFilter::kBranchSpread, 0, 100},
                 {LightningFilter::kFlashSize, 0, 100}, {LightningFilter::kFlashPerspective, 0, 100},
                 {LightningFilter::kGlowWidth, 0, 100}, {LightningFilter::kGlowOpacity, 0, 100}};
    // The slider range must match the table exactly, while the effect's limits only have to
    // enclose it. For kJaggedness, 40..100 would pass with limits 0..100 and fail with limits
    // 50..100.
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        auto* slider = control<SliderControl>(LightningFilter::kCode, c.key);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
        const ParameterLimits limits = parameterLimits(c.key);
        EXPECT_TRUE(limits.value.low <= c.low && c.high <= limits.value.high);
    }
    auto* thickness = control<SliderControl>(LightningFilter::kCode, LightningFilter::kThickness);
    // Multiplied crosswise to avoid a division: if 100 sits at position 1000, then 50 must sit at
    // 800, as 800 * 10 equals 1000 * 8.
    EXPECT_EQ(thickness->positionOfValue(50) * 10, thickness->positionOfValue(100) * 8)
        << "0.8 of the track at 50";
    // The bolt's ends follow the scaling mode by themselves, without moving.
    const QPointF end = bolt()->destinationHandle()->point();
    // The end was copied before this switch, so the check below compares the place before with the
    // place after. Only the mode stored with the coordinate may change.
    change(keys::ScalingMode, codes::FixedScaling);
    EXPECT_EQ(bolt()->points().endX.mode, codes::FixedScaling);
    EXPECT_NEAR(end.x(), bolt()->destinationPoint().x(), 0.01);
}

// Moving the bolt's ends outdates the setting previews, only while Lightning is current.
TEST_F(LightningPanel, MovingTheEndsAsksForNewSettingPreviews) {
    openWith("Lightning");
    QSignalSpy outdated(lightning(), &LightningUI::SettingPreviewsOutdated);
    // The release handler is called directly, with the handle's index and its new place, so no
    // mouse events are needed.
    bolt()->GrabPointReleased(0, {40, 50});
    EXPECT_EQ(outdated.count(), 1);
    change(LightningFilter::kSeed, 7);
    change(LightningFilter::kInnerColor, QStringLiteral("255 0 0"));
    EXPECT_EQ(outdated.count(), 1) << "other keys leave the previews alone";
    // One undo has to reach the move of the ends although two other changes came after it. The
    // count is a lower bound, so it is read afresh before the next part.
    window->Undo();
    EXPECT_GE(outdated.count(), 2) << "undo brings the ends back";
    const int before = outdated.count();
    change(keys::FilterMode, fourCC("lusT"));
    // The points change is handed straight to the panel, so only the panel's own check of the
    // current effect can hold the signal back.
    lightning()->OnParameterChanged(LightningFilter::kPoints, QString());
    EXPECT_EQ(outdated.count(), before) << "another effect is current";
}

// The window hands the outdating on: the navigator's previews of settings render again.
TEST_F(LightningPanel, MovingTheEndsRendersTheNavigatorsSettingPreviewsAgain) {
    openWith("Lightning");
    auto* navigator = window->findChild<ThumbnailWidget*>();
    ASSERT_TRUE(navigator);
    window->show();
    // Once the window has settled: a new picture would drop the previews under way.
    ASSERT_TRUE(waitFor([&] { return window->isPreviewDone() && navigator->hasPicture(); }));
    QTest::qWait(300);
    const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/Lightning__Summer Storm.f1s";
    navigator->ShowThisSetting(path);
    // Waiting for either outcome ends the wait as soon as rendering fails, and the assertion after
    // it then reports the reason.
    ASSERT_TRUE(waitFor([&] {
        return navigator->hasPreview(path) || !navigator->previewFailure(path).isEmpty();
    })) << "no preview";
    ASSERT_TRUE(navigator->hasPreview(path)) << navigator->previewFailure(path).toStdString();
    bolt()->GrabPointReleased(0, {40, 50});
    // This check does not wait: the old preview must be gone when the release returns. Only the
    // new one may take time.
    EXPECT_FALSE(navigator->hasPreview(path));
    EXPECT_TRUE(waitFor([&] { return navigator->hasPreview(path); })) << "rendered again";
}

TEST_F(LightningPanel, PresetsUndoAndNeutralMoveTheHandles) {
    openWith("Lightning");
    // The order matters: undo returns from Violet Spark to Summer Storm, and redo goes forward to
    // Violet Spark again.
    const std::function<void()> steps[] = {
        [&] { clickPreset("Lightning", "Summer Storm"); },
        [&] { clickPreset("Lightning", "Violet Spark"); },
        [&] { window->Undo(); },
        [&] { window->Redo(); },
        [&] { window->LoadNeutralSettings(); },
    };
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(++i);
        step();
        LightningPointsValue v;
        // Parsing the stored text and writing it out again puts both sides in the same form, so
        // differences in formatting alone do not fail the comparison.
        v.fromString(general->currentParameters().value(LightningFilter::kPoints).toString());
        EXPECT_EQ(v.toString(), bolt()->points().toString());
        EXPECT_EQ(bolt()->originPoint(), bolt()->originHandle()->point());
        EXPECT_EQ(bolt()->destinationPoint(), bolt()->destinationHandle()->point());
    }
}

} // namespace
