#include "ShadingTestSupport.h"

#include "image/blur/ResamplingGaussian.h"
#include "renderkit/shading/BevelHeightMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lustrane;
using namespace lustrane::test;

namespace {

const Rect kMask(0, 0, 64, 64);
constexpr double kRadius = 20.0;
constexpr float kBevelHeightMapWidth = 6.0f;

class LastValue : public ProgressUpdateSink {
public:
    void update(double v) override {
        EXPECT_GE(v, last - 1e-9);
        last = v;
    }
    double last = 0;
};

template <class S>
std::shared_ptr<SingleChannelImage<float>> distancesFor(const SingleChannelImage<S>& mask,
                                                        std::int32_t placement, BevelHeightMapSettings& s,
                                                        LastValue* sink = nullptr) {
    s.width = kBevelHeightMapWidth;
    setBevelMask(s, &mask);
    s.placement = placement;
    s.bounds = kMask;
    s.progress = sink;
    auto d = std::make_shared<SingleChannelImage<float>>(bevelHeightMapBounds(s));
    buildBevelHeightMap<S>(s, *d);
    return d;
}

} // namespace

TEST(BevelHeightMapTest, BoundsAndWidthLimit) {
    BevelHeightMapSettings s;
    s.bounds = Rect(10, 10, 50, 40);
    s.width = 6.2f;
    EXPECT_EQ(Rect(1, 1, 59, 49), bevelHeightMapBounds(s)); // ceil(0 + 6.2 + 2) = 9
    s.topSmoothing = 3.0f;
    const int n = int(std::ceil(float(resamplingGaussianMargin(3.0f)) + 6.2f + 2.0f));
    EXPECT_EQ(s.bounds.inflated(n), bevelHeightMapBounds(s));
    EXPECT_FLOAT_EQ(12.0f, maxBevelWidth(Rect(0, 0, 100, 30), 50.0f));
    EXPECT_FLOAT_EQ(5.0f, maxBevelWidth(Rect(0, 0, 100, 30), 5.0f));
    EXPECT_LE(maxBevelWidth(Rect(), 5.0f), 0.0f);
}

TEST(BevelHeightMapTest, DiscRisesFromTheEdgeToTheWidth) {
    const auto mask = makeDisc<uchar>(kMask, 32, 32, kRadius);
    for (std::int32_t placement :
         {BevelHeightMapSettings::kInside, BevelHeightMapSettings::kOutside, fourCC("beT7")}) {
        BevelHeightMapSettings s;
        LastValue sink;
        const auto d = distancesFor(*mask, placement, s, &sink);
        EXPECT_NEAR(1.0, sink.last, 1e-9);
        const bool inside = placement == BevelHeightMapSettings::kInside;
        const Rect r = d->bounds();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                // The contour (mask half way) lies at radius R - 0.5.
                const double a = std::hypot(x - 32.0, y - 32.0) - (kRadius - 0.5);
                const double expected =
                    inside ? std::clamp(0.5 - a, 0.0, double(kBevelHeightMapWidth))
                           : std::clamp(kBevelHeightMapWidth - a - 0.5, 0.0, double(kBevelHeightMapWidth));
                ASSERT_NEAR(expected, d->at(x, y), 0.1) << placement << " " << x << "," << y;
            }
    }
}

// A rectangle's inside bevel at the window's default smoothing: away from the rounded tip
// of the corner, the distance up the bevel is the distance to the nearer edge, on the
// corner's diagonal too, and the four corners are mirror images of each other. (A bright
// line on the diagonal of the lit corner comes from the shading's central differences,
// which give the crease pixel half the slope of each face, not from the distances.)
TEST(BevelHeightMapTest, ARectangleHasNoRidgeOnItsCornerDiagonals) {
    SingleChannelImage<uchar> mask(kMask);
    for (int y = kMask.top; y < kMask.bottom; ++y)
        for (int x = kMask.left; x < kMask.right; ++x)
            mask.at(x, y) = x >= 8 && x < 56 && y >= 8 && y < 56 ? 255 : 0;
    BevelHeightMapSettings s;
    s.edgeSmoothing = 0.5f; // Smoothness 10
    const auto d = distancesFor(mask, BevelHeightMapSettings::kInside, s);
    for (int k = 3; k < 6; ++k) {
        const int x = 8 + k, y = 8 + k;
        EXPECT_NEAR(d->at(x, y), d->at(x + 1, y), 0.05) << k;
        EXPECT_NEAR(d->at(x, y), d->at(x, y + 1), 0.05) << k;
        EXPECT_NEAR(d->at(x, y) - d->at(x - 1, y), 1.0, 0.05) << k;
    }
    for (int y = 8; y < 20; ++y)
        for (int x = 8; x < 20; ++x) {
            ASSERT_NEAR(d->at(x, y), d->at(63 - x, y), 1e-3) << x << "," << y;
            ASSERT_NEAR(d->at(x, y), d->at(x, 63 - y), 1e-3) << x << "," << y;
            ASSERT_NEAR(d->at(x, y), d->at(y, x), 1e-3) << x << "," << y;
        }
}

TEST(BevelHeightMapTest, CurvesAndDepthsAgree) {
    const auto mask8 = makeDisc<uchar>(kMask, 31.3, 32.6, kRadius);
    const auto mask16 = makeDisc<ushort>(kMask, 31.3, 32.6, kRadius);
    BevelCurve custom;
    custom.curveKind = bevel::Custom;
    custom.setPoint(0.0f, {1.0f, false});
    custom.setPoint(0.4f, {0.7f, false});
    custom.setPoint(1.0f, {0.0f, false});
    BevelCurve round;
    round.builtInProfile = bevel::Button;
    BevelCurve flat;
    flat.builtInProfile = bevel::Flat;
    for (BevelCurve* curve : {&flat, &round, &custom}) {
        BevelHeightMapSettings s8, s16;
        s8.curve = s16.curve = *curve;
        s8.depth = s16.depth = 0.4f;
        const auto d8 = distancesFor(*mask8, BevelHeightMapSettings::kInside, s8);
        const auto d16 = distancesFor(*mask16, BevelHeightMapSettings::kInside, s16);
        SingleChannelImage<float> h8(d8->bounds()), h16(d16->bounds());
        float scale8 = 0, scale16 = 0;
        applyBevelCurve<uchar>(s8, scale8, *d8, h8);
        applyBevelCurve<ushort>(s16, scale16, *d16, h16);
        EXPECT_FLOAT_EQ((0.4f + 0.1f) * kBevelHeightMapWidth, scale8);
        const Rect r = h8.bounds();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                ASSERT_FLOAT_EQ(curve->valueAt(1.0f - d8->at(x, y) / kBevelHeightMapWidth) * scale8,
                                h8.at(x, y));
                // 8 and 16 bits agree to one 8-bit level of the distance; the flat profile
                // keeps that for the heights (steep profiles magnify it at the foot).
                ASSERT_NEAR(d8->at(x, y), d16->at(x, y), kBevelHeightMapWidth / 255.0f) << x << "," << y;
                if (curve == &flat) {
                    ASSERT_NEAR(h8.at(x, y), h16.at(x, y), scale8 / 255.0f) << x << "," << y;
                }
            }
        EXPECT_EQ(0.0f, h8.at(0, 0)); // outside: the foot (flat/round give 0 there)
        EXPECT_FLOAT_EQ(curve->valueAt(0.0f) * scale8, h8.at(31, 32)); // the top
    }
}

TEST(BevelHeightMapTest, SmoothingKeepsTheRangeAndFarPixelsFollowTheMask) {
    const auto mask = makeDisc<uchar>(kMask, 32, 32, kRadius);
    BevelHeightMapSettings s;
    s.cornerRadius = 2.0f;
    s.edgeSmoothing = 0.5f;
    s.topSmoothing = 2.1f;
    LastValue sink;
    const auto d = distancesFor(*mask, BevelHeightMapSettings::kInside, s, &sink);
    EXPECT_NEAR(1.0, sink.last, 1e-9);
    const Rect r = d->bounds();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            ASSERT_GE(d->at(x, y), -1e-4f);
            ASSERT_LE(d->at(x, y), kBevelHeightMapWidth + 1e-4f);
        }
    EXPECT_NEAR(kBevelHeightMapWidth, d->at(32, 32), 1e-3f);
    EXPECT_NEAR(0.0f, d->at(r.left, r.top), 1e-3f);

    // Top smoothing below 0.01 leaves the distances (up to rounding).
    SingleChannelImage<float> copy(d->bounds());
    copy.copyOverlapFrom(*d);
    smoothBevelTop(copy, kBevelHeightMapWidth, 0.005f, DummyAbortTester(), nullptr, 0, 1);
    for (int y = r.top; y < r.bottom; y += 3)
        for (int x = r.left; x < r.right; x += 3)
            ASSERT_NEAR(d->at(x, y), copy.at(x, y), 1e-4f);
}

// A part that copies the render's shared distances gets the heights it would
// measure alone, also across the transform's bands and the mask's edge, and a
// part the shared map does not cover measures for itself.
TEST(BevelHeightMapTest, SharedDistancesGiveEveryPartItsOwnHeights) {
    const Rect maskRect(0, 0, 90, 700);
    SingleChannelImage<uchar> mask(maskRect);
    for (int y = maskRect.top; y < maskRect.bottom; ++y)
        for (int x = maskRect.left; x < maskRect.right; ++x) {
            // Two soft blobs, one cut by the mask's right edge, and a bar.
            const double a = std::hypot((x - 40) / 30.0, (y - 200) / 150.0);
            const double b = std::hypot((x - 80) / 25.0, (y - 520) / 120.0);
            const double v = std::max({1.0 - a, 1.0 - b, (y > 380 && y < 395 && x > 10) ? 1.0 : 0.0});
            mask.at(x, y) = static_cast<uchar>(std::clamp(v * 6.0, 0.0, 1.0) * 255.0 + 0.5);
        }
    const Rect parts[] = {{0, 0, 30, 40},     {30, 240, 90, 300}, {10, 330, 70, 420},
                          {60, 480, 90, 700}, {0, 0, 90, 700},    {-20, 650, 40, 720}};
    // Without a top blur the shared distances may also come final, blended
    // towards the top as a part's own build leaves them.
    for (float topSmoothing : {4.0f, 0.0f})
        for (std::int32_t placement : {BevelHeightMapSettings::kInside, BevelHeightMapSettings::kOutside}) {
            SCOPED_TRACE(testing::Message() << placement << " top " << topSmoothing);
            BevelHeightMapSettings s;
            s.width = 24.0f;
            s.mask8 = &mask;
            s.placement = placement;
            s.cornerRadius = 3.0f;
            s.edgeSmoothing = 0.5f;
            s.topSmoothing = topSmoothing;
            const auto prepared = prepareBevelMask<uchar>(s);
            s.preparedMask = prepared.get();
            s.bounds = maskRect;
            const auto shared = measureBevelDistances(s);
            const auto unblurred = measureUnblurredBevelDistances(s, bevelHeightMapBounds(s));
            // Made again over images that hold other samples, as a kept image
            // does, they come out the same.
            auto usedMask = std::make_unique<SingleChannelImage<ushort>>(maskRect);
            usedMask->fill(ushort(12345));
            const auto preparedAgain = prepareBevelMask8(s, std::move(usedMask));
            auto used = std::make_unique<SingleChannelImage<float>>(bevelHeightMapBounds(s));
            used->fill(std::nanf(""));
            const auto unblurredAgain = measureUnblurredBevelDistances(s, std::move(used));
            for (int y = maskRect.top; y < maskRect.bottom; ++y)
                ASSERT_EQ(0, std::memcmp(prepared->rowPtr(y), preparedAgain->rowPtr(y),
                                         sizeof(ushort) * maskRect.width()))
                    << y;
            for (int y = unblurred->bounds().top; y < unblurred->bounds().bottom; ++y)
                ASSERT_EQ(0, std::memcmp(unblurred->rowPtr(y), unblurredAgain->rowPtr(y),
                                         sizeof(float) * unblurred->bounds().width()))
                    << y;
            for (const Rect& part : parts) {
                SCOPED_TRACE(part.top);
                s.bounds = part;
                SingleChannelImage<float> alone(bevelHeightMapBounds(s)), copied(bevelHeightMapBounds(s));
                s.sharedDistances = nullptr;
                buildBevelHeightMap8(s, alone);
                s.sharedDistances = shared.get();
                buildBevelHeightMap8(s, copied);
                s.sharedDistances = nullptr;
                const Rect r = alone.bounds();
                for (int y = r.top; y < r.bottom; ++y)
                    ASSERT_EQ(0, std::memcmp(alone.rowPtr(y), copied.rowPtr(y), sizeof(float) * r.width()))
                        << y;
                if (topSmoothing > 0.0f)
                    continue;
                const Rect both = Rect::intersected(r, unblurred->bounds());
                for (int y = both.top; y < both.bottom; ++y)
                    ASSERT_EQ(0, std::memcmp(alone.pixelPtr(both.left, y), unblurred->pixelPtr(both.left, y),
                                             sizeof(float) * both.width()))
                        << y;
            }
        }
}
