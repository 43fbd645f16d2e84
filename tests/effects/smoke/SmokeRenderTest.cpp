/*
 * Renders smoke over small ramp and black pictures and checks where pixels change and where they
 * stay as they were. Most tests start from smokeParameters, override a key or two, and give the
 * shape either as a mask or as the picture's transparency. The shared bounds and shape are sized
 * so that the smoke has room above the shape. One test goes below the filter: it fills a
 * RenderContext by hand, builds plumes from it and accumulates them into float images. The typed
 * tests run for 8-bit and 16-bit samples, and the disabled one writes pictures for viewing.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/smoke/SmokePlumes.h"
#include "effects/smoke/SmokeSettings.h"
#include "filter/ParameterMap.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// The shape is 30 by 25 pixels and leaves 45 rows free above it. A column of 35 starting at row 45
// ends at about row 10, so the smoke's upper end lies inside the picture and the rows above it can
// be checked for staying clear.
const Rect kSmokeBounds(0, 0, 90, 80);
const Rect kSmokeShape(30, 45, 60, 70);

template <class T> class SmokeRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(SmokeRender, SampleTypes);

// The sample value of a fully selected or opaque pixel, so that one mask call serves both sample
// types.
template <class T> T smokeFull() {
    return static_cast<T>(SampleTraits<T>::full);
}

// Straight up, fixed sizes the small pictures hold, by type.
ParameterMap smokeParameters(std::int32_t type) {
    // Starting from the effect's defaults keeps every other key at its usual value. A test that
    // needs another value inserts it over the returned map.
    ParameterMap map = test::effectDefaults<SmokeFilter>();
    map.insert(SmokeFilter::kType, type);
    map.insert(SmokeFilter::kDirection, 90);
    map.insert(SmokeFilter::kColumnLength, QStringLiteral("35 1179870840"));
    map.insert(SmokeFilter::kPuffSize, QStringLiteral("4 1179870840"));
    return map;
}

// Both smoke types go through the same checks, as the rules tested here hold for either one.
const std::int32_t kTypes[] = {SmokeFilter::kWispy, SmokeFilter::kBillowing};

// Renders the same block mask with the mask setting left at its default and again with it off. The
// first render must leave the selection untouched, the second must show smoke on it, and above the
// shape the two must agree.
TYPED_TEST(SmokeRender, MaskSelectionKeepsSmokeOffTheSelection) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kSmokeBounds, 4);
    const BufferPtr block = test::blockMask<T>(kSmokeBounds, kSmokeShape, smokeFull<T>());
    for (std::int32_t type : kTypes) {
        SCOPED_TRACE(type == SmokeFilter::kWispy ? "wispy" : "billowing");
        const BufferPtr masked =
            test::renderEffect<T>(test::umbrella(), input, true, smokeParameters(type), block);
        // Not one pixel of the selection may differ, its border rows and columns included.
        EXPECT_EQ(test::changedPixelsIn(*masked, *input, kSmokeShape), 0);
        // The smoke rises above the shape within the column length.
        EXPECT_GT(test::changedPixelsIn(*masked, *input, Rect(30, 15, 60, 45)), 400);
        // Rows 0 to 7 lie above the column's end at 45 - 35 = 10, with two rows to spare, so smoke
        // here would mean that a column outgrew its length.
        EXPECT_EQ(test::changedPixelsIn(*masked, *input, Rect(0, 0, 90, 8)), 0);
        ParameterMap over = smokeParameters(type);
        over.insert(SmokeFilter::kMaskSelection, false);
        const BufferPtr shown = test::renderEffect<T>(test::umbrella(), input, true, over, block);
        // The comparison stops at row 44, one row short of the shape's top at 45, because only
        // above the shape must the setting make no difference.
        EXPECT_EQ(test::changedPixelsIn(*shown, *masked, Rect(0, 0, 90, 44)), 0);
        // The upper five rows of the shape are where rising smoke crosses it, so turning the mask
        // off has to change something there.
        EXPECT_GT(test::changedPixelsIn(*shown, *input, Rect(30, 45, 60, 50)), 0);
        // The whole picture as the shape, masked: nothing shows.
        EXPECT_TRUE(test::sameSamples(
            *test::renderEffect<T>(test::umbrella(), input, true, smokeParameters(type)), *input));
    }
}

// Renders twice with one filter object, changing only the mask, and compares each result with that
// of a fresh filter. If smoke built for the first mask were kept for the second, the second
// comparison would fail.
TYPED_TEST(SmokeRender, EachRenderOfOneFilterBuildsItsOwnSmoke) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kSmokeBounds, 3);
    const BufferPtr low = test::blockMask<T>(kSmokeBounds, kSmokeShape, smokeFull<T>());
    const BufferPtr high = test::blockMask<T>(kSmokeBounds, Rect(20, 30, 70, 50), smokeFull<T>());
    for (std::int32_t type : kTypes) {
        ParameterMap map = smokeParameters(type);
        map.insert(SmokeFilter::kMaskSelection, false);
        // One object serves both renders below, while the reference renders each create their own.
        const std::shared_ptr<Filter> filter = test::umbrella();
        const BufferPtr first = test::renderTiled<T>(40, filter, input, true, map, low);
        const BufferPtr second = test::renderTiled<T>(40, filter, input, true, map, high);
        EXPECT_TRUE(
            test::sameSamples(*first, *test::renderTiled<T>(40, test::umbrella(), input, true, map, low)));
        EXPECT_TRUE(
            test::sameSamples(*second, *test::renderTiled<T>(40, test::umbrella(), input, true, map, high)));
        // Without this, two masks that happened to give the same picture would let the equalities
        // above pass even with reused smoke.
        EXPECT_FALSE(test::sameSamples(*first, *second));
    }
}

// Either size at zero is enough to suppress the smoke. Each key is zeroed alone while the other
// keeps its 35 or 4, and for both forms of the size string.
TYPED_TEST(SmokeRender, NoColumnLengthOrPuffDrawsNoSmoke) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kSmokeBounds, 3);
    const BufferPtr block = test::blockMask<T>(kSmokeBounds, kSmokeShape, smokeFull<T>());
    for (std::int32_t type : kTypes) {
        for (std::int32_t key : {SmokeFilter::kColumnLength, SmokeFilter::kPuffSize}) {
            for (const char* size : {"0 1179870840", "0 1179869540"}) {
                SCOPED_TRACE(size);
                ParameterMap map = smokeParameters(type);
                // With the mask off, smoke lying over the shape would count as a change too, so
                // the equality covers the whole picture.
                map.insert(SmokeFilter::kMaskSelection, false);
                map.insert(key, QString::fromLatin1(size));
                EXPECT_TRUE(test::sameSamples(
                    *test::renderEffect<T>(test::umbrella(), input, true, map, block), *input));
            }
        }
    }
}

// A block 3 pixels wide (40 to 43) must give no wisps, and one of the same height but 12 pixels
// wide (40 to 52) must give some. The width at which wisps begin lies somewhere between and is not
// pinned here.
TYPED_TEST(SmokeRender, NarrowShapesDrawNoWisps) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kSmokeBounds, 3);
    ParameterMap map = smokeParameters(SmokeFilter::kWispy);
    map.insert(SmokeFilter::kMaskSelection, false);
    const BufferPtr narrow = test::blockMask<T>(kSmokeBounds, Rect(40, 45, 43, 70), smokeFull<T>());
    EXPECT_TRUE(
        test::sameSamples(*test::renderEffect<T>(test::umbrella(), input, true, map, narrow), *input));
    const BufferPtr wide = test::blockMask<T>(kSmokeBounds, Rect(40, 45, 52, 70), smokeFull<T>());
    EXPECT_FALSE(test::sameSamples(*test::renderEffect<T>(test::umbrella(), input, true, map, wide), *input));
}

// Here the shape comes from the picture's own alpha and not from a mask. Inside it the first
// channel and the alpha must come out exactly as they went in; outside it, smoke is recognised by
// an alpha above 0.
TYPED_TEST(SmokeRender, ShapeFromTransparencyStaysInFrontOfItsSmoke) {
    using T = TypeParam;
    const BufferPtr rgb = test::rampPicture<T>(kSmokeBounds, 3);
    const BufferPtr alpha = test::blockMask<T>(kSmokeBounds, kSmokeShape, smokeFull<T>());
    for (std::int32_t type : kTypes) {
        SCOPED_TRACE(type == SmokeFilter::kWispy ? "wispy" : "billowing");
        const BufferPtr out =
            test::renderWithTransparency<T>(test::umbrella(), rgb, alpha, smokeParameters(type));
        int smoky = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 90; ++x) {
                // The output is read as four samples a pixel, with the alpha at index 3, although
                // the colour picture passed in has three.
                const T* o = reinterpret_cast<const T*>(out->pixelAddress(x, y));
                if (kSmokeShape.contains(IntPoint{x, y})) {
                    EXPECT_EQ(o[0], reinterpret_cast<const T*>(rgb->pixelAddress(x, y))[0]);
                    EXPECT_EQ(o[3], smokeFull<T>());
                } else {
                    // The comparison adds 1 for each pixel outside the shape that has gained any
                    // opacity.
                    smoky += o[3] > 0;
                }
            }
        // A lower bound on the area keeps the test from passing when the shape is intact only
        // because no smoke was drawn.
        EXPECT_GT(smoky, 400);
    }
}

// The width fade depends on the place across the column alone and every puff value is above 0:
// without waver, a wide source's smoke rises as one column with no clear air inside its core.
TEST(SmokeRenderTest, WideSourceRisesAsOneColumnWithoutGaps) {
    // The source is 120 pixels wide, and its top at row 95 leaves room for the column of 80 set
    // below, which ends near row 15. The rows checked, 25 to 54, lie well inside that column.
    const Rect bounds(0, 0, 200, 110), source(40, 95, 160, 105);
    auto black = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    // Rows are cleared one at a time through their own addresses, so nothing is assumed about
    // padding between them. At one byte a sample a row is 200 * 3 = 600 bytes.
    for (int y = bounds.top; y < bounds.bottom; ++y)
        std::memset(black->pixelAddress(bounds.left, y), 0, std::size_t(bounds.width()) * 3);
    const BufferPtr alpha = test::blockMask<uchar>(bounds, source, 255);
    for (std::int32_t type : kTypes) {
        SCOPED_TRACE(type == SmokeFilter::kWispy ? "wispy" : "billowing");
        ParameterMap map = smokeParameters(type);
        map.insert(SmokeFilter::kColumnLength, QStringLiteral("80 1179870840"));
        map.insert(SmokeFilter::kPuffSize, QStringLiteral("5 1179870840"));
        // Waver would shift the column sideways and could open gaps of its own, so it is off.
        map.insert(SmokeFilter::kWaver, 0);
        const BufferPtr out = test::renderWithTransparency<uchar>(test::umbrella(), black, alpha, map);
        // The middle of the source, from 40 to 70 pixels above it.
        for (int y = source.top - 70; y < source.top - 40; ++y)
            for (int x = 85; x < 115; ++x)
                ASSERT_GT(reinterpret_cast<const uchar*>(out->pixelAddress(x, y))[3], 0) << x << ", " << y;
    }
}

// The bound on where a run's edge lies passes over pixels only where no layer adds smoke: the
// density and light with and without it are the same, over turned, widening and narrowing columns
// rising from a rounded shape.
TEST(SmokeRenderTest, EdgeBoundsPassOverOnlyPixelsWithoutSmoke) {
    // Builds the same plumes twice, takes the bound away from one of them and accumulates both
    // into separate images. All pairs of direction and expansion are tried for both smoke types,
    // 18 combinations in all.
    const Rect bounds(0, 0, 120, 110);
    SingleChannelImage<uchar> mask(Rect(20, 45, 100, 100));
    for (int y = mask.bounds().top; y < mask.bounds().bottom; ++y)
        for (int x = mask.bounds().left; x < mask.bounds().right; ++x) {
            // An ellipse around (60, 75) with radii 38 and 28. It spans columns 22 to 98 and rows
            // 47 to 103, so the mask's bottom at 100 cuts off its lowest part, while the top and
            // the sides stay rounded.
            const double dx = (x - 60) / 38.0, dy = (y - 75) / 28.0;
            mask.at(x, y) = dx * dx + dy * dy < 1.0 ? 255 : 0;
        }
    for (std::int32_t type : kTypes)
        for (std::int32_t direction : {90, 55, 130})
            for (std::int32_t expansion : {0, 60, -10}) {
                SCOPED_TRACE(testing::Message() << (type == SmokeFilter::kWispy ? "wispy" : "billowing")
                                                << " " << direction << " " << expansion);
                ParameterMap map = smokeParameters(type);
                map.insert(SmokeFilter::kDirection, direction);
                map.insert(SmokeFilter::kExpansion, expansion);
                map.insert(SmokeFilter::kWaver, 40);
                RenderContext<uchar> context;
                // With the three rectangles equal, the render is at full size and no scaling
                // enters the comparison.
                context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = bounds;
                context.maskRect = context.scaledMaskRect = mask.bounds();
                // The context holds plain pointers to the mask and the map, so both must outlive
                // its use. The map is declared before the context for this reason.
                context.mask = context.scaledMask = &mask;
                context.parameters = &map;
                // The settings are read from the context, so its bounds, masks and parameters have
                // to be in place first.
                const SmokeSettings s = SmokeSettings::read(context);
                SmokePlumes<uchar> bounded, unbounded;
                buildSmokePlumes(bounded, context, s, nullptr);
                buildSmokePlumes(unbounded, context, s, nullptr);
                // Emptying depths is the sole difference between the two plumes. Everything else
                // was built from the same context and settings, so a difference in the images can
                // come only from the bound.
                unbounded.depths.clear();
                SingleChannelImage<float> density[2] = {SingleChannelImage<float>(bounds),
                                                        SingleChannelImage<float>(bounds)};
                SingleChannelImage<float> light[2] = {SingleChannelImage<float>(bounds),
                                                      SingleChannelImage<float>(bounds)};
                for (int k = 0; k < 2; ++k) {
                    // Both images start at zero, so that what they hold afterwards is what this
                    // one call put there.
                    density[k].fill(0.0f);
                    light[k].fill(0.0f);
                    accumulateSmoke(k == 0 ? bounded : unbounded, s, context, density[k], light[k], nullptr);
                }
                int smoky = 0, differing = 0;
                for (int y = bounds.top; y < bounds.bottom; ++y)
                    for (int x = bounds.left; x < bounds.right; ++x) {
                        // Smoke is counted in the unbounded image, the reference, so that a bound
                        // which skipped too much could not also lower the count.
                        smoky += density[1].at(x, y) > 0.0f;
                        // The floats are compared exactly: passing over a pixel without smoke must
                        // not change even the last bit. A pixel that differs in both density and
                        // light counts once.
                        differing += density[0].at(x, y) != density[1].at(x, y) ||
                                     light[0].at(x, y) != light[1].at(x, y);
                    }
                EXPECT_GT(smoky, 200);
                EXPECT_EQ(differing, 0);
            }
}

// GoogleTest skips tests whose names begin with DISABLED_ unless asked to run them, so ordinary
// runs write no pictures. Each entry pairs a name with the keys it changes, and the empty list
// leaves the defaults.
TEST(SmokeRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    // Puts the number in front of the fixed second part, so size(40) gives "40 1179869540".
    const auto size = [](double v) { return QStringLiteral("%1 1179869540").arg(v); };
    test::saveViewsWithSelection<SmokeFilter>(
        "LUSTRANE_SMOKE_VIEW", "smoke-mask-",
        {
            {"default", {}},
            {"unmasked", {{SmokeFilter::kMaskSelection, false}}},
            {"billowing", {{SmokeFilter::kType, SmokeFilter::kBillowing}}},
            {"chimney",
             {{SmokeFilter::kType, SmokeFilter::kBillowing},
              {SmokeFilter::kColumnLength, size(40)},
              {SmokeFilter::kPuffSize, size(40)},
              {SmokeFilter::kExpansion, 40},
              {SmokeFilter::kWaver, 70},
              {SmokeFilter::kSmokeColor, QStringLiteral("RGB: 170 168 165 ")},
              {SmokeFilter::kSoot, 50}}},
            {"incense",
             {{SmokeFilter::kColumnLength, size(45)},
              {SmokeFilter::kPuffSize, size(20)},
              {SmokeFilter::kExpansion, 10},
              {SmokeFilter::kWaver, 60},
              {SmokeFilter::kRoughness, 40},
              {SmokeFilter::kOpacity, 70},
              {SmokeFilter::kSoot, 20}}},
            {"dark",
             {{SmokeFilter::kType, SmokeFilter::kBillowing},
              {SmokeFilter::kSmokeColor, QStringLiteral("RGB: 60 56 52 ")},
              {SmokeFilter::kSoot, 90},
              {SmokeFilter::kLightStrength, 60}}},
        });
}

} // namespace
