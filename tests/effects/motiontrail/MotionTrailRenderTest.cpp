/*
 * Tests the motion trail from its image levels up to whole renders. The level tests compare
 * samples exactly, with a blur that leaves the image alone. The row test lets prepareMotionTrail
 * fill a MotionTrailShared with levels and copies, draws those copies once through a slow
 * reference and once through drawTrailRow, and compares the bytes. The render tests send ramp
 * pictures through the whole filter and count changed pixels. Two globals, g_motionTrailBlur and
 * g_blurResult, choose the blur and its result for a replacement filter, so they must be set
 * before that filter is built or run.
 */
#include "EffectRenderTestSupport.h"
#include "effects/frame/SelectionMask.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "effects/motiontrail/MotionTrailLevels.h"
#include "effects/motiontrail/MotionTrailRenderStageTask.h"
#include "image/SampleTraits.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/smoothing/FixedPointSampling.h"
#include "tests/support/BufferTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Right and bottom are exclusive, so the shape covers columns 20 to 55 and rows 30 to 59: 36 by 30
// pixels, with free picture on all four sides for a trail to fall on.
const Rect kMotionTrailBounds(0, 0, 120, 90);
const Rect kMotionTrailShape(20, 30, 56, 60);

// Leaves the image untouched and reports success, so a level holds the exact integers of the step
// before the blur and can be compared without a tolerance.
VTResult motionTrailUnblurred(Image<ushort>&, double, const AbortTester&, bool, ProgressUpdateSink*, double,
                              double, int) {
    return kResultDone;
}

// For 16-bit samples full is 32768, not 65535. The added 127 keeps the ends exact: 255 gives
// (8355840 + 127) / 255 = 32768, and 0 stays 0.
template <class T> T motionTrailFromByte(int v8) {
    return static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
}

// A context over kMotionTrailBounds whose shape is the mask's rectangle.
template <class T>
RenderContext<T> shapeContext(const ParameterMap& parameters, const SingleChannelImage<T>* mask) {
    // The context stores the addresses of the parameters and the mask, so both must outlive it.
    // Without a mask the mask rectangles fall back to the whole bounds.
    RenderContext<T> c;
    c.imageBounds = c.wholeImageBounds = c.scaledImageBounds = c.outputRect = kMotionTrailBounds;
    c.maskRect = c.scaledMaskRect = mask ? mask->bounds() : kMotionTrailBounds;
    c.scaledMask = c.mask = mask;
    c.parameters = &parameters;
    return c;
}

TEST(MotionTrailLevels, ShapeLevelBeforeTheBlur) {
    const ParameterMap parameters = test::ownDefaults<MotionTrailFilter>();
    // Opaque 8-bit RGB without a selection: widened colours, full alpha inside, a clear border.
    Image<uchar> input(PixelFormat::rgb(), kMotionTrailShape);
    // The three channels differ by steps of 50 and the values change along both axes, so a swapped
    // channel or a shifted pixel shows up as a wrong sample.
    for (int y = kMotionTrailShape.top; y < kMotionTrailShape.bottom; ++y)
        for (int x = kMotionTrailShape.left; x < kMotionTrailShape.right; ++x)
            for (int c = 0; c < 3; ++c)
                input.pixelPtr(x, y)[c] = static_cast<uchar>((x * 7 + y * 3 + c * 50) % 256);
    SingleChannelImage<uchar> all(kMotionTrailShape);
    all.fill(255);
    const RenderContext<uchar> context = shapeContext<uchar>(parameters, &all);
    const auto level =
        makeTrailShapeLevel<uchar>(context, all, input, kMotionTrailShape, 3.025,
                                   kMotionTrailShape.inflated(8), &motionTrailUnblurred, nullptr);
    // The level keeps a margin of 8 pixels round the shape, here columns 12 to 63 and rows 22 to
    // 67.
    ASSERT_EQ(level->bounds(), kMotionTrailShape.inflated(8));
    EXPECT_EQ(level->format.totalChannels, 4);
    EXPECT_EQ(level->format.straightAlpha, 0);
    for (int y = level->bounds().top; y < level->bounds().bottom; ++y)
        for (int x = level->bounds().left; x < level->bounds().right; ++x) {
            const ushort* p = level->pixelPtr(x, y);
            // The samples joined by OR are 0 exactly when all four are 0, so one comparison covers
            // colour and alpha of a margin pixel.
            if (!kMotionTrailShape.contains(IntPoint{x, y})) {
                EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
                continue;
            }
            // Widening rounds to the nearest step: 255 gives (8355840 + 128) / 255 = 32768, and
            // 100 gives 12850.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(p[c], (input.pixelPtr(x, y)[c] * 32768 + 128) / 255);
            ASSERT_EQ(p[3], 32768);
        }

    // Colour 255 at alpha 128 under a selection of 255: 16448 both; with the layer's
    // transparency as the shape the mask is left out; a mask smaller than the shape reads clear.
    Image<uchar> half(PixelFormat::rgb(true), kMotionTrailShape);
    // Colour 255 with alpha 128 tells premultiplied from straight colour: premultiplied, the
    // colour drops to the alpha's 128 * 32768 / 255 = 16448, while straight colour would stay at
    // 32768.
    Pixel<uchar> px(half.format);
    px.fill(255);
    *px.alphaSample() = 128;
    half.fillWithPixel(px);
    SingleChannelImage<uchar> small(Rect(20, 30, 40, 60));
    small.fill(255);
    // Column 50 lies past this mask's right edge at 40, so a read there yields this value. It has
    // to be 0 for the right-hand check to find a clear pixel.
    small.outsideValue = 0;
    // A mask of zeros would wipe out the shape if it were applied, so finding 16448 with it proves
    // that the mask was left out.
    SingleChannelImage<uchar> none(kMotionTrailShape);
    none.fill(0);
    const struct {
        const SingleChannelImage<uchar>* mask;
        bool transparency;
        int alphaLeft, alphaRight; // at columns 25 and 50
    } cases[] = {{&all, false, 16448, 16448}, {&none, true, 16448, 16448}, {&small, false, 16448, 0}};
    for (const auto& c : cases) {
        RenderContext<uchar> cx = shapeContext<uchar>(parameters, c.mask);
        // shapeContext took this rectangle from the mask's own bounds. Set back to the full shape,
        // it keeps column 50 inside the shape even when the small mask ends at column 40.
        cx.scaledMaskRect = kMotionTrailShape;
        cx.transparencyIsMask = c.transparency;
        const auto l =
            makeTrailShapeLevel<uchar>(cx, *c.mask, half, kMotionTrailShape, 3.025,
                                       kMotionTrailShape.inflated(8), &motionTrailUnblurred, nullptr);
        EXPECT_EQ(l->pixelPtr(25, 40)[0], c.alphaLeft);
        EXPECT_EQ(l->pixelPtr(25, 40)[3], c.alphaLeft);
        EXPECT_EQ(l->pixelPtr(50, 40)[3], c.alphaRight);
    }
}

TEST(MotionTrailLevels, EachLevelHalvesTheShape) {
    const Rect shape(0, 0, 100, 60);
    // Each sample encodes its own position as x * 100 + y + c, so a value read from a later level
    // tells which pixel it came from. Negative columns in the margin wrap round in the cast, which
    // leaves large nonzero values there.
    Image<ushort> level0(PixelFormat::rgb(true), shape.inflated(8));
    for (int y = level0.bounds().top; y < level0.bounds().bottom; ++y)
        for (int x = level0.bounds().left; x < level0.bounds().right; ++x)
            for (int c = 0; c < 4; ++c)
                level0.pixelPtr(x, y)[c] = static_cast<ushort>(x * 100 + y + c);
    const DummyAbortTester never;
    // Passed by reference and doubled by each call, so the same variable has to go through both
    // calls in order: 1, then 2, then 4.
    int factor = 1;
    const auto level1 = makeNextTrailLevel(never, level0, shape, factor, 3.025, &motionTrailUnblurred);
    EXPECT_EQ(factor, 2);
    // The shape is halved without its margin and the full 8 pixels are added again, so the margin
    // does not shrink from level to level.
    EXPECT_EQ(level1->bounds(), Rect(0, 0, 50, 30).inflated(8));
    // Pixel (7, 5) is exactly pixel (14, 10) of the level before, 1400 + 10 + 2 = 1412. A mean
    // over neighbouring pixels would give another number.
    EXPECT_EQ(level1->pixelPtr(7, 5)[2], level0.pixelPtr(14, 10)[2]);
    // The margin of the new level starts clear. Its source position (-2, 10) holds a wrapped
    // nonzero value, so copying the old margin along would fail here.
    EXPECT_EQ(level1->pixelPtr(-1, 5)[2], 0);
    const auto level2 = makeNextTrailLevel(never, *level1, shape, factor, 3.025, &motionTrailUnblurred);
    EXPECT_EQ(factor, 4);
    EXPECT_EQ(level2->bounds(), Rect(0, 0, 25, 15).inflated(8));
    // Two halvings multiply the position by 4: (3, 2) comes from (6, 4) in level 1 and (12, 8) in
    // level 0, which holds 1208.
    EXPECT_EQ(level2->pixelPtr(3, 2)[0], level0.pixelPtr(12, 8)[0]);
}

// The plain way of drawing: one copy after another, each over its own rectangle, in rows.
void drawCopyByCopy(const MotionTrailShared& shared, Image<ushort>& acc) {
    // Alpha is taken to be the last channel; the skip test and the compositing below both rely on
    // that.
    const int n = acc.format.totalChannels;
    Pixel<ushort> a(acc.format), b(acc.format);
    // Maps a pixel position to a position in a level, as a 16.16 fixed-point number: with d = 21,
    // p = 20, s = 0.5 and c = 3 it gives 3.5 * 65536 = 229376. floor after adding 0.5 rounds
    // negative positions the same way as positive ones, where a plain cast would round them
    // towards zero.
    const auto fixed = [](float d, float p, float s, float c) {
        return static_cast<std::int32_t>(std::floor(((d - p) * s + c) * 65536.0f + 0.5f));
    };
    // The order matters: each copy goes under what is already in the accumulator, so earlier
    // copies in the list stay in front.
    for (const TrailCopyPlan& copy : shared.copies) {
        const Rect k = Rect::intersected(copy.rect, acc.bounds());
        const Image<ushort>& cur = *shared.levels[copy.level];
        // A copy is mixed from two neighbouring levels, so the level after its own must exist as
        // well.
        const Image<ushort>& next = *shared.levels[copy.level + 1];
        const TrailSampleTransform &tc = copy.current, &tn = copy.next;
        for (int y = k.top; y < k.bottom; ++y) {
            std::int32_t uc = fixed(float(k.left), tc.position.x, tc.stepX, tc.centre.x);
            std::int32_t un = fixed(float(k.left), tn.position.x, tn.stepX, tn.centre.x);
            const std::int32_t vc = fixed(float(y), tc.position.y, tc.stepY, tc.centre.y);
            const std::int32_t vn = fixed(float(y), tn.position.y, tn.stepY, tn.centre.y);
            for (int x = k.left; x < k.right; ++x) {
                sampleBilinearFixed(cur, uc, vc, a);
                sampleBilinearFixed(next, un, vn, b);
                // The position advances by a rounded integer step and is not computed anew per
                // pixel, so rounding adds up from the left edge of the clipped rectangle. Starting
                // from another column could land on slightly different positions.
                uc += static_cast<std::int32_t>(std::floor(tc.stepX * 65536.0f + 0.5f));
                un += static_cast<std::int32_t>(std::floor(tn.stepX * 65536.0f + 0.5f));
                int c[6];
                for (int j = 0; j < n; ++j) {
                    // blend runs from 0 for the current level to 32768 for the next. With samples
                    // 1000 and 3000 and a blend of 8192 the mix is 1500.
                    const int mix = a.samples[j] + (b.samples[j] - a.samples[j]) * int(copy.blend) / 32768;
                    // The product is taken in 64 bits before the shift by 15 divides by 32768. A
                    // weight of 16384 halves the mix of 1500 to 750.
                    c[j] = int((std::int64_t(copy.weight) * mix) >> 15);
                }
                // Pixels with an alpha of 65 or less, about 0.2 percent of full, are skipped
                // completely. Leaving this out would change faint edges and break the byte
                // comparison.
                if (c[n - 1] <= 65)
                    continue;
                ushort* p = acc.pixelPtr(x, y);
                const int alpha = p[n - 1];
                // Puts the copy behind the accumulated pixel, both premultiplied. Over an alpha of
                // 16384 a full copy adds 32768 - 16384, which makes 32768; where the accumulator
                // is already opaque nothing is added.
                for (int j = 0; j < n; ++j)
                    p[j] = static_cast<ushort>(p[j] + c[j] - alpha * c[j] / 32768);
            }
        }
    }
}

// Row by row, every copy covering the row in path order, gives the same accumulator as copy by copy.
TEST(MotionTrailRender, RowsEqualCopyByCopy) {
    // The cases vary the trail together with taper and side compression, including a negative
    // taper and a compression of 0. The first one has the same trail, taper and compression as the
    // "default" picture saved at the end.
    const struct {
        const char* trail;
        int taper;
        int compress;
    } cases[] = {{"60|20 1179869540|0.5|0", 61, 50},
                 {"200|60 1179870840|0.3|-0.4", 100, 0},
                 {"10|0 1179869540|0.5|0", 90, 80},
                 {"300|40 1179870840|0.9|0.5", -30, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trail);
        ParameterMap p = test::ownDefaults<MotionTrailFilter>();
        p.insert(MotionTrailFilter::kInPreview, QString::fromLatin1(c.trail));
        p.insert(MotionTrailFilter::kTaper, c.taper);
        p.insert(MotionTrailFilter::kCompressSides, c.compress);
        // Alpha runs from 100 to 255, so no input pixel is fully clear and premultiplying changes
        // most samples.
        Image<ushort> input(PixelFormat::rgb(true), kMotionTrailBounds);
        for (int y = 0; y < kMotionTrailBounds.bottom; ++y)
            for (int x = 0; x < kMotionTrailBounds.right; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    input.pixelPtr(x, y)[ch] = motionTrailFromByte<ushort>(
                        ch == 3 ? 100 + (x * y) % 156 : (x * 5 + y * 3 + ch * 60) % 256);
        SingleChannelImage<ushort> mask(kMotionTrailShape);
        // The mask climbs to full from left to right: row 30 starts at 9000 and reaches the limit
        // at the twelfth step, 24000 + 9000. The limit must come before the cast, since values up
        // to 87700 would wrap in 16 bits.
        for (int y = kMotionTrailShape.top; y < kMotionTrailShape.bottom; ++y)
            for (int x = kMotionTrailShape.left; x < kMotionTrailShape.right; ++x)
                mask.at(x, y) =
                    static_cast<ushort>(std::min(32768, ((x - kMotionTrailShape.left) * 2000 + y * 300)));
        const RenderContext<ushort> context = shapeContext<ushort>(p, &mask);
        MotionTrailShared shared;
        prepareMotionTrail<ushort>(context, input, &recursiveGaussianBlurImage16, nullptr, shared);
        // With a single copy there would be no order to get wrong, and the comparison would prove
        // little.
        ASSERT_GT(shared.copies.size(), 1u);

        const PixelFormat f{0, 3, true, 0, 1, 4};
        // The 200 pixels added on each side give the copies room beyond the picture, so parts that
        // leave it are compared too.
        Image<ushort> expected(f, kMotionTrailBounds.inflated(200)),
            rows(f, kMotionTrailBounds.inflated(200));
        // Both accumulators must start clear, because drawing reads the alpha already there to
        // decide how much of a copy shows.
        expected.fillRect(0, expected.bounds());
        rows.fillRect(0, rows.bounds());
        drawCopyByCopy(shared, expected);
        // These pointers refer into shared.copies, so that vector must not change while rows are
        // drawn.
        std::vector<const TrailCopyPlan*> copies;
        for (const TrailCopyPlan& copy : shared.copies)
            copies.push_back(&copy);
        // Every processor level the machine has draws the rows with the same integers.
        for (const simd::CpuLevel level : {simd::CpuLevel::Plain, simd::CpuLevel::Avx2}) {
            SCOPED_TRACE(simd::levelName(level));
            const simd::CpuLevelCap cap(level);
            // Clears the result of the previous processor level. Otherwise the next one would draw
            // its copies behind finished rows.
            rows.fillRect(0, rows.bounds());
            // One vector serves all rows of a pass, which run from top to bottom, and a new pass
            // starts with an empty one.
            std::vector<int> open;
            for (int y = rows.bounds().top; y < rows.bounds().bottom; ++y)
                drawTrailRow(shared, copies, y, rows, open);
            int differ = 0, drawn = 0;
            for (int y = rows.bounds().top; y < rows.bounds().bottom; ++y)
                for (int x = rows.bounds().left; x < rows.bounds().right; ++x) {
                    // Eight bytes are the four 16-bit samples of one pixel, alpha included.
                    differ += std::memcmp(rows.pixelPtr(x, y), expected.pixelPtr(x, y), 8) != 0;
                    drawn += expected.pixelPtr(x, y)[3] != 0;
                }
            EXPECT_EQ(differ, 0);
            // Two empty accumulators would also be equal, so the reference must have drawn
            // something.
            EXPECT_GT(drawn, 0);
        }
    }
}

ParameterMap trailParameters(const char* text, int maskSelection) {
    ParameterMap p = test::effectDefaults<MotionTrailFilter>();
    p.insert(MotionTrailFilter::kInPreview, QString::fromLatin1(text));
    p.insert(MotionTrailFilter::kMaskSelection, maskSelection);
    return p;
}

template <class T> void expectShapeInFrontAndPartsOffTheTrailKept() {
    SCOPED_TRACE(sizeof(T) * 8);
    const BufferPtr input = test::rampPicture<T>(kMotionTrailBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kMotionTrailShape, kMotionTrailShape);
    // A trail of 40 pixels to the right, with the shape in front inside the selection.
    const ParameterMap p = trailParameters("0|40 1179870840|0.5|0", 100);
    const BufferPtr out = test::renderTiled<T>(16, test::umbrella(), input, true, p, mask, kMotionTrailShape);
    EXPECT_EQ(test::changedPixelsIn(*out, *input, kMotionTrailShape), 0);
    // The strip beside the shape holds 40 * 30 = 1200 pixels. Asking for more than 400 leaves room
    // for the trail to taper and fade.
    EXPECT_GT(test::changedPixelsIn(*out, *input,
                                    Rect(kMotionTrailShape.right, kMotionTrailShape.top,
                                         kMotionTrailShape.right + 40, kMotionTrailShape.bottom)),
              400);
    // Tiles left of the shape, beyond the blur's reach, are the input.
    EXPECT_EQ(test::changedPixelsIn(*out, *input,
                                    Rect(0, 0, kMotionTrailShape.left - 10, kMotionTrailBounds.bottom)),
              0);
    EXPECT_EQ(
        test::changedPixelsIn(*out, *input, Rect(0, 0, kMotionTrailBounds.right, kMotionTrailShape.top - 10)),
        0);

    // Mask Selection 0 lays the trail over the shape itself: its blurred edge shows inside.
    const BufferPtr over =
        test::renderTiled<T>(16, test::umbrella(), input, true, trailParameters("0|40 1179870840|0.5|0", 0),
                             mask, kMotionTrailShape);
    EXPECT_GT(test::changedPixelsIn(*over, *input, kMotionTrailShape), 0);
}

TEST(MotionTrailRender, ShapeStaysInFrontInsideTheSelection) {
    expectShapeInFrontAndPartsOffTheTrailKept<uchar>();
    expectShapeInFrontAndPartsOffTheTrailKept<ushort>();
}

// Two blocks of one colour on a clear layer, a gap of 14 pixels between them, a strong trail to
// the right: Mask Selection only orders the shape and its trail, so where the layer is clear
// (the gap) the trail shows in full whether the shape stands in front of it or not.
template <class T> void expectTrailFillsTheGapBetweenTheShapes() {
    SCOPED_TRACE(sizeof(T) * 8);
    constexpr int full = SampleTraits<T>::full;
    // The gap covers columns 30 to 43. Both blocks span rows 10 to 29, so row 20 runs through the
    // middle of each.
    const Rect bounds(0, 0, 120, 40), left(10, 10, 30, 30), right(44, 10, 64, 30);
    const BufferPtr rgb = test::rampPicture<T>(bounds, 3);
    auto alpha = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const IntPoint at{x, y};
            *reinterpret_cast<T*>(alpha->pixelAddress(x, y)) =
                static_cast<T>(left.contains(at) || right.contains(at) ? full : 0);
        }
    // The rendered buffer has its alpha as the fourth sample, although colour and alpha go in as
    // two separate buffers.
    const auto alphaAt = [](const VTImageBuffer& b, int x, int y) {
        return int(reinterpret_cast<const T*>(b.pixelAddress(x, y))[3]);
    };
    for (int maskSelection : {100, 0}) {
        SCOPED_TRACE(maskSelection);
        ParameterMap p = trailParameters("0|40 1179870840|0.5|0", maskSelection);
        // No taper and full opacity, so that neither setting pulls the alpha down towards the
        // threshold of half.
        p.insert(MotionTrailFilter::kTaper, 0);
        p.insert(MotionTrailFilter::kOpacity, 100);
        const BufferPtr out = test::renderWithTransparency<T>(test::umbrella(), rgb, alpha, p);
        // Columns 31 and 42, one pixel in from either end of the gap.
        for (int x : {left.right + 1, right.left - 2})
            EXPECT_GT(alphaAt(*out, x, 20), full / 2) << x;
        EXPECT_GT(alphaAt(*out, right.right + 20, 20), full / 2);
    }
}

TEST(MotionTrailRender, TrailFillsTheGapBetweenTheShapes) {
    expectTrailFillsTheGapBetweenTheShapes<uchar>();
    expectTrailFillsTheGapBetweenTheShapes<ushort>();
}

// Motion Trail with a chosen level blur, in the umbrella's place.
VTResult g_blurResult = kResultFailed;
// Looks up the result when it is called, so one filter can be made to fail in different ways.
VTResult motionTrailFailingBlur(Image<ushort>&, double, const AbortTester&, bool, ProgressUpdateSink*, double,
                                double, int) {
    return g_blurResult;
}
TrailLevelBlur g_motionTrailBlur = &motionTrailFailingBlur;
// A motion trail filter whose two pipelines use the blur found in g_motionTrailBlur at
// construction. The pipelines are members, so the pointers handed out stay owned by the filter and
// end with it.
class BlurredMotionTrail : public MotionTrailFilter {
public:
    BlurredMotionTrail() : m_blurred8(this, g_motionTrailBlur), m_blurred16(this, g_motionTrailBlur) {}
    RenderPipeline<uchar>* renderPipeline8() override { return &m_blurred8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_blurred16; }

private:
    MotionTrailRenderPipeline<uchar> m_blurred8;
    MotionTrailRenderPipeline<ushort> m_blurred16;
};
// The factory lambda captures nothing, so the chosen blur reaches the new filter through the
// global. It is therefore set before umbrellaWith gets the factory.
std::shared_ptr<Filter> blurredUmbrella(TrailLevelBlur blur) {
    g_motionTrailBlur = blur;
    return test::umbrellaWith<MotionTrailFilter>(
        []() -> std::shared_ptr<Filter> { return std::make_shared<BlurredMotionTrail>(); });
}

// Without length or taper the one copy is the shape at its own place: unblurred and fully
// opaque over the picture it gives back every pixel, so its samples sit exactly on the pixels.
template <class T> void expectUnblurredCopyIsThePicture() {
    // Kept in scope for the whole function, as in the other test that puts a BlurredMotionTrail in
    // place of the normal effect.
    const test::RestoreEffect<MotionTrailFilter> restore;
    // A Mask Selection of 0 matters here: with the shape in front, its own pixels would hide a
    // misplaced copy.
    ParameterMap p = trailParameters("0|0 1179869540|0.5|0", 0);
    p.insert(MotionTrailFilter::kTaper, 0);
    p.insert(MotionTrailFilter::kOpacity, 100);
    const BufferPtr input = test::rampPicture<T>(kMotionTrailBounds, 3);
    const BufferPtr out =
        test::renderTiled<T>(16, blurredUmbrella(&motionTrailUnblurred), input, true, p,
                             test::blockMask<T>(kMotionTrailShape, kMotionTrailShape), kMotionTrailShape);
    // The picture is a ramp, so a copy off by a fraction of a pixel would mix neighbours and
    // change samples.
    EXPECT_TRUE(test::sameSamples(*out, *input));
    // The same with the render's blur softens the shape's edge.
    const BufferPtr soft =
        test::renderTiled<T>(16, test::umbrella(), input, true, p,
                             test::blockMask<T>(kMotionTrailShape, kMotionTrailShape), kMotionTrailShape);
    // The check reaches 3 pixels beyond the shape, since a blurred edge spreads outwards as well.
    EXPECT_GT(test::changedPixelsIn(*soft, *input, kMotionTrailShape.inflated(3)), 0);
}

TEST(MotionTrailRender, OneUnblurredCopyIsThePicture) {
    expectUnblurredCopyIsThePicture<uchar>();
    expectUnblurredCopyIsThePicture<ushort>();
}

// A level blur that fails ends the render with its failure.
TEST(MotionTrailRender, FailingLevelBlurEndsTheRender) {
    const test::RestoreEffect<MotionTrailFilter> restore;
    const auto filter = blurredUmbrella(&motionTrailFailingBlur);
    const BufferPtr input = test::rampPicture<uchar>(kMotionTrailBounds, 3);
    const BufferPtr mask = test::blockMask<uchar>(kMotionTrailShape, kMotionTrailShape);
    // Three different codes show that the blur's own result is passed on and not replaced by one
    // general failure.
    for (VTResult failure : {kResultFailed, kResultOutOfMemory, kResultAborted}) {
        SCOPED_TRACE(failure);
        g_blurResult = failure;
        // Every round gets a fresh output that starts as a copy of the input, so nothing carries
        // over from the round before.
        auto output = std::make_shared<VTImageBuffer>(kMotionTrailBounds, 1, 3);
        output->copyRectFrom(kMotionTrailBounds, *input);
        const RenderRequest request(nullptr, nullptr, filter, 1.0, true,
                                    test::effectDefaults<MotionTrailFilter>(), false, false,
                                    PixelFormat::rgb(), kMotionTrailBounds, kMotionTrailShape,
                                    kMotionTrailBounds, 0, 0, input, output, mask, mask);
        EXPECT_EQ(finalRender(request), failure);
    }
}

} // namespace

namespace {

// With LUSTRANE_SAVE_TRAILS naming a folder that holds landscape.jpg, renders it
// under a soft ellipse with the default and the factory presets' trails and
// saves each beside it, for a person to look at.
TEST(MotionTrailRender, SaveForViewing) {
    const QString folder = QString::fromLocal8Bit(qgetenv("LUSTRANE_SAVE_TRAILS"));
    if (folder.isEmpty())
        GTEST_SKIP() << "LUSTRANE_SAVE_TRAILS names no folder";
    // A missing or unreadable file gives a null image, which survives the conversion and is caught
    // by the next line. RGB888 matches the three bytes per pixel of the buffer.
    const QImage picture = QImage(folder + "/landscape.jpg").convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(picture.isNull());
    const Rect bounds(0, 0, picture.width(), picture.height());
    auto input = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    // Copied row by row because QImage pads its lines to a multiple of 4 bytes: 101 pixels take
    // 303 bytes but 304 per line.
    for (int y = 0; y < bounds.bottom; ++y)
        std::memcpy(input->pixelAddress(0, y), picture.constScanLine(y), std::size_t(bounds.right) * 3);
    // A soft ellipse a little left of the middle, as a selected figure would be.
    const Rect shape(bounds.right * 3 / 10, bounds.bottom / 4, bounds.right * 6 / 10, bounds.bottom * 3 / 4);
    auto mask = std::make_shared<VTImageBuffer>(shape, 1, 1);
    // The centre is the middle between the first and last pixel, hence the -1: a shape from 300 to
    // 600 has its centre at 449.5.
    const double cx = (shape.left + shape.right - 1) * 0.5, cy = (shape.top + shape.bottom - 1) * 0.5;
    for (int y = shape.top; y < shape.bottom; ++y)
        for (int x = shape.left; x < shape.right; ++x) {
            // The distance is 1 on the ellipse's rim. The mask is full up to 11/12 of the way and
            // falls to 0 at the rim; at 23/24 it is half, stored as 127.
            const double d = std::hypot((x - cx) / (shape.width() * 0.5), (y - cy) / (shape.height() * 0.5));
            *mask->pixelAddress(x, y) = static_cast<uchar>(std::clamp((1.0 - d) * 12.0, 0.0, 1.0) * 255.0);
        }
    const struct {
        const char* name;
        const char* trail;
        int taper, compress, opacity, maskSelection;
    } settings[] = {
        {"default", "60|20 1179869540|0.5|0", 61, 50, 35, 50},
        {"speed-streak", "180|35 1179869540|0.5|0", 25, 20, 70, 100},
        {"comet-tail", "40|40 1179869540|0.5|0", 95, 70, 55, 100},
        {"swooping-arc", "0|30 1179869540|0.5|-0.35", 70, 40, 40, 80},
    };
    for (const auto& s : settings) {
        ParameterMap p = test::effectDefaults<MotionTrailFilter>();
        p.insert(MotionTrailFilter::kInPreview, QString::fromLatin1(s.trail));
        p.insert(MotionTrailFilter::kTaper, s.taper);
        p.insert(MotionTrailFilter::kCompressSides, s.compress);
        p.insert(MotionTrailFilter::kOpacity, s.opacity);
        p.insert(MotionTrailFilter::kMaskSelection, s.maskSelection);
        const BufferPtr out = test::renderTiled<uchar>(256, test::umbrella(), input, true, p, mask, shape);
        QImage image(bounds.right, bounds.bottom, QImage::Format_RGB888);
        for (int y = 0; y < bounds.bottom; ++y)
            std::memcpy(image.scanLine(y), out->pixelAddress(0, y), std::size_t(bounds.right) * 3);
        // A failed save is reported but does not stop the loop, so the remaining settings are
        // still rendered.
        EXPECT_TRUE(image.save(folder + "/trail-" + s.name + ".png"));
    }
}

} // namespace
