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

const Rect kBounds(0, 0, 120, 100);

// A picture whose alpha is opaque inside shape and clear outside.
template <class T> BufferPtr layerWithShape(const Rect& shape) {
    BufferPtr picture = test::rampPicture<T>(kBounds, 4);
    for (int y = kBounds.top; y < kBounds.bottom; ++y)
        for (int x = kBounds.left; x < kBounds.right; ++x)
            reinterpret_cast<T*>(picture->pixelAddress(x, y))[3] =
                shape.contains(IntPoint{x, y}) ? SampleTraits<T>::full : T(0);
    return picture;
}

// Rows [top, bottom) in which some pixel differs.
int changedRows(const VTImageBuffer& a, const VTImageBuffer& b, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        bool changed = false;
        for (int x = kBounds.left; x < kBounds.right && !changed; ++x)
            changed = std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), std::size_t(a.pixelBytes)) != 0;
        rows += changed;
    }
    return rows;
}

template <class T> class DripRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(DripRender, SampleTypes);

const Rect kShape(20, 10, 100, 40);

TYPED_TEST(DripRender, DripsHangBelowTheShapeWhateverTheTiles) {
    using T = TypeParam;
    RestoreDrip restore;
    const BufferPtr input = test::rampPicture<T>(kBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kBounds, kShape);
    for (int density : {33, 100}) {
        SCOPED_TRACE(density);
        ParameterMap parameters = test::effectDefaults<DripFilter>();
        parameters.insert(DripFilter::kDensity, density);
        const BufferPtr whole =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kBounds);
        // Tiles that cut through the shape and its drips, on several threads.
        const BufferPtr tiled =
            test::renderTiled<T>(23, test::umbrella(), input, true, parameters, mask, kBounds);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        // Above the shape nothing moves; below it the melt and the drips arrive.
        EXPECT_EQ(changedRows(*whole, *input, 0, kShape.top), 0);
        EXPECT_GT(changedRows(*whole, *input, kShape.bottom, kBounds.bottom), 5);
    }
}

TYPED_TEST(DripRender, UnmeltedLayerDripsFromItsOpaqueShape) {
    using T = TypeParam;
    RestoreDrip restore;
    ParameterMap parameters = test::effectDefaults<DripFilter>();
    parameters.insert(DripFilter::kMeltLength, QStringLiteral("0 1179869540"));
    parameters.insert(DripFilter::kDensity, 100);
    const BufferPtr layer = layerWithShape<T>(kShape);
    const BufferPtr out = test::renderTiled<T>(29, test::umbrella(), layer, true, parameters);
    EXPECT_EQ(changedRows(*out, *layer, 0, kShape.bottom - 3), 0);
    EXPECT_GT(changedRows(*out, *layer, kShape.bottom, kBounds.bottom), 5);
}

TYPED_TEST(DripRender, NoMeltAndNoDripsLeaveThePicture) {
    using T = TypeParam;
    RestoreDrip restore;
    ParameterMap parameters = test::effectDefaults<DripFilter>();
    parameters.insert(DripFilter::kMeltLength, QStringLiteral("0 1179869540"));
    parameters.insert(DripFilter::kDripLength, QStringLiteral("0 1179870840"));
    const BufferPtr rgb = test::rampPicture<T>(kBounds, 3);
    EXPECT_TRUE(test::sameSamples(*test::renderTiled<T>(40, test::umbrella(), rgb, true, parameters,
                                                        test::blockMask<T>(kBounds, kShape), kBounds),
                                  *rgb));
    const BufferPtr layer = layerWithShape<T>(kShape);
    EXPECT_TRUE(
        test::sameSamples(*test::renderTiled<T>(40, test::umbrella(), layer, true, parameters), *layer));
}

TYPED_TEST(DripRender, NothingToDripFromLeavesThePicture) {
    using T = TypeParam;
    RestoreDrip restore;
    const ParameterMap parameters = test::effectDefaults<DripFilter>();
    // An empty selection.
    const BufferPtr rgb = test::rampPicture<T>(kBounds, 3);
    EXPECT_TRUE(test::sameSamples(*test::renderTiled<T>(50, test::umbrella(), rgb, true, parameters,
                                                        test::blockMask<T>(kBounds, Rect()), kBounds),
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
    const Case cases[] = {
        {"no width, every drip", "0 1179870840", 100, 100, kShape},
        {"wide short drips", "40 1179869540", 100, 0, kShape},
        {"at the left border", "20 1179869540", 100, 50, Rect(0, 10, 30, 40)},
        {"at the bottom border", "20 1179869540", 100, 50, Rect(20, 60, 100, 100)},
    };
    const BufferPtr input = test::rampPicture<T>(kBounds, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap parameters = test::effectDefaults<DripFilter>();
        parameters.insert(DripFilter::kWidth, QString::fromLatin1(c.width));
        parameters.insert(DripFilter::kDensity, c.density);
        parameters.insert(DripFilter::kTaper, c.taper);
        const BufferPtr mask = test::blockMask<T>(kBounds, c.shape);
        const BufferPtr a =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kBounds);
        const BufferPtr b =
            test::renderTiled<T>(31, test::umbrella(), input, true, parameters, mask, kBounds);
        EXPECT_TRUE(test::sameSamples(*a, *b));
    }
}

TEST(DripRenderTest, EightAndSixteenBitsDripAlike) {
    RestoreDrip restore;
    const ParameterMap parameters = test::effectDefaults<DripFilter>();
    const BufferPtr out8 =
        test::renderTiled<uchar>(100000, test::umbrella(), test::rampPicture<uchar>(kBounds, 3), false,
                                 parameters, test::blockMask<uchar>(kBounds, kShape), kBounds);
    const BufferPtr out16 =
        test::renderTiled<ushort>(100000, test::umbrella(), test::rampPicture<ushort>(kBounds, 3), false,
                                  parameters, test::blockMask<ushort>(kBounds, kShape), kBounds);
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
