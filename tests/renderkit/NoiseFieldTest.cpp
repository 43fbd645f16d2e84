/*
 * Checks the lattice noise fields against plain restatements of their formulas. A seeded generator
 * shuffles a permutation, an index table and the gradients; a lattice point is hashed through the
 * two tables to a place in the gradients, and the four corners of a cell are blended into one
 * noise value. The fractal fields add up to five such octaves, signed or as absolute values, with
 * weights derived from a ratio. The tests cover the tables, the single octave, tiling, the weights
 * and the sums, and then hold the row and multi-point versions to the results of the single-point
 * one.
 */
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/PolarNoiseField.h"
#include "renderkit/fields/TurbulenceField.h"

#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace lustrane;

namespace {

// Plain restatement of the lattice noise from the field's public tables.
double referenceLattice(const NoiseField<double>& f, double u, double v, int pu, int pv) {
    // Floor, not truncation, keeps the fraction in [0, 1) for negative coordinates: u = -0.25 lies
    // in cell -1 at fraction 0.75.
    const double fu = std::floor(u), fv = std::floor(v);
    const long long i = static_cast<long long>(fu), j = static_cast<long long>(fv);
    const double du = u - fu, dv = v - fv;
    // Both fades run from 0 to 1 with zero slope at the ends, so neighbouring cells join without a
    // crease; the quintic one also has zero curvature there.
    auto fade = [&](double t) {
        return f.quinticFade ? t * t * t * (6 * t * t - 15 * t + 10) : t * t * (3 - 2 * t);
    };
    // Wraps a lattice coordinate to its period and then to the 4096 table entries. The remainder
    // of a negative number is negative in C++, so -1 with period 8 gives -1 and needs the added
    // period to become 7. Fields that are not seamless ignore the period.
    auto fold = [&](long long a, int p) {
        if (f.seamless) {
            a %= p;
            if (a < 0)
                a += p;
        }
        return static_cast<int>(a & 4095);
    };
    auto corner = [&](long long xa, long long yb, double ex, double ey) {
        // Both operands of the exclusive or lie below 4096, so the result does too. The index
        // table holds values up to 255, and each corner reads three neighbouring gradients from
        // there: a constant, taken by half, and the slopes in x and y. That is why there are 258
        // gradients, not 256.
        const int k = f.indexTable[fold(yb, pv) ^ f.permutation[fold(xa, pu)]];
        return 0.5 * f.gradients[k] + f.gradients[k + 1] * ex + f.gradients[k + 2] * ey;
    };
    // The offsets passed to a corner are measured from that corner, hence du - 1 and dv - 1 on the
    // far sides. The four weights add up to 1.
    const double su = fade(du), sv = fade(dv);
    return (1 - su) * (1 - sv) * corner(i, j, du, dv) + su * (1 - sv) * corner(i + 1, j, du - 1, dv) +
           (1 - su) * sv * corner(i, j + 1, du, dv - 1) + su * sv * corner(i + 1, j + 1, du - 1, dv - 1);
}

NoiseField<double> makeNoise(int seed, bool quintic = true, bool seamless = false, TileSize tile = {0, 0},
                             CellSize cell = {37.0, 23.0}) {
    return NoiseField<double>(cell, 1.0, seed, 1.0, seamless, tile, quintic);
}

} // namespace

TEST(NewFieldTest, TablesAreTheSeededShuffleOfTheIdentity) {
    const NewField field(1234, false, 0, 0, 256);
    // Oracle: the same swaps replayed from the generator.
    std::vector<int> perm(4096), index(4096);
    RandomGenerator random(1234);
    for (int i = 0; i < 4096; ++i) {
        perm[i] = i;
        index[i] = i % 256;
    }
    // Each step draws from the full range, not just from the entries still to come, and applies
    // the same swap to both tables. The number and order of draws must match the field's own, or
    // every later entry differs.
    for (int k = 0; k < 4096; ++k) {
        const int j = random.below(4096);
        std::swap(perm[k], perm[j]);
        std::swap(index[k], index[j]);
    }
    std::vector<int> sorted(field.permutation, field.permutation + 4096);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(perm[i], field.permutation[i]) << i;
        ASSERT_EQ(index[i], field.indexTable[i]) << i;
        // Since the tables are swapped together, the pairing from before the shuffle survives: a
        // permutation value of 300 stands beside the index 44.
        ASSERT_EQ(field.permutation[i] % 256, field.indexTable[i]) << i;
        ASSERT_EQ(i, sorted[i]);
    }
}

TEST(NoiseFieldTest, GradientsAreEvenlySpacedOverPlusMinusOnePointTwoAmplitude) {
    const NoiseField<double> f({10, 10}, 2.5, 77, 1.0, false, {0, 0}, true);
    ASSERT_EQ(258, f.gradientCount);
    std::vector<double> g(f.gradients.get(), f.gradients.get() + 258);
    std::sort(g.begin(), g.end());
    // For amplitude 2.5 the sorted gradients run from -3 to 3 in 257 equal steps, both ends
    // included.
    for (int k = 0; k < 258; ++k)
        EXPECT_NEAR((-2.5 + 5.0 * k / 257.0) * 1.2, g[k], 1e-12) << k;
    // Shuffled, not left in order.
    EXPECT_FALSE(std::is_sorted(f.gradients.get(), f.gradients.get() + 258));
}

TEST(NoiseFieldTest, NoiseMatchesThePlainLatticeFormula) {
    for (bool quintic : {true, false}) {
        for (bool seamless : {false, true}) {
            // The tile is used only in the seamless runs. The sample points reach many tiles away
            // on both sides of zero, so the wrapping of negative cells is exercised as well.
            const auto f = makeNoise(99, quintic, seamless, {300, 200});
            RandomGenerator pick(5);
            for (int n = 0; n < 2000; ++n) {
                const double x = pick.uniformBetween(-5000, 5000), y = pick.uniformBetween(-5000, 5000);
                const double expected = referenceLattice(f, x * f.inverseCellWidth, y * f.inverseCellHeight,
                                                         f.periodX, f.periodY);
                ASSERT_NEAR(expected, f.noiseAtPoint(x, y), 1e-12) << x << "," << y;
                // The value is the noise limited to the amplitude, which is 1 here.
                ASSERT_DOUBLE_EQ(std::clamp(f.noiseAtPoint(x, y), -1.0, 1.0), f.valueAtPoint(x, y));
            }
        }
    }
}

TEST(NoiseFieldTest, AtALatticePointTheNoiseIsHalfTheCornerGradient) {
    // A cell size of 8 has an exact inverse, so whole multiples of it land on lattice points
    // without rounding. There both fractions are 0, and neither the slopes nor the other three
    // corners contribute.
    const NoiseField<double> f({8, 8}, 1.0, 3, 1.0, false, {0, 0}, true);
    for (int i = -3; i < 4; ++i)
        for (int j = -3; j < 4; ++j) {
            const int k = f.indexTable[(j & 4095) ^ f.permutation[i & 4095]];
            EXPECT_DOUBLE_EQ(0.5 * f.gradients[k], f.noiseAtPixel(i * 8, j * 8));
        }
}

TEST(NoiseFieldTest, ValuesAreClampedButNoiseMayExceedTheAmplitude) {
    const NoiseField<double> f({4, 4}, 1.0, 11, 1.0, false, {0, 0}, true);
    double maxNoise = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            maxNoise = std::max(maxNoise, std::fabs(f.noiseAtPixel(x, y)));
            ASSERT_LE(std::fabs(f.valueAtPixel(x, y)), 1.0);
        }
    EXPECT_GT(maxNoise, 1.0);
    // Gradients reach 1.2 times the amplitude, so one corner gives at most 1.2 × (0.5 + 1 + 1) =
    // 3. A blend whose weights add up to 1 cannot exceed that.
    EXPECT_LE(maxNoise, 3.0);
}

TEST(NoiseFieldTest, WithoutSeamlessTheLatticeRepeatsEvery4096Cells) {
    // With cells of 10 pixels, 4096 cells span 40960 pixels, the shift used below. The tables
    // repeat at that distance even without a tile.
    const auto f = makeNoise(17, true, false, {0, 0}, {10, 10});
    for (double x : {-123.25, -5.5, 0.0, 17.75, 999.5})
        for (double y : {-77.5, 0.5, 3210.25}) {
            // Equal up to the rounding of the larger lattice coordinate.
            EXPECT_NEAR(f.noiseAtPoint(x, y), f.noiseAtPoint(x + 40960, y), 1e-9);
            EXPECT_NEAR(f.noiseAtPoint(x, y), f.noiseAtPoint(x, y - 40960), 1e-9);
        }
}

TEST(NoiseFieldTest, SeamlessFittingMakesWholePeriods) {
    // The period is the tile divided by the cell size, rounded to the nearest whole number but at
    // least 1, and the cell is then stretched or shrunk to fit. For example 1000 / 260 = 3.85
    // gives 4 cells of 250, and 1000 / 3000 gives one cell of 1000.
    struct Case {
        double cell;
        int period;
        double fitted;
    } cases[] = {{300, 3, 1000.0 / 3}, {3000, 1, 1000}, {10, 100, 10}, {260, 4, 250}};
    for (const Case& c : cases) {
        const NoiseField<double> f({c.cell, c.cell}, 1.0, 1, 1.0, true, {1000, 1000}, true);
        EXPECT_EQ(c.period, f.periodX) << c.cell;
        EXPECT_EQ(c.period, f.periodY) << c.cell;
        EXPECT_DOUBLE_EQ(c.fitted, f.cellWidth) << c.cell;
    }
    // The inverse scale divides the fitted sizes.
    const NoiseField<double> half({300, 300}, 1.0, 1, 2.0, true, {1000, 1000}, true);
    EXPECT_DOUBLE_EQ(1000.0 / 6, half.cellWidth);
}

TEST(NoiseFieldTest, SeamlessFieldsRepeatOverTheTileInEveryOctave) {
    const TileSize tile{640, 480};
    const NoiseField<double> noise({70, 50}, 1.0, 8, 1.0, true, tile, true);
    const FBMField<double> fbm({70, 50}, 1.0, 8, 0.5, 1.0, true, tile, true);
    const TurbulenceField<double> turbulence({70, 50}, 1.0, 8, 0.5, 1.0, true, tile, false);
    // The ratio 0.5 keeps all five octaves, so the finest lattice takes part in the comparison.
    // Shifting by one tile moves octave k by 2^k times the base period, again a whole number of
    // periods.
    ASSERT_EQ(5, fbm.octaveCount);
    for (int y = -20; y < 500; y += 13)
        for (int x = -20; x < 700; x += 11) {
            // Equal up to the rounding of the shifted lattice coordinate.
            ASSERT_NEAR(noise.valueAtPixel(x, y), noise.valueAtPixel(x + 640, y), 1e-9);
            ASSERT_NEAR(noise.valueAtPixel(x, y), noise.valueAtPixel(x, y + 480), 1e-9);
            ASSERT_NEAR(fbm.valueAtPixel(x, y), fbm.valueAtPixel(x + 640, y - 480), 1e-9);
            ASSERT_NEAR(turbulence.valueAtPixel(x, y), turbulence.valueAtPixel(x - 640, y + 480), 1e-9);
        }
}

// The powers of the ratio are divided by the sum of all five, and the series ends at the first
// weight below 0.03. For 0.4 the sum is 1.6496: the fourth weight is 0.064 / 1.6496 = 0.039 and
// stays, the fifth is 0.0256 / 1.6496 = 0.016 and goes. For 2.1 already the first, 1 / 36.2 =
// 0.028, falls short, so no octave is left even though the later ones are larger.
TEST(FBMFieldTest, OctaveCountAndWeightsFollowTheRatio) {
    struct Case {
        double ratio;
        int octaves;
    } cases[] = {{0.5, 5}, {0.4, 4}, {0.3, 3}, {0.1, 2}, {0.0, 1}, {1.0, 5}, {2.0, 5}, {2.1, 0}};
    for (const Case& c : cases) {
        const FBMField<double> f({20, 20}, 1.0, 4, c.ratio, 1.0, false, {0, 0}, true);
        EXPECT_EQ(c.octaves, f.octaveCount) << c.ratio;
        // Oracle: raw weights, cut, renormalised, × 1.33.
        double sum = 0, used = 0;
        for (int k = 0; k < 5; ++k)
            sum += std::pow(c.ratio, k);
        for (int k = 0; k < c.octaves; ++k)
            used += std::pow(c.ratio, k) / sum;
        // Dividing by the sum of the kept weights restores a total of 1 before the factor 1.33.
        // With no octave kept, that sum is 0, but the loop does not run and nothing is divided by
        // it.
        for (int k = 0; k < c.octaves; ++k)
            EXPECT_NEAR(std::pow(c.ratio, k) / sum / used * 1.33, f.weights[k], 1e-12) << c.ratio << " " << k;
    }
    const FBMField<double> half({20, 20}, 1.0, 4, 0.5, 1.0, false, {0, 0}, true);
    const double listed[] = {0.6865, 0.3432, 0.1716, 0.0858, 0.0429};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(listed[k], half.weights[k], 5e-5);
}

TEST(FBMFieldTest, SumOfOffsetOctavesOfDoubledLattice) {
    const FBMField<double> f({33, 21}, 2.0, 6, 0.5, 1.0, false, {0, 0}, true);
    // The offsets are in lattice units and are added after the scaling by 2^k. Without them the
    // octaves would share a lattice point at the origin, and their patterns would line up there.
    const double offsets[5][2] = {{0, 0}, {23.1, 32.3}, {57.5, 69.2}, {117.4, 138.6}, {202.2, 277.7}};
    for (int y = -50; y < 50; y += 7)
        for (int x = -50; x < 50; x += 9) {
            double s = 0;
            for (int k = 0; k < 5; ++k) {
                const double scale = std::ldexp(1.0, k);
                // The periods of 1 have no effect because this field is not seamless.
                s += f.weights[k] * referenceLattice(f, x * f.inverseCellWidth * scale + offsets[k][0],
                                                     y * f.inverseCellHeight * scale + offsets[k][1], 1, 1);
            }
            EXPECT_NEAR(std::clamp(s, -2.0, 2.0), f.valueAtPixel(x, y), 1e-12);
            // noiseAt* stay single-octave, unoffset and unclamped in the fractal fields.
            EXPECT_NEAR(referenceLattice(f, x * f.inverseCellWidth, y * f.inverseCellHeight, 1, 1),
                        f.noiseAtPixel(x, y), 1e-12);
        }
    // Mixed signs and unrelated positions show that each of the four lanes gets its own cell and
    // does not rely on neighbouring pixels.
    const std::int32_t xs[4] = {1, -7, 300, 12}, ys[4] = {5, 9, -40, 0};
    double out[4];
    f.valuesAtPixels4(xs, ys, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(f.valueAtPixel(xs[i], ys[i]), out[i]);
}

TEST(TurbulenceFieldTest, AbsoluteOctavesLessThresholdAndTheSymmetricMapping) {
    const double amplitude = 1.5;
    const FBMField<double> fbm({25, 25}, amplitude, 21, 0.5, 1.0, false, {0, 0}, true);
    const TurbulenceField<double> t({25, 25}, amplitude, 21, 0.5, 1.0, false, {0, 0}, true);
    const SymmetricTurbulenceField s({25, 25}, amplitude, 21, 0.5, 1.0, false, {0, 0}, true);
    EXPECT_DOUBLE_EQ(0.03 * amplitude, t.threshold);
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(fbm.weights[k] * 1.13, t.weights[k]);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 200; x += 3) {
            const double v = t.valueAtPixel(x, y);
            // The absolute octaves sum to at least 0, and the threshold is subtracted afterwards,
            // so the lowest value is -0.045 for amplitude 1.5.
            ASSERT_GE(v, -0.03 * amplitude);
            ASSERT_LE(v, amplitude);
            // The mapping takes 0 to -1.5 and 1.5 to 1.5. Values below 0 are not clamped again, so
            // the result can fall slightly under -1.5.
            ASSERT_DOUBLE_EQ(2.0 * (v - 0.5 * amplitude), s.valueAtPixel(x, y));
        }
    // A ratio whose first weight is below 0.03 uses no octave at all.
    const FBMField<double> none({25, 25}, amplitude, 21, 2.1, 1.0, false, {0, 0}, true);
    const TurbulenceField<double> flat({25, 25}, amplitude, 21, 2.1, 1.0, false, {0, 0}, true);
    EXPECT_EQ(0.0, none.valueAtPoint(12.5, 7.25));
    // With no octave the sum is 0 and only the subtracted threshold remains.
    EXPECT_DOUBLE_EQ(-0.03 * amplitude, flat.valueAtPoint(12.5, 7.25));
}

TEST(NoiseFieldTest, EqualSeedsGiveIdenticalFieldsInAnyTileAndThread) {
    // Two tiles rendered by two threads from their own fields equal one whole pass.
    const int w = 96, h = 64;
    // Every call builds its own field from the same seed, and the two threads write separate rows
    // of one buffer, so they share no mutable state. The comparison is exact: the result must not
    // depend on where a tile starts.
    auto render = [&](std::vector<double>& out, int y0, int y1) {
        const TurbulenceField<double> f({17, 17}, 1.0, 555, 0.5, 2.0, false, {0, 0}, true);
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                out[y * w + x] = f.valueAtPixel(x, y);
    };
    std::vector<double> whole(w * h), tiled(w * h);
    render(whole, 0, h);
    std::thread a([&] { render(tiled, 0, 23); });
    std::thread b([&] { render(tiled, 23, h); });
    a.join();
    b.join();
    EXPECT_EQ(whole, tiled);
    // A neighbouring seed must give a clearly different pattern; otherwise equal results would
    // also come from a field that ignores its seed.
    const TurbulenceField<double> other({17, 17}, 1.0, 556, 0.5, 2.0, false, {0, 0}, true);
    int differing = 0;
    for (int x = 0; x < w; ++x)
        differing += other.valueAtPixel(x, 5) != whole[5 * w + x];
    EXPECT_GT(differing, w / 2);
}

TEST(PolarNoiseFieldTest, InverseScaleShrinksOnlyTheHorizontalCells) {
    const PolarNoiseField open({10, 20}, 1.0, 2, 2.0, false, {0, 0}, true);
    EXPECT_DOUBLE_EQ(5.0, open.cellWidth);
    EXPECT_DOUBLE_EQ(20.0, open.cellHeight);
    EXPECT_DOUBLE_EQ(1.0 / 5, open.inverseCellWidth);
    EXPECT_DOUBLE_EQ(1.0 / 20, open.inverseCellHeight);
    // Seamless: fitted (250 → 4 periods), refitted after × inverse scale (500 → 2 periods), then divided.
    const PolarNoiseField tiled({250, 300}, 1.0, 2, 2.0, true, {1000, 1000}, true);
    // The tile holds 1000 / 250 = 4 of the final cells, a multiple of the period 2, so its left
    // and right edges still meet.
    EXPECT_EQ(2, tiled.periodX);
    EXPECT_EQ(3, tiled.periodY);
    EXPECT_DOUBLE_EQ(250.0, tiled.cellWidth);
    EXPECT_DOUBLE_EQ(1000.0 / 3, tiled.cellHeight);
}

TEST(FBMFieldTest, RowEvaluationEqualsThePointEvaluationBitForBit) {
    for (bool seamless : {false, true}) {
        const TileSize tile{500, 300};
        const FBMField<double> fbm({41, 29}, 1.0, 12, 0.5, 1.5, seamless, tile, true);
        // The ratio 0.45 drops the fifth octave (0.041 / 1.785 = 0.023), so the row code runs with
        // four octaves here and with five in the field above.
        const TurbulenceField<double> turbulence({41, 29}, 1.0, 12, 0.45, 1.5, seamless, tile, false);
        std::vector<double> a(700), b(700);
        for (int y : {-301, -1, 0, 7, 299, 1234}) {
            fbm.fbmRow(-123, y, 700, a.data());
            turbulence.turbulenceRow(-123, y, 700, b.data());
            for (int n = 0; n < 700; ++n) {
                // The comparison is exact, so the row version must do the same arithmetic in the
                // same order as the point version; a regrouped sum could differ in the last bit.
                ASSERT_EQ(fbm.valueAtPixel(n - 123, y), a[n]) << seamless << " " << n << "," << y;
                ASSERT_EQ(turbulence.valueAtPixel(n - 123, y), b[n]) << seamless << " " << n << "," << y;
            }
            // Scattered positions along the row, an odd count so that a remainder follows the lanes.
            std::vector<double> xs(301);
            for (std::size_t n = 0; n < xs.size(); ++n)
                xs[n] = -700.0 + 4.7 * double(n * (n % 7));
            turbulence.turbulencePoints(xs.data(), y, 301, b.data());
            for (std::size_t n = 0; n < xs.size(); ++n)
                ASSERT_EQ(turbulence.turbulenceAt(xs[n], y), b[n]) << seamless << " " << xs[n] << "," << y;
        }
    }
}

// Pits and the like need the fractal sum only up to a limit: at or below it every value is fbmRow's,
// above it any value above the limit will do. Small cells and thresholds near the extremes make some
// sums stop after few octaves and others run to the end.
TEST(FBMFieldTest, RowUpToAThresholdKeepsEveryValueAtOrBelowIt) {
    struct Case {
        CellSize cell;
        double amplitude;
        double ratio;
        bool seamless;
        bool quintic;
        double threshold; // × amplitude
    } cases[] = {
        {{10.8, 3.6}, 21.0, 0.5, false, true, -0.31}, {{10.8, 3.6}, 21.0, 0.5, false, false, -0.7},
        {{41, 29}, 1.0, 0.7, true, true, 0.2},        {{2.5, 1.5}, 4.0, 0.5, false, true, 0.0},
        {{7, 7}, 2.0, 0.45, true, false, 0.9},        {{7, 7}, 2.0, 0.5, false, true, 1.5},
    };
    const TileSize tile{500, 300};
    for (const Case& c : cases) {
        const FBMField<double> fbm(c.cell, c.amplitude, 12, c.ratio, 1.0, c.seamless, tile, c.quintic);
        // The thresholds in the table are relative, so -0.31 with amplitude 21 means -6.51. The
        // last case lies at 1.5 times the amplitude, above every clamped value, so there the whole
        // row must equal the full evaluation.
        const double threshold = c.threshold * c.amplitude;
        const int count = 640;
        std::vector<double> full(count), upTo(count), xs(count), sums(count);
        std::vector<std::int32_t> index(count);
        for (int y : {-57, 0, 13, 299, 1000}) {
            fbm.fbmRow(-71, y, count, full.data());
            // The last three buffers are working space for the call, each as long as the row;
            // nothing is read from them afterwards.
            fbm.fbmRowUpTo(-71, y, count, threshold, upTo.data(), xs.data(), index.data(), sums.data());
            for (int n = 0; n < count; ++n) {
                if (full[n] <= threshold)
                    ASSERT_EQ(full[n], upTo[n]) << c.threshold << " at " << n << "," << y;
                else
                    ASSERT_GT(upTo[n], threshold) << c.threshold << " at " << n << "," << y;
            }
        }
    }
    // The reach the early stop relies on.
    const NoiseField<double> noise({3.0, 2.0}, 2.5, 7, 1.0, false, tile, true);
    // A sum may be given up only when the remaining octaves cannot bring it back down to the
    // threshold, which needs an upper bound on the noise for each unit of amplitude. If the
    // constant were too small, values at or below the threshold could be lost. The steps 0.37 and
    // 0.41 keep landing on different fractions of a cell.
    double largest = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            largest = std::max(largest, std::fabs(noise.noiseAt(x * 0.37, y * 0.41)));
    EXPECT_LE(largest, FBMField<double>::kNoiseReach * 2.5);
}
