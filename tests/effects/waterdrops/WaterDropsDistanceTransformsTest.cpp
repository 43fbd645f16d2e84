/*
 * Checks how the two water drop distance transforms turn signed distances, negative inside the
 * mask, into stored samples. The typed tests prepare a transform on an empty mask and call
 * setDistance, setFarInside and setFarOutside by hand, so that each rule is seen alone. The last
 * test runs compute over a disc, where the transform has to make those calls itself.
 */
#include "effects/waterdrops/WaterDropsDistanceTransforms.h"
#include "image/AbortTester.h"
#include "image/ProgressUpdateSink.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

struct NoProgress : ProgressUpdateSink {
    void update(double) override {}
};

// The callbacks read the maximum distance that initialize stores; an empty mask gives a
// transform that has one and calls nothing itself.
template <class Transform, class T> void waterDropsPrepare(Transform& t, float maxDistance) {
    SingleChannelImage<T> mask(Rect(0, 0, 4, 4));
    mask.fillRect(0, Rect(0, 0, 4, 4));
    // The threshold is half of full scale: 255 / 2 for 8-bit masks and 32768 / 2 for 16-bit ones.
    t.initialize(mask, maxDistance, Rect(0, 0, 4, 4), sizeof(T) == 1 ? 127.5f : 16384.0f);
}

template <class T> class WaterDropsTransforms : public ::testing::Test {};
using MaskTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(WaterDropsTransforms, MaskTypes);

TYPED_TEST(WaterDropsTransforms, MarqueeGivesWholePixelsInsideRoundedHalfUp) {
    using T = TypeParam;
    SingleChannelImage<ushort> d(Rect(0, 0, 4, 4));
    struct Case {
        float maxDistance, signedDistance; // NaN: a far-inside pixel
        int value;
    };
    // Depths round half up, so -3.5 stores 4 and -3.4 stores 3; on the contour and outside it the
    // result is 0. A far-inside pixel gets the maximum distance, rounded the same way and capped
    // at 32768.
    const Case cases[] = {
        {10.3f, -3.4f, 3},
        {10.3f, -3.5f, 4},
        {10.3f, 0.0f, 0},
        {10.3f, 0.2f, 0},
        {10.3f, NAN, 10},
        {10.5f, NAN, 11},
        // Wider than 8 bits hold: the distances keep 16 bits at both depths.
        {300.0f, NAN, 300},
        {300.0f, -280.2f, 280},
        {40000.0f, NAN, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxDistance << " " << c.signedDistance);
        WaterDropsMarqueeDistanceTransform<T> t(d);
        waterDropsPrepare<WaterDropsMarqueeDistanceTransform<T>, T>(t, c.maxDistance);
        // The stale 7 shows whether the callback writes at all, which matters where 0 is expected.
        d.at(1, 1) = 7;
        if (std::isnan(c.signedDistance))
            t.setFarInside(IntPoint{1, 1});
        else
            t.setDistance(IntPoint{1, 1}, {}, c.signedDistance);
        EXPECT_EQ(d.at(1, 1), c.value);
    }
    WaterDropsMarqueeDistanceTransform<T> t(d);
    d.at(2, 2) = 7;
    t.setFarOutside(IntPoint{2, 2});
    EXPECT_EQ(d.at(2, 2), 0);
}

TYPED_TEST(WaterDropsTransforms, ShapeRisesAlongAQuarterCircleFromTheRim) {
    using T = TypeParam;
    SingleChannelImage<float> h(Rect(0, 0, 4, 4)), dp(Rect(0, 0, 4, 4));
    struct Case {
        float rimOffset, signedDistance; // NaN: far inside; +inf: far outside
        float height, depth;
    };
    const float I = 8.0f;
    // The depth d is rimOffset - signedDistance, kept within 0 and I, and the height is sqrt(1 -
    // (d / I - 1)²). For d = 4 that is sqrt(1 - 0.25). With an offset of 1, a pixel 0.5 outside
    // gets depth 0.5, while one 1.5 outside would get -0.5 and stores 0.
    const Case cases[] = {
        {0, -4, std::sqrt(0.75f), 4}, // half the rise depth
        {0, 0, 0, 0},                 // on the contour
        {0, 2, 0, 0},                 // outside
        {0, -8, 1, 8},
        {0, NAN, 1, I},
        {0, INFINITY, 0, 0},
        {1, 0.5f, std::sqrt(1 - (0.5f / I - 1) * (0.5f / I - 1)), 0.5f}, // the rim a pixel out
        {1, 1.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rimOffset << " " << c.signedDistance);
        WaterDropsShapeDistanceTransform<T> t(h, dp, c.rimOffset);
        waterDropsPrepare<WaterDropsShapeDistanceTransform<T>, T>(t, I);
        h.at(1, 1) = dp.at(1, 1) = -1;
        if (std::isnan(c.signedDistance))
            t.setFarInside(IntPoint{1, 1});
        else if (std::isinf(c.signedDistance))
            t.setFarOutside(IntPoint{1, 1});
        else
            t.setDistance(IntPoint{1, 1}, {}, c.signedDistance);
        EXPECT_NEAR(h.at(1, 1), c.height, 1e-6);
        EXPECT_NEAR(dp.at(1, 1), c.depth, 1e-6);
    }
}

TEST(WaterDropsTransformsTest, MarqueeOverADiscGivesTheDepthInside) {
    const Rect r(0, 0, 41, 41);
    SingleChannelImage<uchar> mask(r);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            mask.at(x, y) = (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 15 * 15 ? 255 : 0;
    SingleChannelImage<ushort> d(r);
    WaterDropsMarqueeDistanceTransform<uchar> t(d);
    // The maximum of 21 lies above the disc's radius of 15, so the centre keeps its real depth and
    // is not cut off.
    t.initialize(mask, 1 + 20.0f, r, 127.5f);
    DummyAbortTester noAbort;
    NoProgress sink;
    t.compute(noAbort, &sink);
    EXPECT_EQ(d.at(0, 0), 0);
    EXPECT_NEAR(d.at(20, 20), 16, 1); // the contour lies half a pixel beyond the last pixel inside
    // This pixel is 10 from the centre, and 15.5 - 10 = 5.5 rounds to 6.
    EXPECT_NEAR(d.at(20, 10), 6, 1);
    EXPECT_EQ(d.at(20, 36), 0);
}

} // namespace
