/*
 * Renders the drops effect from input to output, and shades one small surface directly. Most tests
 * go through waterDropsRender, which copies the input into the output, runs a final render and
 * checks its result code. A test that needs another blur first sets g_waterDropsBlur and then
 * passes an umbrella whose factory makes a BlurredWaterDrops, which hands the pointer to its
 * pipelines on construction. The pointer and the call counter are globals shared by the tests, so
 * the pointer is put back afterwards. The last test gives WaterDropsShading hand-made heights and
 * depths instead of rendering.
 */
#include "EffectRenderTestSupport.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/waterdrops/WaterDropsRenderPipeline.h"
#include "effects/waterdrops/WaterDropsShading.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

const Rect kWaterDropsBounds(0, 0, 160, 120);

// Water Drops with a chosen blur, in the umbrella's place.
WaterDropsBlurFunction g_waterDropsBlur = &recursiveGaussianBlurFloat;
class BlurredWaterDrops : public WaterDropsFilter {
public:
    // Both pipelines are given the blur here, so g_waterDropsBlur has to be set before the filter
    // is made. The fixed size of 64 keeps the number of tiles predictable.
    BlurredWaterDrops()
        : m_blurred8(this, TileMemory::fixed(64), g_waterDropsBlur),
          m_blurred16(this, TileMemory::fixed(64), g_waterDropsBlur) {}
    RenderPipeline<uchar>* renderPipeline8() override { return &m_blurred8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_blurred16; }

private:
    WaterDropsRenderPipeline<uchar> m_blurred8;
    WaterDropsRenderPipeline<ushort> m_blurred16;
};
// Declare one before changing the blur. The destructor also runs when a fatal assertion returns
// early, so a later test does not inherit a fake blur.
struct RestoreWaterDrops : test::RestoreEffect<WaterDropsFilter> {
    ~RestoreWaterDrops() { g_waterDropsBlur = &recursiveGaussianBlurFloat; }
};
// Leaves the image untouched and reports failure, so the result code alone has to carry the news
// up to the render.
VTResult waterDropsFailingBlur(SingleChannelImage<float>&, double, const AbortTester&, bool,
                               ProgressUpdateSink*, double, double, int) {
    return kResultFailed;
}
// Reports an abort without asking the abort tester, which separates an abort that comes from the
// blur from one the tester signals.
VTResult waterDropsAbortedBlur(SingleChannelImage<float>&, double, const AbortTester&, bool,
                               ProgressUpdateSink*, double, double, int) {
    return kResultAborted;
}

BufferPtr waterDropsRender(const BufferPtr& input, const ParameterMap& parameters, bool transparency,
                           VTResult expected = kResultDone, std::shared_ptr<Filter> filter = nullptr) {
    if (!filter) {
        registerEffectFilters();
        filter = createFilter(0);
    }
    auto output = std::make_shared<VTImageBuffer>(kWaterDropsBounds, 1, input->channels);
    // The output starts as a copy of the input, so pixels that no stage writes compare as
    // unchanged.
    output->copyRectFrom(kWaterDropsBounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, true, parameters, transparency, false,
                                PixelFormat::rgb(input->channels == 4), kWaterDropsBounds, kWaterDropsBounds,
                                kWaterDropsBounds, 0, 0, input, output, nullptr, nullptr);
    // A fatal assertion cannot be used in a function that returns a value. After a wrong code the
    // buffer is still returned and the caller's checks still run.
    EXPECT_EQ(finalRender(request), expected);
    return output;
}

TEST(WaterDropsRenderTest, NoCoverageLeavesThePictureAndTransparencyKeepsItsAlpha) {
    const BufferPtr input = test::rampPicture<uchar>(kWaterDropsBounds, 4);
    ParameterMap parameters = test::effectDefaults<WaterDropsFilter>();
    parameters.insert(WaterDropsFilter::kDropSize, QStringLiteral("30 1179870840"));
    parameters.insert(WaterDropsFilter::kCoverage, 0);
    EXPECT_TRUE(test::sameSamples(*waterDropsRender(input, parameters, false), *input));

    parameters.insert(WaterDropsFilter::kCoverage, 70);
    parameters.insert(WaterDropsFilter::kOpacity, 80);
    const BufferPtr wet = waterDropsRender(input, parameters, true);
    int changed = 0;
    for (int y = 0; y < kWaterDropsBounds.bottom; ++y)
        for (int x = 0; x < kWaterDropsBounds.right; ++x) {
            const uchar* in = static_cast<const uchar*>(input->pixelAddress(x, y));
            const uchar* out = static_cast<const uchar*>(wet->pixelAddress(x, y));
            ASSERT_EQ(out[3], in[3]) << x << ", " << y;
            changed += out[0] != in[0];
        }
    // A fifth of 160 by 120 is 3840 pixels. The limit lies well under the coverage of 70, so it
    // shows that water was drawn without depending on where the drops fall.
    EXPECT_GT(changed, kWaterDropsBounds.width() * kWaterDropsBounds.height() / 5);
}

TEST(WaterDropsRenderTest, AFailedBlurFailsTheRenderAndAnAbortedOneAbortsIt) {
    RestoreWaterDrops restore;
    const BufferPtr input = test::rampPicture<uchar>(kWaterDropsBounds, 3);
    ParameterMap parameters = test::effectDefaults<WaterDropsFilter>();
    parameters.insert(WaterDropsFilter::kDropSize, QStringLiteral("30 1179870840"));
    // The two codes must leave the render as they entered it: an abort must not turn into a
    // failure, nor a failure into an abort.
    for (const auto& c : {std::pair<WaterDropsBlurFunction, VTResult>{&waterDropsFailingBlur, kResultFailed},
                          {&waterDropsAbortedBlur, kResultAborted}}) {
        g_waterDropsBlur = c.first;
        waterDropsRender(input, parameters, false, c.second,
                         test::umbrellaWith<WaterDropsFilter>([]() -> std::shared_ptr<Filter> {
                             return std::make_shared<BlurredWaterDrops>();
                         }));
    }
}

int g_blurs = 0;
// Counts the call and then does the real blur, so the tiled picture can still be compared sample
// by sample with the untiled one.
VTResult countedBlur(SingleChannelImage<float>& image, double sigma, const AbortTester& abort, bool wrap,
                     ProgressUpdateSink* sink, double from, double to, int threads) {
    ++g_blurs;
    return recursiveGaussianBlurFloat(image, sigma, abort, wrap, sink, from, to, threads);
}

TEST(WaterDropsRenderTest, TilesShareOneSurfaceAndMatchTheUntiledRender) {
    RestoreWaterDrops restore;
    ParameterMap parameters = test::effectDefaults<WaterDropsFilter>();
    parameters.insert(WaterDropsFilter::kDropSize, QStringLiteral("30 1179870840"));
    parameters.insert(WaterDropsFilter::kCoverage, 70);
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr input = test::rampPicture<uchar>(kWaterDropsBounds, channels);
        // Rendered with the registered filter before the counting blur is in place, so it serves
        // as an independent reference.
        const BufferPtr whole = waterDropsRender(input, parameters, false);
        g_waterDropsBlur = &countedBlur;
        g_blurs = 0;
        // 64-pixel tiles: six of them over the picture.
        const BufferPtr tiled =
            waterDropsRender(input, parameters, false, kResultDone,
                             test::umbrellaWith<WaterDropsFilter>([]() -> std::shared_ptr<Filter> {
                                 return std::make_shared<BlurredWaterDrops>();
                             }));
        // 160 / 64 rounds up to 3 and 120 / 64 to 2, hence six tiles. A surface made for each tile
        // would count 6 here.
        EXPECT_EQ(g_blurs, 1) << "the water's surface is made once per render";
        EXPECT_TRUE(test::sameSamples(*tiled, *whole));
        // Rules out a match between two renders that both left the input alone.
        EXPECT_FALSE(test::sameSamples(*tiled, *input));
        g_waterDropsBlur = &recursiveGaussianBlurFloat;
    }
}

TEST(WaterDropsShadingTest, LightNoHigherThanSixtyDegreesAndDryWhereTheSurfaceEnds) {
    // The largest sample is 11 * 20 + 2 = 222, so nothing wraps at 8 bits, and no pixel is zero in
    // all three channels.
    Image<uchar> input(PixelFormat::rgb(), Rect(0, 0, 12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                input.pixelPtr(x, y)[c] = static_cast<uchar>(x * 20 + c);
    // The water covers only the middle of the picture, fully high.
    SingleChannelImage<float> heights(Rect(2, 2, 10, 10)), depths(Rect(2, 2, 10, 10));
    heights.fillRect(3.0f, heights.bounds());
    depths.fillRect(3.0f, depths.bounds());
    struct Case {
        double elevation, expected;
    };
    // An elevation of 75 is lowered to 60, while 30 is under the limit and passes unchanged.
    for (const Case& c : {Case{75, 60}, Case{30, 30}}) {
        WaterDropsSettings s =
            WaterDropsSettings::read(test::ownDefaults<WaterDropsFilter>(), Rect(0, 0, 12, 12));
        s.lighting.inclination = c.elevation;
        const WaterDropsShading<uchar> shading(s, input, heights, depths, 3.0f, false);
        // The light vector has unit length, so the arcsine of its third component gives the
        // elevation back: 0.866 for 60 degrees.
        EXPECT_NEAR(std::asin(shading.light().lightVector[2]) * 180 / M_PI, c.expected, 1e-3);
        Image<uchar> out(PixelFormat::rgb(), Rect(0, 0, 12, 12));
        // Since no input pixel is all zero, a dry pixel can match the input below only if shade
        // wrote it.
        out.fillRect(0, out.bounds());
        shading.shade(out, out.bounds(), DummyAbortTester());
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // A pixel whose neighbours leave the surface is dry: the input, unchanged.
                const bool inner = x >= 3 && x < 9 && y >= 3 && y < 9;
                // The surface spans 2 to 9 each way and a pixel needs neighbours on both sides,
                // which leaves 3 to 8: 36 of the 144 pixels. These must differ from the input, not
                // merely be allowed to.
                const bool same =
                    std::equal(out.pixelPtr(x, y), out.pixelPtr(x, y) + 3, input.pixelPtr(x, y));
                EXPECT_EQ(same, !inner) << x << ", " << y;
            }
    }
}

} // namespace
