/*
 * Checks the weave from its formulas up to finished pictures. WeavePattern gives coverage, height
 * and shade of the two ribbon directions at a point, the texture functions make the thread noise
 * and smear it, and the render tests run the whole effect through the umbrella filter. Some of
 * them rebuild the pattern from the same parameter map to predict what a pixel must be; others
 * compare two renders that have to agree, such as tiled and whole, or a preview and the final
 * picture. Such comparisons are mostly paired with a check that the weave is visible, since two
 * blank results would agree too.
 */
#include "EffectRenderTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/ImageSampling.h"
#include "effects/weave/WeaveFilter.h"
#include "effects/weave/WeavePattern.h"
#include "effects/weave/WeaveRibbonTextures.h"
#include "effects/weave/WeaveSettings.h"
#include "image/VTImageBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Shared by the whole file. Render contexts keep its address, so it has to outlive them, which a
// namespace-level object does.
const DummyAbortTester kWeaveNever;

TEST(WeavePatternTest, EvaluatesCoverageHeightAndShade) {
    struct Case {
        const char* name;
        std::int32_t pattern;
        double w, g, x, y;
        WeaveSample want;
    };
    // A raised ribbon falls away from its middle as a cosine. The point 0.75 lies 9.5 before the
    // middle at 10.25, and the point 25 used for the gap case lies 14.75 after it. Without a gap
    // the divisor shrinks from 21.5 to 10.
    const double raised = std::cos(9.5 / 21.5);
    // Shade grows with the square of the missing height. At the first crossing the height is
    // 0.904, so the shade is 3 * 0.096 * 0.096, about 0.028; at height 0 it would be 3, which is
    // clamped to 1.
    auto dipShade = [](double h) { return 3.0 * (1 - h) * (1 - h); };
    const double gapB = std::cos(14.75 / 21.5);
    const double noGapB = std::cos(4.5 / 10);
    const Case cases[] = {
        // The dip of A at its first crossing, shaded fully (shading 3 clamps to 1); B on top.
        {"plain crossing", WeaveFilter::kPlain, 20, 10, 0.75, 0.75, {1, 1, 0, 1, dipShade(raised), raised}},
        // In the gap beside A's ribbon nothing of A is evaluated.
        {"gap of A", WeaveFilter::kPlain, 20, 10, 25, 0.75, {0, 0, 1, 1, dipShade(gapB), gapB}},
        // An unknown pattern: flat ribbons, unshaded.
        {"unknown pattern", fourCC("WMzz"), 20, 10, 0.75, 0.75, {1, 0, 1, 1, 0, 1}},
        // No gap: no softness, both ribbons cover every point, the pattern still dips.
        {"no gap", WeaveFilter::kPlain, 20, 0, 25, 25, {1, 1, 0, 1, dipShade(noGapB), noGapB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fifth argument is the period, ribbon plus gap, and the last is the factor 3 that
        // dipShade uses. Zero displacement in evaluate leaves the point where it is.
        const WeavePattern p(c.w, c.g, c.pattern, 1.5, c.w + c.g, 0.6, 3.0);
        const WeaveSample r = p.evaluate(c.x, c.y, 0, 0);
        EXPECT_NEAR(r.coverageA, c.want.coverageA, 1e-12);
        EXPECT_NEAR(r.shadeA, c.want.shadeA, 1e-12);
        EXPECT_NEAR(r.heightA, c.want.heightA, 1e-12);
        EXPECT_NEAR(r.coverageB, c.want.coverageB, 1e-12);
        EXPECT_NEAR(r.shadeB, c.want.shadeB, 1e-12);
        EXPECT_NEAR(r.heightB, c.want.heightB, 1e-12);
    }
    // The displacement moves the pattern: the same point shifted by a period back.
    const WeavePattern plain(20, 10, WeaveFilter::kPlain, 1.5, 30, 0.6, 3.0);
    const WeaveSample shifted = plain.evaluate(60.75, 60.75, -60, -60);
    EXPECT_NEAR(shifted.heightB, raised, 1e-12);
    // The dipping ribbon is at exactly 0, so no tolerance is needed.
    EXPECT_EQ(shifted.heightA, 0.0);
}

TEST(WeavePatternTest, AtEveryCrossingOneRibbonDipsAndTheOtherIsRaised) {
    const std::int32_t patterns[] = {WeaveFilter::kPlain, WeaveFilter::kBasket, WeaveFilter::kTwill,
                                     WeaveFilter::kSatin};
    const double w = 20, g = 10, P = 30;
    for (std::int32_t pattern : patterns) {
        SCOPED_TRACE(pattern);
        const WeavePattern p(w, g, pattern, 1.5, P, 0.6, 3.0);
        int aOnTop = 0;
        // Crossing centres over ten repeats each way, negative ones included.
        for (int col = -10; col < 10; ++col)
            for (int row = -10; row < 10; ++row) {
                // Steps by whole periods from the middle of the first crossing, so both ribbons
                // are sampled at full coverage and clear of their soft edges.
                const double x = col * P + w / 2 - p.o, y = row * P + w / 2 - p.o;
                const WeaveSample r = p.evaluate(x, y, 0, 0);
                ASSERT_EQ(r.coverageA, 1.0);
                ASSERT_EQ(r.coverageB, 1.0);
                // The lower ribbon is exactly 0 and the upper one above 0.5. Requiring a and b to
                // differ rejects crossings where both are raised as well as those where both dip.
                const bool a = r.heightA > 0.5 && r.heightB == 0.0;
                const bool b = r.heightB > 0.5 && r.heightA == 0.0;
                ASSERT_TRUE(a != b) << "crossing " << col << ", " << row;
                aOnTop += a;
            }
        // Satin floats the vertical ribbons over four crossings in five; the others share evenly.
        EXPECT_EQ(aOnTop, pattern == WeaveFilter::kSatin ? 320 : 200);
        // Satin's cast shadows fall only on the horizontal ribbons.
        if (pattern == WeaveFilter::kSatin) {
            // The 0.6 is the constructor argument above. Five periods pass five crossings, and
            // half-unit steps also look at the stretches between them, where a cast shadow would
            // lie.
            for (double t = 0; t < 5 * P; t += 0.5)
                EXPECT_NE(p.evaluate(w / 2, t, 0, 0).shadeA, 0.6) << t;
        }
    }
}

template <class T> void expectThreadNoiseInRange() {
    // The area does not start at 0, 0, so code that mixes up image coordinates and buffer offsets
    // would read the wrong samples.
    const Rect area(3, 2, 40, 30);
    Image<T> input(PixelFormat::rgb(true), area);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            for (int c = 0; c < 4; ++c)
                input.pixelPtr(x, y)[c] = static_cast<T>((x * 7 + y * 3 + c * 40) % 200);
    // Filled in by hand instead of being read from a map: seed, fill mode and, in each case, the
    // detail.
    WeaveSettings s;
    s.seed = 5;
    s.ribbonFill.fillMode = LayerFillValue::kMode2;
    const double full = SampleTraits<T>::full;
    Image<T> texture(input.format, area);
    struct Case {
        double detail;
        bool useColour;
    };
    for (const Case& c : {Case{0, true}, Case{100, true}, Case{40, false}}) {
        SCOPED_TRACE(c.detail);
        s.detail = c.detail;
        // Each depth has its own function. The discarded branch is not compiled for the other
        // sample type, so the image types do not have to match there.
        if constexpr (sizeof(T) == 1)
            makeThreadNoise8(input, s, VTColor(), c.useColour, texture, kWeaveNever);
        else
            makeThreadNoise16(input, s, VTColor(), c.useColour, texture, kWeaveNever);
        int varied = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const T* in = input.pixelPtr(x, y);
                const T* t = texture.pixelPtr(x, y);
                // Without the picture's colours the noise swings around a middle grey: 127 at 8
                // bits, 16384 at 16 bits.
                const double grey = sizeof(T) == 1 ? 127 : 16384;
                for (int ch = 0; ch < 3; ++ch) {
                    const double base = c.useColour ? in[ch] : grey;
                    // The noise may reach 0.75 % of full scale per point of detail. At 8 bits a
                    // detail of 40 allows 0.3 * 255 + 1 = 77.5 levels, and a detail of 0 just the
                    // one level kept for rounding.
                    ASSERT_LE(std::fabs(t[ch] - base), 0.0075 * c.detail * full + 1);
                    varied += c.detail > 0 && t[ch] != static_cast<T>(base);
                }
                // The input's alpha with its colours, opaque on the grey relief.
                ASSERT_EQ(t[3], c.useColour ? in[3] : static_cast<T>(full));
            }
        EXPECT_EQ(varied > 0, c.detail > 0);
    }
}

TEST(WeaveTextureTest, ThreadNoiseStaysWithinTheDetail) {
    expectThreadNoiseInRange<uchar>();
    expectThreadNoiseInRange<ushort>();
}

// Ribbons of 8 and a smear of 6 are small enough to fit several crossings into the pictures below,
// which are a few dozen pixels wide. Tests change single keys on top of this.
ParameterMap weave() {
    ParameterMap map = test::effectDefaults<WeaveFilter>();
    map.insert(WeaveFilter::kRibbonWidth, QStringLiteral("8 1179870840"));
    map.insert(WeaveFilter::kSmearLength, QStringLiteral("6 1179870840"));
    return map;
}

// Packs a mode and two colours into the text form that the ribbon and gap parameters hold. The
// default colours are black and light grey, the same as the effect's own gap fill.
QString fill(std::int32_t mode, const VTColor& first = VTColor::fromRgb(0, 0, 0),
             const VTColor& second = VTColor::fromRgb(192, 192, 192)) {
    return layerFillToString(LayerFillValue{mode, first, second, 1});
}

TEST(WeaveRenderTest, GapFillsShowWhatTheySay) {
    const Rect bounds(0, 0, 60, 44);
    const BufferPtr rgb = test::rampPicture<uchar>(bounds, 3);
    ParameterMap map = weave();
    map.insert(WeaveFilter::kGapWidth, 60);
    map.insert(WeaveFilter::kGapFill, fill(LayerFillValue::kMode2));
    // The reference: gaps that show the input on a picture without alpha.
    const BufferPtr original = test::renderEffect<uchar>(test::umbrella(), rgb, true, map);
    // Transparent gaps need alpha: without it they keep the input, exactly as 'fiB2' does; so does an
    // unknown mode.
    for (std::int32_t mode : {LayerFillValue::kMode1, std::int32_t(fourCC("fiB7"))}) {
        map.insert(WeaveFilter::kGapFill, fill(mode));
        const BufferPtr got = test::renderEffect<uchar>(test::umbrella(), rgb, true, map);
        EXPECT_EQ(test::changedPixels(*got, *original, 0, 60, 3), 0);
    }
    // The ribbons must still alter the picture, otherwise the equalities above would hold for a
    // render that did nothing.
    EXPECT_GT(test::changedPixels(*original, *rgb, 0, 60, 3), 0);
    // Some gap pixels keep the input; a black fill turns them black.
    int kept = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 60; ++x)
            kept += std::memcmp(original->pixelAddress(x, y), rgb->pixelAddress(x, y), 3) == 0;
    // One twentieth of 60 * 44 is 132 pixels, a low bar for a gap of 60 %.
    EXPECT_GT(kept, 60 * 44 / 20);
    map.insert(WeaveFilter::kGapFill, fill(LayerFillValue::kMode0));
    const BufferPtr black = test::renderEffect<uchar>(test::umbrella(), rgb, true, map);
    int blackPixels = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 60; ++x) {
            const uchar* p = black->pixelAddress(x, y);
            blackPixels += p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
    // Half is enough, because kept can also include ribbon pixels that happen to equal the input,
    // and those do not turn black.
    EXPECT_GE(blackPixels, kept / 2);
}

template <class T> void expectAlphaOfGapsAndOriginalRibbons() {
    const Rect bounds(0, 0, 60, 44);
    const BufferPtr input = test::rampPicture<T>(bounds, 4);
    const double full = SampleTraits<T>::full;
    ParameterMap map = weave();
    map.insert(WeaveFilter::kGapWidth, 60);
    map.insert(WeaveFilter::kGapFill, fill(LayerFillValue::kMode1));
    map.insert(WeaveFilter::kRibbonColor, fill(LayerFillValue::kMode2));
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), input, true, map);
    // Reads the map the render used and builds the same pattern, so that coverage can be predicted
    // pixel by pixel. Distortion and roughness stay at their default of 0, which is why evaluate
    // can be given no displacement.
    const WeaveSettings s = WeaveSettings::read(map, bounds, bounds, 1.0);
    const WeavePattern pattern(s.fit.w, s.fit.g, s.pattern, 1.5, s.fit.w + s.fit.g, 0.6, 3.0);
    int gaps = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 60; ++x) {
            // Only y is multiplied by the aspect, the correction for a fit that stretches the two
            // directions differently. Leaving it out would shift the predicted gaps whenever the
            // aspect is not 1.
            const WeaveSample p = pattern.evaluate(x, y * s.fit.aspect, 0, 0);
            const T alpha = reinterpret_cast<const T*>(out->pixelAddress(x, y))[3];
            const T inputAlpha = reinterpret_cast<const T*>(input->pixelAddress(x, y))[3];
            // An exact zero: a point counts as a gap only when neither ribbon touches it, soft
            // edge included.
            if (p.coverageA + p.coverageB == 0) {
                ++gaps;
                ASSERT_EQ(alpha, 0) << x << ", " << y;
            } else {
                // A pixel that a soft ribbon edge covers in part also lands here, and it must keep
                // the full input alpha, not a share of it.
                ASSERT_EQ(alpha, inputAlpha) << x << ", " << y;
            }
        }
    EXPECT_GT(gaps, 0);
    (void)full;
}

TEST(WeaveRenderTest, TransparentGapsAndOriginalRibbonsKeepTheirAlpha) {
    expectAlphaOfGapsAndOriginalRibbons<uchar>();
    expectAlphaOfGapsAndOriginalRibbons<ushort>();
}

TEST(WeaveRenderTest, OriginalRibbonsWithoutDetailShowTheInput) {
    const Rect bounds(0, 0, 50, 40);
    ParameterMap map = weave();
    map.insert(WeaveFilter::kRibbonColor, fill(LayerFillValue::kMode2));
    // With this and the next two settings nothing is left that could alter a pixel: no thread
    // noise, no shadows and no gap to fill. Whatever still differs would come from the ribbons'
    // way of copying the picture.
    map.insert(WeaveFilter::kThreadDetail, 0);
    map.insert(WeaveFilter::kShadowStrength, 0);
    map.insert(WeaveFilter::kGapWidth, 0);
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr input = test::rampPicture<uchar>(bounds, channels);
        const BufferPtr out = test::renderEffect<uchar>(test::umbrella(), input, true, map);
        EXPECT_EQ(test::changedPixels(*out, *input, 0, 50, channels), 0);
    }
}

TEST(WeaveRenderTest, TiledRendersMatchTheWholeAlsoSeamlessAndSmeared) {
    const Rect bounds(0, 0, 72, 56);
    struct Case {
        const char* name;
        bool seamless;
        std::int32_t ribbons;
        bool smearOriginal;
        int distortion;
    };
    // Each row adds a source of trouble at tile borders: displacement, a smear that reads
    // neighbouring pixels, or a fit that depends on the whole picture and not on the tile.
    const Case cases[] = {
        {"solid", false, LayerFillValue::kMode0, false, 0},
        {"seamless, distorted", true, LayerFillValue::kMode0, false, 60},
        {"original smeared", false, LayerFillValue::kMode2, true, 20},
        {"original relief, seamless", true, LayerFillValue::kMode2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = weave();
        map.insert(WeaveFilter::kSeamless, c.seamless);
        map.insert(WeaveFilter::kRibbonColor, fill(c.ribbons));
        map.insert(WeaveFilter::kSmearOriginal, c.smearOriginal);
        map.insert(WeaveFilter::kDistortion, c.distortion);
        // Edge roughness follows the distortion value, so the two kinds of displacement are on or
        // off together.
        map.insert(WeaveFilter::kRoughness, c.distortion);
        map.insert(WeaveFilter::kOrientation, 20);
        for (int channels : {3, 4}) {
            const BufferPtr input = test::rampPicture<ushort>(bounds, channels);
            const BufferPtr whole = test::renderEffect<ushort>(test::umbrella(), input, false, map);
            // Neither 72 nor 56 is a multiple of 25, so the tiles at the right and bottom are
            // narrower than the rest. Tile borders also cut through ribbons and smears.
            const BufferPtr tiled = test::renderTiled<ushort>(25, test::umbrella(), input, true, map);
            EXPECT_EQ(test::changedPixels(*whole, *tiled, 0, 72, channels), 0);
            // More than half of the 4032 pixels must change, which rules out two renders that
            // agree because both returned the input.
            EXPECT_GT(test::changedPixels(*whole, *input, 0, 72, channels), 72 * 56 / 2);
        }
    }
}

TEST(WeaveRenderTest, TwoRendersThroughOneFilterAtOnceAgree) {
    const Rect bounds(0, 0, 80, 60);
    // One filter object serves every render in this test, so anything a render stores in the
    // filter or its pipelines is exposed to the other one.
    const std::shared_ptr<Filter> filter = test::umbrella();
    ParameterMap a = weave();
    ParameterMap b = a;
    b.insert(WeaveFilter::kSeed, 9);
    b.insert(WeaveFilter::kRibbonColor, fill(LayerFillValue::kMode2));
    const BufferPtr input = test::rampPicture<uchar>(bounds, 3);
    // The expected pictures are made one after the other through the same filter, before any
    // threads are started.
    const BufferPtr wantA = test::renderTiled<uchar>(40, filter, input, true, a);
    const BufferPtr wantB = test::renderTiled<uchar>(40, filter, input, true, b);
    for (int round = 0; round < 3; ++round) {
        // The async policy forces a separate thread; the default policy could delay the work until
        // get and run the two renders in turn. The lambdas capture by reference, which is fine as
        // both results are collected before the loop body ends.
        auto first = std::async(std::launch::async,
                                [&] { return test::renderTiled<uchar>(40, filter, input, true, a); });
        auto second = std::async(std::launch::async,
                                 [&] { return test::renderTiled<uchar>(40, filter, input, true, b); });
        const BufferPtr gotA = first.get();
        const BufferPtr gotB = second.get();
        EXPECT_EQ(test::changedPixels(*gotA, *wantA, 0, 80, 3), 0);
        EXPECT_EQ(test::changedPixels(*gotB, *wantB, 0, 80, 3), 0);
    }
    // The two settings give different pictures, so data leaking from one render into the other
    // would show up above.
    EXPECT_GT(test::changedPixels(*wantA, *wantB, 0, 80, 3), 0);
}

// One pass of the 8-bit pipeline over picture, which is the full-size image shrunk by scale.
std::shared_ptr<Image<uchar>> renderAtScale(RenderPipeline<uchar>& pipeline, const Image<uchar>& picture,
                                            const Rect& fullBounds, double scale, const ParameterMap& map) {
    RenderContext<uchar> context;
    // Full-size and scaled rectangles are kept apart. For the preview the first three are 160 by
    // 120 and the next three 40 by 30; for the final render all six are the same.
    context.imageBounds = fullBounds;
    context.maskRect = fullBounds;
    context.wholeImageBounds = fullBounds;
    context.scaledImageBounds = picture.bounds();
    context.outputRect = picture.bounds();
    context.scaledMaskRect = picture.bounds();
    context.parameters = &map;
    context.abortTester = &kWeaveNever;
    // Number of full-size pixels to one picture pixel: 4 for the preview, 1 for the final render,
    // which is also what decides nonFinal.
    context.inverseScale = scale;
    context.nonFinal = scale != 1.0;
    auto output = std::make_shared<Image<uchar>>(picture.format, picture.bounds());
    output->copyOverlapFrom(picture);
    // Has to come before stages() is read, as the stages depend on the parameters. It runs again
    // for each render, so one pipeline can serve both scales.
    pipeline.buildStages(map);
    for (const auto& stage : pipeline.stages()) {
        Rect inputRect;
        stage->inputRectForOutput(picture.bounds(), picture.bounds(), context, picture.bounds().size(),
                                  inputRect);
        // Drops the previous stage's input first, so a stage that asks for an empty rectangle gets
        // no input instead of a stale one.
        context.input.reset();
        if (!inputRect.isEmpty()) {
            context.input = std::make_shared<Image<uchar>>(picture.format, inputRect);
            // Each stage reads from the original picture, not from the output of the stage before;
            // results build up in the shared output.
            context.input->copyOverlapFrom(picture);
        }
        context.output = output;
        // The tasks run one after another on this thread, so the outcome does not depend on
        // timing.
        for (const auto& task : stage->createTasks(3, context))
            task->run();
    }
    return output;
}

TEST(WeaveRenderTest, PreviewAtScaleFourPutsTheWeaveWhereTheFinalRenderDoes) {
    // Flat colours everywhere, so that only the pattern's geometry decides a pixel.
    ParameterMap map = test::effectDefaults<WeaveFilter>();
    map.insert(WeaveFilter::kThreadDetail, 0);
    map.insert(WeaveFilter::kGapFill, fill(LayerFillValue::kMode0, VTColor::fromRgb(20, 30, 200)));
    map.insert(WeaveFilter::kRibbonWidth, QStringLiteral("13 1179870840"));
    map.insert(WeaveFilter::kOrientation, 25);
    map.insert(WeaveFilter::kDistortion, 50);
    map.insert(WeaveFilter::kRoughness, 40);
    const Rect full(0, 0, 160, 120);
    const Rect small(0, 0, 40, 30);
    Image<uchar> bigPicture(PixelFormat::rgb(), full);
    Image<uchar> smallPicture(PixelFormat::rgb(), small);
    bigPicture.fillRect(uchar(90), full);
    smallPicture.fillRect(uchar(90), small);
    WeaveFilter filter;
    filter.defineParameters();
    // The preview is given the same full-size bounds and the same map, so its geometry must come
    // from these and not from the smaller picture.
    const auto finalRender = renderAtScale(*filter.renderPipeline8(), bigPicture, full, 1.0, map);
    const auto preview = renderAtScale(*filter.renderPipeline8(), smallPicture, full, 4.0, map);
    int differing = 0;
    // Preview pixel x, y stands for final pixel 4x, 4y, so 1200 points are compared byte for byte.
    // An offset of half a preview pixel would move ribbon edges and be noticed.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            differing += std::memcmp(preview->pixelPtr(x, y), finalRender->pixelPtr(4 * x, 4 * y), 3) != 0;
    EXPECT_EQ(differing, 0);
    // Not trivially so: the final render shows gaps and both ribbons.
    int gaps = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            gaps += finalRender->pixelPtr(x, y)[2] == 200 && finalRender->pixelPtr(x, y)[0] == 20;
    // Gap pixels are recognised by the 20 and 200 of the fill colour. They must be present but
    // stay under half of the 19200 pixels.
    EXPECT_GT(gaps, 100);
    EXPECT_LT(gaps, 160 * 120 / 2);
}

} // namespace

namespace {

// Pixels the smear leaves alone (unselected, or with nothing opaque around) hold the texture, not
// whatever the ribbon images held before.
TEST(WeaveTextureTest, RibbonPixelsTheSmearSkipsHoldTheTexture) {
    // Three bands across the width: columns 0 to 5 unselected, 6 to 15 selected and opaque, 16 to
    // 23 selected but transparent.
    const Rect area(0, 0, 24, 12);
    Image<uchar> input(PixelFormat::rgb(true), area);
    SingleChannelImage<uchar> mask(area);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            uchar* p = input.pixelPtr(x, y);
            p[0] = uchar(x * 9);
            p[1] = uchar(y * 20);
            p[2] = 90;
            p[3] = x >= 16 ? 0 : 255; // a transparent band on the right
            mask.at(x, y) = x < 6 ? 0 : 255;
        }
    WeaveSettings s;
    s.ribbonFill.fillMode = LayerFillValue::kMode2;
    // Set directly, as no parameter map is read here. The smear of the original needs
    // fromOriginal, smearOriginal and more than one step together.
    s.fromOriginal = true;
    s.smearOriginal = true;
    s.detail = 20;
    s.steps = 6;
    s.seed = 2;
    // The textures must exist before the ribbons are built from them; the same settings and area
    // go into both calls.
    const WeaveSetupData<uchar> data = makeWeaveTextures<uchar>(input, &mask, s, area, kWeaveNever);
    Image<uchar> A(input.format, area), B(input.format, area);
    // The 77 marks pixels nobody wrote: if the smear merely skipped a pixel, this value would be
    // left in the ribbon images.
    A.fillRect(77, area);
    B.fillRect(77, area);
    buildRibbonTextures8(data, input, s, area, area, A, B, 0.0, kWeaveNever, nullptr, 0.0, 0.7);
    Image<uchar> straight(data.textureA->format, area);
    straight.copyOverlapFrom(*data.textureA);
    // The texture holds colours multiplied by alpha, the ribbon images plain ones. The copy is
    // converted before the byte comparison, so the shared texture stays as it was.
    unpremultiply(straight);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            // Unselected pixels match in both ribbon images, as the two start from the same
            // texture when the ribbons show the original.
            if (x < 6) {
                EXPECT_EQ(std::memcmp(A.pixelPtr(x, y), straight.pixelPtr(x, y), 4), 0) << x << ", " << y;
                EXPECT_EQ(std::memcmp(B.pixelPtr(x, y), straight.pixelPtr(x, y), 4), 0) << x << ", " << y;
            }
            // Columns 16 and 17 are left out, because a walk from there can still reach the opaque
            // column 15. The sum is 0 only if both the first colour and the alpha are 0.
            if (x >= 18) { // nothing opaque within the walks: black, fully transparent
                EXPECT_EQ(A.pixelPtr(x, y)[0] + A.pixelPtr(x, y)[3], 0) << x << ", " << y;
            }
        }
}

} // namespace
