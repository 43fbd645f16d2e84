/*
 * Renders small synthetic pictures through the umbrella filter with the Fire effect's parameters
 * and compares the samples with the input or with another render. A typical check counts the
 * pixels that differ from the input inside a rectangle: zero where flames must not reach, more
 * than a threshold where they must burn. The burning shape comes from a mask passed with the
 * render or from the picture's transparency. The typed tests share the bounds, shape and parameter
 * helpers at the top and run once per sample type. A disabled test at the end saves pictures for
 * viewing instead of asserting.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/fire/FireFilter.h"
#include "filter/ParameterMap.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Rectangles are half-open, so this picture has columns 0 to 89 and rows 0 to 79. The rectangles
// used in the checks below rely on that to meet without overlapping.
const Rect kFireBounds(0, 0, 90, 80);
// Leaves 40 rows above the shape, enough for the 30-pixel columns of fireParameters to end before
// the picture's top.
const Rect kFireShape(30, 40, 60, 70);

// An empty fixture that exists to carry the sample type: each TYPED_TEST below runs once with
// uchar and once with ushort, so an expectation has to hold at both depths.
template <class T> class FireRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(FireRender, SampleTypes);

// Straight up, a fixed column length the small pictures hold.
ParameterMap fireParameters() {
    // Starts from the complete defaults and then replaces two entries, so a test sees the default
    // for anything it does not set itself, including a mask selection that is switched on.
    ParameterMap map = test::effectDefaults<FireFilter>();
    map.insert(FireFilter::kDirection, 90);
    // The text is a value followed by the number of its mode. This is the fixed mode, so 30 is a
    // length in full-size pixels and does not change with the size of the picture.
    map.insert(FireFilter::kColumnLength, QStringLiteral("30 1179870840"));
    return map;
}

template <class T> T fireFull() {
    return static_cast<T>(SampleTraits<T>::full);
}

// A soft-edged ellipse filling shape, over bounds.
template <class T> BufferPtr fireEllipseMask(const Rect& bounds, const Rect& shape) {
    // One channel with sizeof(T) bytes per sample, so the mask has the same depth as the picture
    // it is rendered with.
    auto mask = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    // The right and bottom edges are exclusive, hence the -1: a shape from 30 to 60 has its last
    // pixel at 59 and its centre at 44.5.
    const double cx = (shape.left + shape.right - 1) * 0.5, cy = (shape.top + shape.bottom - 1) * 0.5;
    const double rx = shape.width() * 0.5, ry = shape.height() * 0.5;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            // The distance is scaled by the radii, so d is 0 at the centre and 1 on the outline,
            // whatever the proportions of the shape.
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
            // The coverage is full up to d = 0.75 and falls to zero at the outline; d = 0.9 gives
            // 0.4. The clamp keeps negative values, which occur outside the ellipse, away from the
            // cast to an unsigned sample.
            const double v = std::min(1.0, std::max(0.0, (1.0 - d) * 4.0));
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = static_cast<T>(v * SampleTraits<T>::full);
        }
    return mask;
}

// A mask that selects nothing is not the same as no mask. With the mask selection off, a render
// without a mask burns from the image's top, so treating the empty mask as a missing one would
// show up here as changed samples.
TYPED_TEST(FireRender, AnEmptyShapeLeavesThePicture) {
    using T = TypeParam;
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr input = test::rampPicture<T>(kFireBounds, channels);
        const BufferPtr empty = test::blockMask<T>(kFireBounds, Rect(), T(0));
        // Both settings must give the untouched input, since there is no edge for a flame to start
        // from in either case.
        for (bool mask : {true, false}) {
            ParameterMap map = fireParameters();
            map.insert(FireFilter::kMaskSelection, mask);
            EXPECT_TRUE(
                test::sameSamples(*test::renderEffect<T>(test::umbrella(), input, true, map, empty), *input));
        }
    }
}

TYPED_TEST(FireRender, WithoutAMaskFlamesRiseOnlyFromTheImagesTop) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kFireBounds, 3);
    ParameterMap map = fireParameters();
    map.insert(FireFilter::kMaskSelection, false);
    // The untiled render serves as the reference for the tiled one and for the two pixel counts
    // below.
    const BufferPtr whole = test::renderEffect<T>(test::umbrella(), input, true, map);
    // Tiles once each took their own top as the shape's edge.
    EXPECT_TRUE(test::sameSamples(*test::renderTiled<T>(32, test::umbrella(), input, true, map), *whole));
    // Only the flames' base reaches into the picture, at most its margin below the top.
    const int margin = static_cast<int>(FireFilter::baseMargin(map, kFireBounds, 1.0));
    // This rectangle and the next split the picture at the margin, so together they account for
    // each of its pixels: some change above the line, none below it.
    EXPECT_GT(test::changedPixelsIn(*whole, *input, Rect(0, 0, 90, margin)), 0);
    EXPECT_EQ(test::changedPixelsIn(*whole, *input, Rect(0, margin, 90, 80)), 0);
    // With the mask the default masks out the whole picture.
    EXPECT_TRUE(
        test::sameSamples(*test::renderEffect<T>(test::umbrella(), input, true, fireParameters()), *input));
}

TYPED_TEST(FireRender, MaskSelectionKeepsFlamesOffTheSelection) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kFireBounds, 4);
    // A hard-edged block, so the selection covers exactly the pixels of kFireShape and the check
    // inside it can demand zero changes.
    const BufferPtr block = test::blockMask<T>(kFireBounds, kFireShape, fireFull<T>());
    const BufferPtr masked = test::renderEffect<T>(test::umbrella(), input, true, fireParameters(), block);
    EXPECT_EQ(test::changedPixelsIn(*masked, *input, kFireShape), 0);
    // Above the shape the flames rise, within the column length.
    EXPECT_GT(test::changedPixelsIn(*masked, *input, Rect(30, 20, 60, 40)), 300);
    // The shape's top is at row 40 and the columns are 30 long, so the flames should end near row
    // 10. The first five rows lie clear of that.
    EXPECT_EQ(test::changedPixelsIn(*masked, *input, Rect(0, 0, 90, 5)), 0);

    ParameterMap unmasked = fireParameters();
    unmasked.insert(FireFilter::kMaskSelection, false);
    const BufferPtr over = test::renderEffect<T>(test::umbrella(), input, true, unmasked, block);
    // The first four rows of the shape: without the mask the base of the flames reaches over the
    // edge into the selection.
    EXPECT_GT(test::changedPixelsIn(*over, *input, Rect(30, 40, 60, 44)), 0);
    // Outside the selection both draw the same flames.
    EXPECT_EQ(test::changedPixelsIn(*over, *masked, Rect(0, 0, 90, 39)), 0);
}

TYPED_TEST(FireRender, StartFromBottomFlamesRiseFromTheLowerEdge) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kFireBounds, 3);
    // A shape close to the picture's top, 30 rows high. Columns of 30 that start at its lower edge
    // can therefore fill it, while those that start at its upper edge leave it.
    const BufferPtr block = test::blockMask<T>(kFireBounds, Rect(30, 10, 60, 40), fireFull<T>());
    ParameterMap map = fireParameters();
    map.insert(FireFilter::kMaskSelection, false);
    // The lower half of the shape: far below the top edge's flames, just above the lower edge.
    const Rect lowerHalf(30, 25, 60, 40);
    const BufferPtr fromTop = test::renderEffect<T>(test::umbrella(), input, true, map, block);
    // Shows that the area is clear with the default edge, so the changes counted further down can
    // be put down to kStartFromBottom alone.
    EXPECT_EQ(test::changedPixelsIn(*fromTop, *input, lowerHalf), 0);
    map.insert(FireFilter::kStartFromBottom, true);
    const BufferPtr fromBottom = test::renderEffect<T>(test::umbrella(), input, true, map, block);
    // The lower half holds 30 × 15 = 450 pixels, so more than two thirds of it has to burn.
    EXPECT_GT(test::changedPixelsIn(*fromBottom, *input, lowerHalf), 300);
    // Masked, those flames stay hidden in the shape.
    map.insert(FireFilter::kMaskSelection, true);
    // The map still has kStartFromBottom set, so this differs from the render before it by the
    // mask selection alone.
    const BufferPtr masked = test::renderEffect<T>(test::umbrella(), input, true, map, block);
    EXPECT_EQ(test::changedPixelsIn(*masked, *input, Rect(30, 10, 60, 40)), 0);
}

// Renders two shapes one after the other with a single filter object and compares each result with
// that of a fresh filter. Flames kept from the first render and used again in the second would
// make the second comparison fail.
TYPED_TEST(FireRender, EachRenderOfOneFilterBuildsItsOwnFlames) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kFireBounds, 3);
    ParameterMap map = fireParameters();
    map.insert(FireFilter::kMaskSelection, false);
    const BufferPtr low = fireEllipseMask<T>(kFireBounds, kFireShape);
    const BufferPtr high = fireEllipseMask<T>(kFireBounds, Rect(20, 30, 70, 50));
    // Shared by the next two renders on purpose; the reference renders below each get an umbrella
    // of their own.
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr first = test::renderTiled<T>(40, filter, input, true, map, low);
    const BufferPtr second = test::renderTiled<T>(40, filter, input, true, map, high);
    EXPECT_TRUE(
        test::sameSamples(*first, *test::renderTiled<T>(40, test::umbrella(), input, true, map, low)));
    EXPECT_TRUE(
        test::sameSamples(*second, *test::renderTiled<T>(40, test::umbrella(), input, true, map, high)));
    // Proves that the two masks do lead to different pictures. Without this, the comparisons above
    // would also pass if the mask had no influence.
    EXPECT_FALSE(test::sameSamples(*first, *second));
}

TYPED_TEST(FireRender, NaturalColoursAreTheDefaultGradient) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kFireBounds, 3);
    const BufferPtr mask = fireEllipseMask<T>(kFireBounds, kFireShape);
    ParameterMap natural = fireParameters();
    natural.insert(FireFilter::kMaskSelection, false);
    // A copy of the first map, so the two renders differ in nothing but kNaturalColors and the
    // gradient stays at its default.
    ParameterMap own = natural;
    own.insert(FireFilter::kNaturalColors, false);
    const BufferPtr a = test::renderEffect<T>(test::umbrella(), input, true, natural, mask);
    EXPECT_TRUE(test::sameSamples(*test::renderEffect<T>(test::umbrella(), input, true, own, mask), *a));
    // Another gradient gives other colours.
    own.insert(FireFilter::kGradient,
               QStringLiteral("ColorStops: 2 0 32768 0 0 0 255 0 0 65536 32768 0 0 255 0 0 0 "
                              "|OpacityStops: 2 0 32768 65536 65536 32768 65536 |0"));
    // The same settings with a different gradient must change the result, which shows that the
    // gradient is really read once natural colours are off.
    EXPECT_FALSE(test::sameSamples(*test::renderEffect<T>(test::umbrella(), input, true, own, mask), *a));
}

TYPED_TEST(FireRender, ShapeFromTransparencyBurnsBehindTheOpaquePixels) {
    using T = TypeParam;
    const BufferPtr rgb = test::rampPicture<T>(kFireBounds, 3);
    // The block serves as the picture's alpha here, opaque inside the shape and transparent
    // outside. No mask is passed, so the shape has to come from the transparency.
    const BufferPtr alpha = test::blockMask<T>(kFireBounds, kFireShape, fireFull<T>());
    const BufferPtr out = test::renderWithTransparency<T>(test::umbrella(), rgb, alpha, fireParameters());
    int changedAbove = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x) {
            // Index 3 is the alpha sample of a four-channel pixel.
            const T a = reinterpret_cast<const T*>(out->pixelAddress(x, y))[3];
            if (kFireShape.contains(IntPoint{x, y})) {
                // Opaque pixels stay in front of their flames.
                EXPECT_EQ(reinterpret_cast<const T*>(out->pixelAddress(x, y))[0],
                          reinterpret_cast<const T*>(rgb->pixelAddress(x, y))[0]);
                EXPECT_EQ(a, fireFull<T>());
            } else if (y < kFireShape.top && a > 0) {
                // These pixels were fully transparent in the input, so an alpha above zero means
                // that a flame was drawn there.
                ++changedAbove;
            }
        }
    EXPECT_GT(changedAbove, 300);
}

// The default fire rises at 94 degrees, which turns a rectangle's left side a few degrees towards
// the flames and its right side away from them: any edge that faces the flames at all burns, so
// the flames rise along the top and from the left side too, and the right side stays clear.
TYPED_TEST(FireRender, ARectangleBurnsFromTheEdgesThatFaceTheFlames) {
    using T = TypeParam;
    // A larger picture than kFireBounds, so that the sides are long enough to be examined away
    // from the corners.
    const Rect bounds(0, 0, 240, 200);
    const Rect shape(60, 80, 180, 190);
    const BufferPtr input = test::rampPicture<T>(bounds, 3);
    // Takes the plain defaults instead of fireParameters, which would set the direction to 90 and
    // remove the slant this test is about.
    ParameterMap map = test::effectDefaults<FireFilter>();
    map.insert(FireFilter::kColumnLength, QStringLiteral("60 1179870840"));
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), input, true, map,
                                                test::blockMask<T>(bounds, shape, fireFull<T>()));
    // The band above the shape is 120 × 40 = 4800 pixels and the threshold is 120 × 20 = 2400, so
    // more than half of it has to burn.
    EXPECT_GT(test::changedPixelsIn(*out, *input, Rect(shape.left, shape.top - 40, shape.right, shape.top)),
              shape.width() * 20);
    // Beside the sides, from a little below the top corners down.
    const int below = shape.top + 25;
    // The strip covers columns 30 to 59 and rows 105 to 189. Its counterpart on the right has the
    // same size, so the two counts can be compared directly.
    EXPECT_GT(test::changedPixelsIn(*out, *input, Rect(shape.left - 30, below, shape.left, shape.bottom)),
              100);
    EXPECT_EQ(test::changedPixelsIn(*out, *input, Rect(shape.right, below, shape.right + 30, shape.bottom)),
              0);
}

// The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for.
TEST(FireRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    // Writes a size in the adaptive mode, which is relative to the picture: size(40) gives "40
    // 1179869540".
    const auto size = [](double v) { return QStringLiteral("%1 1179869540").arg(v); };
    // Each entry pairs a name with the parameters it changes; the empty list of the first one
    // changes nothing.
    test::saveViewsWithSelection<FireFilter>(
        "LUSTRANE_FIRE_VIEW", "fire-mask-",
        {
            {"default", {}},
            {"unmasked", {{FireFilter::kMaskSelection, false}}},
            {"campfire",
             {{FireFilter::kDirection, 90},
              {FireFilter::kColumnLength, size(40)},
              {FireFilter::kFlameWidth, 50},
              {FireFilter::kExpansion, 45},
              {FireFilter::kWaver, 55},
              {FireFilter::kTurbulence, 70},
              {FireFilter::kSoftenEdges, 20}}},
            {"candle",
             {{FireFilter::kDirection, 90},
              {FireFilter::kColumnLength, size(15)},
              {FireFilter::kFlameWidth, 10},
              {FireFilter::kExpansion, -10},
              {FireFilter::kWaver, 12},
              {FireFilter::kTurbulence, 20},
              {FireFilter::kSoftenEdges, 40}}},
            {"gas",
             {{FireFilter::kColumnLength, size(20)},
              {FireFilter::kFlameWidth, 20},
              {FireFilter::kExpansion, 10},
              {FireFilter::kWaver, 20},
              {FireFilter::kNaturalColors, false},
              {FireFilter::kGradient, QStringLiteral("ColorStops: 3 0 32768 0 235 245 255 0 0 "
                                                     "26000 32768 0 60 120 255 0 0 65536 32768 "
                                                     "0 10 10 60 0 0 |OpacityStops: 3 0 32768 "
                                                     "65536 40000 32768 52000 65536 32768 0 |0.3")}}},
            {"bottom", {{FireFilter::kStartFromBottom, true}, {FireFilter::kMaskSelection, false}}},
        });
}

} // namespace
