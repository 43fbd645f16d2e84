/*
 * Checks the two steps that turn bevel parameters into render numbers, and that passes sharing one
 * filter stay apart. Reading the settings clamps the raw values and settles what depends on the
 * shape, the image and the scale. The geometry step then combines those settings with the
 * distances measured in the shape, giving the bevel's width, corner radius and smoothing. Both
 * steps are tested on plain rects and values, with no rendering. The last test runs the filter
 * itself on two passes at once, for 8-bit and 16-bit samples.
 */
#include "effects/bevel/BevelSettings.h"
#include "EffectFilterTestSupport.h"
#include "EffectPassDriver.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/bevel/BevelShape.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace lustrane;

namespace {

// The diagonal is about 360.56; the spacing in percent and the measuring limit are both derived
// from it.
const Rect kBevelImage(0, 0, 300, 200);
// 200 × 140 pixels. The height of 140 bounds the corner radius at 0.4 × 140 = 56.
const Rect kBevelShape(40, 30, 240, 170);

QString bevelPixels(double value) {
    return ScaledValue(ScaledValue::kFixed, value).toString();
}
// What the percentage is taken of depends on the parameter: a tenth of the image diagonal for the
// bump spacing, the shape's own measure for the bevel width.
QString percent(double value) {
    return ScaledValue(ScaledValue::kAdaptive, value).toString();
}
double diagonal(const Rect& r) {
    return std::hypot(double(r.width()), double(r.height()));
}

TEST(BevelSettingsTest, ValuesFromPresetsAndHostsComeInsideThePanelsRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::int32_t key;
        QVariant value;
        std::function<double(const BevelSettings&)> field;
        double expected;
    };
    // NaN needs care of its own: comparisons with it are false, so a plain std::clamp would pass
    // it on, while the smoothness has to come out as 0. The spacing of 40 percent is 0.4 × 36.06,
    // about 14.42. The seed has no range, so -7 stays.
    const Case cases[] = {
        {"height above", BevelFilter::kHeight, 150, [](const BevelSettings& b) { return b.height; }, 1.0},
        {"height below", BevelFilter::kHeight, -20, [](const BevelSettings& b) { return b.height; }, 0.0},
        {"height inside", BevelFilter::kHeight, 37, [](const BevelSettings& b) { return b.height; }, 0.37f},
        {"darken above", BevelFilter::kDarken, 250, [](const BevelSettings& b) { return b.darken; }, 1.0},
        {"corners above", BevelFilter::kRoundCorners, 300,
         [](const BevelSettings& b) { return b.roundCorners; }, 100},
        {"corners below", BevelFilter::kRoundCorners, -1,
         [](const BevelSettings& b) { return b.roundCorners; }, 0},
        {"smoothness above", BevelFilter::kSmoothness, 150.0,
         [](const BevelSettings& b) { return b.smoothness; }, 100},
        {"smoothness NaN", BevelFilter::kSmoothness, nan, [](const BevelSettings& b) { return b.smoothness; },
         0},
        {"bump depth above", BevelFilter::kBumpDepth, 500, [](const BevelSettings& b) { return b.bumpDepth; },
         100},
        {"spacing negative", BevelFilter::kBumpSpacing, bevelPixels(-5),
         [](const BevelSettings& b) { return b.bumpSpacing; }, 1.0},
        {"spacing huge", BevelFilter::kBumpSpacing, bevelPixels(1e9),
         [](const BevelSettings& b) { return b.bumpSpacing; }, 50000.0},
        {"spacing in percent", BevelFilter::kBumpSpacing, percent(40),
         [](const BevelSettings& b) { return b.bumpSpacing; }, 40 * 0.01 * 0.1 * diagonal(kBevelImage)},
        {"interior off", BevelFilter::kShadeInterior, false,
         [](const BevelSettings& b) { return b.shadeInterior; }, 0},
        {"seed as given", BevelFilter::kSeed, -7, [](const BevelSettings& b) { return b.seed; }, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterMap p = test::ownDefaults<BevelFilter>();
        p.insert(c.key, c.value);
        // The spacing is in full-size pixels whatever the scale.
        for (double scale : {1.0, 4.0}) {
            // The rects are the same for both scales, so a field that wrongly followed the scale
            // would miss its expected value at 4.
            const BevelSettings b = BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, scale);
            EXPECT_NEAR(c.field(b), c.expected, 1e-3 * std::max(1.0, std::abs(c.expected)));
        }
    }
}

TEST(BevelSettingsTest, WholeImageRenderBevelsInsideAndMeasuresOnlyForAnAdaptiveWidth) {
    ParameterMap p = test::ownDefaults<BevelFilter>();
    p.insert(BevelFilter::kPlacement, BevelFilter::kOutside);
    p.insert(BevelFilter::kWidth, percent(50));
    EXPECT_EQ(BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, 1.0).placement,
              BevelFilter::kOutside);
    // The same outside setting reads as inside once the shape fills the image, since no pixels are
    // left around it.
    EXPECT_EQ(BevelSettings::read(p, kBevelImage, kBevelImage, kBevelImage, 1.0).placement,
              BevelFilter::kInside);
    // A preview at a quarter of the size measures up to a quarter of the distance.
    const BevelSettings full = BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, 1.0);
    // The first two rects are in preview pixels, with fractions cut off (30 / 4 becomes 7), while
    // the third stays at full size.
    const BevelSettings quarter =
        BevelSettings::read(p, Rect(10, 7, 60, 42), Rect(0, 0, 75, 50), kBevelImage, 4.0);
    // The limit is a tenth of the image diagonal, about 36.06 at full size and 9.01 in the
    // preview. It follows the image and not the shape, so the rounding of the preview's shape does
    // not disturb it.
    EXPECT_NEAR(full.measureLimit, 0.1 * diagonal(kBevelImage), 1e-3);
    EXPECT_NEAR(quarter.measureLimit * 4.0, full.measureLimit, 1e-3);
    // A width in pixels needs no measure of the shape, so the limit drops to 0.
    p.insert(BevelFilter::kWidth, bevelPixels(12));
    EXPECT_EQ(BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, 1.0).measureLimit, 0.0f);
    // A scale of 0 from a broken host reads as full size rather than dividing by it.
    EXPECT_EQ(BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, 0.0).scale, 1.0);
}

TEST(BevelSettingsTest, UnreadableShadowColourIsLightGrey) {
    ParameterMap p = test::ownDefaults<BevelFilter>();
    p.insert(BevelFilter::kShadowColor, QStringLiteral("no colour"));
    EXPECT_EQ(BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, 1.0).shadowColor,
              VTColor::fromRgb(192, 192, 192));
    // A readable colour has to come through unchanged, which shows that the grey above is a
    // fallback and not a fixed result.
    p.insert(BevelFilter::kShadowColor, colorToString(VTColor::fromRgb(10, 20, 30)));
    EXPECT_EQ(BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, 1.0).shadowColor,
              VTColor::fromRgb(10, 20, 30));
}

// An adaptive width is a percentage of the measure on the bevel's own side: half of 30 gives 15
// inside, half of 8 gives 4 outside. A width in pixels is divided by the scale, so 12 at scale 2
// gives 6. Anything below 1.5, and NaN, becomes 1.5.
TEST(BevelGeometryTest, WidthComesFromTheShapesMeasureOrThePixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QString width;
        std::int32_t placement;
        double scale;
        int corners;
        float expectedWidth;
    };
    // Measures: 30 inside, 8 outside.
    const Case cases[] = {
        {"inside measure", percent(50), BevelFilter::kInside, 1.0, 0, 15.0f},
        {"outside measure", percent(50), BevelFilter::kOutside, 1.0, 0, 4.0f},
        {"pixels at full size", bevelPixels(12), BevelFilter::kOutside, 1.0, 0, 12.0f},
        {"pixels in a half-size preview", bevelPixels(12), BevelFilter::kInside, 2.0, 50, 6.0f},
        {"below the least width", bevelPixels(1), BevelFilter::kInside, 1.0, 0, 1.5f},
        {"not a number", bevelPixels(nan), BevelFilter::kInside, 1.0, 100, 1.5f},
        {"corner radius bound by the shape", bevelPixels(90), BevelFilter::kInside, 1.0, 100, 90.0f},
    };
    // The measures are set by hand instead of being taken from a mask. They differ, so a width
    // based on the wrong side would fail.
    BevelShape<uchar> shape;
    shape.inside = 30.0f;
    shape.outside = 8.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterMap p = test::ownDefaults<BevelFilter>();
        p.insert(BevelFilter::kWidth, c.width);
        p.insert(BevelFilter::kPlacement, c.placement);
        p.insert(BevelFilter::kRoundCorners, c.corners);
        p.insert(BevelFilter::kSmoothness, 60.0);
        const BevelSettings b = BevelSettings::read(p, kBevelShape, kBevelImage, kBevelImage, c.scale);
        const BevelGeometry g = bevelGeometry(b, shape);
        // The bound of 56 limits the radius and not the width: 90 pixels with corners at 100 keep
        // their width and get a radius of 56. The half-size case gives 6 × 0.5 = 3.
        EXPECT_FLOAT_EQ(g.width, c.expectedWidth);
        // The radius never exceeds 0.4 of the shape's height (140 pixels).
        EXPECT_FLOAT_EQ(g.cornerRadius, std::min(c.expectedWidth, 56.0f) * c.corners * 0.01f);
        // The edge smoothing is 1 for each of these widths, while the top smoothing grows with the
        // width: at smoothness 60 it is 0.175 of it, so a width of 15 gives 2.625.
        EXPECT_FLOAT_EQ(g.edgeSmoothing, 1.0f);
        EXPECT_FLOAT_EQ(g.topSmoothing, 0.35f * c.expectedWidth * 0.5f);
    }
}

template <class T> class BevelRenderSlots : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BevelRenderSlots, SampleTypes);

// Each pass finds its own settings and shape in its own slots, also while
// another pass of the same stages runs beside it.
TYPED_TEST(BevelRenderSlots, TwoPassesOfOnePipelineAtOnceGiveThePixelsOfEachAlone) {
    using T = TypeParam;
    const Rect bounds(0, 0, 150, 110);
    const auto image = test::passPicture<T>(bounds);
    const auto wide = test::passEllipse<T>(Rect(20, 15, 130, 95));
    const auto small = test::passEllipse<T>(Rect(50, 40, 100, 80));
    // This pass has to measure its shape to find its width, while the other has a fixed width and
    // a measuring limit of 0. Settings or shapes swapped between them can therefore change the
    // bevel.
    ParameterMap adaptive = test::ownDefaults<BevelFilter>();
    adaptive.insert(BevelFilter::kWidth, percent(60));
    ParameterMap outside = test::ownDefaults<BevelFilter>();
    outside.insert(BevelFilter::kPlacement, BevelFilter::kOutside);
    outside.insert(BevelFilter::kWidth, bevelPixels(9));
    outside.insert(BevelFilter::kSmoothness, 50.0);
    outside.insert(BevelFilter::kSurface, BevelFilter::kLumps);
    // Each pass takes plain pointers to the locals above, which have to outlive the run, and its
    // area from its own ellipse.
    const test::EffectPass<T> first{image.get(), wide.get(), wide->bounds(), &adaptive};
    const test::EffectPass<T> second{image.get(), small.get(), small->bounds(), &outside};

    BevelFilter filter;
    // Both passes go through the same filter object, so whatever it keeps per pass must not be
    // shared between them.
    test::expectTwoPassesAtOnceGiveThePixelsOfEachAlone(filter, adaptive, first, second);
}

} // namespace
