/*
 * Checks what the star effect puts into pixels, from single ramp colours up to whole renders.
 * StarRamp and StarShape are built straight from a parameter map, while the render tests compare
 * an output buffer with its input or with another render. The typed tests run once for uchar and
 * once for ushort samples. The selection test also depends on a preference that is pinned before
 * each render.
 */
#include "EffectRenderTestSupport.h"
#include "effects/star/StarFilter.h"
#include "effects/star/StarRamp.h"
#include "effects/star/StarShape.h"
#include "sweep/EffectSweep.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
const Rect kStarBounds(0, 0, 91, 77);

// Typed suites need a fixture template; this one holds no state, so the tests share nothing
// through it.
template <class T> class StarRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(StarRender, SampleTypes);

TYPED_TEST(StarRender, OpacityGoesIntoTheRampAndStaysInRange) {
    using T = TypeParam;
    ParameterMap map = test::effectDefaults<StarFilter>();
    map.insert(StarFilter::kSingleColor, true);
    map.insert(StarFilter::kOpacity, 50);
    Pixel<T> p(PixelFormat::rgb(true));
    StarRamp<T>(map, PixelFormat::rgb(false)).colour(1234, p);
    // Half of 255 is 127.5 and is cut to 127, while 16-bit samples give 16384, half of 32768.
    EXPECT_EQ(*p.alphaSample(), sizeof(T) == 1 ? 127 : 16384);

    // A stored opacity past 100 reads as 100, for the gradient as for one colour.
    map.insert(StarFilter::kSingleColor, false);
    map.insert(StarFilter::kOpacity, 300);
    // Built while the map still says 300; the ramp it is compared with is built after the change
    // to 100.
    const StarRamp<T> wild(map, PixelFormat::rgb(false));
    map.insert(StarFilter::kOpacity, 100);
    const StarRamp<T> full(map, PixelFormat::rgb(false));
    Pixel<T> a(PixelFormat::rgb(true)), b(PixelFormat::rgb(true));
    for (int i : {0, 30000, 65535}) {
        wild.colour(i, a);
        full.colour(i, b);
        EXPECT_EQ(*a.alphaSample(), *b.alphaSample()) << i;
    }
    // b still holds the colour of the loop's last index, 65535, the far end of the ramp.
    EXPECT_EQ(*b.alphaSample(), 0); // the last 2 % fade out
    full.colour(0, b);
    EXPECT_EQ(*b.alphaSample(), SampleTraits<T>::full);
}

TEST(StarShapeTest, OrientationEighteenPutsTipOneStraightUp) {
    ParameterMap map = test::effectDefaults<StarFilter>();
    // The fields are direction, distance, orientation and radius, so this is a centred star of
    // radius 40. Its five default sides are 72° apart, which puts tip 1 at 18 + 72 = 90°.
    map.insert(StarFilter::kPlacement, QStringLiteral("0|0 1179870840|18|40 1179870840"));
    const Rect area(0, 0, 101, 101);
    const StarShape shape(map, area, area, 1.0);
    double depth = 0, r = 0;
    // Tip 1 at 90°: a point just inside it, and beside it toward the valley, at the same radius.
    EXPECT_TRUE(shape.depthAt(50, 50 - 37, depth, r));
    // Half a side step past the tip. At radius 37 this rounds to pixel (28, 20), which must lie
    // outside although (50, 13), equally far from the centre, lies inside.
    const double valleyAngle = (90.0 + 36.0) * 3.1415926535 / 180;
    EXPECT_FALSE(shape.depthAt(50 + static_cast<int>(std::lround(37 * std::cos(valleyAngle))),
                               50 - static_cast<int>(std::lround(37 * std::sin(valleyAngle))), depth, r));
    // The centre pixel is drawn like its neighbours.
    EXPECT_TRUE(shape.depthAt(50, 50, depth, r));
    EXPECT_GT(depth, 5.0);
}

TYPED_TEST(StarRender, FewerThanThreeSidesDrawATriangle) {
    using T = TypeParam;
    const auto filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kStarBounds, 3);
    ParameterMap map = test::effectDefaults<StarFilter>();
    map.insert(StarFilter::kSides, 3);
    const BufferPtr triangle = test::renderEffect<T>(filter, input, true, map);
    // The triangle must differ from the input, or the comparisons below would also pass for
    // renders that draw nothing.
    EXPECT_FALSE(test::sameSamples(*triangle, *input));
    for (int sides : {0, -4, 1}) {
        map.insert(StarFilter::kSides, sides);
        EXPECT_TRUE(test::sameSamples(*test::renderEffect<T>(filter, input, true, map), *triangle)) << sides;
    }
}

// Renders with the given pass (0 final, 1 preview) over a selection of the left columns.
template <class T> BufferPtr renderPass(int pass, const BufferPtr& input, const BufferPtr& mask) {
    auto output = std::make_shared<VTImageBuffer>(kStarBounds, static_cast<int>(sizeof(T)), input->channels);
    // Starting from a copy of the input lets pixels the render leaves alone count as unchanged.
    output->copyRectFrom(kStarBounds, *input);
    ParameterMap map = test::effectDefaults<StarFilter>();
    map.insert(StarFilter::kRadiate, false);
    const RenderRequest request(nullptr, nullptr, test::umbrella(), 1.0, true, map, false, false,
                                PixelFormat::rgb(false), kStarBounds, kStarBounds, kStarBounds, 0, pass,
                                input, output, mask, mask);
    // An EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value; after a failure the buffer is still returned.
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

TYPED_TEST(StarRender, AFinalRenderToItsOwnLayerIgnoresTheSelectionAPreviewNever) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kStarBounds, 3);
    const BufferPtr mask = test::leftColumnsMask<T>(kStarBounds, 45);
    for (int layer : {1, 2})
        for (int pass : {0, 1}) {
            // The trace number reads as layer, then pass: 20 is layer 2 in the final render.
            SCOPED_TRACE(layer * 10 + pass);
            // renderPass has no argument for the layer, so the preference has to be in place
            // before it is called.
            const test::PinnedPreferences pinned({{"FilterDialog", "Output On New Layer", layer}});
            const BufferPtr out = renderPass<T>(pass, input, mask);
            const int outside = test::changedPixels(*out, *input, 45, kStarBounds.right, 3);
            // The selected part has 45 * 77 = 3465 pixels, so 100 is a low floor that still proves
            // the star was drawn there.
            EXPECT_GT(test::changedPixels(*out, *input, 0, 45, 3), 100);
            // Of the four combinations only this one may draw past the mask; the other three must
            // leave the columns from 45 on exactly as they were.
            if (layer == 2 && pass == 0) {
                EXPECT_GT(outside, 100);
            } else {
                EXPECT_EQ(outside, 0);
            }
        }
}

} // namespace
