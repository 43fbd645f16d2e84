/*
 * Checks the brushed metal effect from its parameters up to finished pixels: defaults, conversion
 * of older settings, the sizes worked out from them, and renders with 8-bit and 16-bit samples.
 * Most render tests start from withStyle, change a few parameters, render a ramp picture in small
 * tiles and compare the samples with the input or with a second render. Where the result code
 * matters, a RenderRequest is built by hand instead. The last test goes one level lower and runs
 * the two pipeline stages itself, first the patch and then the strokes, with one object serving as
 * progress sink and abort tester.
 */
#include "EffectRenderTestSupport.h"
#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/brushedmetal/BrushedMetalGrain.h"
#include "effects/brushedmetal/BrushedMetalSettings.h"
#include "filter/values/VTColorText.h"
#include "tests/support/BufferTestSupport.h"

#include "render/PhysicalMemory.h"
#include "render/RenderTuning.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreBrushedMetal = test::RestoreEffect<BrushedMetalFilter>;

// Both sides are odd, so there is an exact middle column (45), and neither side is a multiple of
// the tile sizes 29, 30 and 40 used below, so a render also meets partial tiles.
const Rect kBrushedMetalBounds(0, 0, 91, 67);

// T must match the sample size the buffer was made with, since the pixel's bytes are simply
// reinterpreted; c counts samples of type T, not bytes.
template <class T> T brushedMetalSampleAt(const VTImageBuffer& b, int x, int y, int c) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[c];
}

// Both sizes are fixed pixel values, so they don't follow the picture's diagonal as adaptive ones
// do. Tests that need another brush size insert it again afterwards, which replaces the 12.
ParameterMap withStyle(std::int32_t style) {
    ParameterMap p = test::effectDefaults<BrushedMetalFilter>();
    p.insert(BrushedMetalFilter::kStyle, style);
    // Strokes small enough for several to cross every part of the little picture.
    p.insert(BrushedMetalFilter::kBrushSize, ScaledValue(ScaledValue::kFixed, 12).toString());
    p.insert(BrushedMetalFilter::kGrainLength, ScaledValue(ScaledValue::kFixed, 20).toString());
    return p;
}

// A render with the layer's transparency as the mask.
template <class T>
BufferPtr renderTransparencyMasked(const std::shared_ptr<Filter>& filter, const BufferPtr& input,
                                   const ParameterMap& parameters) {
    // The output starts as a copy of the input, so a pixel the render leaves alone still holds the
    // input's samples, alpha included.
    const Rect& bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), input->channels);
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, true, parameters, true, false,
                                PixelFormat::rgb(true), bounds, bounds, bounds, 0, 0, input, output, nullptr,
                                nullptr);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // can't be used in a function that returns a buffer.
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

} // namespace

TEST(BrushedMetalFilter, DefaultsAndAnswers) {
    const ParameterMap p = test::ownDefaults<BrushedMetalFilter>();
    // The count is exact, so adding or removing a parameter of this effect has to be matched here.
    EXPECT_EQ(test::ownKeyCount(BrushedMetalFilter::kCode), 10);
    EXPECT_EQ(p[BrushedMetalFilter::kStyle].toInt(), BrushedMetalFilter::kLinear);
    EXPECT_EQ(p[BrushedMetalFilter::kMetalColor].toString(), QStringLiteral("RGB: 226 226 226 "));
    EXPECT_EQ(p[BrushedMetalFilter::kGrainLength].toString(), QStringLiteral("80 1179869540"));
    EXPECT_EQ(p[BrushedMetalFilter::kBrushSize].toString(), QStringLiteral("56 1179869540"));
    // Every key of the effect must count as saved; one that did not would fail here by itself,
    // whatever its default.
    for (std::int32_t key : parameterKeysOfEffect(BrushedMetalFilter::kCode))
        EXPECT_TRUE(isSavedParameter(key, BrushedMetalFilter::kCode));
    BrushedMetalFilter filter;
    EXPECT_EQ(filter.shortName(), QStringLiteral("BrushedMetal"));
    EXPECT_EQ(filter.outputLayerMode(0, p), 1);
}

// Runs each older setting through the two steps in order: readSettingElement puts the text's
// values into the map, then fixUpParameters turns the legacy colour and the common seed into the
// effect's own keys. The last part calls fixUpParameters alone, on a map that never held the
// legacy colour.
TEST(BrushedMetalFilter, OlderSettingsTakeTheirColourAndTheCommonSeed) {
    BrushedMetalFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        QVariant colour;
        QVariant seed;
    } cases[] = {
        {"colour and seed",
         test::settingParam(BrushedMetalFilter::kLegacyFillColor, "RGB: 10 20 30 ") +
             test::settingParam(keys::RandomSeed, "17"),
         QStringLiteral("RGB: 10 20 30 "), 17},
        // No colour in the setting: the room made for it stays empty and becomes the colour.
        {"seed only", test::settingParam(keys::RandomSeed, "17"), QString(), 17},
        {"nothing", QString(), QString(), QVariant()},
    };
    // The cases use an invalid QVariant for "no seed", which steers both the preparation of the
    // map and the expectations. An empty colour, in contrast, is a real expectation: the default
    // metal colour must be gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<BrushedMetalFilter>();
        map.insert(keys::RandomSeed, 0);
        if (!c.seed.isValid())
            map.remove(keys::RandomSeed);
        // A value that no case expects. If the conversion forgot to write the effect's seed, 99
        // would survive and both the validity check and the comparison with 17 would show it.
        map.insert(BrushedMetalFilter::kSeed, 99);
        QString log;
        ASSERT_TRUE(
            filter.readSettingElement("<setting>" + c.params + "</setting>", "BrushedMetal", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "BrushedMetal");
        EXPECT_EQ(map.value(BrushedMetalFilter::kMetalColor).toString(), c.colour.toString());
        // Holds even for the case that removed the key above, so reading and fixing up bring the
        // common seed back as an entry. The effect's own seed is overwritten all the same, and
        // ends up invalid when the common one has no value.
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        EXPECT_EQ(map.value(BrushedMetalFilter::kSeed).isValid(), c.seed.isValid());
        if (c.seed.isValid()) {
            EXPECT_EQ(map.value(BrushedMetalFilter::kSeed).toInt(), 17);
        }
    }
    // A map without the older colour keeps its own.
    ParameterMap kept = test::ownDefaults<BrushedMetalFilter>();
    // The common seed still wins here: 4 is copied to the effect's seed although no setting text
    // was read.
    kept.insert(keys::RandomSeed, 4);
    filter.fixUpParameters(kept, "BrushedMetal");
    EXPECT_EQ(kept.value(BrushedMetalFilter::kMetalColor).toString(), QStringLiteral("RGB: 226 226 226 "));
    EXPECT_EQ(kept.value(BrushedMetalFilter::kSeed).toInt(), 4);
}

// The expected numbers follow from the picture's diagonal, √(3000² + 2000²) ≈ 3605.55. At 100 %
// the brush radius is 0.3 of it, so the default 56 % gives an edge of 2 × 0.56 × 1081.67 ≈ 1211.
// The default grain length of 80 % is 0.08 of the diagonal, 288.44.
TEST(BrushedMetalSettings, SizesOfThePatchAndTheGrain) {
    ParameterMap p = test::ownDefaults<BrushedMetalFilter>();
    const Rect whole(0, 0, 3000, 2000);
    const BrushedMetalSettings s = BrushedMetalSettings::read(p, whole, whole, whole, 1.0);
    EXPECT_EQ(s.patch, 1211);
    EXPECT_NEAR(s.grainLength, 288.44, 0.01);
    p.insert(BrushedMetalFilter::kBrushSize, ScaledValue(ScaledValue::kFixed, 1).toString());
    // Twice a radius of 1 would be an edge of only 2; the expected 5 shows that very small brushes
    // are raised to a larger patch.
    EXPECT_EQ(BrushedMetalSettings::read(p, whole, whole, whole, 1.0).patch, 5);
    // Past the slider's 100 %, as a setting may hold: twice the radius of 100 %.
    for (const auto& c : {std::pair<double, int>{100.0, 2163}, {200.0, 4327}, {1e30, kLargestPatch}}) {
        // By the same rule 100 % gives 2163.3, rounded to 2163, and 200 % gives 4326.7, rounded to
        // 4327. The edge is rounded after doubling, which is why it isn't exactly 2 × 2163. A
        // percentage as absurd as 1e30 must end at kLargestPatch instead of overflowing the
        // integer.
        p.insert(BrushedMetalFilter::kBrushSize, ScaledValue(ScaledValue::kAdaptive, c.first).toString());
        EXPECT_EQ(BrushedMetalSettings::read(p, whole, whole, whole, 1.0).patch, c.second) << c.first;
    }
    // Fixed grain 10: 31 angular cells on the circular rings, 16 on the hand-brushed ones.
    p.insert(BrushedMetalFilter::kGrainLength, ScaledValue(ScaledValue::kFixed, 10).toString());
    // The period is the ring's circumference in whole pixels: 2π × 50 ≈ 314 and 2π × 25 ≈ 157.
    // Dividing by the grain length 10 gives 31.4 and 15.7, rounded to 31 and 16 cells. A whole
    // number of cells lets the grain close on itself round the ring.
    const BrushedMetalSettings g = BrushedMetalSettings::read(p, whole, whole, whole, 1.0);
    for (const auto& c : {std::pair<double, int>{50.0, 314}, {25.0, 157}}) {
        std::int32_t period = 0;
        const auto field = g.ringField(c.first, &period);
        EXPECT_EQ(period, c.second);
        EXPECT_EQ(field->periodY, c.second == 314 ? 31 : 16);
    }
}

// Offsets cover the whole range, 0 .. range - 1, with one draw each.
TEST(BrushedMetalStrokes, JitterReachesItsWholeRange) {
    // Ranges 0 and 1 leave a single possible offset, 0, which is what the std::max calls below
    // express. The fixed seed makes the draws repeatable, and 400 of them are plenty to meet all
    // ten values of the largest range.
    for (int range : {0, 1, 2, 10}) {
        RandomGenerator random(5);
        std::set<int> seen;
        for (int i = 0; i < 400; ++i)
            seen.insert(brushedmetal::strokeJitter(random, range));
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), std::max(0, range - 1));
        EXPECT_EQ(static_cast<int>(seen.size()), std::max(1, range));
    }
}

// Holds no state; it exists so that each typed test below runs once with uchar and once with
// ushort samples.
template <class T> class BrushedMetalRenders : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BrushedMetalRenders, SampleTypes);

// Linear, no grain, direction 0: the band of full light is the centre column, in the metal colour.
TYPED_TEST(BrushedMetalRenders, TheCentreColumnIsTheMetalColour) {
    using T = TypeParam;
    RestoreBrushedMetal restore;
    ParameterMap p = withStyle(BrushedMetalFilter::kLinear);
    p.insert(BrushedMetalFilter::kGrainContrast, 0);
    p.insert(BrushedMetalFilter::kDirection, 0);
    p.insert(BrushedMetalFilter::kMetalColor, colorToString(VTColor::fromRgb(200, 150, 100)));
    const BufferPtr out =
        test::renderTiled<T>(40, test::umbrella(), test::rampPicture<T>(kBrushedMetalBounds, 3), true, p);
    Pixel<T> metal(PixelFormat::rgb());
    VTColor::fromRgb(200, 150, 100).fillPixel(metal);
    // (91 - 1) / 2 = 45, with 45 columns on either side.
    const int centre = (kBrushedMetalBounds.width() - 1) / 2;
    for (int y = 0; y < kBrushedMetalBounds.bottom; ++y)
        for (int c = 0; c < 3; ++c) {
            // The comparison is exact. With no grain and full light nothing may alter the colour,
            // and fillPixel has already converted it to the sample type, so the same line serves
            // both depths.
            ASSERT_EQ(brushedMetalSampleAt<T>(*out, centre, y, c), metal.samples[c]) << y;
            // Away from the band the metal darkens, down towards 40 %.
            EXPECT_LT(brushedMetalSampleAt<T>(*out, 0, y, c), metal.samples[c]);
            // One sample unit is allowed for rounding: in 8 bits red may fall to 200 × 0.4 - 1 =
            // 79 at the left edge, but no lower.
            EXPECT_GE(brushedMetalSampleAt<T>(*out, 0, y, c), metal.samples[c] * 0.4 - 1);
        }
}

// Grain and strokes must depend on the seed and the pixel's position in the picture, never on the
// tile being worked on. Otherwise seams would appear and the result would change with the tile
// size.
TYPED_TEST(BrushedMetalRenders, SamePixelsForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreBrushedMetal restore;
    for (std::int32_t style : {BrushedMetalFilter::kLinear, BrushedMetalFilter::kCircular,
                               BrushedMetalFilter::kHandBrushed, fourCC("BMxx")}) {
        // The last style is a bare code beside the three named ones, and it has to pass the same
        // checks: render something, whatever the tiling, and obey the seed.
        for (int channels : {3, 4}) {
            SCOPED_TRACE(channels);
            SCOPED_TRACE(style);
            const BufferPtr input = test::rampPicture<T>(kBrushedMetalBounds, channels);
            ParameterMap p = withStyle(style);
            // A tile size of 100000 takes the 91 × 67 picture in one piece, while 29 cuts it up;
            // the flag after the input differs between the two renders as well.
            const BufferPtr whole = test::renderTiled<T>(100000, test::umbrella(), input, false, p);
            const BufferPtr tiled = test::renderTiled<T>(29, test::umbrella(), input, true, p);
            EXPECT_TRUE(test::sameSamples(*whole, *tiled));
            // Two renders that both did nothing would also be equal, so more than half of the 6097
            // pixels must differ from the input.
            EXPECT_GT(test::changedPixels(*whole, *input, 0, kBrushedMetalBounds.right, 3),
                      kBrushedMetalBounds.width() * kBrushedMetalBounds.height() / 2);
            // Tile size and flag are those of the tiled render, which equals the whole one, so a
            // difference can only come from the seed.
            p.insert(BrushedMetalFilter::kSeed, 8);
            const BufferPtr reseeded = test::renderTiled<T>(29, test::umbrella(), input, true, p);
            EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
        }
    }
}

// With tiles of 30 the selection's edge at column 40 falls inside a tile, so clipping must work
// per pixel and not per tile. Right of it no pixel may change; left of it more than half of the 40
// × 67 must.
TYPED_TEST(BrushedMetalRenders, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    RestoreBrushedMetal restore;
    for (std::int32_t style : {BrushedMetalFilter::kLinear, BrushedMetalFilter::kHandBrushed}) {
        const BufferPtr input = test::rampPicture<T>(kBrushedMetalBounds, 3);
        const BufferPtr mask = test::leftColumnsMask<T>(kBrushedMetalBounds, 40);
        const BufferPtr out = test::renderTiled<T>(30, test::umbrella(), input, true, withStyle(style), mask);
        EXPECT_EQ(test::changedPixels(*out, *input, 40, kBrushedMetalBounds.right, 3), 0);
        EXPECT_GT(test::changedPixels(*out, *input, 0, 40, 3), 40 * kBrushedMetalBounds.bottom / 2);
    }
}

// With the transparency as the mask the metal takes the layer's alpha once, not squared.
TYPED_TEST(BrushedMetalRenders, TransparencyMaskGivesTheInputAlpha) {
    using T = TypeParam;
    RestoreBrushedMetal restore;
    for (std::int32_t style : {BrushedMetalFilter::kLinear, BrushedMetalFilter::kHandBrushed}) {
        const BufferPtr input = test::rampPicture<T>(kBrushedMetalBounds, 4);
        // Sets the tile size for the render that follows, as renderTransparencyMasked has no
        // parameter for it.
        const RenderTuningScope tiles(30);
        const BufferPtr out = renderTransparencyMasked<T>(test::umbrella(), input, withStyle(style));
        // Taking the alpha twice would lower it wherever the layer is partly transparent: 128 of
        // 255 would become 128 × 128 / 255 ≈ 64.
        for (int y = 0; y < kBrushedMetalBounds.bottom; ++y)
            for (int x = 0; x < kBrushedMetalBounds.right; ++x)
                ASSERT_EQ(brushedMetalSampleAt<T>(*out, x, y, 3), brushedMetalSampleAt<T>(*input, x, y, 3))
                    << x << "," << y;
    }
}

// A stored size past the slider renders as stored: 200 % is the patch of twice the radius, the
// fixed size of the same edge, not 100 %. One whose patch the memory cannot hold fails as out of
// memory.
TYPED_TEST(BrushedMetalRenders, ABrushSizePastTheSliderRendersAsStored) {
    using T = TypeParam;
    RestoreBrushedMetal restore;
    const BufferPtr input = test::rampPicture<T>(kBrushedMetalBounds, 3);
    const auto render = [&](const ScaledValue& size) {
        ParameterMap p = withStyle(BrushedMetalFilter::kHandBrushed);
        p.insert(BrushedMetalFilter::kBrushSize, size.toString());
        return test::renderTiled<T>(40, test::umbrella(), input, true, p);
    };
    // The picture's diagonal is 113: 200 % is a radius of 67.8, an edge of 136 as a radius of 68 gives.
    const BufferPtr twice = render(ScaledValue(ScaledValue::kAdaptive, 200));
    EXPECT_TRUE(test::sameSamples(*twice, *render(ScaledValue(ScaledValue::kFixed, 68))));
    EXPECT_FALSE(test::sameSamples(*twice, *render(ScaledValue(ScaledValue::kAdaptive, 100))));

    // On a machine of 150 kB, 100 % fits and 200 % does not; no machine holds 1e30 %.
    setPhysicalMemoryProvider([] { return std::uint64_t(150000); });
    // The edge is about 68 pixels at 100 % and 136 at 200 %, so the larger patch needs about four
    // times the memory. The limit of 150000 bytes lies between the two needs for both sample
    // types.
    for (const auto& c : {std::pair<double, VTResult>{100, kResultDone},
                          {200, kResultOutOfMemory},
                          {1e30, kResultOutOfMemory}}) {
        ParameterMap p = withStyle(BrushedMetalFilter::kHandBrushed);
        p.insert(BrushedMetalFilter::kBrushSize, ScaledValue(ScaledValue::kAdaptive, c.first).toString());
        const Rect& bounds = input->bounds;
        auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 3);
        output->copyRectFrom(bounds, *input);
        // The request is built here because the result code is what counts; renderTiled hands back
        // only the picture.
        const RenderRequest request(nullptr, nullptr, test::umbrella(), 1.0, true, p, false, false,
                                    PixelFormat::rgb(), bounds, bounds, bounds, 0, 0, input, output, nullptr,
                                    nullptr);
        EXPECT_EQ(finalRender(request), c.second) << c.first;
    }
    // The provider is shared beyond this test, so it has to be cleared or later renders would
    // still see 150 kB. The loop above uses EXPECT for that reason too: a failing ASSERT would
    // leave the function before this line.
    setPhysicalMemoryProvider({});
}

namespace {

// The progress a task reports; asks for the abort once it has gone past start.
struct ProgressUntilAbort : ProgressUpdateSink, AbortTester {
    explicit ProgressUntilAbort(double start) : start(start) {}
    void update(double value) override { seen.push_back(value); }
    // Nothing reported yet means no abort, and the comparison is strict: with start 0.1 a report
    // of exactly 0.1 lets the task go on, 0.11 stops it. With start 2.0 it never stops, as
    // progress ends at 1.0.
    bool isAborted() const override { return !seen.empty() && seen.back() > start; }
    double start;
    std::vector<double> seen;
};

} // namespace

// A brush whose every stroke covers the whole picture still reports progress as its ring patch is
// made and as its strokes are laid, and stops soon after it is asked to.
TEST(BrushedMetalRenders, ALargeBrushShowsProgressAndStopsWhenAsked) {
    // The diagonal is exactly 500, so 200 % gives a radius of 300 and a patch edge of 600, larger
    // than the picture both ways.
    const Rect bounds(0, 0, 400, 300);
    ParameterMap p = withStyle(BrushedMetalFilter::kHandBrushed);
    p.insert(BrushedMetalFilter::kBrushSize, ScaledValue(ScaledValue::kAdaptive, 200).toString());
    BrushedMetalFilter filter;
    RenderPipeline<uchar>& pipeline = *filter.renderPipeline8();
    pipeline.buildStages(p);
    ASSERT_EQ(pipeline.stages().size(), 2u);
    auto picture = std::make_shared<Image<uchar>>(PixelFormat::rgb(), bounds);
    picture->fillRect(0, bounds);
    // All rectangles are the same, so neither scaling nor a mask plays a part. The context keeps
    // bare pointers to the parameters and the abort tester, so both must outlive it.
    const auto contextOf = [&](const AbortTester& abort) {
        RenderContext<uchar> context;
        context.imageBounds = context.maskRect = context.wholeImageBounds = bounds;
        context.scaledImageBounds = context.outputRect = context.scaledMaskRect = bounds;
        context.parameters = &p;
        context.abortTester = &abort;
        context.input = picture;
        context.output = std::make_shared<Image<uchar>>(PixelFormat::rgb(), bounds);
        return context;
    };
    // The stage's one task, its progress kept; true when it ran to its end.
    const auto run = [&](std::size_t stage, RenderContext<uchar>& context, ProgressUntilAbort& progress) {
        const RenderStageTaskList<uchar> tasks = pipeline.stages()[stage]->createTasks(1, context);
        EXPECT_EQ(tasks.size(), 1u);
        // The task wants shared ownership, but progress lives on the caller's stack. The empty
        // deleter keeps the shared_ptr from deleting it.
        tasks.front()->setProgressSink(
            std::shared_ptr<ProgressUpdateSink>(&progress, [](ProgressUpdateSink*) {}));
        // An abort arrives as an exception out of run(). Only that type is turned into false;
        // anything else goes on and fails the test.
        try {
            tasks.front()->run();
        } catch (const RenderAbortException&) {
            return false;
        }
        return true;
    };
    // Past 0.1 the patch is being made, and the strokes are being laid.
    const auto advances = [](const std::vector<double>& seen) {
        // The bounds leave out the early reports and the closing 1.0, so a task that jumps
        // straight from start to end fails. Five reports in between are the least that counts as
        // visible progress.
        EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](double v) { return v > 0.1 && v < 1.0; }), 5);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 1.0);
    };
    {
        ProgressUntilAbort asked(0.1);
        RenderContext<uchar> context = contextOf(asked);
        EXPECT_FALSE(run(0, context, asked)) << "the patch was made after the abort";
        EXPECT_LT(asked.seen.back(), 0.5);
    }
    ProgressUntilAbort never(2.0);
    RenderContext<uchar> context = contextOf(never);
    // The strokes need the finished patch, hence ASSERT: without a complete first stage the loop
    // below would prove nothing. The same context is then carried on to the second stage.
    ASSERT_TRUE(run(0, context, never));
    advances(never.seen);
    // The aborted run comes first, so the full run after it also shows that stopping midway leaves
    // the stage and its context usable.
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort);
        ProgressUntilAbort progress(abort ? 0.1 : 2.0);
        // The context still points at the previous tester, and each progress object dies with its
        // pass, so the pointer has to be renewed before every run.
        context.abortTester = &progress;
        EXPECT_EQ(run(1, context, progress), !abort);
        if (abort)
            EXPECT_LT(progress.seen.back(), 0.5) << "the strokes went on after the abort";
        else
            advances(progress.seen);
    }
}
