/*
 * Renders the Electrify effect on a ramp picture with a block mask, in uchar and ushort samples,
 * and judges the output by comparing pictures and counting changed pixels. A render in a single
 * tile is the reference: small tiles must match it exactly for the same seed and differ from it
 * for another. A mask without a block must give the input back. The last test only hands named
 * settings to a helper that saves renders for viewing.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/electrify/ElectrifyFilter.h"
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
using RestoreElectrify = test::RestoreEffect<ElectrifyFilter>;

// The shape leaves 50 pixels free at its left and right and 35 above and below, so the arcs have
// room inside the picture.
const Rect kElectrifyBounds(0, 0, 150, 110);
const Rect kElectrifyShape(50, 35, 100, 75);

template <class T> class ElectrifyRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(ElectrifyRender, SampleTypes);

TYPED_TEST(ElectrifyRender, ArcsAroundTheShapeWhateverTheTiles) {
    using T = TypeParam;
    RestoreElectrify restore;
    const BufferPtr input = test::rampPicture<T>(kElectrifyBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kElectrifyBounds, kElectrifyShape);
    for (bool radiate : {true, false}) {
        SCOPED_TRACE(radiate);
        ParameterMap parameters = test::effectDefaults<ElectrifyFilter>();
        parameters.insert(ElectrifyFilter::kRadiate, radiate);
        // A tile size of 100000 exceeds both sides of the 150 by 110 picture, so this render is
        // one tile, while 33 puts several tile borders across it.
        const BufferPtr whole =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kElectrifyShape);
        const BufferPtr tiled =
            test::renderTiled<T>(33, test::umbrella(), input, true, parameters, mask, kElectrifyShape);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        // Deep inside the shape nothing changes; around it the arcs show.
        EXPECT_EQ(test::changedPixelsIn(*whole, *input, kElectrifyShape.inflated(-3)), 0);
        // The check before found no change within 53..97 by 38..72, so the pixels counted here lie
        // outside that inner part.
        EXPECT_GT(test::changedPixelsIn(*whole, *input, kElectrifyBounds), 200);

        parameters.insert(ElectrifyFilter::kSeed, 2);
        const BufferPtr reseeded =
            test::renderTiled<T>(33, test::umbrella(), input, true, parameters, mask, kElectrifyShape);
        // The two tile sizes agreed at the default seed, so a difference here comes from the seed.
        EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
    }
}

TYPED_TEST(ElectrifyRender, NoShapeLeavesThePicture) {
    using T = TypeParam;
    RestoreElectrify restore;
    const ParameterMap parameters = test::effectDefaults<ElectrifyFilter>();
    const BufferPtr rgb = test::rampPicture<T>(kElectrifyBounds, 3);
    // Only the mask is empty; the shape rectangle passed along still covers the whole picture.
    EXPECT_TRUE(test::sameSamples(*test::renderTiled<T>(50, test::umbrella(), rgb, true, parameters,
                                                        test::blockMask<T>(kElectrifyBounds, Rect()),
                                                        kElectrifyBounds),
                                  *rgb));
}

} // namespace

namespace {

// For looking at: LUSTRANE_ELECTRIFY_VIEW names a folder holding starrgb.png
// and starmask.png (a picture and a selection of its shape); the renders of
// the default and of a few settings land there.
TEST(ElectrifyRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    // GoogleTest skips a test whose name starts with DISABLED_ unless disabled tests are asked
    // for.
    RestoreElectrify restore;
    test::saveViewsWithSelection<ElectrifyFilter>(
        "LUSTRANE_ELECTRIFY_VIEW", "electrify-mask-",
        {
            {"default", {}},
            {"radiate-off",
             {{ElectrifyFilter::kRadiate, false},
              {ElectrifyFilter::kSpacing, QStringLiteral("12 1179869540")}}},
            {"crackle",
             {{ElectrifyFilter::kLength, QStringLiteral("12 1179869540")},
              {ElectrifyFilter::kJaggedness, 95},
              {ElectrifyFilter::kBranching, 90},
              {ElectrifyFilter::kOuterColor, QStringLiteral("RGB: 255 120 0 ")}}},
        });
}

} // namespace
