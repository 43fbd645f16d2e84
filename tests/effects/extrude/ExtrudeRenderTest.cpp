/*
 * Checks the pixels of the Extrude effect, both through its full pipeline and through the
 * functions that make up the side faces. ExtrudeSettings::read turns the parameters into numbers,
 * makeExtrudeSideColors prepares colours, a mask and a work area from them, and extrudeSideFaces
 * sweeps scaled and shifted copies of those over an area. The finished render shows the untouched
 * picture as the front face on top. Most checks are templates run for both uchar and ushort, and
 * several use the same block with hard edges. The last test drives the first stage by hand,
 * because it is about what one tile leaves behind for the next.
 */
#include "EffectFilterTestSupport.h"
#include "EffectPassDriver.h"
#include "effects/extrude/ExtrudeFilter.h"
#include "effects/extrude/ExtrudeSettings.h"
#include "effects/extrude/ExtrudeSideColors.h"
#include "effects/extrude/ExtrudeSweep.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/ImageSampling.h"
#include "filter/values/VTColorText.h"
#include "image/SampleTraits.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lustrane;

namespace {

// The block has 40 pixels free at its right and 50 above, enough for a back face moved up and to
// the right by about 14 pixels along each axis.
const Rect kExtrudeBounds(0, 0, 120, 110);
const Rect kBlock(40, 50, 80, 90);

// Samples are stored for the shape's rectangle only; outsideValue 0 makes the rest of the picture
// count as unselected.
template <class T> std::unique_ptr<SingleChannelImage<T>> blockMask(const Rect& shape) {
    auto mask = std::make_unique<SingleChannelImage<T>>(shape);
    mask->outsideValue = 0;
    mask->fillRect(SampleTraits<T>::full, shape);
    return mask;
}

template <class T> std::unique_ptr<Image<T>> uniformPicture(int r, int g, int b) {
    auto image = std::make_unique<Image<T>>(PixelFormat::rgb(), kExtrudeBounds);
    Pixel<T> p(PixelFormat::rgb());
    p[0] = test::passSample<T>(r);
    p[1] = test::passSample<T>(g);
    p[2] = test::passSample<T>(b);
    image->fillRectWithPixel(p, kExtrudeBounds);
    return image;
}

// Up and to the right by 20 full-size pixels, hard edges.
ParameterMap sharpParameters() {
    ParameterMap map = test::ownDefaults<ExtrudeFilter>();
    // 20 pixels at 45 degrees are about 14.1 to the right and 14.1 up. Taper keeps its default of
    // 10, so the back face is also a little larger than the block.
    map.insert(ExtrudeFilter::kInPreview, QStringLiteral("45|20 1179870840"));
    map.insert(ExtrudeFilter::kSmoothness, QStringLiteral("0 1179869540"));
    return map;
}

// Runs the whole effect over the picture in tiles of the given size. The mask may be null, which
// goes with an empty shape. The pass holds only pointers, so picture, mask and map must outlive
// the call, which they do as the caller's objects.
template <class T>
std::shared_ptr<Image<T>> extrudeRender(const Image<T>& picture, const SingleChannelImage<T>* mask,
                                        const Rect& shape, const ParameterMap& map, int tile = 48) {
    // The filter is kept between calls of the same sample type, so the stages are built again
    // below from this call's map.
    static ExtrudeFilter filter;
    RenderPipeline<T>* pipeline = nullptr;
    // The two calls return pointers to different pipeline types. With if constexpr the branch for
    // the other type is dropped; with a plain if it would not compile.
    if constexpr (sizeof(T) == 1)
        pipeline = filter.renderPipeline8();
    else
        pipeline = filter.renderPipeline16();
    pipeline->buildStages(map);
    test::EffectPass<T> pass{&picture, mask, shape, &map};
    return test::driveEffectPass(*pipeline, pass, tile);
}

// Counts channels by the first picture's format, so the second must have at least as many, and the
// point must lie in both.
template <class T> bool extrudeSamePixel(const Image<T>& a, const Image<T>& b, int x, int y) {
    for (int c = 0; c < a.format.totalChannels; ++c)
        if (a.pixelPtr(x, y)[c] != b.pixelPtr(x, y)[c])
            return false;
    return true;
}

// Probes one pixel for each side of the block. With the 120 by 110 picture, the default tile of 48
// cuts through the block, while 1000 covers it in one go, so equal results mean no seams.
template <class T> void expectSidesOnlyTowardsTheBackFace() {
    const auto picture = test::passPicture<T>(kExtrudeBounds);
    const auto mask = blockMask<T>(kBlock);
    const ParameterMap map = sharpParameters();
    const auto out = extrudeRender(*picture, mask.get(), kBlock, map);
    // Up and right of the block: side faces; inside it: the picture itself; down and left: untouched.
    EXPECT_FALSE(extrudeSamePixel(*out, *picture, 85, 45));
    EXPECT_FALSE(extrudeSamePixel(*out, *picture, 82, 60));
    EXPECT_TRUE(extrudeSamePixel(*out, *picture, 60, 70));
    EXPECT_TRUE(extrudeSamePixel(*out, *picture, 30, 95));
    EXPECT_TRUE(extrudeSamePixel(*out, *picture, 35, 70));
    EXPECT_TRUE(extrudeSamePixel(*out, *picture, 60, 95));
    // The same pixels whatever the tiles.
    EXPECT_TRUE(test::sameSamples(*out, *extrudeRender(*picture, mask.get(), kBlock, map, 1000)));
}

TEST(ExtrudeRenderTest, SidesGrowOnlyTowardsTheBackFaceForAnyTiling) {
    expectSidesOnlyTowardsTheBackFace<uchar>();
    expectSidesOnlyTowardsTheBackFace<ushort>();
}

// Distance and taper are both 0, so the back face coincides with the front face and there is
// nothing to sweep. Smoothness stays at its default of 50, which means that even soft front edges
// must blend back into the same picture.
template <class T> void expectTransparentSides() {
    const auto picture = test::passPicture<T>(kExtrudeBounds);
    const auto mask = blockMask<T>(kBlock);
    ParameterMap map = test::ownDefaults<ExtrudeFilter>();
    map.insert(ExtrudeFilter::kInPreview, QStringLiteral("45|0 1179869540"));
    map.insert(ExtrudeFilter::kTaper, 0);
    // The front face over the copy of the picture is the picture.
    EXPECT_TRUE(test::sameSamples(*extrudeRender(*picture, mask.get(), kBlock, map), *picture));

    // The finished render cannot show whether the side faces were transparent or merely hidden, so
    // they are made directly here and their alpha, channel 3, is checked.
    const ExtrudeSettings s = ExtrudeSettings::read(map, kBlock, kExtrudeBounds, 1.0);
    EXPECT_TRUE(ExtrudeSteps(s).steps.empty());
    const ExtrudeSideColors<T> side =
        makeExtrudeSideColors<T>(s, *picture, mask.get(), DummyAbortTester(), nullptr);
    const auto faces = extrudeSideFaces(s, side, side.workArea, DummyAbortTester(), nullptr);
    for (int y = faces->bounds().top; y < faces->bounds().bottom; ++y)
        for (int x = faces->bounds().left; x < faces->bounds().right; ++x)
            ASSERT_EQ(faces->pixelPtr(x, y)[3], 0) << x << "," << y;
}

TEST(ExtrudeRenderTest, NoDistanceAndNoTaperGiveTransparentSides) {
    expectTransparentSides<uchar>();
    expectTransparentSides<ushort>();
}

template <class T> void expectEmptyShapeKeepsThePicture() {
    const auto picture = test::passPicture<T>(kExtrudeBounds);
    const ParameterMap map = sharpParameters();
    // T is spelled out because it cannot be deduced from nullptr.
    EXPECT_TRUE(test::sameSamples(*extrudeRender<T>(*picture, nullptr, Rect(), map), *picture));
    // An empty shape yields no steps although the distance is still 20 pixels.
    EXPECT_TRUE(ExtrudeSteps(ExtrudeSettings::read(map, Rect(), kExtrudeBounds, 1.0)).steps.empty());
}

TEST(ExtrudeRenderTest, AnEmptyShapeLeavesThePicture) {
    expectEmptyShapeKeepsThePicture<uchar>();
    expectEmptyShapeKeepsThePicture<ushort>();
}

// The sweep as plainly written: every step at every pixel, sampling wherever the mask is not 0.
template <class T>
std::unique_ptr<Image<T>> plainSweep(const ExtrudeSettings& s, const ExtrudeSideColors<T>& side,
                                     const Rect& area) {
    constexpr int full = SampleTraits<T>::full;
    // Steps run from the nearest copy to the farthest. The loop below starts at index 2, so the
    // first two entries are not drawn, and a list of two or fewer entries leaves the pixel
    // transparent.
    const ExtrudeSteps sweep(s);
    auto out = std::make_unique<Image<T>>(side.colours->format, area);
    Pixel<T> t(side.colours->format);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            // Colour and alpha add up here with alpha already multiplied in. Alpha cannot pass
            // full, and once it equals full a further copy would add t - t * full / full = 0, so
            // stopping there changes nothing.
            int g[4] = {0, 0, 0, 0};
            for (std::size_t i = 2; i < sweep.steps.size() && g[3] != full; ++i) {
                const auto& st = sweep.steps[i];
                // Goes backwards from the output pixel to the point of the front face that lands
                // on it. With a step centre of 70, an inverse scale of 0.5 and a sweep centre of
                // 60, x = 80 reads from 60 + (80 - 70) * 0.5 = 65.
                const double p[2] = {sweep.centreX + (x - st.centreX) * st.inverseScale,
                                     sweep.centreY + (y - st.centreY) * st.inverseScale};
                if (sampleBilinear(*side.mask, p) == 0)
                    continue;
                sampleBilinear(*side.colours, p[0], p[1], t);
                // The new copy goes under what is there, so it shows only through the remaining
                // transparency. In uchar with a = 155 and t[c] = 100, the integer division gives
                // 60 and 40 is added. An exact match with the fast sweep depends on this rounding.
                const int a = g[3];
                for (int c = 0; c < 4; ++c)
                    g[c] += t[c] - t[c] * a / full;
            }
            for (int c = 0; c < 4; ++c)
                out->pixelPtr(x, y)[c] = static_cast<T>(g[c]);
        }
    // The sums have alpha multiplied in, so the format is set to say so before they are turned
    // into straight alpha.
    out->format.straightAlpha = 0;
    unpremultiply(*out);
    return out;
}

// Compares extrudeSideFaces with plainSweep sample for sample, with no tolerance. The cases point
// up to the right, to the left and slightly down, and straight down, with growing taper, so that
// both shift and scale of the steps matter.
template <class T> void expectSweepMatchesThePlainSweep() {
    const auto picture = test::passPicture<T>(kExtrudeBounds);
    const Rect shape(30, 40, 70, 80);
    const auto mask = test::passEllipse<T>(shape);
    struct Case {
        const char* towards;
        int taper;
    };
    const Case cases[] = {{"45|20 1179870840", 10}, {"200|15 1179870840", 60}, {"270|3 1179870840", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.towards);
        ParameterMap map = sharpParameters();
        map.insert(ExtrudeFilter::kInPreview, QString::fromLatin1(c.towards));
        map.insert(ExtrudeFilter::kTaper, c.taper);
        const ExtrudeSettings s = ExtrudeSettings::read(map, shape, kExtrudeBounds, 1.0);
        const ExtrudeSideColors<T> side =
            makeExtrudeSideColors<T>(s, *picture, mask.get(), DummyAbortTester(), nullptr);
        const auto fast = extrudeSideFaces(s, side, side.workArea, DummyAbortTester(), nullptr);
        EXPECT_EQ(fast->bounds(), side.workArea);
        EXPECT_TRUE(test::sameSamples(*fast, *plainSweep(s, side, side.workArea)));
        // A part of the area is swept as the whole area is there.
        const Rect part(50, 30, 90, 60);
        // The work area depends on the settings and need not contain the whole part, so the part
        // is clipped to it first.
        const Rect inside = Rect::intersected(part, side.workArea);
        const auto some = extrudeSideFaces(s, side, inside, DummyAbortTester(), nullptr);
        EXPECT_EQ(some->bounds(), inside);
        Image<T> view(*fast, inside);
        EXPECT_TRUE(test::sameSamples(*some, view));
    }
}

TEST(ExtrudeRenderTest, SweepLaysEveryCopyUnderTheNearerOnesUntilOpaque) {
    expectSweepMatchesThePlainSweep<uchar>();
    expectSweepMatchesThePlainSweep<ushort>();
}

template <class T> void expectSideColours() {
    const auto mask = blockMask<T>(kBlock);
    struct Case {
        const char* name;
        QString fill;
        int r, g, b;
        bool grey; // else red only
    };
    // The fill text is "mode|colour". Red against a grey picture tells the two sources apart: the
    // fill gives red only, the picture gives three equal channels.
    const QString red = colorToString(VTColor::fromRgb(255, 0, 0));
    const Case cases[] = {
        {"first colour", QStringLiteral("1718174256|") + red, 90, 90, 90, false},
        {"transparent mode takes the first colour too", QStringLiteral("1718174257|") + red, 90, 90, 90,
         false},
        {"the picture's colours", QStringLiteral("1718174258|") + red, 90, 90, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = uniformPicture<T>(c.r, c.g, c.b);
        ParameterMap map = sharpParameters();
        map.insert(ExtrudeFilter::kSideColor, c.fill);
        // The default highlight is white and would add green and blue to the red sides.
        map.insert(ExtrudeFilter::kHighlightBrightness, 0);
        const auto out = extrudeRender(*picture, mask.get(), kBlock, map);
        // This pixel is just right of and above the block's top right corner, on the side faces.
        const T* side = out->pixelPtr(84, 46);
        if (c.grey) {
            EXPECT_EQ(side[0], side[1]);
            EXPECT_EQ(side[1], side[2]);
            // The shadowing is still at its default of 50, so the picture's grey arrives darker
            // than it went in.
            EXPECT_LT(side[0], test::passSample<T>(90));
        } else {
            EXPECT_GT(side[0], 0);
            EXPECT_EQ(side[1], 0);
            EXPECT_EQ(side[2], 0);
        }
    }
}

TEST(ExtrudeRenderTest, SideFacesTakeTheFillOrThePicturesColours) {
    expectSideColours<uchar>();
    expectSideColours<ushort>();
}

template <class T> void expectShadowingDarkens() {
    const auto picture = uniformPicture<T>(200, 200, 200);
    const auto mask = blockMask<T>(kBlock);
    ParameterMap map = sharpParameters();
    map.insert(ExtrudeFilter::kHighlightBrightness, 0);
    // The lambda changes the shared map, so each call replaces the shadowing of the one before and
    // keeps the rest. It reads the colour at the block's centre, far from the edges.
    const auto deep = [&](int shadowing) {
        map.insert(ExtrudeFilter::kShadowing, shadowing);
        const ExtrudeSettings s = ExtrudeSettings::read(map, kBlock, kExtrudeBounds, 1.0);
        const ExtrudeSideColors<T> side =
            makeExtrudeSideColors<T>(s, *picture, mask.get(), DummyAbortTester(), nullptr);
        return int(side.colours->pixelPtr(60, 70)[0]);
    };
    const int none = deep(0);
    EXPECT_GT(none, 0);
    // Shadowing falls off linearly and reaches black at 200: a colour of 200 would become 100 at
    // shadowing 100. The tolerance of 1 covers rounding.
    EXPECT_NEAR(deep(100), none / 2, 1);
    EXPECT_EQ(deep(200), 0);
}

TEST(ExtrudeRenderTest, ShadowingDarkensTheSides) {
    expectShadowingDarkens<uchar>();
    expectShadowingDarkens<ushort>();
}

TEST(ExtrudeRenderTest, HeightFieldRampsOverTenPixelsInsideTheEdge) {
    const auto mask = blockMask<uchar>(Rect(0, 0, 60, 60));
    // A single row, about 30 pixels from the top and bottom edges, so near its start only the left
    // edge counts.
    const Rect rect(-2, 29, 40, 30);
    // With a ramp of 10, column 1 has height 0.15 and column -1 has -0.05; with 2.5 they have 0.6
    // and -0.2. Column -2 is back at exactly 0 and column 30 is held at 1.
    for (double ramp : {10.0, 2.5}) {
        SCOPED_TRACE(ramp);
        const auto h = extrudeHeightField(*mask, rect, ramp, DummyAbortTester(), nullptr);
        EXPECT_FLOAT_EQ(h->at(-2, 29), 0.0f);
        EXPECT_FLOAT_EQ(h->at(30, 29), 1.0f);
        // Column x sits x + 0.5 pixels inside the edge at threshold 127.5.
        EXPECT_NEAR(h->at(1, 29), 1.5 / ramp, 1e-5);
        // Just outside, a slight dip.
        EXPECT_NEAR(h->at(-1, 29), -0.5 / ramp, 1e-5);
    }
}

// The render's side colours are made at its first tile; the following tiles read no input for them.
TEST(ExtrudeRenderTest, SideColoursAreMadeOncePerRender) {
    ExtrudeFilter filter;
    RenderPipeline<uchar>& pipeline = *filter.renderPipeline8();
    const ParameterMap map = sharpParameters();
    pipeline.buildStages(map);
    ASSERT_EQ(pipeline.stages().size(), 2u);
    const auto picture = test::passPicture<uchar>(kExtrudeBounds);
    const auto mask = blockMask<uchar>(kBlock);
    const DummyAbortTester never;
    // The context keeps plain pointers to the mask, the map and the abort tester, which are
    // therefore declared before it and outlive it.
    RenderContext<uchar> context;
    context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = context.outputRect =
        kExtrudeBounds;
    context.maskRect = context.scaledMaskRect = kBlock;
    context.scaledMask = context.mask = mask.get();
    context.parameters = &map;
    context.abortTester = &never;
    RenderStage<uchar>& setup = *pipeline.stages()[0];

    const Rect first(0, 0, 60, 60);
    Rect input;
    setup.inputRectForOutput(first, kBlock, context, kExtrudeBounds.size(), input);
    ASSERT_FALSE(input.isEmpty());
    // The stage may ask for more than the picture holds, so the request is clipped before the
    // pixels are copied.
    auto in = std::make_shared<Image<uchar>>(PixelFormat::rgb(), input.intersected(kExtrudeBounds));
    in->copyOverlapFrom(*picture);
    context.input = in;
    context.output = std::make_shared<Image<uchar>>(PixelFormat::rgb(), first);
    const RenderStageTaskList<uchar> tasks = setup.createTasks(4, context);
    // One task is expected even though 4 is passed, so the colours are made once and not by
    // several tasks.
    ASSERT_EQ(tasks.size(), 1u);
    tasks[0]->run();
    ASSERT_TRUE(context.renderSlots->find<ExtrudeSideColors<uchar>>());

    setup.inputRectForOutput(Rect(60, 0, 120, 60), kBlock, context, kExtrudeBounds.size(), input);
    EXPECT_TRUE(input.isEmpty());
    // A fresh render makes its own.
    RenderContext<uchar> next = context;
    next.renderSlots = std::make_shared<RenderSlots>();
    setup.inputRectForOutput(Rect(60, 0, 120, 60), kBlock, next, kExtrudeBounds.size(), input);
    EXPECT_FALSE(input.isEmpty());
}

} // namespace
