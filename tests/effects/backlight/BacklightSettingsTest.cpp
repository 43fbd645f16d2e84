/*
 * Checks how backlight parameters become the numbers a render works with, and that passes sharing
 * one filter stay apart. The settings tests start from the effect's defaults, overwrite a few keys
 * and hand the map to a helper that supplies a fixed shape and basis, then compare fields of the
 * result. They cover the clamping of out-of-range input, the strength formula, and the step, blur
 * and rectangles of continuous rays. The last test goes on to rendered pixels, once with 8-bit and
 * once with 16-bit samples.
 */
#include "effects/backlight/BacklightSettings.h"
#include "EffectFilterTestSupport.h"
#include "EffectPassDriver.h"
#include "effects/backlight/BacklightFilter.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace lustrane;

namespace {

// The step of continuous rays follows this rect's diagonal, hypot(1000, 800), about 1280.6.
const Rect kBacklightBasis(0, 0, 1000, 800);
const Rect kBacklightSettingsShape(300, 200, 700, 600);

QString backlightPixels(double value) {
    return ScaledValue(ScaledValue::kFixed, value).toString();
}
// An in-preview value: a direction in degrees and a distance in full-size pixels.
QString towards(double direction, double distance) {
    return QString::number(direction) + QLatin1Char('|') + backlightPixels(distance);
}

// The shape shrinks with the scale while the basis stays at full size. int(scale) cuts off
// fractions, so this needs whole scales of 1 or more: 2 turns the shape into (150, 100, 350, 300),
// while 0.5 would divide by zero.
BacklightSettings read(const ParameterMap& p, double scale = 1.0) {
    const Rect shape(kBacklightSettingsShape.left / int(scale), kBacklightSettingsShape.top / int(scale),
                     kBacklightSettingsShape.right / int(scale), kBacklightSettingsShape.bottom / int(scale));
    return BacklightSettings::read(p, shape, kBacklightBasis, scale);
}

TEST(BacklightSettingsTest, ValuesFromPresetsAndHostsComeInsideThePanelsRanges) {
    struct Case {
        const char* what;
        std::int32_t key;
        QVariant value;
        // One signature serves int, bool and floating fields, as each lambda's result converts to
        // double; a flag that is true therefore compares as 1.
        std::function<double(const BacklightSettings&)> field;
        double expected;
    };
    const Case cases[] = {
        {"slices 0 would divide by zero", BacklightFilter::kSlices, 0,
         [](const BacklightSettings& b) { return b.sliceCount; }, 2},
        {"slices 1 as well", BacklightFilter::kSlices, 1,
         [](const BacklightSettings& b) { return b.sliceCount; }, 2},
        {"slices above 100 are continuous", BacklightFilter::kSlices, 500,
         [](const BacklightSettings& b) { return b.continuous; }, 1},
        {"expand above", BacklightFilter::kExpand, 999, [](const BacklightSettings& b) { return b.expand; },
         2.0},
        {"expand below", BacklightFilter::kExpand, -50, [](const BacklightSettings& b) { return b.expand; },
         0.0},
        {"no opacity", BacklightFilter::kOpacity, -10, [](const BacklightSettings& b) { return b.opacity16; },
         0},
        {"streaks above", BacklightFilter::kStreaks, 300,
         [](const BacklightSettings& b) { return b.streaks; }, 100},
        {"streaks below", BacklightFilter::kStreaks, -3, [](const BacklightSettings& b) { return b.streaks; },
         0},
        {"blur of any size", BacklightFilter::kBlur, backlightPixels(1e9),
         [](const BacklightSettings& b) { return b.blur; }, 500},
        {"negative blur", BacklightFilter::kBlur, backlightPixels(-4),
         [](const BacklightSettings& b) { return b.blur; }, 0},
        {"streak cell at least a pixel", BacklightFilter::kStreakSize, backlightPixels(-1),
         [](const BacklightSettings& b) { return b.streakSize; }, 1},
        {"offset of any length", BacklightFilter::kInPreview, towards(0, 1e9),
         [](const BacklightSettings& b) { return b.offset.x; }, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterMap p = test::ownDefaults<BacklightFilter>();
        // This goes in before the case's own value, so that the slice cases replace it and the
        // other cases run with 10 slices.
        p.insert(BacklightFilter::kSlices, 10);
        p.insert(c.key, c.value);
        // The tolerance grows with the expected value: 1e-6 for results up to 1, but 0.005 for the
        // offset of 5000.
        EXPECT_NEAR(c.field(read(p)), c.expected, 1e-6 * std::max(1.0, std::abs(c.expected)));
    }
}

// The strength is 2 × opacity / divisor × spread / slices, held at 2, with a divisor of 400 for
// fill and 200 for outline. With opacity 25, spread 40 and 10 slices, fill gives 0.5 and outline
// gives 1.
TEST(BacklightSettingsTest, OpacityIsSharedOutAmongTheSlicesOverTheSpread) {
    struct Case {
        std::int32_t mode;
        int slices;
        int opacity;
        double distance; // the spread, with no expansion
        double strength;
    };
    const Case cases[] = {
        // 25/400 × 200/10 = 1.25: the strength is capped at 2.
        {BacklightFilter::kFill, 10, 25, 200, 2.0},
        {BacklightFilter::kFill, 10, 25, 40, 2 * 25 / 400.0 * 40 / 10},
        {BacklightFilter::kOutline, 10, 25, 40, 2 * 25 / 200.0 * 40 / 10},
        // No move and no expansion: nothing to spread over.
        {BacklightFilter::kFill, 10, 100, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.mode << " " << c.slices << " " << c.opacity << " " << c.distance);
        ParameterMap p = test::ownDefaults<BacklightFilter>();
        p.insert(BacklightFilter::kDrawingMode, c.mode);
        p.insert(BacklightFilter::kSlices, c.slices);
        p.insert(BacklightFilter::kOpacity, c.opacity);
        p.insert(BacklightFilter::kExpand, 0);
        p.insert(BacklightFilter::kInPreview, towards(0, c.distance));
        const BacklightSettings b = read(p);
        EXPECT_DOUBLE_EQ(b.spread, c.distance);
        EXPECT_NEAR(b.strength, c.strength, 1e-9);
        // opacity16 is the strength in fixed point with 32768 for 1, and it stops there although
        // the strength may reach 2: 0.5 gives 16384, while 1 and 2 both give 32768.
        EXPECT_EQ(b.opacity16, static_cast<int>(std::min(c.strength, 1.0) * 32768.0));
    }
}

TEST(BacklightSettingsTest, ContinuousRaysBlurAtLeastTheirStepAndReachCoversLightAndLastSlice) {
    ParameterMap p = test::ownDefaults<BacklightFilter>();
    // A count of 100 already reads as continuous, not just the counts above it.
    p.insert(BacklightFilter::kSlices, 100);
    p.insert(BacklightFilter::kBlur, backlightPixels(0));
    p.insert(BacklightFilter::kExpand, 50);
    p.insert(BacklightFilter::kInPreview, towards(90, 120));
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const BacklightSettings b = read(p, scale);
        // A quarter of a percent of the basis diagonal, brought to the preview's size: about 3.20
        // at scale 1 and 1.60 at scale 2, both still above the floor of 1.5.
        const double step = std::max(1.5, 0.0025 * std::hypot(1000.0, 800.0) / scale);
        EXPECT_NEAR(b.step, step, 1e-4);
        // The requested blur is 0, so what comes out is the minimum for continuous rays, 2.1
        // steps, about 6.72 at full size.
        EXPECT_NEAR(b.blur, 2.1 * b.step, 1e-6);
        EXPECT_TRUE(b.continuous);
        // The intersection equals the light's rect just when reach contains it whole; a part
        // sticking out would be cut off and fail the comparison.
        EXPECT_EQ(Rect::intersected(b.reach, b.lightRect), b.lightRect);
        EXPECT_EQ(Rect::intersected(b.reach, b.lastSlice), b.lastSlice);
        // Upwards: the last slice lies above the shape.
        EXPECT_LT(b.lastSlice.top, b.shape.top);
    }
}

template <class T> class BacklightRenderSlots : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BacklightRenderSlots, SampleTypes);

// Each pass finds its own light in its own slots, also while another pass of
// the same stages runs beside it.
TYPED_TEST(BacklightRenderSlots, TwoPassesOfOnePipelineAtOnceGiveThePixelsOfEachAlone) {
    using T = TypeParam;
    const Rect bounds(0, 0, 150, 110);
    const auto image = test::passPicture<T>(bounds);
    // The small ellipse lies within the wide one, so the passes light overlapping areas with
    // different shapes and settings, and light taken from the wrong slot can show in the pixels.
    const auto wide = test::passEllipse<T>(Rect(30, 25, 110, 85));
    const auto small = test::passEllipse<T>(Rect(60, 45, 95, 75));
    const ParameterMap outline = test::ownDefaults<BacklightFilter>();
    ParameterMap fill = test::ownDefaults<BacklightFilter>();
    fill.insert(BacklightFilter::kDrawingMode, BacklightFilter::kFill);
    fill.insert(BacklightFilter::kSlices, 12);
    fill.insert(BacklightFilter::kOpacity, 60);
    fill.insert(BacklightFilter::kBlur, backlightPixels(3));
    fill.insert(BacklightFilter::kInPreview, towards(200, 30));
    // The passes hold plain pointers to the pictures and maps above, so those locals have to live
    // until the run below has ended.
    const test::EffectPass<T> first{image.get(), wide.get(), wide->bounds(), &outline};
    const test::EffectPass<T> second{image.get(), small.get(), small->bounds(), &fill};

    BacklightFilter filter;
    test::expectTwoPassesAtOnceGiveThePixelsOfEachAlone(filter, outline, first, second);
}

} // namespace
