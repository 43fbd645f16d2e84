/*
 * Checks the pixel operations under the effects: compositing one pixel over another, conversion
 * from floating point to integer samples, and small blends and copies. Compositing is tested with
 * hand-worked cases in 8-bit, 16-bit and float, with and without alpha in the bottom pixel. The
 * 8-bit table and a grid of 16-bit alphas are also compared with the integer formula, whose
 * divisions truncate at fixed places. Several calls pass the same pixel as bottom and output,
 * which the functions have to allow.
 */
#include "effects/frame/PixelHelpers.h"
#include "image/PixelOperations.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {
// Sets the samples in list order with alpha fourth, casting each int to the sample type without a
// range check.
template <class T> Pixel<T> frameRgb(bool alpha, std::initializer_list<int> samples) {
    Pixel<T> p(PixelFormat::rgb(alpha));
    int i = 0;
    for (int s : samples)
        p.samples[i++] = static_cast<T>(s);
    return p;
}
} // namespace

TEST(FramePixels, CompositeOver8FollowsTheOverTable) {
    // In the second row the bottom keeps 128 × 127 / 255 = 63 of its alpha, so the sum is 128 + 63
    // = 191 and red is (200 × 128 + 10 × 63) / 191 = 137. An opaque top leaves the bottom a weight
    // of 0; a transparent top returns the bottom unchanged.
    const struct {
        Pixel<uchar> top, bottom, expected;
    } cases[] = {
        {frameRgb<uchar>(true, {200, 100, 50, 128}), frameRgb<uchar>(true, {0, 0, 0, 255}),
         frameRgb<uchar>(true, {100, 50, 25, 255})},
        {frameRgb<uchar>(true, {200, 100, 50, 128}), frameRgb<uchar>(true, {10, 20, 30, 128}),
         frameRgb<uchar>(true, {137, 73, 43, 191})},
        {frameRgb<uchar>(true, {1, 2, 3, 255}), frameRgb<uchar>(true, {9, 9, 9, 17}),
         frameRgb<uchar>(true, {1, 2, 3, 255})},
        {frameRgb<uchar>(true, {1, 2, 3, 0}), frameRgb<uchar>(true, {9, 8, 7, 17}),
         frameRgb<uchar>(true, {9, 8, 7, 17})},
    };
    for (const auto& c : cases) {
        Pixel<uchar> out(PixelFormat::rgb(true));
        compositeOver(out, c.top, c.bottom);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out.samples[i], c.expected.samples[i]) << i;
    }
    // Both transparent: alpha 0 and the colour left alone.
    Pixel<uchar> out = frameRgb<uchar>(true, {7, 7, 7, 99});
    // The alpha sum is the divisor for the colours. At 0 the colours are skipped, so out keeps its
    // 7 while its alpha is overwritten.
    compositeOver(out, frameRgb<uchar>(true, {1, 1, 1, 0}), frameRgb<uchar>(true, {2, 2, 2, 0}));
    EXPECT_EQ(out.samples[0], 7);
    EXPECT_EQ(out.samples[3], 0);

    // Without bottom alpha: truncation toward zero; out may be the bottom itself.
    const struct {
        // The second row tells truncation from rounding down: −100 × 128 / 255 = −50.2 becomes
        // −50, giving 150, where rounding down would give 149.
        int top, alpha, bottom, expected;
    } flat[] = {{200, 128, 100, 150}, {100, 128, 200, 150}, {0, 1, 255, 254}};
    for (const auto& c : flat) {
        Pixel<uchar> bottom = frameRgb<uchar>(false, {c.bottom, c.bottom, c.bottom});
        compositeOver(bottom, frameRgb<uchar>(true, {c.top, c.top, c.top, c.alpha}), bottom);
        EXPECT_EQ(bottom.samples[0], c.expected);
    }

    // The table itself, exhaustively against its formula.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The row is chosen by the top alpha and the entry by the bottom alpha. The weight is
            // what the top leaves of the bottom, and both divisions truncate: for 128 and 128 the
            // entry is 63 and 191.
            const OverEntry e = compositeOverRow(a)[b];
            ASSERT_EQ(e.weight, b * (255 - a) / 255);
            ASSERT_EQ(e.alpha, a + b * (255 - a) / 255);
        }
}

TEST(FramePixels, CompositeOver16AndFloat) {
    Pixel<ushort> out(PixelFormat::rgb(true));
    compositeOver(out, frameRgb<ushort>(true, {100, 200, 300, 32768}),
                  frameRgb<ushort>(true, {5, 5, 5, 32768}));
    EXPECT_EQ(out.samples[0], 100);
    EXPECT_EQ(out.samples[3], 32768);
    out = frameRgb<ushort>(true, {9, 9, 9, 1});
    compositeOver(out, frameRgb<ushort>(true, {100, 200, 300, 0}), frameRgb<ushort>(true, {5, 5, 5, 0}));
    EXPECT_EQ(out.samples[0], 9);
    EXPECT_EQ(out.samples[3], 0);
    Pixel<ushort> flat = frameRgb<ushort>(false, {100, 100, 100});
    // 100 + (51 − 100) × 16384 / 32768 moves by −24.5, which truncates to −24 and gives 76.
    // Rounding down, as a right shift of the negative product does, would give 75.
    compositeOver(flat, frameRgb<ushort>(true, {51, 51, 51, 16384}), flat);
    EXPECT_EQ(flat.samples[0], 76);

    // Against the plain formula over a grid of alphas.
    for (int ta = 0; ta <= 32768; ta += 4096)
        for (int ba = 0; ba <= 32768; ba += 4096) {
            Pixel<ushort> o(PixelFormat::rgb(true));
            compositeOver(o, frameRgb<ushort>(true, {30000, 0, 1000, ta}),
                          frameRgb<ushort>(true, {1000, 20000, 1000, ba}));
            // The largest product, 32768 × 32768 = 2^30, still fits in an int.
            const int da = ba * (32768 - ta) / 32768;
            const int sum = ta + da;
            EXPECT_EQ(o.samples[3], sum);
            if (sum > 0) {
                // The top's second sample is 0, so just the bottom's share remains. With a
                // half-transparent top over an opaque bottom that is 20000 × 16384 / 32768 =
                // 10000.
                EXPECT_EQ(o.samples[1], (20000 * da) / sum);
            }
        }

    Pixel<float> f(PixelFormat::rgb(true));
    Pixel<float> top(PixelFormat::rgb(true)), bottom(PixelFormat::rgb(true));
    top.samples[0] = 1.0f;
    top.samples[3] = 1.0f;
    bottom.samples[0] = 0.2f;
    bottom.samples[3] = 0.5f;
    compositeOver(f, top, bottom);
    EXPECT_FLOAT_EQ(f.samples[0], 1.0f);
    EXPECT_FLOAT_EQ(f.samples[3], 1.0f);
    Pixel<float> flatF(PixelFormat::rgb());
    flatF.samples[0] = 0.2f;
    top.samples[3] = 0.25f;
    // Without bottom alpha the result moves from 0.2 towards the top's 1.0 by the top's alpha: 0.2
    // + 0.25 × 0.8 = 0.4.
    compositeOver(flatF, top, flatF);
    EXPECT_FLOAT_EQ(flatF.samples[0], 0.2f + 0.25f * 0.8f);
}

TEST(FramePixels, ConversionsTruncate) {
    Pixel<float> f(PixelFormat::rgb(true));
    // The first two values lie outside 0 to 1 and end at the limits. The third gives 254.7 in 8
    // bits, which truncates to 254, and the last gives 127.5, which becomes 127.
    const float in[4] = {1.5f, -0.2f, 0.999f, 0.5f};
    for (int i = 0; i < 4; ++i)
        f.samples[i] = in[i];
    Pixel<uchar> b(PixelFormat::rgb(true));
    toUChar(f, b);
    EXPECT_EQ(b.samples[0], 255);
    EXPECT_EQ(b.samples[1], 0);
    EXPECT_EQ(b.samples[2], 254);
    EXPECT_EQ(b.samples[3], 127);
    Pixel<ushort> s(PixelFormat::rgb(true));
    toUShort(f, s);
    EXPECT_EQ(s.samples[0], 32768);
    EXPECT_EQ(s.samples[3], 16384);

    Pixel<double> d(PixelFormat::rgb(true));
    const double din[4] = {-0.5, 0.5, 1.0, 7.0};
    for (int i = 0; i < 4; ++i)
        d.samples[i] = din[i];
    toUChar(d, b);
    EXPECT_EQ(b.samples[0], 0);
    EXPECT_EQ(b.samples[1], 127);
    EXPECT_EQ(b.samples[2], 255);
    EXPECT_EQ(b.samples[3], 255);
    d.samples[0] = 0.999;
    toUShort(d, s);
    // 0.999 × 32768 = 32735.2, truncated as in the 8-bit conversion.
    EXPECT_EQ(s.samples[0], 32735);
    EXPECT_EQ(s.samples[1], 16384);
    EXPECT_EQ(s.samples[2], 32768);
}

TEST(FramePixels, BlendsCopiesAndIntensity) {
    Pixel<double> v(PixelFormat::rgb()), o(PixelFormat::rgb());
    v.samples[0] = 0.5;
    o.samples[0] = 0.5;
    // At 0 the blend is the full product, 0.5 × 0.5 = 0.25; at 1 the sample stays at 0.5. The
    // result replaces the first pixel, which is why it is set again before the second call.
    multiplyBlend(v, o, 0.0);
    EXPECT_DOUBLE_EQ(v.samples[0], 0.25);
    v.samples[0] = 0.5;
    multiplyBlend(v, o, 1.0);
    EXPECT_DOUBLE_EQ(v.samples[0], 0.5);

    Pixel<double> noAlpha(PixelFormat::rgb()), withAlpha(PixelFormat::rgb(true));
    noAlpha.samples[0] = 3;
    withAlpha.samples[3] = 0.75;
    // The source has no alpha, so the target's own alpha must survive the copy.
    copySamples(withAlpha, noAlpha);
    EXPECT_EQ(withAlpha.samples[0], 3);
    EXPECT_EQ(withAlpha.samples[3], 0.75);
    Pixel<double> sum(PixelFormat::rgb(true));
    sum.fill(6);
    // The division covers alpha as well as the colours: 6 / 4 = 1.5.
    divideBy(sum, 4);
    EXPECT_DOUBLE_EQ(sum.samples[3], 1.5);

    const Pixel<double> grayPixel = colorToPixelDouble(VTColor(VTColor::Gray, 128, 0, 0, 0));
    EXPECT_EQ(grayPixel.format.totalChannels, 1);
    EXPECT_EQ(grayPixel.format.mode, PixelFormat::kModeGray);
    // The sample keeps the colour's 0 to 255 scale and is not divided down to 0 to 1.
    EXPECT_EQ(grayPixel.samples[0], 128.0);
}
