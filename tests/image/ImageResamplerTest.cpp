/*
 * Checks the resampler's tables and pixels against results worked out independently of its passes.
 * The table tests compare entries with closed formulas, and the nearest-neighbour tests compare
 * picks with the same coordinate mapping that the convolution reference uses. For convolution,
 * each case fills a random source, resamples it, and recomputes the samples of the destination by
 * a direct two-dimensional sum that shares only the kernel table with the tested code. The
 * remaining tests need no reference: they rely on constant images, on equality between whole and
 * split runs, and on destinations that must stay untouched.
 */
#include "image/ImageResampler.h"

#include "image/SampleTraits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace lustrane {
namespace {

// One, three and four samples per pixel. With the gray format a test can read or write a pixel
// through a bare pixelPtr, without a loop over channels.
const PixelFormat kImageResamplerGray = PixelFormat::make(PixelFormat::kModeGray, 1, false);
const PixelFormat kImageResamplerRgb = PixelFormat::rgb(false);
const PixelFormat kImageResamplerRgba = PixelFormat::rgb(true);

// The loop counts samples, not pixels, and stops at width times pixelStride, so padding at the end
// of a row is not written. Adding 1u to full lets full itself be drawn; the generator's sequence
// is fixed by the standard, so a seed gives the same image on each run.
template <class T> void fillRandom(Image<T>& image, unsigned seed) {
    std::mt19937 rng(seed);
    for (std::int32_t y = image.bounds().top; y < image.bounds().bottom; ++y) {
        T* p = image.rowPtr(y);
        for (std::int32_t i = 0; i < image.width() * image.pixelStride; ++i)
            p[i] = static_cast<T>(rng() % (SampleTraits<T>::full + 1u));
    }
}

// T is deduced from both arguments, so a plain literal such as 0 conflicts with an Image<uchar>.
// Callers then name the type, as in fillValue<uchar>(parts, 0).
template <class T> void fillValue(Image<T>& image, T v) {
    for (std::int32_t y = image.bounds().top; y < image.bounds().bottom; ++y)
        std::fill_n(image.rowPtr(y), image.width() * image.pixelStride, v);
}

// The source coordinate of a destination column or row, as the mapping defines it.
float mapped(int x, int s0, int s, int d0, int d) {
    // The centres of the two rectangles map onto each other, not their first samples. For 4
    // samples onto 8, cs is 1.5 and cd is 3.5, so x = 0 lands at -3.5 * 0.5 + 1.5 = -0.25,
    // slightly outside the source. A negative d mirrors the axis: with s = 30, d0 = 15 and d =
    // -15, position 0 maps to 28.5 and position 14 to 0.5.
    const float cs = static_cast<float>(s - 1) * 0.5f + static_cast<float>(s0);
    const float cd = static_cast<float>(d - 1) * 0.5f + static_cast<float>(d0);
    return (static_cast<float>(x) - cd) * (static_cast<float>(s) / static_cast<float>(d)) + cs;
}

// Mirrors an index about the first or last sample without repeating that sample: for n = 4, -1
// becomes 1 and 4 becomes 2. There is a single fold, so the result is in range only for i from -(n
// - 1) to 2 * (n - 1). The convolution cases must therefore use sources larger than the taps'
// overhang.
int reflectOnce(int i, int n) {
    return i < 0 ? -i : i > n - 1 ? 2 * (n - 1) - i : i;
}

// Tap weights of one axis straight from the definition: taps x0 - (nt/2 - 1) ...
// x0 + nt/2 around u, table read by distance, normalised in double.
void referenceTaps(float u, int nt, const KernelTable& table, int* index, double* weight) {
    const int before = nt / 2 - 1;
    // The conversion truncates toward zero and does not floor. For u = -0.25 and four taps, x0 is
    // 0 and the taps are -1 to 2, where floor would give -2 to 1. The choice of taps affects the
    // sum, so it has to agree with the passes.
    const int x0 = static_cast<int>(u);
    const int n = static_cast<int>(table.size());
    double sum = 0;
    for (int j = 0; j < nt; ++j) {
        const int tap = x0 - before + j;
        const double d = std::fabs(static_cast<double>(u) - tap);
        // The table spans a distance of 2 for four taps and 4 for eight, hence the factors 0.5 and
        // 0.25. The product is formed in float because a double could truncate to the neighbouring
        // entry. A tap may lie beyond the span, as tap 2 does for u = -0.25 at distance 2.25, and
        // the minimum then selects the last entry.
        const int e =
            std::min(static_cast<int>(static_cast<float>(d) * (nt == 4 ? 0.5f : 0.25f) * (n - 1)), n - 1);
        index[j] = tap;
        weight[j] = table[e];
        sum += weight[j];
    }
    // Dividing by the sum makes the weights add up to one, which keeps flat areas at their value
    // although the table entries at these distances have some other total.
    for (int j = 0; j < nt; ++j)
        weight[j] /= sum;
}

// Brute-force convolution of one destination sample, before rounding.
template <class T>
double referenceValue(const Image<T>& src, const Rect& sr, const Rect& dr, int x, int y, int c, int nt,
                      const KernelTable& table) {
    // Eight is the largest tap count passed in, so these arrays bound nt.
    int cols[8], rows[8];
    double wx[8], wy[8];
    referenceTaps(mapped(x, sr.left, sr.width(), dr.left, dr.width()), nt, table, cols, wx);
    referenceTaps(mapped(y, sr.top, sr.height(), dr.top, dr.height()), nt, table, rows, wy);
    const Rect b = src.bounds();
    double v = 0;
    for (int i = 0; i < nt; ++i) {
        // Folding happens at the bounds of the image, not at the source rectangle, so taps that
        // leave sr still read real neighbouring pixels. The index is made relative to the bounds
        // first because reflectOnce works from zero.
        const int ry = reflectOnce(rows[i] - b.top, b.height()) + b.top;
        for (int j = 0; j < nt; ++j) {
            const int cx = reflectOnce(cols[j] - b.left, b.width()) + b.left;
            v += wy[i] * wx[j] * src.pixelPtr(cx, ry)[c];
        }
    }
    return v;
}

// Exact match except where the reference lies within a hair of a rounding
// boundary, where single-precision and double sums may round apart by one (the
// hair grows with the sample scale).
template <class T>
void expectMatchesReference(const Image<T>& dst, const Image<T>& src, const Rect& sr, const Rect& dr,
                            int kind) {
    const KernelTable table = ImageResampler::kernelTable(kind, sr, dr);
    // This must agree with the span built into the tables: kinds 1 and 2 reach 2 samples, kinds 3
    // and 4 reach 4.
    const int nt = kind <= 2 ? 4 : 8;
    const double full = SampleTraits<T>::full;
    // With a full value of 255 the floor of 0.001 applies; with 32768 the band widens to about
    // 0.033.
    const double hair = std::max(1e-3, full * 1e-6);
    int checked = 0;
    for (int y = dst.bounds().top; y < dst.bounds().bottom; ++y)
        for (int x = dst.bounds().left; x < dst.bounds().right; ++x)
            for (int c = 0; c < dst.pixelStride; ++c) {
                const double v = referenceValue(src, sr, dr, x, y, c, nt, table);
                // Clamping comes before the conversion to a whole number, so a negative lobe that
                // gives v = -3 is expected as 0 and an overshoot as full.
                const double expected = std::floor(std::min(std::max(v + 0.5, 0.0), full));
                // Measures how close v + 0.5 is to a whole number from either side. For v =
                // 99.4995 the fraction is 0.9995, only 0.0005 below the next integer, so the
                // result may be 99 or 100. The asserts below leave only this helper when they
                // fail, and the caller goes on with its next case.
                const double frac = v + 0.5 - std::floor(v + 0.5);
                const double actual = dst.pixelPtr(x, y)[c];
                if (std::min(frac, 1.0 - frac) < hair)
                    ASSERT_LE(std::fabs(actual - expected), 1.0);
                else
                    ASSERT_EQ(actual, expected)
                        << "kind " << kind << " at " << x << "," << y << " c " << c << " reference " << v;
                ++checked;
            }
    // Without this an empty destination would pass, since the loops would compare nothing.
    EXPECT_GT(checked, 0);
}

TEST(ResampleKernel, WidthFollowsTheScale) {
    // The expected width is 0.9 * (s - 1) / (d - 1) on the axis with the stronger reduction, held
    // between 1 and 2. Going from 110 to 100 gives 0.9 * 109 / 99 = 0.99, raised to 1; 300 to 100
    // gives about 2.72, cut to 2. In the fifth case only the height shrinks strongly, and it alone
    // decides. The 1 by 1 case has d - 1 = 0 and must still yield 1.
    const struct {
        Rect s, d;
        float g;
    } cases[] = {
        {Rect(0, 0, 1000, 10), Rect(0, 0, 500, 10), 0.9f * 999.0f / 499.0f},
        {Rect(0, 0, 100, 100), Rect(0, 0, 200, 200), 1.0f},
        {Rect(0, 0, 300, 30), Rect(0, 0, 100, 10), 2.0f},
        {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), 1.0f},
        {Rect(5, 5, 105, 305), Rect(0, 0, 100, 100), 2.0f},
        {Rect(0, 0, 110, 110), Rect(0, 0, 100, 100), 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ImageResampler::kernelWidth(c.s, c.d), c.g);
    EXPECT_NEAR(ImageResampler::kernelWidth(cases[0].s, cases[0].d), 1.8018f, 1e-4f);
}

TEST(ResampleKernel, TablesHoldTheKernelOfEachKind) {
    const Rect halfS(0, 0, 1000, 1000), halfD(0, 0, 500, 500);
    const float g = ImageResampler::kernelWidth(halfS, halfD);
    const int n = ImageResampler::kTableSize;
    // Entry for a distance d as the passes read it.
    auto at = [n](const KernelTable& t, float d, float reach) {
        return t[std::min(static_cast<int>(d * (1.0f / reach) * (n - 1)), n - 1)];
    };

    // Kinds 0 and 5 pick single pixels and need no weights; 6 and -1 are not known kinds. An empty
    // table is the answer in both situations.
    for (int kind : {0, 5, 6, -1})
        EXPECT_TRUE(ImageResampler::kernelTable(kind, halfS, halfD).empty()) << kind;

    const KernelTable tent = ImageResampler::kernelTable(1, halfS, halfD);
    ASSERT_EQ(tent.size(), static_cast<std::size_t>(n));
    EXPECT_FLOAT_EQ(tent[0], 1.0f / g);
    // With g = 1.8018 the tent falls linearly from 1 / g = 0.555 at distance 0 to zero at g, so
    // 0.9 gives about 0.278. The tolerance covers the truncated table index.
    EXPECT_NEAR(at(tent, 0.9f, 2.0f), (1.0f - 0.9f / g) / g, 1e-3f);
    EXPECT_EQ(at(tent, g + 0.01f, 2.0f), 0.0f);
    EXPECT_EQ(ImageResampler::kernelTable(1, halfD, halfS)[n / 2], 0.0f); // enlarging: g = 1, zero at 1

    const KernelTable cubic = ImageResampler::kernelTable(2, halfS, halfD);
    EXPECT_FLOAT_EQ(cubic[0], 1.0f);
    // These are the values of the Catmull-Rom cubic at 0.5 and 1.5. The negative one is what makes
    // results overshoot at hard edges.
    EXPECT_NEAR(at(cubic, 0.5f, 2.0f), 0.5625f, 5e-4f);
    EXPECT_NEAR(at(cubic, 1.5f, 2.0f), -0.0625f, 5e-4f);
    EXPECT_EQ(cubic[n - 1], 0.0f);
    EXPECT_EQ(cubic, ImageResampler::kernelTable(2, halfD, halfS)); // cubic is never widened

    const KernelTable lanczos = ImageResampler::kernelTable(3, halfS, halfD);
    const KernelTable narrow = ImageResampler::kernelTable(4, halfS, halfD);
    EXPECT_FLOAT_EQ(lanczos[0], 1.0f / g);
    EXPECT_FLOAT_EQ(narrow[0], 1.0f);
    // Starting above zero matters because lobe divides by t * t; the value at distance 0 is
    // checked separately through the first entry.
    for (float d = 0.05f; d < 4.0f; d += 0.173f) {
        // Both kernels end at their first zero, so the clamp to 1 makes the formula yield
        // practically nothing beyond it. Kind 3 is stretched by g and scaled by 1 / g, while kind
        // 4 keeps its width even though this mapping reduces the image.
        const double t3 = std::min(d / g, 1.0f), t4 = std::min(d, 1.0f);
        auto lobe = [](double t) {
            const double pi = 3.141592654;
            return 2 * std::sin(pi * t) * std::sin(pi * t / 2) / (pi * pi * t * t);
        };
        EXPECT_NEAR(at(lanczos, d, 4.0f), lobe(t3) / g, 2e-3) << d;
        EXPECT_NEAR(at(narrow, d, 4.0f), lobe(t4), 2e-3) << d;
        // A tiny bound is used here instead of equality with zero, because the sine of a rounded
        // pi is not exactly zero.
        if (d >= g) {
            EXPECT_LT(std::fabs(at(lanczos, d, 4.0f)), 1e-9f) << d;
        }
        if (d >= 1.0f) {
            EXPECT_LT(std::fabs(at(narrow, d, 4.0f)), 1e-9f) << d;
        }
    }
}

TEST(ResampleNearest, PicksFromTheMapping) {
    const struct {
        int s, d;
        std::vector<int> picks;
    } cases[] = {{4, 8, {0, 0, 1, 1, 2, 2, 3, 3}}, {8, 4, {1, 3, 5, 7}}, {5, 5, {0, 1, 2, 3, 4}}};
    for (int kind : {0, 5})
        for (const auto& c : cases) {
            // Source column x holds 10 + x, so an output value names the column it came from. For
            // 8 onto 4, destination 0 maps to 0.5, and floor(0.5 + 0.5) picks column 1, not 0.
            Image<uchar> src(kImageResamplerGray, Rect(0, 0, c.s, 1));
            for (int x = 0; x < c.s; ++x)
                *src.pixelPtr(x, 0) = static_cast<uchar>(10 + x);
            Image<uchar> dst(kImageResamplerGray, Rect(0, 0, c.d, 1));
            ImageResampler::resample(dst, src, src.bounds(), dst.bounds(), kind);
            for (int x = 0; x < c.d; ++x)
                EXPECT_EQ(*dst.pixelPtr(x, 0), 10 + c.picks[x])
                    << "kind " << kind << " " << c.s << "->" << c.d;
        }
}

TEST(ResampleNearest, ClampsToSourceRectOrImageAndCopiesEqualBounds) {
    // Source image 0..9, source rect 2..6 onto a destination reaching beyond its rect.
    Image<ushort> src(kImageResamplerRgb, Rect(0, 0, 10, 1));
    for (int x = 0; x < 10; ++x)
        for (int c = 0; c < 3; ++c)
            src.pixelPtr(x, 0)[c] = static_cast<ushort>(100 * x + c);
    // This mapping is simply x + 2. At x = -4 the position is -2, which kind 0 clamps to column 2
    // of the source rectangle and kind 5 to column 0 of the image. At x = 6 it is 8: kind 0 reads
    // column 5, while kind 5 reads 8 itself.
    const Rect sr(2, 0, 6, 1), dr(0, 0, 4, 1);
    Image<ushort> dst(kImageResamplerRgb, Rect(-4, 0, 8, 1));
    ImageResampler::resample(dst, src, sr, dr, 0);
    Image<ushort> dst5(kImageResamplerRgb, Rect(-4, 0, 8, 1));
    ImageResampler::resample(dst5, src, sr, dr, 5);
    for (int x = -4; x < 8; ++x) {
        const int p = static_cast<int>(std::floor(mapped(x, 2, 4, 0, 4) + 0.5f));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(dst.pixelPtr(x, 0)[c], 100 * std::clamp(p, 2, 5) + c) << x;
            EXPECT_EQ(dst5.pixelPtr(x, 0)[c], 100 * std::clamp(p, 0, 9) + c) << x;
        }
    }

    // Kind 5 with equal bounds copies pixel for pixel whatever the rectangles say.
    Image<uchar> a(kImageResamplerRgba, Rect(3, 3, 9, 7)), b(kImageResamplerRgba, Rect(3, 3, 9, 7));
    fillRandom(a, 1);
    // If the rectangles were used, columns 3 to 8 would map to about -0.36 to -0.16 and clamp to
    // column 3, and rows likewise, giving a flat result that the random contents would expose.
    ImageResampler::resample(b, a, Rect(0, 0, 2, 2), Rect(0, 0, 50, 50), 5);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 9; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(b.pixelPtr(x, y)[c], a.pixelPtr(x, y)[c]);
}

// The two rectangles define the mapping, whereas the two bounds say which pixels exist. Keeping
// them apart lets a case compute a tile of a larger result or reach past the destination
// rectangle.
struct ConvolutionCase {
    int kind;
    PixelFormat format;
    Rect sourceBounds, sourceRect, destinationRect, destinationBounds;
};

const ConvolutionCase kConvolutionCases[] = {
    {1, kImageResamplerRgb, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), Rect(0, 0, 20, 15), Rect(0, 0, 20, 15)},
    {2, kImageResamplerRgb, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), Rect(0, 0, 20, 15), Rect(0, 0, 20, 15)},
    {3, kImageResamplerRgb, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), Rect(0, 0, 20, 15), Rect(0, 0, 20, 15)},
    {4, kImageResamplerRgb, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), Rect(0, 0, 20, 15), Rect(0, 0, 20, 15)},
    // Enlarging, with alpha, source not at the origin.
    {1, kImageResamplerRgba, Rect(7, 3, 19, 14), Rect(7, 3, 19, 14), Rect(0, 0, 29, 31), Rect(0, 0, 29, 31)},
    {2, kImageResamplerRgba, Rect(7, 3, 19, 14), Rect(7, 3, 19, 14), Rect(0, 0, 29, 31), Rect(0, 0, 29, 31)},
    {3, kImageResamplerRgba, Rect(7, 3, 19, 14), Rect(7, 3, 19, 14), Rect(0, 0, 29, 31), Rect(0, 0, 29, 31)},
    {4, kImageResamplerGray, Rect(7, 3, 19, 14), Rect(7, 3, 19, 14), Rect(0, 0, 29, 31), Rect(0, 0, 29, 31)},
    // Strong reduction (g = 2) of a sub-rectangle; a tile of the destination.
    {3, kImageResamplerRgb, Rect(0, 0, 64, 48), Rect(4, 4, 60, 44), Rect(10, 10, 24, 20),
     Rect(12, 11, 21, 19)},
    {1, kImageResamplerGray, Rect(0, 0, 64, 48), Rect(4, 4, 60, 44), Rect(10, 10, 24, 20),
     Rect(12, 11, 21, 19)},
    // Destination bounds reaching a little beyond the destination rectangle.
    {2, kImageResamplerRgb, Rect(0, 0, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 21, 17), Rect(-1, -1, 23, 18)},
    {3, kImageResamplerRgba, Rect(0, 0, 30, 30), Rect(0, 0, 30, 30), Rect(0, 0, 21, 17),
     Rect(-1, -1, 23, 18)},
    // A destination rectangle whose top lies below its bottom flips the image.
    {3, kImageResamplerRgb, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), Rect(0, 15, 20, 0), Rect(0, 0, 20, 15)},
    {2, kImageResamplerRgb, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), Rect(0, 31, 29, 0), Rect(0, 0, 29, 31)},
    // Non-integer factors and pixel strides 2 and 5.
    {3, PixelFormat::make(PixelFormat::kModeGray, 1, true), Rect(0, 0, 37, 23), Rect(0, 0, 37, 23),
     Rect(0, 0, 13, 11), Rect(0, 0, 13, 11)},
    {2, PixelFormat::make(PixelFormat::kModeCMYK, 4, true), Rect(0, 0, 37, 23), Rect(0, 0, 37, 23),
     Rect(0, 0, 50, 9), Rect(0, 0, 50, 9)},
};

template <class T> void runConvolutionCases(unsigned seed) {
    for (const ConvolutionCase& c : kConvolutionCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " channels " << c.format.totalChannels);
        Image<T> src(c.format, c.sourceBounds);
        // Each case gets its own seed, so contents differ between cases but repeat between runs.
        fillRandom(src, seed++);
        Image<T> dst(c.format, c.destinationBounds);
        ImageResampler::resample(dst, src, c.sourceRect, c.destinationRect, c.kind);
        expectMatchesReference(dst, src, c.sourceRect, c.destinationRect, c.kind);
    }
}

TEST(ResampleSeparable, MatchesBruteForceConvolution8) {
    runConvolutionCases<uchar>(11);
}
TEST(ResampleSeparable, MatchesBruteForceConvolution16) {
    runConvolutionCases<ushort>(23);
}

TEST(ResampleSeparable, ResultsAreClampedToTheSampleRange) {
    // Cubic overshoot at a hard edge: 0 | full, enlarged.
    Image<ushort> src(kImageResamplerGray, Rect(0, 0, 8, 1));
    // A ushort can hold more than the full value of 32768, so a missing upper clamp would show as
    // a larger number, and a negative sum that wrapped around would as well.
    for (int x = 0; x < 8; ++x)
        *src.pixelPtr(x, 0) = x < 4 ? 0 : 32768;
    Image<ushort> dst(kImageResamplerGray, Rect(0, 0, 40, 1));
    ImageResampler::resample(dst, src, src.bounds(), dst.bounds(), 2);
    int lows = 0, highs = 0;
    for (int x = 0; x < 40; ++x) {
        const int v = *dst.pixelPtr(x, 0);
        ASSERT_LE(v, 32768);
        lows += v == 0;
        highs += v == 32768;
    }
    EXPECT_GT(lows, 0);
    EXPECT_GT(highs, 0);
}

TEST(Resample, ConstantImageStaysConstantForEveryKind) {
    // The maps cover halving, reduction by 8, enlarging, a scale close to 1, and sources with
    // fewer pixels than there are taps, where several taps fold onto the same sample.
    const struct {
        Rect s, d;
    } maps[] = {{Rect(0, 0, 64, 48), Rect(0, 0, 32, 24)}, {Rect(0, 0, 64, 48), Rect(0, 0, 8, 6)},
                {Rect(0, 0, 9, 7), Rect(0, 0, 41, 23)},   {Rect(0, 0, 64, 48), Rect(0, 0, 63, 47)},
                {Rect(0, 0, 3, 2), Rect(0, 0, 10, 10)},   {Rect(0, 0, 1, 1), Rect(0, 0, 5, 3)}};
    for (int kind = 0; kind < ImageResampler::kKindCount; ++kind)
        for (const auto& m : maps)
            for (ushort v : {ushort(0), ushort(1), ushort(12345), ushort(32767), ushort(32768)}) {
                Image<ushort> src(kImageResamplerRgba, m.s);
                fillValue(src, v);
                Image<ushort> dst(kImageResamplerRgba, m.d);
                ImageResampler::resample(dst, src, m.s, m.d, kind);
                for (int y = m.d.top; y < m.d.bottom; ++y)
                    for (int i = 0; i < m.d.width() * 4; ++i)
                        ASSERT_EQ(dst.rowPtr(y)[i], v) << "kind " << kind << " value " << v;
                // Only 0 and 1 go on to the 8-bit run, since the larger values do not fit a uchar.
                if (v > 255)
                    continue;
                Image<uchar> s8(kImageResamplerRgb, m.s);
                fillValue(s8, static_cast<uchar>(v));
                Image<uchar> d8(kImageResamplerRgb, m.d);
                ImageResampler::resample(d8, s8, m.s, m.d, kind);
                for (int y = m.d.top; y < m.d.bottom; ++y)
                    for (int i = 0; i < m.d.width() * 3; ++i)
                        ASSERT_EQ(d8.rowPtr(y)[i], v) << "kind " << kind;
            }
}

TEST(Resample, PartsEqualWhole) {
    const Rect sr(0, 0, 301, 203);
    for (int kind = 0; kind < ImageResampler::kKindCount; ++kind)
        for (const Rect& dr : {Rect(0, 0, 150, 101), Rect(0, 0, 77, 31), Rect(0, 0, 450, 260)}) {
            Image<uchar> src(kImageResamplerRgb, sr);
            fillRandom(src, 5 + kind);
            Image<uchar> whole(kImageResamplerRgb, dr), parts(kImageResamplerRgb, dr);
            ImageResampler::resample(whole, src, sr, dr, kind);
            for (int count : {2, 7, 16}) {
                // Clearing between counts keeps pixels left by the previous count from hiding a
                // part that was not written.
                fillValue<uchar>(parts, 0);
                ImageResampler::resampleInParts(parts, src, sr, dr, kind, count);
                // Rows are compared one at a time and only over their samples, because padding
                // between rows has no defined contents to compare.
                for (int y = 0; y < dr.height(); ++y)
                    ASSERT_EQ(0, std::memcmp(whole.rowPtr(y), parts.rowPtr(y), dr.width() * 3))
                        << "kind " << kind << " parts " << count << " row " << y;
            }
        }
    Image<ushort> src16(kImageResamplerRgba, sr), whole16(kImageResamplerRgba, Rect(0, 0, 100, 70)),
        parts16(kImageResamplerRgba, Rect(0, 0, 100, 70));
    fillRandom(src16, 99);
    ImageResampler::resample(whole16, src16, sr, whole16.bounds(), 3);
    ImageResampler::resampleInParts(parts16, src16, sr, parts16.bounds(), 3);
    // The length is in bytes, so 16-bit samples need the extra factor: 100 * 4 * 2 = 800 per row.
    for (int y = 0; y < 70; ++y)
        ASSERT_EQ(0, std::memcmp(whole16.rowPtr(y), parts16.rowPtr(y), 100 * 4 * sizeof(ushort)));
}

TEST(Resample, TinySourcesAndFarTilesStayInside) {
    // Sources smaller than the taps' reach, and a tile far outside the mapped area:
    // every tap folds into the image, every pixel is written from its samples.
    for (int kind = 0; kind < ImageResampler::kKindCount; ++kind)
        for (const Rect& s : {Rect(0, 0, 1, 1), Rect(0, 0, 2, 3), Rect(0, 0, 4, 4)}) {
            // A constant stands in for the reference here. For a source one pixel wide, x = -40
            // maps to -2.475, and reflectOnce would turn tap -2 into 2, outside the image.
            Image<uchar> src(kImageResamplerGray, s);
            for (int y = 0; y < s.height(); ++y)
                for (int x = 0; x < s.width(); ++x)
                    *src.pixelPtr(x, y) = 200;
            Image<uchar> dst(kImageResamplerGray, Rect(-40, -40, 60, 60));
            ImageResampler::resample(dst, src, s, Rect(0, 0, 20, 20), kind);
            for (int y = -40; y < 60; ++y)
                for (int x = -40; x < 60; ++x)
                    ASSERT_EQ(*dst.pixelPtr(x, y), 200) << "kind " << kind;
        }
}

TEST(Resample, EmptyAndUnknownAreNoOps) {
    // Source and destination hold different values, 100 and 7, so a call that wrote anything would
    // be noticed.
    Image<uchar> src(kImageResamplerRgb, Rect(0, 0, 8, 8));
    fillValue<uchar>(src, 100);
    Image<uchar> dst(kImageResamplerRgb, Rect(0, 0, 4, 4));
    fillValue<uchar>(dst, 7);
    for (int kind : {0, 1, 2, 3, 4, 5}) {
        ImageResampler::resample(dst, src, Rect(0, 0, 0, 8), dst.bounds(), kind);
        ImageResampler::resample(dst, src, src.bounds(), Rect(0, 0, 4, 0), kind);
    }
    ImageResampler::resample(dst, src, src.bounds(), dst.bounds(), 6);
    ImageResampler::resample(dst, src, src.bounds(), dst.bounds(), -1);
    ImageResampler::resampleInParts(dst, src, src.bounds(), dst.bounds(), 9);
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(dst.rowPtr(y)[i], 7);

    // Calls on the empty destination have nothing to compare and only need to return. With the
    // empty source the rectangles are not empty, so checking them is not enough: there is no pixel
    // to clamp or fold to, and dst must keep its 7s.
    Image<uchar> none(kImageResamplerRgb, Rect(3, 3, 3, 3));    // zero-size destination
    Image<uchar> nothing(kImageResamplerRgb, Rect(0, 0, 0, 0)); // zero-size source
    for (int kind = 0; kind < ImageResampler::kKindCount; ++kind) {
        ImageResampler::resample(none, src, src.bounds(), Rect(0, 0, 4, 4), kind);
        ImageResampler::resampleInParts(none, src, src.bounds(), Rect(0, 0, 4, 4), kind);
        ImageResampler::resample(dst, nothing, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), kind);
    }
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(dst.rowPtr(y)[i], 7);
}

} // namespace
} // namespace lustrane
