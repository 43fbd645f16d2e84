/*
 * Checks the pixels the shadow filter draws, running the same test bodies on 8-bit and 16-bit
 * samples. dropBy and mirroredBelow turn a placement into filter parameters with the blur switched
 * off, so shadow edges fall on known pixels and can be compared exactly. The tests hand such
 * parameters, with a picture and a shape, to the render helpers, to finalRender or straight to a
 * pipeline, and read the result back. One test draws nothing and instead asks the pipeline's
 * stages which input rectangle they need. The two shared rectangles decide where shape and shadow
 * lie.
 */
#include "EffectPassDriver.h"
#include "EffectRenderTestSupport.h"
#include "effects/shadow/ShadowFilter.h"
#include "effects/shadow/ShadowRenderStageTask.h"
#include "effects/shadow/ShadowValue.h"
#include "filter/values/ScaledValue.h"
#include "tests/support/BufferTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

const Rect kShadowBounds(0, 0, 60, 50);
// The shape is 20 wide and 14 high and leaves room for its shadows inside the picture: moved by
// (8, 6) it covers (18, 14, 38, 28), and mirrored below itself it ends at row 36 of 50. Expected
// rows and columns in the tests depend on these numbers.
const Rect kShadowShape(10, 8, 30, 22);

QString shadowFixedSize(double pixels) {
    // Size parameters are stored as text, so a pixel count has to go through ScaledValue's own
    // format.
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

// A drop shadow moved by (dx, dy) pixels, unblurred, fully opaque, black.
ParameterMap dropBy(double dx, double dy) {
    ShadowValue v;
    v.dropShadow = true;
    // Even entries are x and odd ones y, so dropBy(8, 6) stores 8, 6, 8, 6 and so on. Giving the
    // four corners equal pairs moves the shape without bending it.
    for (int i = 0; i < 8; ++i)
        v.cornerOffsets[i] = ScaledValue(ScaledValue::kFixed, i % 2 ? dy : dx);
    // Defaults go in first, so the inserts below replace them and any key not named here keeps its
    // default.
    ParameterMap p = test::effectDefaults<ShadowFilter>();
    p.insert(ShadowFilter::kInPreview, v.toString());
    // The default blur is not zero and would soften the edges that the tests compare pixel by
    // pixel.
    p.insert(ShadowFilter::kOverallBlur, shadowFixedSize(0));
    p.insert(ShadowFilter::kOpacity, 100);
    return p;
}

// The shape mirrored below itself: its top edge lands one height below its bottom edge.
ParameterMap mirroredBelow(bool reflect) {
    ShadowValue v;
    // Entries are x, y pairs for the top left, top right, bottom left and bottom right corner, as
    // fractions of the shape's size. The top corners go down by 2 × 14 = 28 rows, from 8 to 36,
    // while the bottom ones stay at 22, so the shadow fills rows 22 to 35 upside down.
    const double fractions[8] = {0, 2, 0, 2, 0, 0, 0, 0};
    std::copy(fractions, fractions + 8, v.cornerFractions);
    ParameterMap p = test::effectDefaults<ShadowFilter>();
    p.insert(ShadowFilter::kInPreview, v.toString());
    p.insert(ShadowFilter::kOverallBlur, shadowFixedSize(0));
    // Unlike a drop shadow, this mode also applies a perspective blur and a fade, so both must be
    // zero for flat colour and sharp edges.
    p.insert(ShadowFilter::kPerspectiveBlur, shadowFixedSize(0));
    p.insert(ShadowFilter::kFadeOut, 0);
    p.insert(ShadowFilter::kOpacity, 100);
    p.insert(ShadowFilter::kReflectSelectionColor, reflect);
    return p;
}

template <class T> const T* at(const VTImageBuffer& b, int x, int y) {
    // Points at the first channel of the pixel, with x and y in picture coordinates. The cast is
    // unchecked: T must match the sample size the buffer was created with.
    return reinterpret_cast<const T*>(b.pixelAddress(x, y));
}

template <class T> RenderPipeline<T>& shadowPipelineOf(ShadowFilter& filter) {
    // The branch has to be resolved at compile time: the two pipelines have different types, and a
    // plain if would also compile the return that does not match RenderPipeline<T>.
    if constexpr (sizeof(T) == 1)
        return *filter.renderPipeline8();
    else
        return *filter.renderPipeline16();
}

// The fixture holds no state; it is there to give each test body its sample type as TypeParam.
template <class T> class ShadowRender : public ::testing::Test {};
using Depths = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(ShadowRender, Depths);

} // namespace

TYPED_TEST(ShadowRender, DropShadowIsTheShapeMovedAndKeptBehindIt) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kShadowBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kShadowShape, kShadowShape);
    const BufferPtr out =
        test::renderTiled<T>(16, test::umbrella(), input, true, dropBy(8, 6), mask, kShadowShape);
    // The expected picture is worked out per pixel: black inside the moved rectangle but outside
    // the shape, unchanged input elsewhere. At (20, 16) both rectangles overlap and the input must
    // win; at (33, 25) only the moved one applies, so the pixel is black.
    Rect moved = kShadowShape;
    moved.translate(IntPoint{8, 6});
    for (int y = kShadowBounds.top; y < kShadowBounds.bottom; ++y)
        for (int x = kShadowBounds.left; x < kShadowBounds.right; ++x) {
            const IntPoint p{x, y};
            const bool shadowed = moved.contains(p) && !kShadowShape.contains(p);
            // An assertion rather than an expectation, so the test stops at the first wrong sample
            // instead of reporting up to 9000 of them.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(at<T>(*out, x, y)[c], shadowed ? T(0) : at<T>(*input, x, y)[c]) << x << "," << y;
        }
}

// Covers three ways to end with an untouched picture: opacity 0, a shadow hidden by an opaque
// picture, and a shape with no area.
TYPED_TEST(ShadowRender, NoOpacityOrNoShapeLeavesThePicture) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kShadowBounds, 4);
    const BufferPtr mask = test::blockMask<T>(kShadowShape, kShadowShape);
    // Both colour modes are tried, because a reflection takes its colours from the picture and a
    // plain shadow does not.
    for (bool reflect : {false, true}) {
        ParameterMap p = mirroredBelow(reflect);
        p.insert(ShadowFilter::kOpacity, 0);
        EXPECT_TRUE(test::sameSamples(
            *input, *test::renderEffect<T>(test::umbrella(), input, true, p, mask, kShadowShape)));
    }
    // Without a selection the shape is the whole opaque picture, which covers its own shadow.
    const BufferPtr opaque = test::rampPicture<T>(kShadowBounds, 3);
    EXPECT_TRUE(
        test::sameSamples(*opaque, *test::renderEffect<T>(test::umbrella(), opaque, true, dropBy(5, 5))));

    // A shape without width: no placement, whatever tiles a preview asks for.
    const std::unique_ptr<Image<T>> picture = test::passPicture<T>(kShadowBounds);
    ShadowFilter filter;
    RenderPipeline<T>& pipeline = shadowPipelineOf<T>(filter);
    for (bool reflect : {false, true}) {
        const ParameterMap p = mirroredBelow(reflect);
        // The stages depend on the parameters, so they are built again for each map before the
        // pass is driven.
        pipeline.buildStages(p);
        test::EffectPass<T> pass;
        pass.picture = picture.get();
        // Left and right are both 20: the width is 0 although the height is 20.
        pass.shape = Rect(20, 10, 20, 30);
        // The pass keeps a bare pointer, so p has to outlive it; both last until the end of this
        // loop round.
        pass.parameters = &p;
        const std::shared_ptr<Image<T>> result = test::driveEffectPass(pipeline, pass, 25);
        // Rows are compared one at a time, 3 × 60 samples each, so bytes between rows never enter
        // the comparison.
        for (int y = kShadowBounds.top; y < kShadowBounds.bottom; ++y)
            ASSERT_EQ(
                std::memcmp(result->rowPtr(y), picture->rowPtr(y), sizeof(T) * 3 * kShadowBounds.width()), 0);
    }
}

TYPED_TEST(ShadowRender, ReflectionCarriesTheSelectionsColours) {
    using T = TypeParam;
    constexpr T full = SampleTraits<T>::full;
    // White with a red block as the shape.
    auto input = std::make_shared<VTImageBuffer>(kShadowBounds, static_cast<int>(sizeof(T)), 3);
    // Red and white differ in channels 1 and 2 but share a full channel 0. Channel 0 therefore
    // tells a red reflection from a black shadow, and channel 1 tells either of them from the
    // white background.
    for (int y = kShadowBounds.top; y < kShadowBounds.bottom; ++y)
        for (int x = kShadowBounds.left; x < kShadowBounds.right; ++x) {
            T* p = reinterpret_cast<T*>(input->pixelAddress(x, y));
            const bool red = kShadowShape.contains(IntPoint{x, y});
            p[0] = full;
            p[1] = p[2] = red ? T(0) : full;
        }
    const BufferPtr mask = test::blockMask<T>(kShadowShape, kShadowShape);
    const BufferPtr reflected =
        test::renderTiled<T>(16, test::umbrella(), input, true, mirroredBelow(true), mask, kShadowShape);
    const BufferPtr shadowed =
        test::renderTiled<T>(16, test::umbrella(), input, true, mirroredBelow(false), mask, kShadowShape);
    // Under the shape's middle, a shape's height down, and inside the shape itself.
    for (int y : {kShadowShape.bottom + 2, kShadowShape.bottom + 10}) {
        // Column 20 is halfway between 10 and 30, and rows 24 and 32 both lie in the mirrored span
        // of 22 to 35.
        const T* r = at<T>(*reflected, 20, y);
        EXPECT_EQ(r[0], full);
        EXPECT_EQ(r[1], 0);
        const T* s = at<T>(*shadowed, 20, y);
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(s[1], 0);
    }
    // Row 38 is past the mirror's end at 36, so the white background must show.
    EXPECT_EQ(at<T>(*reflected, 20, kShadowShape.bottom + 16)[1], full) << "below the mirrored shape";
    // Row 11 is inside the shape, which has to stay red even when its shadow is black.
    EXPECT_EQ(at<T>(*shadowed, 20, kShadowShape.top + 3)[1], 0) << "the red shape itself";
    EXPECT_EQ(at<T>(*shadowed, 20, kShadowShape.top + 3)[0], full);
}

TYPED_TEST(ShadowRender, ALayersOwnPixelsCoverItsShadow) {
    using T = TypeParam;
    constexpr T full = SampleTraits<T>::full;
    // A grey layer, opaque over the shape and transparent elsewhere; its transparency is the mask.
    auto input = std::make_shared<VTImageBuffer>(kShadowBounds, static_cast<int>(sizeof(T)), 4);
    // The colour is the same grey everywhere, also where the layer is transparent, so channel 3
    // alone marks the shape.
    for (int y = kShadowBounds.top; y < kShadowBounds.bottom; ++y)
        for (int x = kShadowBounds.left; x < kShadowBounds.right; ++x) {
            T* p = reinterpret_cast<T*>(input->pixelAddress(x, y));
            p[0] = p[1] = p[2] = full / 2;
            p[3] = kShadowShape.contains(IntPoint{x, y}) ? full : T(0);
        }
    const BufferPtr mask = test::blockMask<T>(kShadowShape, kShadowShape);
    auto output = std::make_shared<VTImageBuffer>(kShadowBounds, static_cast<int>(sizeof(T)), 4);
    // The output starts as a copy of the layer, so a pixel the render does not write still holds
    // the layer's value.
    output->copyRectFrom(kShadowBounds, *input);
    const RenderRequest request(nullptr, nullptr, test::umbrella(), 1.0, true, dropBy(8, 6), true, false,
                                PixelFormat::rgb(true), kShadowBounds, kShadowShape, kShadowBounds, 0, 0,
                                input, output, mask, mask);
    // If the render does not finish, the pixel checks below mean nothing, so the test ends here.
    ASSERT_EQ(finalRender(request), kResultDone);
    Rect moved = kShadowShape;
    moved.translate(IntPoint{8, 6});
    // The four points are (33, 25) in the shadow alone, (12, 10) in the shape alone, (28, 20) in
    // both, and (2, 2) in neither. Testing the shape first in the branches below gives it
    // precedence where the two overlap.
    for (const IntPoint p : {IntPoint{kShadowShape.right + 3, kShadowShape.bottom + 3},
                             IntPoint{kShadowShape.left + 2, kShadowShape.top + 2},
                             IntPoint{kShadowShape.right - 2, kShadowShape.bottom - 2}, IntPoint{2, 2}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const T* o = at<T>(*output, p.x, p.y);
        if (kShadowShape.contains(p)) {
            EXPECT_EQ(o[0], full / 2);
            EXPECT_EQ(o[3], full);
        } else if (moved.contains(p)) {
            EXPECT_EQ(o[0], 0);
            EXPECT_EQ(o[3], full);
        } else {
            // Colour does not matter in a fully transparent pixel, so only the transparency is
            // checked.
            EXPECT_EQ(o[3], 0);
        }
    }
}

TYPED_TEST(ShadowRender, SetupReadsThePictureOnlyForAReflectionUntilItIsBuilt) {
    using T = TypeParam;
    ShadowFilter filter;
    RenderPipeline<T>* pipeline = &shadowPipelineOf<T>(filter);
    for (bool reflect : {false, true}) {
        const ParameterMap p = mirroredBelow(reflect);
        pipeline->buildStages(p);
        ASSERT_EQ(pipeline->stages().size(), 2u);
        // A new context for each round, so the built flag set further down does not carry over to
        // the next mode.
        RenderContext<T> context;
        context.parameters = &p;
        context.maskRect = context.scaledMaskRect = kShadowShape;
        Rect input;
        pipeline->stages()[0]->inputRectForOutput(Rect(0, 0, 5, 5), kShadowShape, context, IntSize{60, 50},
                                                  input);
        // The first stage asks for the whole shape, whatever output rectangle it is given, because
        // a reflection needs the shape's colours. A plain shadow needs none and asks for an empty
        // rectangle.
        EXPECT_EQ(input, reflect ? kShadowShape : Rect());
        // Set by hand to stand for a shape that is already prepared; from then on the stage must
        // ask for nothing. In the reflection round input still holds the shape here, so the empty
        // result also shows that the call overwrites it.
        context.renderSlots->template slot<ShadowShape<T>>().built = true;
        pipeline->stages()[0]->inputRectForOutput(Rect(0, 0, 5, 5), kShadowShape, context, IntSize{60, 50},
                                                  input);
        EXPECT_EQ(input, Rect());
        pipeline->stages()[1]->inputRectForOutput(Rect(0, 40, 5, 45), kShadowShape, context, IntSize{60, 50},
                                                  input);
        // The second stage needs the output area joined with the shape: (0, 40, 5, 45) and (10, 8,
        // 30, 22) give (0, 8, 30, 45).
        EXPECT_EQ(input, Rect(0, 8, 30, 45));
    }
}

TYPED_TEST(ShadowRender, ReadsOnlyWhatItsModeUsesAndKeepsOpacityInRange) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kShadowBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kShadowShape, kShadowShape);
    ParameterMap drop = dropBy(4, 3);
    drop.insert(ShadowFilter::kOverallBlur, shadowFixedSize(2));
    drop.insert(ShadowFilter::kOpacity, 80);
    const BufferPtr plain = test::renderTiled<T>(16, test::umbrella(), input, true, drop, mask, kShadowShape);
    // Guards the comparisons below: if no shadow were drawn at all, they would pass without
    // proving anything.
    EXPECT_FALSE(test::sameSamples(*plain, *input));

    // Drop-shadow mode has no fade, perspective blur or reflection.
    ParameterMap ignored = drop;
    // These values would change the result visibly in the other mode, so equal samples show that a
    // drop shadow does not use them.
    ignored.insert(ShadowFilter::kFadeOut, 100);
    ignored.insert(ShadowFilter::kPerspectiveBlur, shadowFixedSize(40));
    ignored.insert(ShadowFilter::kReflectSelectionColor, true);
    EXPECT_TRUE(test::sameSamples(
        *plain, *test::renderTiled<T>(16, test::umbrella(), input, true, ignored, mask, kShadowShape)));

    // A stored opacity above 100 draws as 100, not past full scale.
    ParameterMap full = drop, over = drop;
    full.insert(ShadowFilter::kOpacity, 100);
    over.insert(ShadowFilter::kOpacity, 150);
    EXPECT_TRUE(test::sameSamples(
        *test::renderTiled<T>(16, test::umbrella(), input, true, full, mask, kShadowShape),
        *test::renderTiled<T>(16, test::umbrella(), input, true, over, mask, kShadowShape)));
}

TYPED_TEST(ShadowRender, FadeOutThinsTheShadowTowardItsFarEnd) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kShadowBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kShadowShape, kShadowShape);
    ParameterMap p = mirroredBelow(false);
    p.insert(ShadowFilter::kFadeOut, 100);
    const BufferPtr out = test::renderTiled<T>(16, test::umbrella(), input, true, p, mask, kShadowShape);
    // Sums how much darker the first two channels became at column 20; 0 means that no shadow is
    // visible in that row.
    const auto darkening = [&](int y) {
        return int(at<T>(*input, 20, y)[0]) - int(at<T>(*out, 20, y)[0]) + int(at<T>(*input, 20, y)[1]) -
               int(at<T>(*out, 20, y)[1]);
    };
    // The mirror's near end shows the shape's bottom rows, its far end the top rows, faded out.
    const int nearEnd = darkening(kShadowShape.bottom + 1),
              farEnd = darkening(kShadowShape.bottom + kShadowShape.height() - 1);
    // The near row is 23 and the far one 35, the last row of the mirror. The factor of 5 asks for
    // a clear decline without fixing the exact fade curve.
    EXPECT_GT(nearEnd, 0);
    EXPECT_GE(farEnd, 0);
    EXPECT_GT(nearEnd, 5 * farEnd);
    p.insert(ShadowFilter::kFadeOut, 0);
    const BufferPtr unfaded = test::renderTiled<T>(16, test::umbrella(), input, true, p, mask, kShadowShape);
    // Without the fade the same far row is fully black, so its faintness above comes from the fade
    // and not from the placement.
    EXPECT_EQ(at<T>(*unfaded, 20, kShadowShape.bottom + kShadowShape.height() - 1)[0], 0);
}
