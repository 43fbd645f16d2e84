/*
 * Holds the fast wave code to two standards. Against the library functions it may differ by a tiny
 * tolerance, but between processor levels the sums must agree to the last bit, so that a picture
 * does not depend on the machine. The cases feed one set of terms into the single-point functions
 * and the row function, and the last test ties the two together.
 */
#include "effects/ripples/RipplesWaveRow.h"
#include "effects/ripples/RipplesHeightField.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace lustrane;

namespace {

struct WaveCase {
    double cx, cy, a, time, lambda, delay;
    double g = 0.0; // 0: the surface constant of the test's picture
};

// Calm and stormy settings, sources on and between pixels, a time far enough out that the
// phase leaves the polynomials' range.
const WaveCase kCases[] = {
    {499.5, 250.0, 15.0, 1.0, 10.0, 0.0},
    {263.0756, 511.2106, 51.0, 1.0, 34.0, 12.5},
    {65.5345, 437.9184, 3.0, 40.0, 2.0, 75.0},
    {0.0, 0.0, 150.0, -20.0, 100.0, 0.0},
    {12.25, 7.0, 1.5, 1.0, 1.0, 0.0},
    {300.0, 200.0, 30.0, 900.0, 20.0, 75.0},
    // Phases of about 1e5 radians: along a row some pass the polynomials' range.
    {5.0, 5.0, 2000.0, 100.0, 1.0, 0.0, 59030.0},
};

RippleWaveTerms termsOf(const WaveCase& c, double g) {
    // A case with its own g keeps it, as the last one does with 59030. The others take the value
    // the test worked out for its picture.
    return RippleWaveTerms(c.cx, c.cy, c.a, c.time, c.lambda, c.delay, c.g > 0.0 ? c.g : g);
}

std::vector<double> row(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count, std::int32_t N,
                        double py, simd::CpuLevel level) {
    // The cap has to stay in scope until the row is done, because it selects the processor level
    // the call may use.
    const simd::CpuLevelCap cap(level);
    // The sums start at 0.25 instead of 0, so a row function that overwrote its target instead of
    // adding to it would be caught.
    std::vector<double> sums(static_cast<std::size_t>(count), 0.25);
    addRippleWaveRow(t, x0, count, N, py, sums.data());
    return sums;
}

} // namespace

TEST(RipplesWaveRow, FollowsTheLibraryWaveClosely) {
    const double g = ripplesSurfaceConstant(Rect(0, 0, 6000, 4000));
    for (const WaveCase& c : kCases) {
        const RippleWaveTerms t = termsOf(c, g);
        // Steps of 0.37 give about 8100 distances per case, falling at varied points of the wave.
        // The exact value uses t.g, so both sides share the same constant.
        for (double r = 0.0; r < 3000.0; r += 0.37) {
            const double exact = rippleWaveAtDistance(r, c.a, c.time, c.lambda, c.delay, t.g);
            ASSERT_NEAR(rippleWaveFast(t, r), exact, 1e-12) << "r " << r << " lambda " << c.lambda;
        }
    }
}

TEST(RipplesWaveRow, DistanceIsTheCorrectlyRoundedHypotenuse) {
    const RippleWaveTerms t(263.0756, 511.2106, 1.0, 1.0, 1.0, 0.0, 1.0);
    for (int y = -3; y < 1200; y += 7)
        for (int x = -5; x < 1300; x += 3) {
            const double h = std::hypot(double(x) - t.cx, double(y) - t.cy);
            // The allowance is relative, just over 2 to the power -52, so it permits about one
            // unit in the last place at any distance.
            ASSERT_NEAR(rippleDistance(t, x, y), h, h * 2.3e-16) << x << ", " << y;
        }
    // On the centre, and along its row and column.
    const RippleWaveTerms centred(10.0, 20.0, 1.0, 1.0, 1.0, 0.0, 1.0);
    EXPECT_EQ(rippleDistance(centred, 10.0, 20.0), 0.0);
    EXPECT_EQ(rippleDistance(centred, 13.0, 20.0), 3.0);
    EXPECT_EQ(rippleDistance(centred, 10.0, 16.0), 4.0);
    // The 3-4-5 triangle has an exact answer, so no tolerance is given.
    EXPECT_EQ(rippleDistance(centred, 13.0, 24.0), 5.0);
}

TEST(RipplesWaveRow, VectorLanesAddTheSameDoublesAsThePlainLoop) {
    const double g = ripplesSurfaceConstant(Rect(0, 0, 1000, 1000));
    struct Span {
        std::int32_t x0, count, N;
    };
    // Odd starts and lengths leave tails for the narrower lanes and the plain loop; N > 1 spaces
    // the points out.
    const Span spans[] = {{0, 1000, 1}, {-3, 37, 1}, {250, 3, 1}, {7, 131, 3}, {-40, 64, 2}, {5, 29, 1}};
    for (const WaveCase& c : kCases) {
        const RippleWaveTerms t = termsOf(c, g);
        for (const Span& s : spans)
            for (double py : {c.cy, c.cy + 0.5, 0.0, 733.0}) {
                // The plain loop is the reference for all levels. The first py lies on the
                // source's own row, where the vertical distance is zero.
                const std::vector<double> plain = row(t, s.x0, s.count, s.N, py, simd::CpuLevel::Plain);
                for (simd::CpuLevel level : test::cpuLevels()) {
                    const std::vector<double> lanes = row(t, s.x0, s.count, s.N, py, level);
                    ASSERT_EQ(std::memcmp(plain.data(), lanes.data(), plain.size() * sizeof(double)), 0)
                        << simd::levelName(level) << " x0 " << s.x0 << " count " << s.count << " py " << py
                        << " lambda " << c.lambda;
                }
                // Samples every 17th point against the single-point functions. Positions are
                // scaled after adding: with x0 = 7 and N = 3, point 17 lies at (7 + 17) * 3 = 72.
                for (std::int32_t n = 0; n < s.count; n += 17) {
                    const double r = rippleDistance(t, double((s.x0 + n) * s.N), py);
                    ASSERT_EQ(plain[n], 0.25 + rippleWaveFast(t, r));
                }
            }
    }
}
