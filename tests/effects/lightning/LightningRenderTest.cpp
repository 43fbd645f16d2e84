/*
 * Draws the lightning effect through its tiled render and its stage tasks, and checks the pixels
 * against a bolt built directly with BoltGenerator, against the input picture and between 8-bit
 * and 16-bit samples. Two typed tests run for both depths on a 150 × 100 picture; the last test
 * drives the stage by hand. The order there matters: createTasks reads the parameters into the
 * context, the parameters are then changed, and the tasks run last, so their result shows which
 * values they used.
 */
#include "EffectRenderTestSupport.h"
#include "effects/lightning/LightningFilter.h"
#include "effects/lightning/LightningRenderPipeline.h"
#include "effects/lightning/LightningRenderStageTask.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreLightning = test::RestoreEffect<LightningFilter>;

const Rect kLightningBounds(0, 0, 150, 100);

// Every sample starts at zero, so a non-zero sample after a render comes from the bolt. The memset
// begins at the bounds' corner and covers whole rows by rowBytes, which takes in any padding at
// the row ends.
template <class T> BufferPtr lightningDarkPicture() {
    auto buffer = std::make_shared<VTImageBuffer>(kLightningBounds, static_cast<int>(sizeof(T)), 3);
    std::memset(buffer->pixelAddress(0, 0), 0,
                std::size_t(buffer->rowBytes) * std::size_t(kLightningBounds.height()));
    return buffer;
}

template <class T> class LightningRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(LightningRender, SampleTypes);

// One bolt drawn over the whole picture at once is what the tasks draw part by part.
TYPED_TEST(LightningRender, TheTasksDrawTheOneBoltOfTheRender) {
    using T = TypeParam;
    RestoreLightning restore;
    const BufferPtr input = test::rampPicture<T>(kLightningBounds, 3);
    const ParameterMap p = test::effectDefaults<LightningFilter>();
    const BufferPtr tiled = test::renderTiled<T>(32, test::umbrella(), input, true, p);

    const LightningSettings s =
        LightningSettings::read(p, kLightningBounds, kLightningBounds, kLightningBounds);
    // The generator must get the values the render reads from the same parameters, seed included;
    // a difference in one of them breaks the exact comparison below.
    BoltGenerator bolt(kLightningBounds, s.branching, s.branchSpread, s.jaggedness, 4.0);
    bolt.generateBolt(s.start, s.end, s.taper, s.seed);
    Image<T> whole(PixelFormat::rgb(false), *input);
    auto expected = std::make_shared<VTImageBuffer>(kLightningBounds, static_cast<int>(sizeof(T)), 3);
    expected->copyRectFrom(kLightningBounds, *input);
    Image<T> out(PixelFormat::rgb(false), *expected);
    const SingleChannelImage<T> unread{Rect()};
    const DummyAbortTester never;
    // The depth is settled at compile time: the branch not taken is discarded, so render16 is not
    // asked to accept an 8-bit image, nor render8 a 16-bit one.
    if constexpr (sizeof(T) == 1)
        bolt.render8(out, kLightningBounds, 1.0, s.glowOpacity, s.glowWidth, s.flashSize, s.flashPerspective,
                     s.thickness, s.innerColor, s.outerColor, false, unread, never, nullptr, 0.0, 1.0);
    else
        bolt.render16(out, kLightningBounds, 1.0, s.glowOpacity, s.glowWidth, s.flashSize, s.flashPerspective,
                      s.thickness, s.innerColor, s.outerColor, false, unread, never, nullptr, 0.0, 1.0);
    EXPECT_TRUE(test::sameSamples(*tiled, *expected));
    // Equality alone would also hold if neither side drew anything, so more than 500 of the 15000
    // pixels must differ from the input.
    EXPECT_GT(test::changedPixelsIn(*tiled, *input, kLightningBounds), 500);

    // Another seed, another bolt; the same seed, the same one.
    ParameterMap other = p;
    other.insert(LightningFilter::kSeed, 2);
    EXPECT_FALSE(test::sameSamples(*tiled, *test::renderTiled<T>(32, test::umbrella(), input, true, other)));
    // A tile size of 100000 exceeds the picture, which still has to match the 32-pixel tiles
    // sample for sample.
    EXPECT_TRUE(test::sameSamples(*tiled, *test::renderTiled<T>(100000, test::umbrella(), input, false, p)));
}

TYPED_TEST(LightningRender, TheBoltIgnoresTheSelectionAndSpansItsRectangle) {
    using T = TypeParam;
    RestoreLightning restore;
    const BufferPtr input = lightningDarkPicture<T>();
    ParameterMap p = test::effectDefaults<LightningFilter>();
    // With branching, glow and flash at zero, light spilling sideways cannot upset the check that
    // nothing changes from column 90 on.
    p.insert(LightningFilter::kBranching, 0);
    p.insert(LightningFilter::kGlowWidth, 0);
    p.insert(LightningFilter::kFlashSize, 0);
    p.insert(LightningFilter::kTaper, false);
    // A selection of the left half: the bolt runs from 10 % to 90 % of it and is drawn over
    // unselected pixels as well.
    const Rect left(0, 0, 75, 100);
    const BufferPtr mask = test::leftColumnsMask<T>(kLightningBounds, 40);
    const BufferPtr out = test::renderTiled<T>(40, test::umbrella(), input, true, p, mask, left);
    // Columns 45 to 75 lie past the 40 masked columns but within the rectangle, so a change here
    // shows that the mask does not cut the bolt.
    EXPECT_GT(test::changedPixels(*out, *input, 45, 75, 3), 0);
    EXPECT_EQ(test::changedPixels(*out, *input, 90, 150, 3), 0);
    // The start and the end points are lit.
    EXPECT_GT(reinterpret_cast<const T*>(out->pixelAddress(8, 10))[0], 0);
    // 90 % of the 75 × 100 rectangle is (67.5, 90); the pixel read is the one just before that
    // point.
    EXPECT_GT(reinterpret_cast<const T*>(out->pixelAddress(67, 89))[0], 0);
}

TEST(LightningRenderTest, EightAndSixteenBitsDrawTheSameBolt) {
    RestoreLightning restore;
    const ParameterMap p = test::effectDefaults<LightningFilter>();
    const BufferPtr in8 = lightningDarkPicture<uchar>(), in16 = lightningDarkPicture<ushort>();
    const BufferPtr out8 = test::renderTiled<uchar>(48, test::umbrella(), in8, true, p);
    const BufferPtr out16 = test::renderTiled<ushort>(48, test::umbrella(), in16, true, p);
    const test::DepthDifference d = test::depthDifference(*out8, *out16);
    EXPECT_LE(d.below, 2);
    EXPECT_LE(d.above, 2);
}

// The tasks draw what createTasks read: a parameter changed afterwards does not reach them.
TEST(LightningRenderTest, TasksDrawTheBoltTheRenderBuiltBeforeThem) {
    ParameterMap parameters = test::effectDefaults<LightningFilter>();
    RenderContext<uchar> context;
    context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = context.outputRect =
        kLightningBounds;
    // The context holds a pointer, so the inserts made after createTasks are visible through it. A
    // task that read its parameters late would meet seed 99.
    context.parameters = &parameters;
    context.output = std::make_shared<Image<uchar>>(PixelFormat::rgb(false), kLightningBounds);
    context.output->fillRect(0, kLightningBounds);
    LightningRenderStage<uchar> stage(nullptr);
    const RenderStageTaskList<uchar> tasks = stage.createTasks(4, context);
    EXPECT_GT(tasks.size(), 1u);
    parameters.insert(LightningFilter::kSeed, 99);
    parameters.insert(LightningFilter::kPoints, QString());
    for (const auto& task : tasks)
        task->run();
    const LightningSettings& settings = renderSettings<LightningSettings>(context);
    EXPECT_EQ(settings.seed, 1);
    // The default points, 10 % to 90 % of the image (the context has no selection).
    EXPECT_NEAR(settings.start.x, 15.0, 1e-4);
    EXPECT_NEAR(settings.end.y, 90.0, 1e-4);
    EXPECT_GT(context.output->pixelPtr(15, 10)[0], 0);
}

} // namespace
