/*
 * Tests the swirl from its parts up to finished pictures. The flow vectors and the streak image
 * are built by direct calls and compared with values worked out by hand or computed afresh from
 * the noise classes. The render tests then run the whole effect through the umbrella filter and
 * compare its output with the input, with another sample depth, or with a second render that has
 * to agree.
 */
#include "EffectRenderTestSupport.h"
#include "effects/swirl/SwirlFilter.h"
#include "effects/swirl/SwirlSetup.h"
#include "image/VTImageBuffer.h"
#include "renderkit/fields/DoubleField.h"
#include "renderkit/fields/NoiseField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Passed to the field and streak builders, which are called here without a render around them; the
// callback drops whatever progress it is handed.
const RowProgress kNoProgress = [](double) {};
const DummyAbortTester kSwirlNever;

TEST(SwirlFlowTest, TwistTurnsTheUnitGradient) {
    struct Case {
        double twist;
        float x, y; // for the gradient (3, 4)
    };
    // The gradient (3, 4) has length 5, so its unit vector is (0.6, 0.8). The turn gives (x cos +
    // y sin, y cos − x sin): a twist of 100 is a quarter turn, with sine 1 and cosine 0, and
    // yields (0.8, −0.6).
    const Case cases[] = {{0, 0.6f, 0.8f}, {100, 0.8f, -0.6f}, {-100, -0.8f, 0.6f}, {200, -0.6f, -0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twist);
        const double theta = c.twist * 0.0157079628;
        const Vector2<float> v =
            swirlFlow(3, 4, static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)));
        EXPECT_NEAR(v.x, c.x, 1e-6);
        EXPECT_NEAR(v.y, c.y, 1e-6);
    }
    // A flat spot flows along x, turned.
    const Vector2<float> flat = swirlFlow(0, 0, 1.0f, 0.0f);
    EXPECT_NEAR(flat.x, 0.0f, 1e-7);
    EXPECT_NEAR(flat.y, -1.0f, 1e-7);
}

TEST(SwirlFlowTest, SeamlessRandomFieldWrapsAroundTheOutputArea) {
    // The area starts away from the origin, so code that wraps at 0 or at the width instead of at
    // the area's own edges gives other values. Its 80 × 60 pixels hold 4 × 3 cells of 20.
    const Rect area(10, 20, 90, 80);
    FlowField field(area);
    buildRandomSwirlField(field, 20, 0, true, area, 3, 1.0, kSwirlNever, kNoProgress);
    // The same noise over the area, its neighbours taken across the opposite edge.
    const NoiseField<double> noise(CellSize{20, 20}, 1.0, 3, 1.0, true, TileSize{80, 60}, true);
    // First and last rows and columns take a neighbour from the opposite edge; the one in between
    // checks the plain case.
    for (int y : {area.top, area.top + 7, area.bottom - 1})
        for (int x : {area.left, area.left + 33, area.right - 1}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // At x = 10 the left neighbour is column 89, and at x = 89 the right one is column 10,
            // since right and bottom are exclusive.
            const int l = x == area.left ? area.right - 1 : x - 1;
            const int r = x == area.right - 1 ? area.left : x + 1;
            const int u = y == area.top ? area.bottom - 1 : y - 1;
            const int d = y == area.bottom - 1 ? area.top : y + 1;
            // Half the difference of the two neighbours is the slope at the pixel. Sine 0 and
            // cosine 1 match the twist of 0 given to the builder.
            const Vector2<float> want =
                swirlFlow((noise.noiseAtPixel(r, y) - noise.noiseAtPixel(l, y)) * 0.5,
                          (noise.noiseAtPixel(x, d) - noise.noiseAtPixel(x, u)) * 0.5, 0.0f, 1.0f);
            EXPECT_FLOAT_EQ(field.at(x, y).x, want.x);
            EXPECT_FLOAT_EQ(field.at(x, y).y, want.y);
            EXPECT_NEAR(std::hypot(field.at(x, y).x, field.at(x, y).y), 1.0, 1e-6);
        }
    // The landscape itself repeats with the area: lattice noise at x and x + width agree.
    EXPECT_NEAR(noise.noiseAtPixel(area.left, area.top), noise.noiseAtPixel(area.right, area.bottom), 1e-12);
}

// Runs for each sample type. A failed ASSERT leaves only this function, so the caller still goes
// on to the other depth.
template <class T> void expectStreakOfOriginalWithoutDetailIsTheInput() {
    const Rect bounds(0, 0, 9, 7);
    Image<T> input(PixelFormat::rgb(true), bounds);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            for (int c = 0; c < 4; ++c)
                input.pixelPtr(x, y)[c] = static_cast<T>((x * 31 + y * 17 + c * 50) % 200);
    // Two columns stick out on either side and two rows below; column −1, for example, must repeat
    // column 0, and row 8 must repeat row 6.
    Image<T> streak(input.format, Rect(-2, 0, 11, 9)); // reaches past the input: clamped reads
    LayerFillValue original;
    original.fillMode = LayerFillValue::kMode2;
    buildStreakImage(input, streak, 0.0, original, false, 1, kSwirlNever, kNoProgress);
    for (int y = 0; y < 9; ++y)
        for (int x = -2; x < 11; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(streak.pixelPtr(x, y)[c],
                          input.pixelPtr(std::clamp(x, 0, 8), std::clamp(y, 0, 6))[c]);
    // A solid colour is opaque, and its noise stays within the amplitude.
    LayerFillValue solid;
    solid.fillMode = LayerFillValue::kMode0;
    solid.firstColor = VTColor::fromRgb(128, 128, 128);
    // Builds over the same streak image, so the pixels checked next must all have been written
    // again.
    buildStreakImage(input, streak, 10.0, solid, false, 1, kSwirlNever, kNoProgress);
    const double full = SampleTraits<T>::full;
    int varied = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = -2; x < 11; ++x) {
            const T* p = streak.pixelPtr(x, y);
            EXPECT_EQ(p[3], static_cast<T>(full));
            // An amplitude of 10 allows 0.0075 × 10 = 0.075 of full scale either way, so about
            // 0.427 to 0.577 around 128 / 255. Two sample steps are added for rounding.
            EXPECT_LE(std::fabs(p[0] / full - 128 / 255.0), 0.075 + 2 / full);
            varied += p[0] != streak.pixelPtr(0, 0)[0];
        }
    EXPECT_GT(varied, 0);
}

TEST(SwirlStreakTest, OriginalWithoutDetailIsTheInputAndSolidNoiseStaysInRange) {
    expectStreakOfOriginalWithoutDetailIsTheInput<uchar>();
    expectStreakOfOriginalWithoutDetailIsTheInput<ushort>();
}

// Every pixel takes its own noise value, whatever the smear length; the noise repeats every 4096
// pixels across and down.
TEST(SwirlStreakTest, NoiseIsLookedUpAtEveryPixel) {
    Image<uchar> input(PixelFormat::rgb(), Rect(0, 0, 4, 4));
    LayerFillValue solid;
    solid.fillMode = LayerFillValue::kMode0;
    solid.firstColor = VTColor::fromRgb(128, 128, 128);
    const double amplitude = 100.0;
    // Built with the same seed of 7 as the streak image. At amplitude 100 the noise spans ±0.75,
    // enough to push the grey past both ends, so clamping is tested as well.
    const DoubleField noise =
        DoubleField::evenlySpread(7, false, 256, -0.0075 * amplitude, 0.0075 * amplitude);
    // One area has negative coordinates, the other crosses 4096 in both directions, where the
    // noise starts over.
    for (const Rect& area : {Rect(-5, -3, 20, 14), Rect(4091, 4093, 4101, 4099)}) {
        Image<uchar> streak(input.format, area);
        buildStreakImage(input, streak, amplitude, solid, false, 7, kSwirlNever, kNoProgress);
        int varied = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                // Clamped first, then truncated, not rounded: noise of 0.1 gives 128 + 25.5 =
                // 153.5 and so 153.
                const uchar want =
                    static_cast<uchar>(std::clamp(128 / 255.0 + noise.valueAtPixel(x, y), 0.0, 1.0) * 255.0);
                ASSERT_EQ(streak.pixelPtr(x, y)[0], want) << x << "," << y;
                // The test on x comes first, so that the leftmost column does not read a pixel
                // outside the image.
                varied += x > area.left && streak.pixelPtr(x, y)[0] != streak.pixelPtr(x - 1, y)[0];
            }
        // Noise held along runs of pixels would leave many equal to their left neighbour and fall
        // short of half.
        EXPECT_GT(varied, area.width() * area.height() / 2);
    }
    EXPECT_EQ(noise.valueAtPixel(3, 5), noise.valueAtPixel(3 + 4096, 5 - 4096));
}

TEST(SwirlRenderTest, SmearsSelectedPixelsAndKeepsTheRest) {
    const Rect bounds(0, 0, 64, 48);
    registerEffectFilters();
    ParameterMap parameters = test::effectDefaults<SwirlFilter>();
    // Takes the streaks from the picture itself instead of a solid colour.
    parameters.insert(SwirlFilter::kColorSource, QStringLiteral("1718174258|RGB: 1 2 3 |RGB: 192 192 192 "));
    // The image-features landscape is quantised by the sample depth, which bends a few flow lines.
    const std::pair<std::int32_t, int> patterns[] = {{SwirlFilter::kRandom, 3},
                                                     {SwirlFilter::kImageFeatures, 12}};
    for (const auto& [pattern, tolerance] : patterns) {
        SCOPED_TRACE(pattern);
        parameters.insert(SwirlFilter::kPattern, pattern);
        const BufferPtr in8 = test::rampPicture<uchar>(bounds, 3);
        const BufferPtr in16 = test::rampPicture<ushort>(bounds, 3);
        const BufferPtr mask8 = test::leftColumnsMask<uchar>(bounds, 40);
        const BufferPtr mask16 = test::leftColumnsMask<ushort>(bounds, 40);
        const BufferPtr out8 = test::renderEffect<uchar>(test::umbrella(), in8, true, parameters, mask8);
        const BufferPtr out16 = test::renderEffect<ushort>(test::umbrella(), in16, true, parameters, mask16);
        // The mask selects the left 40 of 64 columns. Not one pixel to the right may change, while
        // more than half of the 1920 selected ones must, which shows that the effect ran.
        EXPECT_EQ(test::changedPixels(*out8, *in8, 40, 64, 3), 0);
        EXPECT_GT(test::changedPixels(*out8, *in8, 0, 40, 3), 40 * 48 / 2);
        EXPECT_EQ(test::changedPixels(*out16, *in16, 40, 64, 3), 0);
        // Compares the two depths with each other, so a step that treats 8-bit and 16-bit samples
        // differently shows up here even if each picture looks right alone.
        const test::DepthDifference d = test::depthDifference(*out8, *out16);
        EXPECT_LE(d.below, tolerance);
        EXPECT_LE(d.above, tolerance);
    }
}

TEST(SwirlRenderTest, TwoRendersThroughOneFilterAtOnceAgree) {
    const Rect bounds(0, 0, 80, 60);
    registerEffectFilters();
    const std::shared_ptr<Filter> filter = test::umbrella();
    ParameterMap a = test::effectDefaults<SwirlFilter>();
    ParameterMap b = a;
    b.insert(SwirlFilter::kSeed, 9);
    const BufferPtr input = test::rampPicture<uchar>(bounds, 3);
    // Rendered one after the other, before any thread starts, as the pictures the simultaneous
    // renders must match.
    const BufferPtr wantA = test::renderEffect<uchar>(filter, input, true, a);
    const BufferPtr wantB = test::renderEffect<uchar>(filter, input, true, b);
    for (int round = 0; round < 3; ++round) {
        // The async policy forces a thread of its own; the default one may defer the work until
        // get() and run the two renders in turn. Both are waited for within the round, as the
        // lambdas hold references to the locals.
        auto first =
            std::async(std::launch::async, [&] { return test::renderEffect<uchar>(filter, input, true, a); });
        auto second =
            std::async(std::launch::async, [&] { return test::renderEffect<uchar>(filter, input, true, b); });
        const BufferPtr gotA = first.get();
        const BufferPtr gotB = second.get();
        EXPECT_EQ(test::changedPixels(*gotA, *wantA, 0, 80, 3), 0);
        EXPECT_EQ(test::changedPixels(*gotB, *wantB, 0, 80, 3), 0);
    }
    // The seeds must give different pictures; otherwise settings leaking from one render into the
    // other would go unnoticed above.
    EXPECT_GT(test::changedPixels(*wantA, *wantB, 0, 80, 3), 0);
}

TEST(SwirlRenderTest, SeamlessRenderTiledTwoByTwoMatchesTheWhole) {
    const Rect bounds(0, 0, 72, 56);
    registerEffectFilters();
    ParameterMap parameters = test::effectDefaults<SwirlFilter>();
    parameters.insert(SwirlFilter::kSeamless, true);
    const BufferPtr input = test::rampPicture<uchar>(bounds, 3);
    const BufferPtr whole = test::renderEffect<uchar>(test::umbrella(), input, false, parameters);
    // Tiles of 36 cut the 72 × 56 picture into two columns and two rows, the lower row 20 high.
    // The landscape has to wrap at the edges of the whole picture, not at those of a tile, for
    // every pixel to match.
    const BufferPtr tiled = test::renderTiled<uchar>(36, test::umbrella(), input, true, parameters);
    EXPECT_EQ(test::changedPixels(*whole, *tiled, 0, 72, 3), 0);
}

} // namespace
