/*
 * Checks the conversion of sizes between percent of the image and pixels, first through a slider
 * with two modes and then on the scalers directly. A scaler asks its host for a reference length,
 * and the classes differ in which length they take: the diagonal, one side, or a measured distance
 * inside the selection. Most expected numbers come from a 300 x 400 image, whose diagonal is
 * exactly 500. The measuring scaler keeps a cache shared by the whole class, so its test clears
 * that and counts from a baseline.
 */
#include "ControlsTestSupport.h"

#include "filter/values/ScaledValue.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/widgets/SliderScaler.h"

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ControlsHost;
using test::ProtocolLog;

constexpr int kScalerKey = 4321; // no registered size factor: 1.0
// In pushed and reported texts these codes appear as decimals: 1179869540 is adaptive and
// 1179870840 is fixed.
constexpr int kAdaptive = ScaledValue::kAdaptive;
constexpr int kFixed = ScaledValue::kFixed;

// The fixed range ends at 400, below the 500 pixel diagonal, so that 100 percent converts to a
// number the slider has to limit.
std::map<int, SliderSettings> sizeSettings() {
    return {{kAdaptive, SliderSettings("Size", "percent", 0, 100, 0, 0, 0.01, false, 0)},
            {kFixed, SliderSettings("Size", "pixels", 0, 400, 0, 0, 1, false, 0)}};
}

TEST(ScalerTest, AModeSwitchKeepsTheSizeOnTheImage) {
    ControlsHost host(300, 400);
    MultiModeSliderControl control(kScalerKey, sizeSettings(),
                                   std::make_shared<ModeBasedSliderScaler>(kScalerKey));
    // Attaching gives the scaler its host; the conversions below depend on the image behind it.
    control.attach(host.context());
    ProtocolLog log(&control);
    control.SetValueWithKey(kScalerKey, QStringLiteral("10 1179869540"));
    EXPECT_TRUE(log.events.isEmpty());
    control.OnScalingChanged(kFixed);
    EXPECT_EQ(QStringLiteral("50 1179870840"), log.last.toString());
    // The control keeps more digits than the text shows: 10 percent of 500 reads as 50 but is held
    // as 49.999996, and converting back still reads 10.
    EXPECT_NEAR(49.999996, control.scaledValue().value, 1e-6);
    control.OnScalingChanged(kAdaptive);
    EXPECT_EQ(QStringLiteral("10 1179869540"), log.last.toString());
    EXPECT_EQ(QStringLiteral("VV"), log.sequence()) << "a mode switch records no undo step";
    // The same mode again converts to the same number and reports nothing.
    control.OnScalingChanged(kAdaptive);
    EXPECT_EQ(QStringLiteral("VV"), log.sequence());
    // A converted value beyond the new range is clamped before it is shown and reported.
    control.SetValueWithKey(kScalerKey, QStringLiteral("100 1179869540"));
    control.OnScalingChanged(kFixed);
    EXPECT_EQ(QStringLiteral("400 1179870840"), log.last.toString()) << "500 pixels held at the maximum";
}

TEST(ScalerTest, UnreadableTextsShowTheDefaultAndAreReportedOnce) {
    ControlsHost host(300, 400);
    // In turn: no number before the mode, no mode at all, an unknown mode code, and a plain number
    // in place of text.
    for (const QVariant& pushed : {QVariant(QStringLiteral("abc 1179870840")), QVariant(QStringLiteral("12")),
                                   QVariant(QStringLiteral("5 77")), QVariant(12.5)}) {
        // A new control and log for each value, so a count of 1 belongs to that push alone.
        MultiModeSliderControl control(kScalerKey, sizeSettings(),
                                       std::make_shared<ModeBasedSliderScaler>(kScalerKey));
        ProtocolLog log(&control);
        control.SetValueWithKey(kScalerKey, pushed);
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_EQ(1, log.unreadable.size()) << pushed.toString();
        EXPECT_EQ(ScaledValue(), control.scaledValue());
    }
    MultiModeSliderControl control(kScalerKey, sizeSettings(),
                                   std::make_shared<ModeBasedSliderScaler>(kScalerKey));
    ProtocolLog log(&control);
    control.SetValueWithKey(kScalerKey, QStringLiteral("12.5 1179870840"));
    EXPECT_TRUE(log.unreadable.isEmpty());
    EXPECT_EQ(ScaledValue(kFixed, 12.5), control.scaledValue());
}

TEST(ScalerTest, EachScalerMeasuresItsOwnReference) {
    ControlsHost host(300, 400);
    ModeBasedSliderScaler mode(kScalerKey);
    SelectionBasedSliderScaler selection(kScalerKey);
    // The second argument picks the side: 0 measures the width, 1 the height.
    ModeAndSelectionDimensionBasedSliderScaler width(kScalerKey, 0), height(kScalerKey, 1);
    for (SliderScaler* scaler : std::initializer_list<SliderScaler*>{&mode, &selection, &width, &height})
        scaler->setHost(host.adapter.get());
    EXPECT_NEAR(50.0, mode.convert(10, kAdaptive, kFixed), 1e-5);
    EXPECT_NEAR(50.0, selection.convert(10, kAdaptive, kFixed), 1e-5);
    // 10 percent of the 300 pixel width is 30 and of the 400 pixel height 40; the other way, 100
    // pixels are 25 percent of the height.
    EXPECT_NEAR(30.0, width.convert(10, kAdaptive, kFixed), 1e-5);
    EXPECT_NEAR(40.0, height.convert(10, kAdaptive, kFixed), 1e-5);
    EXPECT_NEAR(25.0, height.convert(100, kFixed, kAdaptive), 1e-5);
    // Compared exactly: equal modes return the number without any arithmetic.
    EXPECT_EQ(10.0, mode.convert(10, kFixed, kFixed));

    // Without an image the number is handed back as it is.
    ControlsHost empty(0, 0);
    ModeBasedSliderScaler emptyMode(kScalerKey);
    ModeAndSelectionDimensionBasedSliderScaler emptyWidth(kScalerKey, 0);
    SelectionBasedSliderScaler emptySelection(kScalerKey);
    for (SliderScaler* scaler : std::initializer_list<SliderScaler*>{&emptyMode, &emptyWidth, &emptySelection})
        scaler->setHost(empty.adapter.get());
    EXPECT_EQ(10.0, emptyMode.convert(10, kAdaptive, kFixed));
    EXPECT_EQ(10.0, emptyWidth.convert(10, kAdaptive, kFixed));
    // The selection scaler behaves differently from the two above: without an image, 10 pixels
    // still become 50 percent, which is 10 measured against a length of 20.
    EXPECT_EQ(50.0, emptySelection.convert(10, kFixed, kAdaptive));
    // A scaler given no host hands every number back too.
    EXPECT_EQ(10.0, SelectionBasedSliderScaler(kScalerKey).convert(10, kFixed, kAdaptive));
}

// A standalone host whose selection rectangle can be changed.
class SelectionHost : public StandaloneHostAdapter {
public:
    // An empty selection means the whole image, so resetting the rectangle is enough to go back to
    // the image bounds.
    Rect currentMaskRect() const override { return selection.isEmpty() ? currentImageBounds() : selection; }
    Rect selection;
};

TEST(ScalerTest, TheDistanceScalerMeasuresAgainAfterTheImageOrSelectionChanged) {
    test::ensureControlsApplication();
    ControlsHost files(120, 80, std::make_unique<SelectionHost>());
    // The cast is valid because the adapter handed over in the line above is a SelectionHost;
    // files keeps ownership.
    auto* host = static_cast<SelectionHost*>(files.adapter.get());

    // The cache outlives a single scaler, so entries left by earlier code could otherwise hide a
    // measurement expected below.
    DistanceTransFormSliderScaler::clearCache();
    DistanceTransFormSliderScaler scaler(kScalerKey);
    scaler.setHost(host);
    // The counter is shared and keeps growing, so later checks compare with this starting point
    // and not with 0.
    const int before = DistanceTransFormSliderScaler::measurementCount();
    EXPECT_EQ(10.0, scaler.convert(10, kAdaptive, kAdaptive));
    EXPECT_EQ(before, DistanceTransFormSliderScaler::measurementCount()) << "same modes measure nothing";

    scaler.setInsideSelection(true);
    host->selection = Rect(10, 10, 50, 50);
    const double small = scaler.convert(100, kAdaptive, kFixed);
    EXPECT_EQ(before + 1, DistanceTransFormSliderScaler::measurementCount());
    EXPECT_EQ(small, scaler.convert(100, kAdaptive, kFixed));
    EXPECT_EQ(before + 1, DistanceTransFormSliderScaler::measurementCount()) << "cached";
    // There and back through both directions returns 10. These two conversions also come from the
    // cache, as the count of before + 2 further down confirms.
    EXPECT_NEAR(10.0, scaler.convert(scaler.convert(10, kAdaptive, kFixed), kFixed, kAdaptive), 1e-4);

    // The rectangle changes without any notice to the scaler, which has to see the difference at
    // its next conversion.
    host->selection = Rect(0, 0, 100, 80);
    const double large = scaler.convert(100, kAdaptive, kFixed);
    EXPECT_EQ(before + 2, DistanceTransFormSliderScaler::measurementCount());
    EXPECT_GT(large, small);

    // Asserted because the last count only makes sense if a second image was really added.
    ASSERT_TRUE(files.addImage(60, 60));
    host->selection = Rect();
    // The result is not needed; the call is made for the measurement it triggers.
    scaler.convert(100, kAdaptive, kFixed);
    EXPECT_EQ(before + 3, DistanceTransFormSliderScaler::measurementCount()) << "another image";
}

} // namespace
} // namespace lustrane
