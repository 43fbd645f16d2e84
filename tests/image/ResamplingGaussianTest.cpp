/*
 * Checks the resampling Gaussian blur from its parts up to whole runs. The first tests look at the
 * numbers planned for one direction and at the margin; the later ones blur images in place and
 * compare them with a slow direct convolution, or with a second run that differs in position,
 * sample type, scratch or tiling. A run starts either with setUp, which fixes sigmas, rect and
 * edge mode for the float, 16-bit and double functions, or with resamplingGaussianBlurXY, which
 * takes them all in one call. Edge mode 1 stands for repeated border samples and mode 0 for zeros
 * beyond the border.
 */
#include "image/blur/ResamplingGaussian.h"

#include "image/ParallelParts.h"

#include "BlurTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace lustrane {
namespace {

using namespace blurtest;

// preSigma is measured in full-size samples, while residualSigma and upSigma are measured in
// samples that lie factor apart, so their variances count factor² times. For sigma 3 with factor 2
// that gives 1.932² + 4 * (1.061² + 0.438²) = 3.73 + 5.27 = 9.
TEST(ResamplingGaussian, FactorsAndSigmas) {
    struct Case {
        float sigma;
        int factor;
        float pre, residual, up;
    } cases[] = {
        {1.0f, 1, 0.0f, 1.0f, 0.0f},        {2.7f, 1, 0.0f, 2.7f, 0.0f},
        {3.0f, 2, 1.932f, 0.438f, 1.061f},  {5.0f, 2, 1.932f, 1.480f, 1.768f},
        {10.0f, 4, 3.864f, 1.480f, 1.768f}, {50.0f, 32, NAN, NAN, NAN},
        {0.005f, 1, 0.0f, 0.005f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto d = ResamplingGaussian::directionFor(c.sigma);
        EXPECT_EQ(d.factor, c.factor) << c.sigma;
        // NAN in pre marks a row that pins the factor alone. The row has to leave the loop here,
        // because any comparison with NAN would fail.
        if (std::isnan(c.pre))
            continue;
        EXPECT_NEAR(d.preSigma, c.pre, 1e-3) << c.sigma;
        EXPECT_NEAR(d.residualSigma, c.residual, 1e-3) << c.sigma;
        EXPECT_NEAR(d.upSigma, c.up, 1e-3) << c.sigma;
        // The variances add up to sigma².
        const float f = float(d.factor);
        // The allowed error grows with sigma², as the sum itself does: 0.001 at sigma 1, but 0.1
        // at sigma 10.
        EXPECT_NEAR(d.preSigma * d.preSigma +
                        f * f * (d.upSigma * d.upSigma + d.residualSigma * d.residualSigma),
                    c.sigma * c.sigma, 1e-3 * c.sigma * c.sigma);
    }
    // Absurd sigmas fail as allocations, never as overflows.
    EXPECT_THROW(ResamplingGaussian::directionFor(1e30f), std::bad_alloc);
    EXPECT_EQ(ResamplingGaussian::directionFor(NAN).factor, 1);
    // Below 0.01 a direction keeps a single tap.
    EXPECT_EQ(ResamplingGaussian::directionFor(0.005f).residualKernel, std::vector<float>{1.0f});
}

// The margin is how far beyond a rect the blur needs input, and TiledEqualsWhole cuts its tiles by
// it. Without decimation it is the kernel radius, 3 at sigma 1; with decimation it is much wider
// than 3 sigma, 64 instead of 30 at sigma 10. A smaller value here would make tiles differ from
// the whole blur.
TEST(ResamplingGaussian, Margins) {
    struct Case {
        float sigma;
        int margin;
    } cases[] = {{1.0f, 3}, {3.0f, 20}, {10.0f, 64}, {20.0f, 128}, {0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(resamplingGaussianMargin(c.sigma), c.margin) << c.sigma;
}

TEST(ResamplingGaussian, KernelsAndTablesAreNormalised) {
    for (float s : {0.3f, 1.0f, 1.48f, 3.864f}) {
        const auto k = ResamplingGaussian::gaussianKernel(s);
        // The radius is 3 sigma rounded up, with one tap in the middle: sigma 1.48 gives
        // ceil(4.44) = 5 and so 11 taps, sigma 0.3 gives radius 1 and 3 taps.
        EXPECT_EQ(int(k.size()), 2 * int(std::ceil(3 * s)) + 1) << s;
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-6);
        // Both ends must be equal to the bit, not just close, so that the blur favours neither
        // side.
        EXPECT_EQ(k.front(), k.back());
    }
    const auto d = ResamplingGaussian::directionFor(10.0f); // factor 4, upSigma 1.768: h = 8
    // The lines below dereference the table, so a missing one has to end the test here.
    ASSERT_TRUE(d.upTable);
    // The table has one row for each of the 4 phases between two small samples, and 2 * h = 16
    // weights in each row. Every row must sum to 1 by itself; otherwise a flat area would come out
    // with a ripple that repeats every 4 samples.
    EXPECT_EQ(d.upTable->bounds(), Rect(0, 0, 16, 4));
    for (int p = 0; p < 4; ++p) {
        double sum = 0;
        for (int k = 0; k < 16; ++k)
            sum += d.upTable->at(k, p);
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
    // Phase 0 is centred on the small sample at k = h - 1.
    EXPECT_EQ(d.upTable->at(7, 0), *std::max_element(d.upTable->rowPtr(0), d.upTable->rowPtr(0) + 16));
    // Sigma 1 has factor 1, so nothing is enlarged again and no table is built.
    EXPECT_FALSE(ResamplingGaussian::directionFor(1.0f).upTable);
}

// The Gaussian the blur stands for: a direct separable convolution in double precision.
std::unique_ptr<SingleChannelImage<double>> directGaussian(const SingleChannelImage<float>& in, double sx,
                                                           double sy, int edgeMode) {
    const Rect b = in.bounds();
    auto kernel = [](double s) {
        // The reference reaches 4 sigma, further than the 3 sigma of gaussianKernel, so that its
        // own cut-off adds little to the measured error. s must be above 0, since the exponent
        // divides by it.
        const int r = std::max(1, int(std::ceil(4 * s)));
        std::vector<double> k(size_t(2 * r + 1));
        double sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += k[size_t(i + r)] = std::exp(-i * i / (2 * s * s));
        for (double& v : k)
            v /= sum;
        return k;
    };
    // The image type is left open because the first pass reads the float input and the second the
    // double intermediate. Any edge mode other than 1 counts samples outside as zero.
    auto read = [&](const auto& img, int x, int y) -> double {
        if (edgeMode == 1) {
            x = std::clamp(x, b.left, b.right - 1);
            y = std::clamp(y, b.top, b.bottom - 1);
        } else if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) {
            return 0.0;
        }
        return img.at(x, y);
    };
    const auto kx = kernel(sx), ky = kernel(sy);
    const int rx = int(kx.size()) / 2, ry = int(ky.size()) / 2;
    SingleChannelImage<double> tmp(b);
    auto result = std::make_unique<SingleChannelImage<double>>(b);
    SingleChannelImage<double>& out = *result;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            double s = 0;
            for (int i = -rx; i <= rx; ++i)
                s += kx[size_t(i + rx)] * read(in, x + i, y);
            tmp.at(x, y) = s;
        }
    // The second pass reads the finished first pass, so tmp must be complete before this loop
    // begins. Applying the edge rule to tmp gives the same result as applying it to the input,
    // because the rule treats rows and columns separately.
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            double s = 0;
            for (int i = -ry; i <= ry; ++i)
                s += ky[size_t(i + ry)] * read(tmp, x, y + i);
            out.at(x, y) = s;
        }
    return result;
}

// A field with detail at every scale: noise on top of a few smooth blobs.
void fillField(SingleChannelImage<float>& f, unsigned seed) {
    // The fixed seed gives the same field on every call. Samples stay within about 0 to 1, as 0.5
    // is moved by at most 0.3 from the waves and 0.2 from the noise; the tolerances of the tests
    // are meant for that range.
    std::mt19937 rng(seed);
    const Rect b = f.bounds();
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            f.at(x, y) = 0.5f + 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.07f) +
                         0.2f * (std::uniform_real_distribution<float>(-1, 1)(rng));
}

TEST(ResamplingGaussian, ApproximatesDirectGaussian) {
    struct Case {
        float sx, sy;
        int edgeMode;
        double tolerance;
    } cases[] = {
        {1.0f, 1.5f, 1, 2e-4}, // no decimation: the plain separable Gaussian
        {6.0f, 6.0f, 1, 3e-3},   {14.0f, 3.5f, 1, 3e-3}, {2.0f, 11.0f, 0, 3e-3},
        {20.0f, 16.0f, 1, 3e-3}, {9.0f, 9.0f, 0, 3e-3},
    };
    // The corner is neither at 0 nor at a multiple of a factor, so mistakes in aligning the
    // decimated grid can show up.
    const Rect bounds(-7, 3, 153, 131);
    DummyAbortTester never;
    for (const Case& c : cases) {
        SingleChannelImage<float> f(bounds);
        fillField(f, 12);
        const auto expected = directGaussian(f, c.sx, c.sy, c.edgeMode);
        resamplingGaussianBlurXY(f, bounds, c.sx, c.sy, c.edgeMode, never, nullptr, 0, 1);
        // Inside, the blur is a Gaussian; near the borders the edge rule acts on every scale and
        // only bounds the result.
        const Rect inner = bounds.inflatedXY(-int(3 * c.sx), -int(3 * c.sy));
        // The inner rect must not become empty, or worst would stay 0 and the check would pass
        // without comparing anything. The widest case, sigmas 20 and 16, takes 60 columns and 48
        // rows off each side of 160 x 128 and leaves 40 x 32.
        double worst = 0, worstBorder = 0;
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x) {
                const double e = std::abs(f.at(x, y) - expected->at(x, y));
                double& w = inner.contains(IntPoint{x, y}) ? worst : worstBorder;
                w = std::max(w, e);
            }
        EXPECT_LT(worst, c.tolerance) << c.sx << "," << c.sy << " edge " << c.edgeMode;
        EXPECT_LT(worstBorder, 0.1) << c.sx << "," << c.sy << " edge " << c.edgeMode;
    }
}

TEST(ResamplingGaussian, ConstantStaysConstantWithRepeatedEdges) {
    const Rect bounds(0, 0, 140, 97);
    DummyAbortTester never;
    for (float sigma : {1.0f, 4.0f, 12.0f, 45.0f}) {
        ResamplingGaussian g;
        // One setup serves all three sample types below, which shows that a run leaves it fit for
        // use again. At sigma 45 the kernel reaches 135 samples, about the width of the image, so
        // the repeated edges carry much of the weight.
        g.setUp(sigma, sigma * 0.7f, bounds, 1);
        SingleChannelImage<float> f(bounds);
        f.fill(0.6f);
        resamplingGaussianBlur(g, f, never, nullptr, 0, 1);
        for (float v : samplesOf<float>(f))
            ASSERT_NEAR(v, 0.6f, 1e-5) << sigma;
        SingleChannelImage<ushort> m(bounds);
        m.fill(32768);
        resamplingGaussianBlur16(g, m, never, nullptr, 0, 1);
        // The 16-bit result has to be exact: the float error is far below half a step and
        // disappears in the rounding.
        for (ushort v : samplesOf<ushort>(m))
            ASSERT_EQ(v, 32768) << sigma;
        SingleChannelImage<double> d(bounds);
        d.fill(7.5);
        resamplingGaussianBlurDouble(g, d, never, nullptr, 0, 1);
        for (double v : samplesOf<double>(d))
            ASSERT_NEAR(v, 7.5, 1e-4) << sigma;

        // Edge mode 0: darker at the border only.
        ResamplingGaussian z;
        z.setUp(sigma, sigma, bounds, 0);
        SingleChannelImage<ushort> n(bounds);
        n.fill(32768);
        resamplingGaussianBlur16(z, n, never, nullptr, 0, 1);
        // The corner loses weight in both directions. At sigma 1 each direction keeps about 0.70,
        // which leaves 0.70² * 32768, or about 16000; wider sigmas come closer to a quarter, about
        // 8200.
        EXPECT_LT(n.at(0, 0), 20000) << sigma;
        // The sample at (70, 48) has 48 rows above it and 48 below, so up to this limit the zeros
        // outside lie beyond 3 sigma. Sigma 45 reaches past the border even from the middle and is
        // left out.
        if (3 * sigma < 45) {
            EXPECT_GE(n.at(70, 48), 32700) << sigma;
        }
    }
}

// Rows and columns left of or above 0 blur like any others: a picture moved by a multiple of
// every factor gives the same samples.
TEST(ResamplingGaussian, NegativeCoordinatesBlurAsTheSamePictureMoved) {
    DummyAbortTester never;
    const Rect at(0, 0, 120, 90);
    // 64 and 128 are multiples of the power-of-two factors in use, so the decimated grid falls on
    // the same picture samples. The moved image spans columns -64 to 55, across zero, and rows
    // -128 to -39, wholly below it. Rounding toward zero instead of down would therefore break the
    // equality.
    const IntPoint move{-64, -128};
    const Rect moved = at.translated(move);
    for (float sigma : {0.0f, 3.0f, 6.8f, 20.0f})
        for (int edgeMode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << sigma << " " << edgeMode);
            SingleChannelImage<float> a(at), b(moved);
            for (int y = 0; y < at.bottom; ++y)
                for (int x = 0; x < at.right; ++x)
                    a.at(x, y) = b.at(x + move.x, y + move.y) = (x / 7 + y / 5) % 3 == 0 ? 1.0f : 0.25f;
            resamplingGaussianBlurXY(a, at, 6.8f, sigma, edgeMode, never, nullptr, 0, 1, 1);
            resamplingGaussianBlurXY(b, moved, 6.8f, sigma, edgeMode, never, nullptr, 0, 1, 1);
            for (int y = 0; y < at.bottom; ++y)
                for (int x = 0; x < at.right; ++x)
                    ASSERT_EQ(a.at(x, y), b.at(x + move.x, y + move.y)) << x << " " << y;
        }
}

// The 16-bit and double runs are the float run with other reads and writes.
TEST(ResamplingGaussian, SampleTypesShareOneRun) {
    const Rect bounds(5, -3, 120, 90);
    const Rect rect(20, 10, 100, 70);
    DummyAbortTester never;
    for (float sigma : {1.5f, 5.0f, 17.0f}) {
        ResamplingGaussian g;
        // The rect is smaller than the image, so the comparison at the end also covers samples
        // that a run leaves as they were.
        g.setUp(sigma, sigma * 1.3f, rect, 1);
        SingleChannelImage<ushort> m(bounds);
        fillRandom<ushort>(m, 3);
        SingleChannelImage<double> d(bounds);
        SingleChannelImage<float> f(bounds), fd(bounds);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x) {
                f.at(x, y) = m.at(x, y);
                d.at(x, y) = m.at(x, y) / 8.0; // exact in float: untouched samples agree too
                fd.at(x, y) = float(d.at(x, y));
            }
        resamplingGaussianBlur(g, f, never, nullptr, 0, 1);
        resamplingGaussianBlur16(g, m, never, nullptr, 0, 1);
        resamplingGaussianBlur(g, fd, never, nullptr, 0, 1);
        resamplingGaussianBlurDouble(g, d, never, nullptr, 0, 1);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x) {
                const float v = f.at(x, y);
                // The expected 16-bit sample is the float result rounded to nearest, halves
                // upward, and then capped. The cap depends on the path: 32768 as soon as one
                // direction decimates, 65535 for the plain separable blur. Sigma 1.5 with 1.95
                // takes the plain path, sigma 5 with 6.5 the decimating one.
                const ushort expected = ushort(
                    std::clamp(std::floor(v + 0.5f), 0.0f,
                               g.horizontal.factor > 1 || g.vertical.factor > 1 ? 32768.0f : 65535.0f));
                ASSERT_EQ(m.at(x, y), expected) << sigma << " at " << x << "," << y;
                ASSERT_EQ(d.at(x, y), double(fd.at(x, y))) << sigma;
            }
    }
}

// Float images kept from earlier runs, of other sizes and sigmas and holding
// their samples, change no pixel of a 16-bit run.
TEST(ResamplingGaussian, KeptScratchGivesThePixelsOfAFreshRun) {
    struct Case {
        Rect bounds;
        float sigma;
    };
    // The order matters, as each case inherits the scratch of the one before. The list changes the
    // sigma, then the size, then goes to a wide decimating sigma and back, and ends with the same
    // case twice, where the kept images already fit.
    const Case cases[] = {{Rect(5, -3, 120, 90), 1.5f}, {Rect(5, -3, 120, 90), 2.5f},
                          {Rect(0, 0, 64, 200), 1.5f},  {Rect(5, -3, 120, 90), 17.0f},
                          {Rect(5, -3, 120, 90), 1.5f}, {Rect(5, -3, 120, 90), 1.5f}};
    DummyAbortTester never;
    ResamplingGaussianScratch scratch;
    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bounds.width() << " " << c.sigma);
        ResamplingGaussian g;
        g.setUp(c.sigma, c.sigma, c.bounds, 0);
        SingleChannelImage<ushort> fresh(c.bounds), kept(c.bounds);
        // A new seed for each case makes leftover samples visible; with equal pictures the
        // repeated last case would pass even if old results were reused.
        fillRandom<ushort>(fresh, ++seed);
        for (int y = c.bounds.top; y < c.bounds.bottom; ++y)
            for (int x = c.bounds.left; x < c.bounds.right; ++x)
                kept.at(x, y) = fresh.at(x, y);
        resamplingGaussianBlur16(g, fresh, never, nullptr, 0, 1);
        resamplingGaussianBlur16(g, kept, never, nullptr, 0, 1, 0, scratch);
        for (int y = c.bounds.top; y < c.bounds.bottom; ++y)
            for (int x = c.bounds.left; x < c.bounds.right; ++x)
                ASSERT_EQ(fresh.at(x, y), kept.at(x, y)) << x << "," << y;
    }
}

// What is written: only the rect's rows (all columns when only the vertical direction decimates).
TEST(ResamplingGaussian, WritesOnlyWhatItProduces) {
    const Rect bounds(0, 0, 90, 80);
    const Rect rect(30, 25, 60, 50);
    // Columns outside the rect stay untouched only if the horizontal direction decimates. With
    // sigma 1 across and 8 down, whole rows 25 to 49 may change, and with no decimation at all the
    // whole image may.
    struct Case {
        float sx, sy;
        Rect written;
    } cases[] = {
        {8.0f, 8.0f, rect},
        {8.0f, 1.0f, rect},
        {1.0f, 8.0f, Rect(0, 25, 90, 50)},
        {1.0f, 1.0f, bounds},
    };
    DummyAbortTester never;
    for (const Case& c : cases) {
        SingleChannelImage<ushort> m(bounds);
        fillRandom<ushort>(m, 9);
        const auto before = samplesOf<ushort>(m);
        ResamplingGaussian g;
        g.setUp(c.sx, c.sy, rect, 1);
        resamplingGaussianBlur16(g, m, never, nullptr, 0, 1);
        int changedInside = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 90; ++x) {
                const bool inside = c.written.contains(IntPoint{x, y});
                const bool changed = m.at(x, y) != before[size_t(y * 90 + x)];
                if (!inside) {
                    ASSERT_FALSE(changed) << c.sx << "," << c.sy << " at " << x << "," << y;
                }
                changedInside += changed;
            }
        // A blurred sample can happen to equal its old value, so changes are counted rather than
        // demanded one by one. In the last case more than 3600 samples must change, far more than
        // the 750 in the rect, which proves that the plain path really works on the whole image.
        EXPECT_GT(changedInside, c.written.width() * c.written.height() / 2);
    }
    // A rect beyond the image writes nothing outside it.
    SingleChannelImage<float> f(Rect(0, 0, 40, 40));
    f.fill(1.0f);
    resamplingGaussianBlurXY(f, Rect(-20, -20, 80, 80), 9.0f, 9.0f, 1, never, nullptr, 0, 1);
    EXPECT_NEAR(f.at(0, 0), 1.0f, 1e-5);
}

// Tiles blurred on the thread pool, each from its rect and margin only, equal the whole blur;
// the internal split into parts changes no bit.
TEST(ResamplingGaussian, TiledEqualsWhole) {
    const Rect bounds(-10, 4, 230, 170);
    DummyAbortTester never;
    for (float sigma : {2.0f, 7.0f, 21.0f})
        for (int edgeMode : {0, 1}) {
            SingleChannelImage<float> source(bounds);
            fillField(source, 77);
            SingleChannelImage<float> whole(bounds);
            copySamples<float>(source, whole);
            resamplingGaussianBlurXY(whole, bounds, sigma, sigma * 0.6f, edgeMode, never, nullptr, 0, 1, 1);

            SingleChannelImage<float> split(bounds);
            copySamples<float>(source, split);
            resamplingGaussianBlurXY(split, bounds, sigma, sigma * 0.6f, edgeMode, never, nullptr, 0, 1, 5);
            // Splitting into parts must match to the bit, unlike the tiles below, because the
            // parts share the same full image and no input is cut off.
            EXPECT_EQ(samplesOf<float>(split), samplesOf<float>(whole)) << sigma;

            const int mx = resamplingGaussianMargin(sigma), my = resamplingGaussianMargin(sigma * 0.6f);
            SingleChannelImage<float> tiled(bounds);
            ParallelParts::forEachPart(
                bounds,
                [&](const Rect& part) {
                    // The margin is clipped at the image border, so a tile ends there exactly
                    // where the image does and the edge rule acts on the same samples. The tile
                    // also keeps the coordinates of the image, which keeps its decimated grid in
                    // step with that of the whole blur.
                    const Rect input = Rect::intersected(part.inflatedXY(mx, my), bounds);
                    SingleChannelImage<float> tile(input);
                    for (int y = input.top; y < input.bottom; ++y)
                        for (int x = input.left; x < input.right; ++x)
                            tile.at(x, y) = source.at(x, y);
                    resamplingGaussianBlurXY(tile, part, sigma, sigma * 0.6f, edgeMode, never, nullptr, 0, 1,
                                             1);
                    // Copy back the part alone: the margin around it lacks input of its own and
                    // holds no valid result. The parts run at the same time, so they must not
                    // overlap in tiled.
                    for (int y = part.top; y < part.bottom; ++y)
                        for (int x = part.left; x < part.right; ++x)
                            tiled.at(x, y) = tile.at(x, y);
                },
                6);
            // The vertical pre-filter of a tile repeats the tile's first and last decimated rows
            // where the whole blur has real ones; their weight there is all but nil.
            double worst = 0;
            for (int y = bounds.top; y < bounds.bottom; ++y)
                for (int x = bounds.left; x < bounds.right; ++x)
                    worst = std::max(worst, double(std::abs(tiled.at(x, y) - whole.at(x, y))));
            EXPECT_LT(worst, 1e-5) << sigma << " edge " << edgeMode;
        }
}

TEST(ResamplingGaussian, ProgressAbortAndEmpty) {
    const Rect bounds(0, 0, 200, 150);
    for (float sigma : {1.5f, 12.0f}) {
        ResamplingGaussian g;
        g.setUp(sigma, sigma, bounds, 1);
        SingleChannelImage<double> d(bounds);
        fillRandom<double>(d, 2);
        RecordingSink sink;
        DummyAbortTester never;
        // The range 0.5 to 0.75 is this run's share of a larger job. Even with 3 parts the reports
        // may not go backwards, and the last must land exactly on 0.75 so that a following step
        // can continue from there.
        resamplingGaussianBlurDouble(g, d, never, &sink, 0.5, 0.75, 3);
        ASSERT_FALSE(sink.values.empty());
        EXPECT_TRUE(std::is_sorted(sink.values.begin(), sink.values.end()));
        EXPECT_GE(sink.values.front(), 0.5);
        EXPECT_DOUBLE_EQ(sink.values.back(), 0.75);

        // The tester gives way after the allowed number of polls, so each run must stop by
        // exception whether it is cut off at once or a few steps in. This also demands more than
        // five polls from both the plain and the decimating path.
        for (long long allowed : {0LL, 1LL, 2LL, 3LL, 4LL, 5LL}) {
            CountingAbortTester tester(allowed);
            SingleChannelImage<ushort> m(bounds);
            fillRandom<ushort>(m, 2);
            EXPECT_THROW(resamplingGaussianBlur16(g, m, tester, nullptr, 0, 1), RenderAbortException)
                << allowed;
        }
    }
    // An empty image, or both sigmas below 0.01, is left alone.
    DummyAbortTester never;
    // The rect has no columns but 7 rows, so a check of the height alone would not catch it.
    SingleChannelImage<float> empty(Rect(3, 3, 3, 10));
    resamplingGaussianBlurXY(empty, empty.bounds(), 20.0f, 20.0f, 1, never, nullptr, 0, 1);
    SingleChannelImage<float> f(Rect(0, 0, 9, 9));
    fillField(f, 1);
    const auto before = samplesOf<float>(f);
    resamplingGaussianBlurXY(f, f.bounds(), 0.005f, 0.0f, 1, never, nullptr, 0, 1);
    EXPECT_EQ(samplesOf<float>(f), before);
}

} // namespace
} // namespace lustrane
