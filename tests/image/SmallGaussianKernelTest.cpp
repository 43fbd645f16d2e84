/*
 * Checks the direct 5 x 5 Gaussian that the recursiveGaussianBlur functions use for small sigmas,
 * here 0.01 to 0.49. The tests call those public functions and compare the result with
 * referenceSmall, a plain version that works in place on a second copy of the same input. Integer
 * samples must match exactly and floating-point ones within rounding. The remaining tests pin the
 * kernel's fields, truncation, progress, abort and the empty image.
 */
#include "image/blur/SmallGaussianKernel.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include "BlurTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

using namespace blurtest;

// Plain reference of the direct path: padded copy, 25 normalised weights, truncation; alpha kept
// and transparent pixels untouched.
template <class T> void referenceSmall(Image<T>& image, double sigma, bool repeat) {
    const Rect b = image.bounds();
    const int C = image.format.totalChannels;
    // -1 matches no channel, so images without alpha blur every channel and skip the transparency
    // test below.
    const int alpha = image.format.hasAlpha ? (image.format.alphaLast ? image.format.colourChannels : 0) : -1;
    auto sample = [&](int x, int y, int c) -> double {
        if (repeat) {
            auto mirror = [](int v, int lo, int hi) {
                // The period is 2n - 1 for n samples, which makes the two sides differ: the first
                // sample is repeated, the last is not. With lo = 0 and hi = 6 the period is 11, so
                // -1 maps to 10 and then to 0, and -2 to 1, while 6 maps to 4. With a single
                // sample the period is 1 and every position maps to that sample, so any width
                // above 0 works.
                int m = lo + positiveModulo(v - lo, 2 * (hi - lo) - 1);
                return m >= hi ? 2 * hi - m - 2 : m;
            };
            x = mirror(x, b.left, b.right);
            y = mirror(y, b.top, b.bottom);
        } else if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) {
            return 0.0;
        }
        return double(image.pixelPtr(x, y)[c]);
    };
    double w[5][5], sum = 0;
    for (int k = 0; k < 5; ++k)
        for (int l = 0; l < 5; ++l)
            sum += w[k][l] = std::exp(-((2 - l) * (2 - l) + (2 - k) * (2 - k)) / (2 * sigma * sigma));
    // Results are collected in a copy, because the sums must keep reading unblurred neighbours
    // until the last pixel is done.
    std::vector<T> out = samplesOf<T>(image);
    const int rowLen = b.width() * C;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            // A fully transparent pixel keeps its colour, but that colour still counts in the sums
            // of its neighbours, as sample ignores alpha.
            if (alpha >= 0 && image.pixelPtr(x, y)[alpha] == T(0))
                continue;
            for (int c = 0; c < C; ++c) {
                if (c == alpha)
                    continue;
                double s = 0;
                for (int k = 0; k < 5; ++k)
                    for (int l = 0; l < 5; ++l)
                        s += w[k][l] / sum * sample(x + l - 2, y + k - 2, c);
                // The cast truncates, so a flat area of 100 whose sum comes out as 99.9999999999
                // would drop to 99 without the small addition. Floating-point samples are stored
                // as they are.
                out[size_t((y - b.top) * rowLen + (x - b.left) * C + c)] =
                    static_cast<T>(SampleTraits<T>::isInteger ? s + 1e-7 : s);
            }
        }
    for (int y = b.top; y < b.bottom; ++y)
        for (int i = 0; i < rowLen; ++i)
            image.rowPtr(y)[i] = out[size_t((y - b.top) * rowLen + i)];
}

TEST(SmallGaussianKernel, FieldsForSigma) {
    const SmallGaussianKernel k = SmallGaussianKernel::forSigma(0.25);
    EXPECT_EQ(k.sigma, 0.25);
    EXPECT_EQ(k.radius, 2);
    EXPECT_EQ(k.side, 5);
    EXPECT_EQ(k.weightCount, 25);
    // 1 / (2 * 0.25²) is exactly 8 in binary, so the comparison needs no tolerance.
    EXPECT_EQ(k.inverseTwoSigmaSquared, 8.0);
}

TEST(SmallGaussianKernel, MatchesReferenceInEveryPaddingMode) {
    struct Case {
        PixelFormat format;
        Rect rect;
    } cases[] = {
        {PixelFormat::rgb(false), Rect(2, 3, 19, 14)},
        {PixelFormat::rgb(true), Rect(-4, 0, 9, 7)},
        {PixelFormat{PixelFormat::kModeRGB, 3, true, 1, 0, 4}, Rect(0, 0, 6, 5)}, // alpha first
        {PixelFormat::rgb(false), Rect(0, 0, 1, 6)},                              // one pixel wide
        {PixelFormat::rgb(true), Rect(0, 0, 2, 2)},
    };
    DummyAbortTester never;
    for (const Case& c : cases)
        for (double sigma : {0.2, 0.35, 0.49})
            for (bool repeat : {false, true})
                for (int parts : {1, 3}) {
                    // The narrow images are smaller than the padding of 2, so a mirrored position
                    // may have to fold back more than once. Running with 1 and 3 parts against the
                    // same reference shows that the split changes no sample.
                    Image<uchar> a(c.format, c.rect), b(c.format, c.rect);
                    fillRandom<uchar>(a, 4);
                    if (a.format.hasAlpha) // some fully transparent pixels
                        for (int y = c.rect.top; y < c.rect.bottom; y += 2)
                            a.pixelPtr(c.rect.left, y)[a.format.alphaIndex()] = 0;
                    // The copy comes after the alpha edits, so both blurs start from the same
                    // transparent pixels.
                    copySamples<uchar>(a, b);
                    ASSERT_EQ(recursiveGaussianBlurImage8(a, sigma, never, repeat, nullptr, 0, 1, parts),
                              kResultDone);
                    referenceSmall(b, sigma, repeat);
                    EXPECT_EQ(samplesOf<uchar>(a), samplesOf<uchar>(b))
                        << c.rect.width() << "x" << c.rect.height() << " sigma " << sigma << " repeat "
                        << repeat;

                    Image<ushort> a16(c.format, c.rect), b16(c.format, c.rect);
                    fillRandom<ushort>(a16, 6);
                    copySamples<ushort>(a16, b16);
                    ASSERT_EQ(recursiveGaussianBlurImage16(a16, sigma, never, repeat, nullptr, 0, 1, parts),
                              kResultDone);
                    referenceSmall(b16, sigma, repeat);
                    EXPECT_EQ(samplesOf<ushort>(a16), samplesOf<ushort>(b16));
                }
    // The one-channel kinds.
    for (bool repeat : {false, true}) {
        SingleChannelImage<float> f(Rect(0, 0, 13, 9)), g(Rect(0, 0, 13, 9));
        fillRandom<float>(f, 2);
        copySamples<float>(f, g);
        ASSERT_EQ(recursiveGaussianBlurFloat(f, 0.4, never, repeat, nullptr, 0, 1), kResultDone);
        referenceSmall<float>(g, 0.4, repeat);
        const auto fa = samplesOf<float>(f), ga = samplesOf<float>(g);
        for (size_t i = 0; i < fa.size(); ++i)
            ASSERT_NEAR(fa[i], ga[i], 1e-6);
        SingleChannelImage<double> d(Rect(0, 0, 7, 8)), e(Rect(0, 0, 7, 8));
        fillRandom<double>(d, 2);
        copySamples<double>(d, e);
        ASSERT_EQ(recursiveGaussianBlurDouble(d, 0.45, never, repeat, nullptr, 0, 1), kResultDone);
        referenceSmall<double>(e, 0.45, repeat);
        const auto da = samplesOf<double>(d), ea = samplesOf<double>(e);
        for (size_t i = 0; i < da.size(); ++i)
            ASSERT_NEAR(da[i], ea[i], 1e-12);
    }
}

TEST(SmallGaussianKernel, TinySigmaLeavesImageAndTruncates) {
    DummyAbortTester never;
    // At 0.01 the off-centre weights underflow: nothing changes.
    SingleChannelImage<ushort> m(Rect(0, 0, 10, 10));
    fillRandom<ushort>(m, 8);
    const auto before = samplesOf<ushort>(m);
    // The nearest neighbour weighs exp(-1 / (2 * 0.01²)) = exp(-5000), which is 0 in double. Even
    // border pixels keep their value here, although zeros lie outside.
    EXPECT_EQ(recursiveGaussianBlur16(m, 0.01, never, false, nullptr, 0, 1), kResultDone);
    EXPECT_EQ(samplesOf<ushort>(m), before);
    // Integer results truncate: 99 next to a 100 gives 99.x, stored as 99, never rounded up.
    SingleChannelImage<uchar> c(Rect(0, 0, 8, 8));
    c.fill(99);
    c.at(4, 4) = 100;
    // At sigma 0.45 the centre weight is about 0.731, so the 100 itself becomes 99.73 and is
    // stored as 99; its direct neighbours reach about 99.06.
    EXPECT_EQ(recursiveGaussianBlur8(c, 0.45, never, true, nullptr, 0, 1), kResultDone);
    for (uchar v : samplesOf<uchar>(c))
        EXPECT_EQ(v, 99);
}

TEST(SmallGaussianKernel, ProgressPerColumnAndAbort) {
    SingleChannelImage<float> f(Rect(0, 0, 6, 4));
    fillRandom<float>(f, 3);
    RecordingSink sink;
    DummyAbortTester never;
    EXPECT_EQ(recursiveGaussianBlurFloat(f, 0.3, never, true, &sink, 1.0, 2.0, 1), kResultDone);
    // The last argument above asks for one part, so the reports come in column order, one for each
    // of the 6 columns, from 1.1667 up to 2.0.
    ASSERT_EQ(sink.values.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(sink.values[size_t(i)], 1.0 + (i + 1) / 6.0);

    // Aborted after two columns: those keep their new values, the rest is untouched.
    SingleChannelImage<float> g(Rect(0, 0, 6, 4)), h(Rect(0, 0, 6, 4));
    fillRandom<float>(g, 3);
    copySamples<float>(g, h);
    // f already holds the complete blur of the same seed and serves as the expected result, while
    // h keeps the input. With one part the columns run from left to right, so two allowed polls
    // finish exactly columns 0 and 1.
    CountingAbortTester tester(2);
    EXPECT_EQ(recursiveGaussianBlurFloat(g, 0.3, tester, true, nullptr, 0, 1, 1), kResultAborted);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(g.at(0, y), f.at(0, y));
        EXPECT_EQ(g.at(1, y), f.at(1, y));
        for (int x = 2; x < 6; ++x)
            EXPECT_EQ(g.at(x, y), h.at(x, y));
    }
}

TEST(SmallGaussianKernel, EmptyImage) {
    SingleChannelImage<uchar> empty(Rect(5, 5, 5, 9));
    CountingAbortTester tester;
    RecordingSink sink;
    // An image without columns counts as done, and the call returns before it polls the tester or
    // reports progress.
    EXPECT_EQ(recursiveGaussianBlur8(empty, 0.3, tester, true, &sink, 0, 1), kResultDone);
    EXPECT_EQ(tester.calls(), 0);
    EXPECT_TRUE(sink.values.empty());
}

} // namespace
} // namespace lustrane
