/*
 * Renders the glow on small pictures and checks which pixels change, in 8 and 16 bits per sample.
 * Most of the tests go through renderGlow, which starts the output as a copy of the input, so that
 * a changed pixel is one the glow has touched. GlowPass instead drives the setup stage and the
 * render stage by hand on one thread; the two share their data through the context, and the setup
 * tasks must have run before the render stage's tasks are created. That makes it possible to
 * change settings or abort between steps. The last test is disabled and only writes pictures to
 * look at.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/glow/GlowFilter.h"
#include "effects/glow/GlowRenderData.h"
#include "effects/glow/GlowRenderPipeline.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreGlow = test::RestoreEffect<GlowFilter>;

const Rect kGlowBounds(0, 0, 160, 64);
// A 40 × 40 block, wide enough that a radius of 16 leaves an 8 × 8 core that an inside glow does
// not reach.
const Rect kGlowShape(20, 12, 60, 52);

QString glowFixedPixels(double v) {
    return QStringLiteral("%1 1179870840").arg(v);
}

// Defaults with a fixed radius of 16 pixels and no softening, so that the
// band's reach is exact.
ParameterMap sharpGlow(std::int32_t type) {
    ParameterMap p = test::effectDefaults<GlowFilter>();
    // The type is the one value the callers choose here; further changes, such as another opacity,
    // are made on the returned copy.
    p.insert(GlowFilter::kGlowType, type);
    p.insert(GlowFilter::kRadius, glowFixedPixels(16));
    p.insert(GlowFilter::kSoftenCorners, 0);
    return p;
}

// Holds the stored new-layer preference for the length of a scope. The destructor removes the key
// and does not put back an earlier value, so the scopes must not overlap: the end of one would
// take away the value of the other.
struct NewLayerPreference {
    explicit NewLayerPreference(int value) {
        QSettings().setValue(QStringLiteral("FilterDialog/Output On New Layer"), value);
    }
    ~NewLayerPreference() { QSettings().remove(QStringLiteral("FilterDialog/Output On New Layer")); }
};

// A final render of the Glow with the host's flags.
template <class T>
BufferPtr renderGlow(const BufferPtr& input, const ParameterMap& p, const BufferPtr& mask,
                     const Rect& maskRect, bool transparencyIsMask = false, bool laminor = false,
                     int tileEdge = 40) {
    // Must stay alive until the render is done, since the tile size applies within this scope.
    const RenderTuningScope tiles(tileEdge);
    const Rect& bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), input->channels);
    // The comparisons with the input rely on this copy: a pixel the glow leaves alone must hold
    // the input's value and not whatever the new buffer started with.
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, test::umbrella(), 1.0, true, p, transparencyIsMask, laminor,
                                PixelFormat::rgb(input->channels == 4), bounds, maskRect, bounds, 0, 0, input,
                                output, mask, mask);
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed render is recorded
    // here and the caller still gets the buffer.
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

int changedIn(const VTImageBuffer& a, const VTImageBuffer& b, const Rect& r) {
    // Clipped because the inflated rectangles can reach past the picture: the shape grown by 16
    // runs from y = -4 to 68, while the picture has rows 0 to 63.
    return test::changedPixelsIn(a, b, r.intersected(a.bounds));
}

// Typed only by the sample, so each typed test body runs once for uchar and once for ushort.
template <class T> class GlowRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(GlowRender, SampleTypes);

TYPED_TEST(GlowRender, EachTypeGlowsOnItsSideAndNotBeyondTheRadius) {
    using T = TypeParam;
    RestoreGlow restore;
    const BufferPtr input = test::rampPicture<T>(kGlowBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kGlowBounds, kGlowShape);
    const Rect band = kGlowShape.inflated(16);
    const Rect deepInside = kGlowShape.inflated(-16);
    const Rect outerRing = kGlowShape.inflated(3);
    const Rect innerRing = kGlowShape.inflated(-3);
    struct Case {
        std::int32_t type;
        bool outside, inside;
    };
    const Case cases[] = {
        {GlowFilter::kOutsideGlow, true, false},
        {GlowFilter::kInsideGlow, false, true},
        {GlowFilter::kBothWays, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ParameterMap p = sharpGlow(c.type);
        const BufferPtr out = renderGlow<T>(input, p, mask, kGlowShape);
        // Everything beyond the radius, outside and deep inside, is the input.
        EXPECT_EQ(changedIn(*out, *input, kGlowBounds) - changedIn(*out, *input, band), 0);
        EXPECT_EQ(changedIn(*out, *input, deepInside), 0);
        // The rings are three pixels wide on either side of the outline. Each count is the larger
        // rectangle's minus the smaller one's, so a glow on the wrong side cannot be hidden by one
        // on the right side.
        const int ringOut = changedIn(*out, *input, outerRing) - changedIn(*out, *input, kGlowShape);
        const int ringIn = changedIn(*out, *input, kGlowShape) - changedIn(*out, *input, innerRing);
        EXPECT_EQ(ringOut > 0, c.outside) << ringOut;
        EXPECT_EQ(ringIn > 0, c.inside) << ringIn;
        // Tiles and threads do not show.
        EXPECT_TRUE(
            test::sameSamples(*out, *renderGlow<T>(input, p, mask, kGlowShape, false, false, 100000)));
    }
    // An empty selection leaves the picture.
    const BufferPtr none = test::blockMask<T>(kGlowBounds, Rect());
    EXPECT_TRUE(test::sameSamples(
        *renderGlow<T>(input, sharpGlow(GlowFilter::kBothWays), none, Rect(10, 10, 10, 10)), *input));
}

// A softened glow that reaches past the picture's top and left edges looks as it does
// where the picture goes on: the field beyond the edges blurs like any other.
TYPED_TEST(GlowRender, ASoftGlowAtThePicturesEdgeLooksAsItDoesInside) {
    using T = TypeParam;
    RestoreGlow restore;
    const int margin = 40;
    // The larger picture has 40 more pixels above and to the left of the shape. In the small one
    // the shape starts at y = 6, so a radius of 56 reaches 50 pixels past the top edge, and the
    // blur carries the glow over the left edge too.
    const Rect small(0, 0, 200, 120), large(0, 0, 200 + margin, 120 + margin);
    const Rect shape(60, 6, 140, 100);
    const Rect moved = shape.translated(IntPoint{margin, margin});
    ParameterMap p = test::effectDefaults<GlowFilter>();
    // Fixed pixels are needed here: a radius taken from the diagonal would differ between the two
    // pictures and make them incomparable.
    p.insert(GlowFilter::kRadius, glowFixedPixels(56));
    auto black = [](const Rect& r) {
        auto b = std::make_shared<VTImageBuffer>(r, static_cast<int>(sizeof(T)), 3);
        // Clears the whole buffer in one go, which works because these rectangles start at (0, 0),
        // so the address of that pixel is the start of the first row.
        std::memset(b->pixelAddress(0, 0), 0, std::size_t(b->rowBytes) * std::size_t(r.height()));
        return b;
    };
    const BufferPtr a = renderGlow<T>(black(small), p, test::blockMask<T>(small, shape), shape);
    const BufferPtr b = renderGlow<T>(black(large), p, test::blockMask<T>(large, moved), moved);
    int worst = 0;
    for (int y = 0; y < small.bottom; ++y)
        for (int x = 0; x < small.right; ++x)
            for (int c = 0; c < 3; ++c) {
                const int u = reinterpret_cast<const T*>(a->pixelAddress(x, y))[c];
                // The same place relative to the shape, which was moved by the margin in both
                // directions.
                const int v = reinterpret_cast<const T*>(b->pixelAddress(x + margin, y + margin))[c];
                worst = std::max(worst, std::abs(u - v));
            }
    // The division is between integers, so 8-bit samples may differ by 255 / 100 = 2 steps.
    EXPECT_LE(worst, SampleTraits<T>::full / 100);
}

TYPED_TEST(GlowRender, TheTableHoldsTheFadedGradientAtItsLocations) {
    using T = TypeParam;
    constexpr int S = SampleTraits<T>::full;
    const QString text = GlowFilter::defaultGradientText();
    GlowTable<T> table;
    // The factor is the one for the default opacity of 90, which comes to 0.93. The format passed
    // in has no alpha, yet the entries have four channels, since the fading and the opacity are
    // kept in the alpha.
    table.build(text, 0.3 + 0.007 * 90, PixelFormat::rgb(false));
    ASSERT_EQ(table.format.totalChannels, 4);
    ColorGradientRecord record;
    record.fromString(text);
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(table.format);
    evaluator.assignWithFadeOut(gradient);
    for (int i : {0, 655, 30000, 65535}) {
        SCOPED_TRACE(i);
        Pixel<T> expected(table.format);
        // The table has 65536 entries, 0 to 65535, but gradient locations run up to and including
        // 65536. Scaling and rounding keeps 655 and 30000 as they are and takes the last entry,
        // 65535, to 65536.
        const auto location = static_cast<std::int32_t>(std::floor(i / 65535.0 * 65536.0 + 0.5));
        if constexpr (sizeof(T) == 1)
            evaluator.pixel8(location, expected);
        else
            evaluator.pixel16(location, expected);
        const T* e = table.entry(i);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(e[c], expected[c]);
        // The opacity goes into the alpha alone and is cut off, not rounded: 255 × 0.93 = 237.15
        // is stored as 237. The colour channels stay as the evaluator gives them.
        EXPECT_EQ(e[3], T(int(expected[3] * (0.3 + 0.007 * 90))));
    }
    EXPECT_GT(table.entry(0)[3], S / 2);
    // At the far end the fade-out reaches full transparency, so the glow stops at the radius
    // without a visible step.
    EXPECT_EQ(table.entry(65535)[3], 0);
}

// At the edge itself the glow has gradient location 655. A 16-bit mask at
// exactly the threshold puts the edge through the pixel centres of one column.
TEST(GlowRenderTest, TheEdgeHasTheColourOfLocation655) {
    RestoreGlow restore;
    auto input = std::make_shared<VTImageBuffer>(kGlowBounds, 2, 3);
    std::memset(input->pixelAddress(0, 0), 0,
                std::size_t(input->rowBytes) * std::size_t(kGlowBounds.height()));
    auto mask = std::make_shared<VTImageBuffer>(kGlowBounds, 2, 1);
    for (int y = kGlowBounds.top; y < kGlowBounds.bottom; ++y)
        for (int x = kGlowBounds.left; x < kGlowBounds.right; ++x)
            *reinterpret_cast<ushort*>(mask->pixelAddress(x, y)) = x < 40 ? 32768 : x == 40 ? 16384 : 0;
    ParameterMap p = sharpGlow(GlowFilter::kBothWays);
    // An opacity of 100 makes the factor 0.3 + 0.7 = 1, so the table's alpha equals the
    // evaluator's and the colour can be compared without scaling.
    p.insert(GlowFilter::kOpacity, 100);
    const BufferPtr out = renderGlow<ushort>(input, p, mask, Rect(0, 0, 41, 64));

    const PixelFormat withAlpha = PixelFormat::rgb(true);
    ColorGradientRecord record;
    record.fromString(GlowFilter::defaultGradientText());
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(withAlpha);
    evaluator.assignWithFadeOut(gradient);
    Pixel<ushort> glow(withAlpha), black(PixelFormat::rgb(false)), expected(PixelFormat::rgb(false));
    evaluator.pixel16(655, glow);
    // The input is black, so the expected pixel is the glow's colour over black.
    compositeOver(expected, glow, black);
    // Rows near the top, the middle and the bottom, as the edge is a straight column and must look
    // the same along its whole height.
    for (int y : {5, 32, 60}) {
        const ushort* o = reinterpret_cast<const ushort*>(out->pixelAddress(40, y));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(o[c], expected[c]) << y << " " << c;
    }
    // Beyond the radius the glow is fully transparent.
    EXPECT_EQ(reinterpret_cast<const ushort*>(out->pixelAddress(40 + 17, 32))[0], 0);
}

TYPED_TEST(GlowRender, OnALayerOfItsOwnAnOutsideGlowFillsTheShape) {
    using T = TypeParam;
    RestoreGlow restore;
    const BufferPtr input = test::rampPicture<T>(kGlowBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kGlowBounds, kGlowShape);
    const ParameterMap p = sharpGlow(GlowFilter::kOutsideGlow);
    {
        // The block ends this preference before the next one is made, because its destructor
        // removes the key that the second one sets.
        const NewLayerPreference preference(2);
        const BufferPtr own = renderGlow<T>(input, p, mask, kGlowShape, false, true);
        // The shape has 1600 pixels, so more than 400 must change; the cut-out renders below
        // change none of them.
        EXPECT_GT(changedIn(*own, *input, kGlowShape), kGlowShape.width() * kGlowShape.height() / 4);
        // Without the automatic new-layer mode the shape stays cut out.
        EXPECT_EQ(changedIn(*renderGlow<T>(input, p, mask, kGlowShape, false, false), *input, kGlowShape), 0);
    }
    // The flag alone is not enough: with a preference of 1 the shape stays cut out even though
    // laminor is set.
    const NewLayerPreference preference(1);
    EXPECT_EQ(changedIn(*renderGlow<T>(input, p, mask, kGlowShape, false, true), *input, kGlowShape), 0);
}

TYPED_TEST(GlowRender, AnInsideGlowOnTransparencyKeepsTheLayersOutline) {
    using T = TypeParam;
    constexpr int S = SampleTraits<T>::full;
    RestoreGlow restore;
    // A layer opaque over the shape with a half-transparent rim, clear elsewhere.
    const BufferPtr input = test::rampPicture<T>(kGlowBounds, 4);
    auto mask = std::make_shared<VTImageBuffer>(kGlowBounds, static_cast<int>(sizeof(T)), 1);
    for (int y = kGlowBounds.top; y < kGlowBounds.bottom; ++y)
        for (int x = kGlowBounds.left; x < kGlowBounds.right; ++x) {
            const IntPoint q{x, y};
            // The smaller rectangle is tested first because the shape contains it too. The order
            // gives full alpha inside, half in the two-pixel rim and 0 elsewhere.
            const T a = kGlowShape.inflated(-2).contains(q) ? T(S) : kGlowShape.contains(q) ? T(S / 2) : T(0);
            // The alpha and the mask get the same value, as the render is told that the
            // transparency is the mask.
            reinterpret_cast<T*>(input->pixelAddress(x, y))[3] = a;
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = a;
        }
    const BufferPtr out = renderGlow<T>(input, sharpGlow(GlowFilter::kInsideGlow), mask, kGlowShape, true);
    EXPECT_GT(changedIn(*out, *input, kGlowShape), 0);
    for (int y = kGlowBounds.top; y < kGlowBounds.bottom; ++y)
        for (int x = kGlowBounds.left; x < kGlowBounds.right; ++x) {
            const T* o = reinterpret_cast<const T*>(out->pixelAddress(x, y));
            const T* i = reinterpret_cast<const T*>(input->pixelAddress(x, y));
            // The glow may change colours inside the shape but not the alpha, not even in the
            // half-transparent rim. ASSERT stops at the first bad pixel and spares the log
            // thousands of lines.
            ASSERT_EQ(o[3], i[3]) << x << " " << y;
            if (!kGlowShape.contains(IntPoint{x, y})) {
                ASSERT_EQ(std::memcmp(o, i, 4 * sizeof(T)), 0) << x << " " << y;
            }
        }
}

// A hand-driven pass of one tile: each stage's createTasks on this thread, then its tasks.
template <class T> struct GlowPass {
    // The context holds plain pointers to the parameters and the mask, so a pass must not be
    // copied or moved. Both are declared before the context and thus outlive it on destruction.
    ParameterMap parameters = sharpGlow(GlowFilter::kOutsideGlow);
    std::shared_ptr<SingleChannelImage<T>> mask = std::make_shared<SingleChannelImage<T>>(kGlowShape);
    RenderContext<T> context;
    GlowSetupStage<T> setup{nullptr};
    GlowRenderStage<T> stage{nullptr};

    explicit GlowPass(const AbortTester* abort) {
        mask->fill(SampleTraits<T>::full);
        // Plain and scaled rectangles are equal, so the pass runs at full size and its pixel
        // positions can be checked directly.
        context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = kGlowBounds;
        context.outputRect = kGlowBounds;
        context.maskRect = context.scaledMaskRect = kGlowShape;
        context.mask = context.scaledMask = mask.get();
        context.parameters = &parameters;
        context.abortTester = abort;
        context.tileCount = 1;
        context.output = std::make_shared<Image<T>>(PixelFormat::rgb(false), kGlowBounds);
        // The output starts black, so a sample above 0 must come from the glow.
        context.output->fillRect(0, kGlowBounds);
    }
    // Runs the tasks one after another on the calling thread, so an exception from a task reaches
    // the test.
    static void run(const RenderStageTaskList<T>& tasks) {
        for (const auto& task : tasks)
            task->run();
    }
};

TEST(GlowRenderTest, TasksUseWhatTheRenderReadBeforeThey) {
    const DummyAbortTester never;
    GlowPass<uchar> pass(&never);
    RenderStageTaskList<uchar> setup;
    {
        const NewLayerPreference preference(2);
        pass.context.laminor = true;
        // The preference exists only while the tasks are created. If a task read it later, the key
        // would already be gone.
        setup = pass.setup.createTasks(3, pass.context);
    }
    // Neither the preference nor the parameters are read again, by the tasks or the next stage.
    pass.parameters.insert(GlowFilter::kGradient, QStringLiteral("not a gradient"));
    // An inside glow would leave the pixels outside the shape black, so the last check below fails
    // if the type is read again. The broken gradient is there for the same reason and is caught by
    // the table's alpha.
    pass.parameters.insert(GlowFilter::kGlowType, GlowFilter::kInsideGlow);
    GlowPass<uchar>::run(setup);
    // The render stage's tasks are created only after the setup tasks have run, since they work on
    // the data those have filled in.
    GlowPass<uchar>::run(pass.stage.createTasks(3, pass.context));
    const GlowRenderData<uchar>& data = glowRenderData(pass.context);
    EXPECT_FALSE(data.settings.cutOut);
    EXPECT_GT(data.table.entry(0)[3], 0);
    // The outside glow fills the shape on a layer of its own, and glows outside it.
    EXPECT_GT(pass.context.output->pixelPtr(kGlowShape.left + 1, kGlowShape.top + 1)[0], 0);
    // The right edge is exclusive, so this is the second column outside the shape, well within the
    // radius of 16.
    EXPECT_GT(pass.context.output->pixelPtr(kGlowShape.right + 1, kGlowShape.top + 1)[0], 0);
}

// Aborts at the n-th poll.
struct AbortAfter : AbortTester {
    explicit AbortAfter(int n) : left(n) {}
    // With n = 1 the first poll brings the counter to 0 and passes, and the second brings it to -1
    // and aborts. From then on the answer stays true.
    bool isAborted() const override { return --left < 0; }
    // Mutable because polling is a const call, and atomic so that polls from several threads are
    // counted correctly.
    mutable std::atomic<int> left;
};

TEST(GlowRenderTest, AFailureInTheDistancesOrTheBlurEndsTheRender) {
    for (bool blur : {false, true}) {
        SCOPED_TRACE(blur);
        // The first poll passes, so the abort comes inside the distance transform or the blur.
        AbortAfter abort(blur ? 60 : 1);
        GlowPass<uchar> pass(&abort);
        // The pass starts without softening, which means no blur at all, so the blur case has to
        // switch it on. The 60 polls above must carry the render past the distance transform;
        // check that number again if the polling there changes.
        if (blur)
            pass.parameters.insert(GlowFilter::kSoftenCorners, 100);
        const RenderStageTaskList<uchar> tasks = pass.setup.createTasks(4, pass.context);
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_THROW(tasks.front()->run(), RenderAbortException);
        // A counter below zero shows that the abort really was reported by the tester.
        EXPECT_LT(abort.left, 0);
    }
}

} // namespace

namespace {

// For looking at: LUSTRANE_GLOW_VIEW names a folder holding starrgb.png and starmask.png; renders
// of a few settings with that selection, its rectangle the shape's own, land there.
TEST(GlowRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    // GoogleTest skips tests whose names start with DISABLED_ unless it is told to run them, so
    // the folder is needed only for a run by hand.
    RestoreGlow restore;
    const QString folder = qEnvironmentVariable("LUSTRANE_GLOW_VIEW");
    const QImage picture = QImage(folder + "/starrgb.png").convertToFormat(QImage::Format_RGB888);
    const QImage selection = QImage(folder + "/starmask.png").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(picture.isNull());
    const Rect bounds(0, 0, picture.width(), picture.height());
    auto input = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    auto mask = std::make_shared<VTImageBuffer>(bounds, 1, 1);
    // Starts inside out so that the first selected pixel sets all four sides: one pixel at (10,
    // 20) gives (10, 20, 11, 21). An empty selection would leave the rectangle inverted.
    Rect shape(bounds.right, bounds.bottom, 0, 0);
    for (int y = 0; y < bounds.bottom; ++y) {
        // Copied row by row because QImage pads its lines to four bytes. The mask is read with the
        // picture's width and height, so starmask.png must be at least as large as starrgb.png.
        std::memcpy(input->pixelAddress(0, y), picture.constScanLine(y), std::size_t(bounds.right) * 3);
        std::memcpy(mask->pixelAddress(0, y), selection.constScanLine(y), std::size_t(bounds.right));
        for (int x = 0; x < bounds.right; ++x)
            if (*mask->pixelAddress(x, y))
                shape = Rect(std::min(shape.left, x), std::min(shape.top, y), std::max(shape.right, x + 1),
                             std::max(shape.bottom, y + 1));
    }
    const auto size = [](double v) { return QStringLiteral("%1 1179869540").arg(v); };
    const auto stops = [](std::initializer_list<std::array<int, 4>> s) {
        ColorGradient g;
        // Each entry is a location from 0 to 65536 followed by red, green and blue. The lists
        // begin at 0 so that they replace the stop a new gradient already has there.
        for (const auto& c : s)
            g.setColorStop(c[0], {VTColor::fromRgb(c[1], c[2], c[3]), 32768});
        g.setOpacityStop(0, {65536, 32768});
        ColorGradientRecord r;
        g.toRecord(r);
        return r.toString();
    };
    // Values not named in a view keep the filter's defaults, and the name becomes part of the
    // saved file's name.
    const std::vector<test::EffectView> views = {
        {"default", {}},
        {"neon-halo",
         {{GlowFilter::kRadius, size(7)},
          {GlowFilter::kSoftenCorners, 30},
          {GlowFilter::kOpacity, 100},
          {GlowFilter::kGradient,
           stops({{0, 255, 255, 255}, {16384, 120, 230, 255}, {45875, 20, 90, 255}})}}},
        {"inner-fire",
         {{GlowFilter::kGlowType, GlowFilter::kInsideGlow},
          {GlowFilter::kRadius, size(8)},
          {GlowFilter::kSoftenCorners, 20},
          {GlowFilter::kDistortionAmount, 60},
          {GlowFilter::kLumpSize, 40},
          {GlowFilter::kGradient, stops({{0, 255, 250, 200}, {19661, 255, 170, 30}, {52429, 200, 40, 0}})},
          {GlowFilter::kSeed, 3}}},
        {"moonlit-rim",
         {{GlowFilter::kGlowType, GlowFilter::kBothWays},
          {GlowFilter::kRadius, size(12)},
          {GlowFilter::kSoftenCorners, 80},
          {GlowFilter::kOpacity, 50},
          {GlowFilter::kGradient,
           stops({{0, 235, 240, 255}, {32768, 150, 170, 220}, {65536, 70, 80, 140}})}}},
    };
    for (const test::EffectView& view : views) {
        ParameterMap parameters = test::effectDefaults<GlowFilter>();
        for (const auto& value : view.values)
            parameters.insert(value.first, value.second);
        const BufferPtr out =
            test::renderTiled<uchar>(256, test::umbrella(), input, true, parameters, mask, shape);
        QImage image(bounds.right, bounds.bottom, QImage::Format_RGB888);
        // The image's lines may be padded here as well, so only the three bytes of each pixel are
        // copied, line by line.
        for (int y = 0; y < bounds.bottom; ++y)
            std::memcpy(image.scanLine(y), out->pixelAddress(0, y), std::size_t(bounds.right) * 3);
        EXPECT_TRUE(image.save(folder + "/glow-" + view.name + ".png"));
    }
}

} // namespace
