#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "filter/values/ScaledValue.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

using RestoreSnowDrift = test::RestoreEffect<SnowDriftFilter>;

// For looking at: LUSTRANE_SNOWDRIFT_VIEW names a folder with starrgb.png and starmask.png; renders
// of the default and of a few settings land there.
TEST(SnowDriftRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    RestoreSnowDrift restore;
    test::saveViewsWithSelection<SnowDriftFilter>(
        "LUSTRANE_SNOWDRIFT_VIEW", "snow-mask-",
        {
            {"default", {}},
            {"bottom", {{SnowDriftFilter::kFromBottom, true}}},
            {"deep",
             {{SnowDriftFilter::kDriftHeight, QStringLiteral("60 1179869540")},
              {SnowDriftFilter::kClumping, 90}}},
            {"dust", {{SnowDriftFilter::kDustAll, 60}, {SnowDriftFilter::kDustBright, 70}}},
            {"deep-drifts",
             {{SnowDriftFilter::kDriftHeight, QStringLiteral("60 1179869540")},
              {SnowDriftFilter::kClumping, 85},
              {SnowDriftFilter::kRoughness, 70},
              {SnowDriftFilter::kDroop, 60},
              {SnowDriftFilter::kDustAll, 0},
              {SnowDriftFilter::kDustBright, 0},
              {SnowDriftFilter::kLightDirection, 150},
              {SnowDriftFilter::kShadowStrength, 70},
              {SnowDriftFilter::kSeed, 8}}},
            {"hard-frost",
             {{SnowDriftFilter::kDriftHeight, QStringLiteral("12 1179869540")},
              {SnowDriftFilter::kDustAll, 35},
              {SnowDriftFilter::kDustBright, 70},
              {SnowDriftFilter::kBrightThreshold, 55},
              {SnowDriftFilter::kSeed, 2}}},
        });
}

} // namespace

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

const Rect kBounds(0, 0, 200, 150);
const Rect kShape(20, 90, 180, 140);

int changedRows(const VTImageBuffer& a, const VTImageBuffer& b, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y)
        rows += test::changedPixelsIn(a, b, Rect(a.bounds.left, y, a.bounds.right, y + 1)) > 0;
    return rows;
}

ParameterMap withoutDust() {
    ParameterMap parameters = test::effectDefaults<SnowDriftFilter>();
    parameters.insert(SnowDriftFilter::kDustAll, 0);
    parameters.insert(SnowDriftFilter::kDustBright, 0);
    parameters.insert(SnowDriftFilter::kDriftHeight, ScaledValue(ScaledValue::kFixed, 30).toString());
    return parameters;
}

template <class T> class SnowDriftRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(SnowDriftRender, SampleTypes);

TYPED_TEST(SnowDriftRender, SnowPilesOnTheUpperOrTheBottomEdge) {
    using T = TypeParam;
    RestoreSnowDrift restore;
    const BufferPtr input = test::rampPicture<T>(kBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kBounds, kShape);
    ParameterMap parameters = withoutDust();
    const BufferPtr top = test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kBounds);
    // Up to the drift height and its headroom above the top edge, a little droop below it.
    EXPECT_GT(changedRows(*top, *input, kShape.top - 34, kShape.top), 10);
    EXPECT_EQ(changedRows(*top, *input, 0, kShape.top - 36), 0);
    EXPECT_EQ(changedRows(*top, *input, kShape.top + 14, kBounds.bottom), 0);

    parameters.insert(SnowDriftFilter::kFromBottom, true);
    const BufferPtr bottom =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kBounds);
    EXPECT_EQ(changedRows(*bottom, *input, 0, kShape.top), 0);
    EXPECT_GT(changedRows(*bottom, *input, kShape.bottom - 30, kShape.bottom), 10);
}

TYPED_TEST(SnowDriftRender, NoDriftHeightDrawsNoSnow) {
    using T = TypeParam;
    RestoreSnowDrift restore;
    const BufferPtr input = test::rampPicture<T>(kBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kBounds, kShape);
    ParameterMap parameters = withoutDust();
    parameters.insert(SnowDriftFilter::kDriftHeight, ScaledValue(ScaledValue::kAdaptive, 0).toString());
    EXPECT_TRUE(test::sameSamples(
        *test::renderTiled<T>(50, test::umbrella(), input, true, parameters, mask, kBounds), *input));
    // With dust, only the selection changes.
    parameters.insert(SnowDriftFilter::kDustAll, 40);
    const BufferPtr dusted =
        test::renderTiled<T>(50, test::umbrella(), input, true, parameters, mask, kBounds);
    EXPECT_EQ(changedRows(*dusted, *input, 0, kShape.top), 0);
    EXPECT_GT(changedRows(*dusted, *input, kShape.top, kShape.bottom), 10);
}

// Deep, rough snow: the speckles blur with σ above 1 and the clean edge looks 24 pixels
// around; parts and tiles must still agree.
TYPED_TEST(SnowDriftRender, DeepRoughSnowIsTheSameForAnyTiling) {
    using T = TypeParam;
    RestoreSnowDrift restore;
    const BufferPtr input = test::rampPicture<T>(kBounds, 4);
    const BufferPtr mask = test::blockMask<T>(kBounds, kShape);
    ParameterMap parameters = test::effectDefaults<SnowDriftFilter>();
    parameters.insert(SnowDriftFilter::kDriftHeight, ScaledValue(ScaledValue::kFixed, 120).toString());
    parameters.insert(SnowDriftFilter::kRoughness, 100);
    parameters.insert(SnowDriftFilter::kDustAll, 50);
    const BufferPtr whole =
        test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kBounds);
    const BufferPtr tiled =
        test::renderTiled<T>(23, test::umbrella(), input, true, parameters, mask, kBounds);
    EXPECT_TRUE(test::sameSamples(*whole, *tiled));
    EXPECT_GT(changedRows(*whole, *input, 20, kShape.top), 40);
}

} // namespace
