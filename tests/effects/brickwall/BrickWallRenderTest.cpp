#include "EffectRenderTestSupport.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/CpuLevelTestSupport.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

const Rect kBrickWallBounds(0, 0, 173, 131);

template <class T> class BrickWallRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BrickWallRender, SampleTypes);

// Tilings, thread counts, seeds and depths are checked by the sweep over every effect.

TYPED_TEST(BrickWallRender, FourChannelsComeOutOpaque) {
    using T = TypeParam;
    ParameterMap parameters = test::effectDefaults<BrickWallFilter>();
    parameters.insert(BrickWallFilter::kSurfaceDetail, 60);
    parameters.insert(BrickWallFilter::kHighlight, 40);
    const BufferPtr out =
        test::renderEffect<T>(test::umbrella(), test::rampPicture<T>(kBrickWallBounds, 4), true, parameters);
    // Both colours carry full alpha, and the whole picture is the working area.
    for (int y = 0; y < kBrickWallBounds.bottom; ++y)
        for (int x = 0; x < kBrickWallBounds.right; ++x) {
            ASSERT_EQ(reinterpret_cast<const T*>(out->pixelAddress(x, y))[3], SampleTraits<T>::full);
        }
}

TYPED_TEST(BrickWallRender, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kBrickWallBounds, 3);
    const BufferPtr mask = test::leftColumnsMask<T>(kBrickWallBounds, 80);
    const BufferPtr out = test::renderTiled<T>(50, test::umbrella(), input, true,
                                               test::effectDefaults<BrickWallFilter>(), mask);
    EXPECT_EQ(test::changedPixels(*out, *input, 80, kBrickWallBounds.right, 3), 0);
    EXPECT_GT(test::changedPixels(*out, *input, 0, 80, 3), 80 * kBrickWallBounds.bottom / 2);
}

// The rows and the shading run in vector lanes where the processor has them: every level the machine
// has gives the plain loops' bits, on a width that leaves a tail of fewer than eight pixels.
TYPED_TEST(BrickWallRender, EveryLaneLevelGivesThePlainBits) {
    using T = TypeParam;
    struct Case {
        int detail, roughness, variation, thickness, depth, highlight;
        bool flat;
        int channels;
    };
    const Case cases[] = {
        {25, 25, 60, 20, 20, 0, false, 3},    // the defaults
        {100, 100, 100, 60, 80, 0, false, 3}, // pits, rough edges and wide joints everywhere
        {0, 0, 0, 5, 100, 0, true, 3},        // flat mortar, no detail
        {60, 50, 80, 30, 40, 40, false, 3},   // a highlight: the plain shading after lane rows
        {60, 50, 80, 30, 40, 0, false, 4},    // alpha: the plain colours after lane heights
    };
    for (const Case& c : cases) {
        ParameterMap parameters = test::effectDefaults<BrickWallFilter>();
        parameters.insert(BrickWallFilter::kSurfaceDetail, c.detail);
        parameters.insert(BrickWallFilter::kEdgeRoughness, c.roughness);
        parameters.insert(BrickWallFilter::kColorVariation, c.variation);
        parameters.insert(BrickWallFilter::kMortarThickness, c.thickness);
        parameters.insert(BrickWallFilter::kMortarDepth, c.depth);
        parameters.insert(BrickWallFilter::kHighlight, c.highlight);
        parameters.insert(BrickWallFilter::kFlatMortar, c.flat);
        const BufferPtr input = test::rampPicture<T>(kBrickWallBounds, c.channels);
        std::vector<BufferPtr> out;
        for (simd::CpuLevel level : test::cpuLevels()) {
            const simd::CpuLevelCap cap(level);
            out.push_back(test::renderEffect<T>(test::umbrella(), input, false, parameters));
        }
        for (std::size_t i = 1; i < out.size(); ++i)
            EXPECT_TRUE(test::sameSamples(*out[0], *out[i]))
                << simd::levelName(test::cpuLevels()[i]) << ", detail " << c.detail << ", highlight "
                << c.highlight << ", " << c.channels << " channels";
    }
}

} // namespace
