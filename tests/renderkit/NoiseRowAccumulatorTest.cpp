#include "renderkit/fields/NoiseRowAccumulator.h"

#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/TurbulenceField.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

// Positions of one call: runs inside one cell and jumps across many, both signs, and (where
// far) lattice coordinates beyond 32 bits, which the vector lanes must leave to the plain loop.
std::vector<double> positions(std::mt19937& random, int count, bool sorted, bool far) {
    std::uniform_real_distribution<double> step(0.0, 3.0);
    std::vector<double> xs(static_cast<std::size_t>(count));
    double x = -0.5 * count;
    for (int n = 0; n < count; ++n) {
        if (n % 11 == 5)
            x += 0.25; // a few samples in one cell
        else
            x += step(random);
        xs[static_cast<std::size_t>(n)] = sorted ? x : x * (n % 2 ? -1.0 : 1.0) + (n % 3) * 17.0;
    }
    if (!xs.empty())
        xs[0] = -0.0;
    if (far && count > 9)
        xs[static_cast<std::size_t>(count / 2)] = 3e9;
    return xs;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

// The vector lanes give the plain loop's doubles bit for bit, for points and for pixel runs,
// whatever the fade, the seamless wrap, the sign taken off or the run's length.
TEST(NoiseRowAccumulatorTest, VectorLanesGiveThePlainLoopsDoublesBitForBit) {
    struct Case {
        const char* name;
        bool seamless;
        bool quintic;
        bool absolute;
        CellSize cell;
        double uScale; // × 1 / cell width
        double uOffset;
        double v;
        bool sorted;
        bool far;
    } cases[] = {
        {"cells of many pixels", false, true, false, {37.0, 23.0}, 1.0, 0.0, 3.25, true, false},
        {"cells below a pixel", false, false, false, {10.8, 3.6}, 16.0, 202.2, 277.7 + 5.5, true, false},
        {"absolute, cubic", false, false, true, {7.0, 7.0}, 4.0, 57.5, -69.2, false, false},
        {"seamless", true, true, false, {41.0, 29.0}, 2.0, 23.1, -32.3, true, false},
        {"seamless, many periods", true, false, true, {3.0, 5.0}, 8.0, 117.4, 1e4 + 0.5, false, false},
        {"far lattice points", false, true, false, {0.9, 0.9}, 1.0, 0.0, 12.0, true, true},
        {"on lattice lines", false, true, false, {1.0, 1.0}, 1.0, -3.0, 4.0, true, false},
    };
    std::mt19937 random(11);
    const TileSize tile{500, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoiseField<double> field(c.cell, 1.7, 5, 1.0, c.seamless, tile, c.quintic);
        const double uScale = field.inverseCellWidth * c.uScale;
        const int pu = field.periodX * static_cast<int>(c.uScale), pv = field.periodY;
        for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 64, 301}) {
            SCOPED_TRACE(count);
            const std::vector<double> xs = positions(random, count, c.sorted, c.far);
            std::vector<double> start(static_cast<std::size_t>(count));
            for (double& s : start)
                s = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
            const int x0 = c.far ? 2000000000 : -count / 3;
            std::vector<double> plainPoints = start, plainRow = start;
            if (c.absolute) {
                field.accumulatePoints<true>(xs.data(), count, uScale, c.uOffset, c.v, pu, pv, 0.3,
                                             plainPoints.data());
                field.accumulateRow<true>(x0, count, uScale, c.uOffset, c.v, pu, pv, 0.3, plainRow.data());
            } else {
                field.accumulatePoints<false>(xs.data(), count, uScale, c.uOffset, c.v, pu, pv, 0.3,
                                              plainPoints.data());
                field.accumulateRow<false>(x0, count, uScale, c.uOffset, c.v, pu, pv, 0.3, plainRow.data());
            }
            for (simd::CpuLevel level : test::cpuLevels()) {
                SCOPED_TRACE(simd::levelName(level));
                const simd::CpuLevelCap cap(level);
                std::vector<double> points = start, row = start;
                NoiseRowAccumulator::points(field, c.absolute, xs.data(), count, uScale, c.uOffset, c.v, pu,
                                            pv, 0.3, points.data());
                NoiseRowAccumulator::row(field, c.absolute, x0, count, uScale, c.uOffset, c.v, pu, pv, 0.3,
                                         row.data());
                EXPECT_TRUE(sameBits(plainPoints, points));
                EXPECT_TRUE(sameBits(plainRow, row));
            }
        }
    }
}

// Lanes whose cells lie at both ends of 32 bits are not taken for neighbouring cells (their
// difference wraps to 1), which the seamless wrap would tell apart.
TEST(NoiseRowAccumulatorTest, CellsAtBothEndsOf32BitsStayApart) {
    const NoiseField<double> field({1.0, 1.0}, 1.7, 5, 1.0, true, {500, 300}, true);
    std::vector<double> xs;
    for (int n = 0; n < 16; ++n)
        xs.push_back(n % 3 == 1 ? -2147483647.875 + 0.03125 * n : 2147483647.0 + 0.0625 * n);
    std::vector<double> plain(xs.size(), 0.5);
    field.accumulatePoints<false>(xs.data(), 16, 1.0, 0.0, 7.5, field.periodX, field.periodY, 1.0,
                                  plain.data());
    for (simd::CpuLevel level : test::cpuLevels()) {
        SCOPED_TRACE(simd::levelName(level));
        const simd::CpuLevelCap cap(level);
        std::vector<double> points(xs.size(), 0.5);
        NoiseRowAccumulator::points(field, false, xs.data(), 16, 1.0, 0.0, 7.5, field.periodX, field.periodY,
                                    1.0, points.data());
        EXPECT_TRUE(sameBits(plain, points));
    }
}

// The fractal sum at scattered points, four at a time, gives fbmAt's doubles bit for bit (and the
// turbulence, the sum of |noise|, turbulenceAt's): one to five octaves, either fade, seamless or
// not, points that share cells (four at once, too) and points beyond 32 bits.
TEST(NoiseRowAccumulatorTest, FractalSumsAtPointsGiveFbmAtsDoublesBitForBit) {
    struct Case {
        const char* name;
        bool seamless;
        bool quintic;
        double ratio; // fewer octaves as it falls
        CellSize cell;
        bool far;
        bool nearby = false; // both coordinates rising slowly: four points often share a cell
    } cases[] = {
        {"five octaves", false, true, 0.8, {37.0, 23.0}, false},
        {"one octave, cubic", false, false, 0.01, {5.0, 9.0}, false},
        {"seamless", true, true, 0.5, {41.0, 29.0}, false},
        {"seamless, cubic", true, false, 0.6, {3.0, 5.0}, false},
        {"far points", false, true, 0.5, {0.9, 0.9}, true},
        {"nearby points", false, true, 0.8, {37.0, 23.0}, false, true},
        {"nearby points, seamless", true, false, 0.6, {41.0, 29.0}, false, true},
    };
    std::mt19937 random(23);
    const TileSize tile{500, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FBMField<double> field(c.cell, 1.3, 9, c.ratio, 1.0, c.seamless, tile, c.quintic);
        const TurbulenceField<double> turbulence(c.cell, 1.3, 9, c.ratio, 1.0, c.seamless, tile, c.quintic);
        for (int count : {0, 1, 3, 4, 5, 8, 13, 301}) {
            SCOPED_TRACE(count);
            std::vector<double> xs = positions(random, count, c.nearby, c.far);
            std::vector<double> ys = positions(random, count, true, false);
            std::vector<double> plain(static_cast<std::size_t>(count)), plainAbsolute(plain.size());
            for (std::size_t n = 0; n < plain.size(); ++n) {
                plain[n] = field.fbmAt(xs[n], ys[n]);
                plainAbsolute[n] = turbulence.turbulenceAt(xs[n], ys[n]);
            }
            for (simd::CpuLevel level : test::cpuLevels()) {
                SCOPED_TRACE(simd::levelName(level));
                const simd::CpuLevelCap cap(level);
                std::vector<double> sums(static_cast<std::size_t>(count), -7.0), absolute = sums;
                field.fbmAtPoints(xs.data(), ys.data(), count, sums.data());
                turbulence.turbulenceAtPoints(xs.data(), ys.data(), count, absolute.data());
                EXPECT_TRUE(sameBits(plain, sums));
                EXPECT_TRUE(sameBits(plainAbsolute, absolute));
            }
        }
    }
}

// A row of clamped single-octave values gives valueAtPixel's doubles bit for bit:
// runs on both sides of the origin, across many cells or within one, seamless or not.
TEST(NoiseRowAccumulatorTest, ValueRowGivesValueAtPixelsDoublesBitForBit) {
    struct Case {
        const char* name;
        bool seamless;
        bool quintic;
        CellSize cell;
        double amplitude; // small ones clamp
        std::int32_t x0, y;
    } cases[] = {
        {"cells of many pixels", false, true, {37.0, 23.0}, 1.7, -40, 7},
        {"cells below a pixel", false, false, {0.6, 0.9}, 1.7, 3, -11},
        {"clamped", false, true, {5.0, 5.0}, 0.05, -9, 0},
        {"seamless", true, true, {41.0, 29.0}, 1.0, -700, -301},
        {"on the lattice", false, true, {1.0, 1.0}, 1.0, -5, 4},
    };
    const TileSize tile{500, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoiseField<double> field(c.cell, c.amplitude, 3, 1.0, c.seamless, tile, c.quintic);
        for (int count : {0, 1, 3, 4, 7, 64, 333}) {
            SCOPED_TRACE(count);
            std::vector<double> plain(static_cast<std::size_t>(count));
            for (int n = 0; n < count; ++n)
                plain[static_cast<std::size_t>(n)] = field.valueAtPixel(c.x0 + n, c.y);
            for (simd::CpuLevel level : test::cpuLevels()) {
                SCOPED_TRACE(simd::levelName(level));
                const simd::CpuLevelCap cap(level);
                std::vector<double> row(static_cast<std::size_t>(count), 9.0);
                field.valueRow(c.x0, c.y, count, row.data());
                EXPECT_TRUE(sameBits(plain, row));
            }
        }
    }
}
