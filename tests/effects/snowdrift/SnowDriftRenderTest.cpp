/*
 * Renders snow drifts on a block selection and counts the picture rows that change above, on and
 * below it. The typed tests take a ramp picture and a mask, render through the tiled path and
 * compare the result with the input or with another tiling. Most begin with withoutDust, so that
 * the drift alone accounts for the changes, and add dust where it is the subject. A disabled test
 * writes a set of named looks for viewing.
 */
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
    // A named local stays alive until the test ends. As the first one declared it is destroyed
    // last, after the renders below it are done with.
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

// The shape is 160 by 50 pixels with 90 rows free above it and 10 below, which holds a drift of
// height 30 on the upper edge completely.
const Rect kSnowDriftBounds(0, 0, 200, 150);
const Rect kSnowDriftShape(20, 90, 180, 140);

// Counts the rows from top up to but not including bottom in which at least one pixel differs.
// Counting rows and not pixels lets a test compare the result directly with a drift height. Both
// pictures must cover the bounds of the first.
int snowDriftChangedRows(const VTImageBuffer& a, const VTImageBuffer& b, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y)
        rows += test::changedPixelsIn(a, b, Rect(a.bounds.left, y, a.bounds.right, y + 1)) > 0;
    return rows;
}

// Both kinds of dust are turned off because they change pixels all over the selection and would
// hide how far the drift reaches. The height is a fixed 30, so it does not follow the picture's
// size.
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
    // Declared ahead of the buffers, so it is destroyed after them.
    RestoreSnowDrift restore;
    const BufferPtr input = test::rampPicture<T>(kSnowDriftBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kSnowDriftBounds, kSnowDriftShape);
    ParameterMap parameters = withoutDust();
    const BufferPtr top =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kSnowDriftBounds);
    // Up to the drift height and its headroom above the top edge, a little droop below it.
    EXPECT_GT(snowDriftChangedRows(*top, *input, kSnowDriftShape.top - 34, kSnowDriftShape.top), 10);
    // With height 30 the snow may start at row 90 - 34 = 56. The rows checked for no change end at
    // 54, which leaves two rows in between for which nothing is claimed.
    EXPECT_EQ(snowDriftChangedRows(*top, *input, 0, kSnowDriftShape.top - 36), 0);
    // From row 104 down to the picture's bottom nothing may change, so the droop has to end within
    // 14 rows of the edge.
    EXPECT_EQ(snowDriftChangedRows(*top, *input, kSnowDriftShape.top + 14, kSnowDriftBounds.bottom), 0);

    parameters.insert(SnowDriftFilter::kFromBottom, true);
    const BufferPtr bottom =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kSnowDriftBounds);
    // Starting from the bottom moves the whole drift: the rows above the shape, which changed in
    // the first render, must now all equal the input.
    EXPECT_EQ(snowDriftChangedRows(*bottom, *input, 0, kSnowDriftShape.top), 0);
    // The snow now stands on the shape's bottom edge at 140, so the rows 110 to 139, inside the
    // selection, are the ones that must change.
    EXPECT_GT(snowDriftChangedRows(*bottom, *input, kSnowDriftShape.bottom - 30, kSnowDriftShape.bottom), 10);
}

// A height of 0 must return the input sample for sample when dust is off as well. Dust does not
// depend on the drift, so turning it on afterwards must still change the selection and nothing
// above it.
TYPED_TEST(SnowDriftRender, NoDriftHeightDrawsNoSnow) {
    using T = TypeParam;
    RestoreSnowDrift restore;
    const BufferPtr input = test::rampPicture<T>(kSnowDriftBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kSnowDriftBounds, kSnowDriftShape);
    ParameterMap parameters = withoutDust();
    parameters.insert(SnowDriftFilter::kDriftHeight, ScaledValue(ScaledValue::kAdaptive, 0).toString());
    EXPECT_TRUE(test::sameSamples(
        *test::renderTiled<T>(50, test::umbrella(), input, true, parameters, mask, kSnowDriftBounds),
        *input));
    // With dust, only the selection changes.
    parameters.insert(SnowDriftFilter::kDustAll, 40);
    const BufferPtr dusted =
        test::renderTiled<T>(50, test::umbrella(), input, true, parameters, mask, kSnowDriftBounds);
    EXPECT_EQ(snowDriftChangedRows(*dusted, *input, 0, kSnowDriftShape.top), 0);
    // The shape has 50 rows, and more than 10 of them must receive dust, so a few stray specks are
    // not enough.
    EXPECT_GT(snowDriftChangedRows(*dusted, *input, kSnowDriftShape.top, kSnowDriftShape.bottom), 10);
}

// Deep, rough snow: the speckles blur with σ above 1 and the clean edge looks 24 pixels
// around; parts and tiles must still agree.
TYPED_TEST(SnowDriftRender, DeepRoughSnowIsTheSameForAnyTiling) {
    using T = TypeParam;
    RestoreSnowDrift restore;
    const BufferPtr input = test::rampPicture<T>(kSnowDriftBounds, 4);
    const BufferPtr mask = test::blockMask<T>(kSnowDriftBounds, kSnowDriftShape);
    // This starts from the effect's defaults and not from withoutDust, so that the dust on bright
    // features also takes part in the comparison.
    ParameterMap parameters = test::effectDefaults<SnowDriftFilter>();
    // A height of 120 exceeds the 90 rows above the shape, so the drift has more than enough
    // height to reach the picture's upper part.
    parameters.insert(SnowDriftFilter::kDriftHeight, ScaledValue(ScaledValue::kFixed, 120).toString());
    parameters.insert(SnowDriftFilter::kRoughness, 100);
    parameters.insert(SnowDriftFilter::kDustAll, 50);
    // A tile size of 100000 is far larger than the 200 by 150 picture, so this reference is
    // rendered in one piece.
    const BufferPtr whole =
        test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kSnowDriftBounds);
    // 23 divides neither 200 nor 150, so the last tiles of a row and of a column are cut short and
    // tile borders fall at uneven places in the snow.
    const BufferPtr tiled =
        test::renderTiled<T>(23, test::umbrella(), input, true, parameters, mask, kSnowDriftBounds);
    EXPECT_TRUE(test::sameSamples(*whole, *tiled));
    // Of the 70 rows from 20 to 89, more than 40 must carry snow. Otherwise two equal but almost
    // empty pictures would pass.
    EXPECT_GT(snowDriftChangedRows(*whole, *input, 20, kSnowDriftShape.top), 40);
}

} // namespace
