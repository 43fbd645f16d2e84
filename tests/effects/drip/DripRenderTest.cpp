/*
 * Renders the drip effect on a small picture and checks where pixels change, and that the result
 * does not depend on tiles or threads. The shape to drip from comes either from a selection mask
 * on a three-channel picture or from the alpha of a four-channel layer, and both ways are covered.
 * Several tests expect the input back untouched, since the effect must do nothing without melt and
 * drips or without a shape. A last test, switched off by default, writes pictures for a person to
 * look at.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/drip/DripFilter.h"
#include "filter/ParameterKeys.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <QImage>

#include "render/RenderTuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreDrip = test::RestoreEffect<DripFilter>;

const Rect kDripBounds(0, 0, 120, 100);

// A picture whose alpha is opaque inside shape and clear outside.
template <class T> BufferPtr layerWithShape(const Rect& shape) {
    // The ramp fills all four channels first, then only the alpha is overwritten, so clear pixels
    // still carry colour. An empty shape contains no pixel and makes the whole layer transparent.
    BufferPtr picture = test::rampPicture<T>(kDripBounds, 4);
    for (int y = kDripBounds.top; y < kDripBounds.bottom; ++y)
        for (int x = kDripBounds.left; x < kDripBounds.right; ++x)
            reinterpret_cast<T*>(picture->pixelAddress(x, y))[3] =
                shape.contains(IntPoint{x, y}) ? SampleTraits<T>::full : T(0);
    return picture;
}

// Rows [top, bottom) in which some pixel differs.
int dripChangedRows(const VTImageBuffer& a, const VTImageBuffer& b, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        bool changed = false;
        for (int x = kDripBounds.left; x < kDripBounds.right && !changed; ++x)
            changed = std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), std::size_t(a.pixelBytes)) != 0;
        rows += changed;
    }
    return rows;
}

// Holds no state; it lets each typed test run for 8-bit and for 16-bit samples.
template <class T> class DripRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(DripRender, SampleTypes);

// Leaves 10 rows above the shape that must stay untouched, 20 columns on either side and 60 rows
// below for the melt and the drips.
const Rect kDripShape(20, 10, 100, 40);

TYPED_TEST(DripRender, DripsHangBelowTheShapeWhateverTheTiles) {
    using T = TypeParam;
    RestoreDrip restore;
    const BufferPtr input = test::rampPicture<T>(kDripBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kDripBounds, kDripShape);
    // 33 is the default density, with a drip chance of 0.397; at 100 the chance is 1.
    for (int density : {33, 100}) {
        SCOPED_TRACE(density);
        ParameterMap parameters = test::effectDefaults<DripFilter>();
        parameters.insert(DripFilter::kDensity, density);
        // One piece without threads serves as the reference for the cut-up render.
        const BufferPtr whole =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kDripBounds);
        // Tiles that cut through the shape and its drips, on several threads.
        const BufferPtr tiled =
            test::renderTiled<T>(23, test::umbrella(), input, true, parameters, mask, kDripBounds);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        // Above the shape nothing moves; below it the melt and the drips arrive.
        EXPECT_EQ(dripChangedRows(*whole, *input, 0, kDripShape.top), 0);
        EXPECT_GT(dripChangedRows(*whole, *input, kDripShape.bottom, kDripBounds.bottom), 5);
    }
}

// Here the shape comes from the alpha alone, with no mask passed. Without melt, changes can come
// only from the drips, and a density of 100 makes sure that some are placed.
TYPED_TEST(DripRender, UnmeltedLayerDripsFromItsOpaqueShape) {
    using T = TypeParam;
    RestoreDrip restore;
    ParameterMap parameters = test::effectDefaults<DripFilter>();
    parameters.insert(DripFilter::kMeltLength, QStringLiteral("0 1179869540"));
    parameters.insert(DripFilter::kDensity, 100);
    const BufferPtr layer = layerWithShape<T>(kDripShape);
    const BufferPtr out = test::renderTiled<T>(29, test::umbrella(), layer, true, parameters);
    // Rows 0 to 36 must be identical. Rows 37 to 39, the last three of the shape, are checked by
    // neither line, which leaves the drips room to join the shape at its lower edge.
    EXPECT_EQ(dripChangedRows(*out, *layer, 0, kDripShape.bottom - 3), 0);
    EXPECT_GT(dripChangedRows(*out, *layer, kDripShape.bottom, kDripBounds.bottom), 5);
}

TYPED_TEST(DripRender, NoMeltAndNoDripsLeaveThePicture) {
    using T = TypeParam;
    RestoreDrip restore;
    ParameterMap parameters = test::effectDefaults<DripFilter>();
    parameters.insert(DripFilter::kMeltLength, QStringLiteral("0 1179869540"));
    // Both lengths have to be zero. With only the melt at zero the drips would still be drawn, as
    // the test before this one shows. The ripple and drip widths keep their defaults and must have
    // no effect of their own.
    parameters.insert(DripFilter::kDripLength, QStringLiteral("0 1179870840"));
    const BufferPtr rgb = test::rampPicture<T>(kDripBounds, 3);
    EXPECT_TRUE(
        test::sameSamples(*test::renderTiled<T>(40, test::umbrella(), rgb, true, parameters,
                                                test::blockMask<T>(kDripBounds, kDripShape), kDripBounds),
                          *rgb));
    const BufferPtr layer = layerWithShape<T>(kDripShape);
    EXPECT_TRUE(
        test::sameSamples(*test::renderTiled<T>(40, test::umbrella(), layer, true, parameters), *layer));
}

TYPED_TEST(DripRender, NothingToDripFromLeavesThePicture) {
    using T = TypeParam;
    RestoreDrip restore;
    // The defaults do drip when there is a shape, as the first test shows, so an unchanged picture
    // here is due to the missing shape and not to the settings.
    const ParameterMap parameters = test::effectDefaults<DripFilter>();
    // An empty selection.
    const BufferPtr rgb = test::rampPicture<T>(kDripBounds, 3);
    EXPECT_TRUE(test::sameSamples(*test::renderTiled<T>(50, test::umbrella(), rgb, true, parameters,
                                                        test::blockMask<T>(kDripBounds, Rect()), kDripBounds),
                                  *rgb));
    // A fully transparent layer.
    const BufferPtr clear = layerWithShape<T>(Rect());
    EXPECT_TRUE(
        test::sameSamples(*test::renderTiled<T>(50, test::umbrella(), clear, true, parameters), *clear));
}

TYPED_TEST(DripRender, ExtremeSettingsRenderDefinedPixels) {
    using T = TypeParam;
    RestoreDrip restore;
    struct Case {
        const char* name;
        const char* width;
        int density;
        int taper;
        Rect shape;
    };
    // Each case strains one limit: a width of zero that is raised to a pixel, drips wide for their
    // length without taper, a shape that starts at column 0 so that nothing lies to its left, and
    // a shape that ends on the last row and leaves no room below.
    const Case cases[] = {
        {"no width, every drip", "0 1179870840", 100, 100, kDripShape},
        {"wide short drips", "40 1179869540", 100, 0, kDripShape},
        {"at the left border", "20 1179869540", 100, 50, Rect(0, 10, 30, 40)},
        {"at the bottom border", "20 1179869540", 100, 50, Rect(20, 60, 100, 100)},
    };
    const BufferPtr input = test::rampPicture<T>(kDripBounds, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap parameters = test::effectDefaults<DripFilter>();
        parameters.insert(DripFilter::kWidth, QString::fromLatin1(c.width));
        parameters.insert(DripFilter::kDensity, c.density);
        parameters.insert(DripFilter::kTaper, c.taper);
        const BufferPtr mask = test::blockMask<T>(kDripBounds, c.shape);
        const BufferPtr a =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kDripBounds);
        const BufferPtr b =
            test::renderTiled<T>(31, test::umbrella(), input, true, parameters, mask, kDripBounds);
        // There is no expected picture for these settings, so agreement of two runs stands in for
        // it: a pixel left unwritten, or one that depends on the tile it falls in, would be likely
        // to differ between one piece and tiles of 31.
        EXPECT_TRUE(test::sameSamples(*a, *b));
    }
}

// The two depths start from ramps made separately for each sample type and round differently on
// the way, so the results may differ by up to 12 in either direction instead of matching exactly.
TEST(DripRenderTest, EightAndSixteenBitsDripAlike) {
    RestoreDrip restore;
    const ParameterMap parameters = test::effectDefaults<DripFilter>();
    const BufferPtr out8 =
        test::renderTiled<uchar>(100000, test::umbrella(), test::rampPicture<uchar>(kDripBounds, 3), false,
                                 parameters, test::blockMask<uchar>(kDripBounds, kDripShape), kDripBounds);
    const BufferPtr out16 =
        test::renderTiled<ushort>(100000, test::umbrella(), test::rampPicture<ushort>(kDripBounds, 3), false,
                                  parameters, test::blockMask<ushort>(kDripBounds, kDripShape), kDripBounds);
    const test::DepthDifference d = test::depthDifference(*out8, *out16);
    EXPECT_LE(d.below, 12);
    EXPECT_LE(d.above, 12);
}

} // namespace

namespace {

// For looking at: LUSTRANE_DRIP_VIEW names a folder holding starrgb.png and
// starmask.png (a picture and a selection of its shape); the renders of the
// default and of a few settings land there.
TEST(DripRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    RestoreDrip restore;
    // Each entry lists only the keys it overrides, so the empty list is the plain default. Wet
    // paint has no melt and many narrow drips; candle wax has a strong melt with pooling and
    // short, wider drips.
    test::saveViewsWithSelection<DripFilter>(
        "LUSTRANE_DRIP_VIEW", "drip-mask-",
        {
            {"default", {}},
            {"wet-paint",
             {{DripFilter::kMeltLength, QStringLiteral("0 1179869540")},
              {DripFilter::kDripLength, QStringLiteral("30 1179869540")},
              {DripFilter::kWidth, QStringLiteral("10 1179869540")},
              {DripFilter::kDensity, 80}}},
            {"candle-wax",
             {{DripFilter::kMeltLength, QStringLiteral("25 1179869540")},
              {DripFilter::kRippleWidth, QStringLiteral("40 1179869540")},
              {DripFilter::kPooling, 60},
              {DripFilter::kDripLength, QStringLiteral("10 1179869540")},
              {DripFilter::kWidth, QStringLiteral("30 1179869540")}}},
        });
}

} // namespace
