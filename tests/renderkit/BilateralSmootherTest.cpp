/*
 * Checks an edge-keeping blur in 8 and 16 bits against a slow per-pixel reference, against itself
 * in tiles, and with its vector path held to the plain loop. Each test fills a source, presets the
 * destination with known values and smooths a pass rectangle, so samples that must stay untouched
 * can be told from written ones. Where smooth8 is called, the 8-bit range table is made first;
 * smooth16 is called without that step.
 */
#include "renderkit/smoothing/BilateralSmoother.h"

#include "image/RandomGenerator.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace lustrane;

namespace {

const DummyAbortTester kBilateralSmootherNoAbort;

// Spreads samples evenly over the full range: 6 levels in 8 bits give 0, 51, 102 and so on up to
// 255. Few levels make equal neighbours and alphas of 0 common. levels must be at least 2, because
// of the division by levels - 1.
template <class T> void bilateralSmootherFillRandom(Image<T>& image, int seed, int levels) {
    RandomGenerator random(seed);
    const int full = SampleTraits<T>::full;
    // x counts interleaved samples from the start of the row, not pixel positions, so it begins at
    // 0 even when the image's left edge does not.
    for (int y = image.bounds().top; y < image.bounds().bottom; ++y)
        for (int x = 0; x < image.width() * image.format.totalChannels; ++x)
            image.rowPtr(y)[x] = T(random.below(levels) * full / (levels - 1));
}

// One pixel straight from the definition: mirrored reads, guide of each neighbour, weights.
template <class T>
void referencePixel(const BilateralSmoother& s, const Image<T>& src, int x, int y, Image<T>& dst) {
    const Rect b = src.bounds();
    const PixelFormat& f = src.format;
    const double full = SampleTraits<T>::full;
    // Folds a coordinate back into the image with a period of 2 * len - 1. For len = 5 and start
    // 0, -1 reads 0 and -2 reads 1, while 5 reads 3: the near edge is repeated, the far edge is
    // not. Adding the period before the second remainder brings negative values into range.
    auto mirror = [](int v, int start, int len) {
        int u = ((v - start) % (2 * len - 1) + (2 * len - 1)) % (2 * len - 1);
        if (u >= len)
            u = 2 * len - 2 - u;
        return start + u;
    };
    auto px = [&](int u, int v) {
        return src.pixelPtr(mirror(u, b.left, b.width()), mirror(v, b.top, b.height()));
    };
    // The range weight compares one number per pixel: the gray sample itself, or the mean of the
    // colour channels cut down to a whole level. Channels 100, 101 and 101 give 100.
    auto guide = [&](const T* p) {
        if (f.mode == PixelFormat::kModeGray)
            return int(p[f.colourStart()]);
        double sum = 0;
        for (int c = 0; c < f.colourChannels; ++c)
            sum += p[f.colourStart() + c] / full;
        return int(std::min(std::max(sum / f.colourChannels, 0.0), 1.0) * full);
    };
    // A transparent centre writes nothing, so the destination keeps what it held. This also
    // guarantees a usable total below, since an opaque centre always weighs exp(0) * exp(0) = 1.
    const bool alpha = f.hasAlpha;
    if (alpha && px(x, y)[f.alphaIndex()] == 0)
        return;
    const int r = s.window / 2;
    const int c = guide(px(x, y));
    std::vector<double> w;
    double total = 0;
    for (int j = 0; j < s.window; ++j)
        for (int i = 0; i < s.window; ++i) {
            const T* n = px(x + i - r, y + j - r);
            double v = std::exp(-((r - i) * (r - i) + (r - j) * (r - j)) * s.spatialFactor) *
                       std::exp(-s.rangeFactor * std::pow(guide(n) - c, 2.0));
            // The zero is still stored, because the sums below find weights by position and need
            // one entry for each place in the window.
            if (alpha && n[f.alphaIndex()] == 0)
                v = 0;
            w.push_back(v);
            total += v;
        }
    for (int k = 0; k < f.colourChannels; ++k) {
        double sum = 0;
        // t must run through the window in the same row-by-row order in which w was filled.
        int t = 0;
        for (int j = 0; j < s.window; ++j)
            for (int i = 0; i < s.window; ++i, ++t)
                sum += px(x + i - r, y + j - r)[f.colourStart() + k] * (w[t] / total);
        // The conversion truncates, so a mean of 99.9999 becomes 99. Tests that compare with exact
        // values therefore allow one unit.
        dst.pixelPtr(x, y)[f.colourStart() + k] = T(sum);
    }
    if (alpha)
        dst.pixelPtr(x, y)[f.alphaIndex()] = px(x, y)[f.alphaIndex()];
}

// Takes the largest gap over all samples, alpha included. b is read with a's bounds and channel
// count, so both images must have the same layout.
template <class T> int maxDifference(const Image<T>& a, const Image<T>& b) {
    int worst = 0;
    for (int y = a.bounds().top; y < a.bounds().bottom; ++y)
        for (int x = 0; x < a.width() * a.format.totalChannels; ++x)
            worst = std::max(worst, std::abs(int(a.rowPtr(y)[x]) - int(b.rowPtr(y)[x])));
    return worst;
}

template <class T> void copyInto(Image<T>& dst, const Image<T>& src) {
    dst.copyOverlapFrom(src);
}

} // namespace

TEST(BilateralSmootherTest, TablesAndWindows) {
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 25.0);
    // The window is three sigmas rounded up, and an even result drops by one: 6 becomes 5. A sigma
    // of 7/3 gives 7, and 0.3 gives 0.9, rounded up to 1.
    EXPECT_EQ(s.window, 5); // ceil(6) = 6, made odd
    EXPECT_EQ(s.radius, 2);
    EXPECT_EQ(BilateralSmoother::withSigmas(7.0 / 3, 25).window, 7);
    EXPECT_EQ(BilateralSmoother::withSigmas(0.3, 25).window, 1);
    s.makeGaussianTable8();
    // One entry for each possible guide difference, 0 to 255. Entry d is exp(-d * d / (2 * 25 *
    // 25)), so a difference of one sigma, 25, gives exp(-0.5).
    ASSERT_EQ(s.rangeTable->size(), 256u);
    EXPECT_EQ((*s.rangeTable)[0], 1.0);
    EXPECT_DOUBLE_EQ((*s.rangeTable)[25], std::exp(-0.5));
    EXPECT_NEAR((*s.rangeTable)[255] / 2.6e-23, 1.0, 0.05);
    BilateralSmoother t = BilateralSmoother::withSigmas(2.0, 3276.0);
    t.makeGaussianTable16();
    // Samples at this depth run from 0 to 32768, both ends included, hence 32769 differences.
    ASSERT_EQ(t.rangeTable->size(), 32769u);
    EXPECT_DOUBLE_EQ((*t.rangeTable)[3276], std::exp(-0.5));
}

TEST(BilateralSmootherTest, MatchesThePlainDefinition) {
    const struct {
        PixelFormat format;
        double sigma;
        Rect pass;
    } cases[] = {{PixelFormat::rgb(false), 2.0, Rect(0, 0, 23, 17)},
                 {PixelFormat::rgb(true), 1.5, Rect(3, 2, 20, 15)},
                 {PixelFormat::make(PixelFormat::kModeGray, 1, false), 2.5, Rect(0, 0, 23, 17)},
                 {PixelFormat::make(PixelFormat::kModeCMYK, 4, true), 1.0, Rect(10, 0, 23, 17)}};
    const Rect bounds(0, 0, 23, 17);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "channels " << c.format.totalChannels << " sigma " << c.sigma);
        Image<uchar> src(c.format, bounds), got(c.format, bounds), want(c.format, bounds);
        // Both outputs start as copies of the source and the reference fills only the pass, so the
        // full-image comparison also catches writes outside the pass.
        bilateralSmootherFillRandom(src, 5, 6);
        copyInto(got, src);
        copyInto(want, src);
        BilateralSmoother s = BilateralSmoother::withSigmas(c.sigma, 25.0);
        s.makeGaussianTable8();
        s.smooth8(got, src, c.pass, kBilateralSmootherNoAbort, nullptr, 0, 1);
        for (int y = c.pass.top; y < c.pass.bottom; ++y)
            for (int x = c.pass.left; x < c.pass.right; ++x)
                referencePixel(s, src, x, y, want);
        EXPECT_LE(maxDifference(got, want), 1); // truncation of sums equal up to rounding

        Image<ushort> src16(c.format, bounds), got16(c.format, bounds), want16(c.format, bounds);
        bilateralSmootherFillRandom(src16, 6, 5);
        copyInto(got16, src16);
        copyInto(want16, src16);
        BilateralSmoother s16 = BilateralSmoother::withSigmas(c.sigma, 3276.0);
        s16.smooth16(got16, src16, c.pass, kBilateralSmootherNoAbort, nullptr, 0, 1); // builds its own table
        ASSERT_EQ(s16.rangeTable->size(), 32769u);
        for (int y = c.pass.top; y < c.pass.bottom; ++y)
            for (int x = c.pass.left; x < c.pass.right; ++x)
                referencePixel(s16, src16, x, y, want16);
        EXPECT_LE(maxDifference(got16, want16), 1);
    }
}

TEST(BilateralSmootherTest, TiledPassesEqualOneWholePass) {
    const Rect bounds(-4, 7, 90, 70);
    Image<uchar> src(PixelFormat::rgb(true), bounds), whole(PixelFormat::rgb(true), bounds),
        tiled(PixelFormat::rgb(true), bounds);
    bilateralSmootherFillRandom(src, 9, 256);
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 25.0);
    s.makeGaussianTable8();
    copyInto(whole, src);
    copyInto(tiled, src);
    s.smooth8(whole, src, bounds, kBilateralSmootherNoAbort, nullptr, 0, 1);
    // Every tile reads its neighbours from src, never from tiled, so tile order cannot matter.
    // Exact equality also requires mirroring at the image's bounds rather than at the tile's
    // edges.
    for (const Rect& tile : bounds.splitIntoTiles(16))
        s.smooth8(tiled, src, tile, kBilateralSmootherNoAbort, nullptr, 0, 1);
    EXPECT_EQ(maxDifference(whole, tiled), 0);
}

TEST(BilateralSmootherTest, EdgeCases) {
    const Rect bounds(0, 0, 30, 20);
    // A window of 1 copies the source.
    Image<ushort> src(PixelFormat::rgb(false), bounds), dst(PixelFormat::rgb(false), bounds);
    bilateralSmootherFillRandom(src, 2, 32769);
    // Clearing the destination first proves that the samples were really copied.
    dst.fillRect(0, bounds);
    // Three sigmas are 1.5, rounded up to 2 and made odd, which leaves a window of 1.
    BilateralSmoother one = BilateralSmoother::withSigmas(0.5, 3276);
    one.smooth16(dst, src, bounds, kBilateralSmootherNoAbort, nullptr, 0, 1);
    EXPECT_EQ(maxDifference(src, dst), 0);

    // A sharp step keeps its sharpness; flat areas keep their colour to within one unit, downwards.
    Image<uchar> step(PixelFormat::rgb(false), bounds), out(PixelFormat::rgb(false), bounds);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c)
                step.pixelPtr(x, y)[c] = x < 15 ? 20 : 230;
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 25);
    s.makeGaussianTable8();
    s.smooth8(out, step, bounds, kBilateralSmootherNoAbort, nullptr, 0, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Across the step the guides differ by 210, so the far side's range weight is exp(-210
            // * 210 / 1250), about 5e-16. What remains is the truncation, which can turn 20 into
            // 19 or 230 into 229.
            const int v = out.pixelPtr(x, y)[0];
            ASSERT_TRUE(x < 15 ? (v == 20 || v == 19) : (v == 230 || v == 229)) << x << "," << y << " " << v;
        }

    // Transparent pixels keep their destination value and weigh nothing around them.
    Image<uchar> a(PixelFormat::rgb(true), bounds), d(PixelFormat::rgb(true), bounds);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            uchar* p = a.pixelPtr(x, y);
            const bool hole = x == 10 && y == 10;
            p[0] = p[1] = p[2] = hole ? 0 : 100;
            p[3] = hole ? 0 : 255;
        }
    // The 7 marks untouched samples: the hole must keep it in its alpha too, while its neighbour
    // takes the source's alpha of 255.
    d.fillRect(7, bounds);
    s.smooth8(d, a, bounds, kBilateralSmootherNoAbort, nullptr, 0, 1);
    EXPECT_EQ(d.pixelPtr(10, 10)[0], 7);
    EXPECT_EQ(d.pixelPtr(10, 10)[3], 7);
    EXPECT_GE(d.pixelPtr(11, 10)[0], 99);
    EXPECT_EQ(d.pixelPtr(11, 10)[3], 255);
}

TEST(BilateralSmootherTest, KeptPixelsStayAndTheRestSmoothAsWithout) {
    const Rect bounds(0, 0, 40, 30);
    Image<uchar> src(PixelFormat::rgb(true), bounds), plain(PixelFormat::rgb(true), bounds),
        kept(PixelFormat::rgb(true), bounds);
    bilateralSmootherFillRandom(src, 4, 256);
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 25.0);
    s.makeGaussianTable8();
    plain.fillRect(3, bounds);
    kept.fillRect(3, bounds);
    s.smooth8(plain, src, bounds, kBilateralSmootherNoAbort, nullptr, 0, 1);
    // A keep mask over part of the pass only: outside it every pixel is smoothed.
    SingleChannelImage<uchar> keep(Rect(5, 5, 60, 20));
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 60; ++x)
            keep.at(x, y) = (x + y) % 3 == 0;
    // The smoother is given a pointer, so the mask must outlive the call. Kept pixels are not
    // written but still count as neighbours, or the pixels around them would differ from the plain
    // run.
    s.keep = &keep;
    s.smooth8(kept, src, bounds, kBilateralSmootherNoAbort, nullptr, 0, 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The bounds test has to come first, as keep.at is only meaningful inside the mask.
            const bool stays = keep.bounds().contains(IntPoint{x, y}) && keep.at(x, y);
            const Image<uchar>& want = stays ? kept : plain;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(kept.pixelPtr(x, y)[c], stays ? 3 : want.pixelPtr(x, y)[c]) << x << "," << y;
        }
}

// Four pixels at a time in vector lanes against the plain loop, bit for bit: every layout, pass
// widths that leave one to three pixels over, pixels of alpha 0 and kept pixels among the four.
template <class T> void expectLanesAsPlainLoop(const PixelFormat& format, double sigma, const Rect& pass) {
    const Rect bounds(0, 0, 37, 19);
    Image<T> src(format, bounds);
    // The flat patches written next convert to T, so in 8 bits the fourth CMYK channel's 308 wraps
    // to 52; it is still one flat level.
    bilateralSmootherFillRandom(src, 11, sizeof(T) == 1 ? 256 : 4000);
    // Flat patches too: their means land on whole levels, where a last-bit difference truncates
    // to the level below.
    for (int y = 3; y < 12; ++y)
        for (int x = 6; x < 26; ++x)
            for (int c = 0; c < format.colourChannels; ++c)
                src.pixelPtr(x, y)[format.colourStart() + c] = T(x < 16 ? 77 * (c + 1) : 3 * (c + 2));
    // In any row the zero alphas lie 11 pixels apart, so a group of four holds at most one and has
    // to mix skipped and written pixels.
    if (format.hasAlpha)
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 37; ++x)
                if ((x * 7 + y * 3) % 11 == 0)
                    src.pixelPtr(x, y)[format.alphaIndex()] = 0;
    SingleChannelImage<uchar> keep(Rect(4, 2, 30, 15));
    for (int y = 2; y < 15; ++y)
        for (int x = 4; x < 30; ++x)
            keep.at(x, y) = (x * 5 + y) % 13 == 0;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(testing::Message() << "channels " << format.totalChannels << " alpha " << format.hasAlpha
                                        << " bits " << 8 * sizeof(T) << " keep " << kept);
        Image<T> plain(format, bounds), lanes(format, bounds);
        // Both outputs start at 5, so a pixel that just one of the two runs writes shows up as a
        // difference.
        plain.fillRect(T(5), bounds);
        lanes.fillRect(T(5), bounds);
        BilateralSmoother s = BilateralSmoother::withSigmas(sigma, sizeof(T) == 1 ? 25.0 : 3276.0);
        s.keep = kept ? &keep : nullptr;
        {
            // The cap lasts until the closing brace, so the first run takes the plain loop and the
            // second, after the block, is free to use vector lanes.
            const simd::CpuLevelCap cap(simd::CpuLevel::Plain);
            s.smooth(plain, src, pass, kBilateralSmootherNoAbort, nullptr, 0, 1);
        }
        s.smooth(lanes, src, pass, kBilateralSmootherNoAbort, nullptr, 0, 1);
        EXPECT_EQ(maxDifference(plain, lanes), 0);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            ASSERT_EQ(std::memcmp(plain.rowPtr(y), lanes.rowPtr(y),
                                  sizeof(T) * std::size_t(bounds.width() * format.totalChannels)),
                      0)
                << "row " << y;
    }
}

TEST(BilateralSmootherTest, VectorLanesGiveThePlainLoopsBits) {
    // The pass widths are 37, 31, 29, 35, 35 and 31, so each leaves one or three pixels after the
    // groups of four.
    const struct {
        PixelFormat format;
        double sigma;
        Rect pass;
    } cases[] = {{PixelFormat::rgb(false), 2.0, Rect(0, 0, 37, 19)},
                 {PixelFormat::rgb(true), 1.5, Rect(3, 2, 34, 17)},
                 {PixelFormat::rgb(true), 3.0, Rect(1, 0, 30, 19)},
                 {PixelFormat::make(PixelFormat::kModeGray, 1, false), 2.5, Rect(0, 1, 35, 19)},
                 {PixelFormat::make(PixelFormat::kModeGray, 1, true), 1.0, Rect(2, 0, 37, 18)},
                 {PixelFormat::make(PixelFormat::kModeCMYK, 4, true), 1.0, Rect(5, 0, 36, 19)}};
    for (const auto& c : cases) {
        expectLanesAsPlainLoop<uchar>(c.format, c.sigma, c.pass);
        expectLanesAsPlainLoop<ushort>(c.format, c.sigma, c.pass);
    }
}
