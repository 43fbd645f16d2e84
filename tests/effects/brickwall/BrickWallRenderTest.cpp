#include "EffectRenderTestSupport.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace
