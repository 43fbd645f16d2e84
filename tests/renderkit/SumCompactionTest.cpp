/*
 * Compares the in-place compaction of running sums with a plain scalar loop at each CPU level the
 * test support lists. Random sums, their pixel indexes and positions go through the plain loop
 * once; then each level gets fresh copies, because the call overwrites its inputs with the kept
 * entries. Kept entries are compared up to the returned count, and the clamped output over all
 * pixels.
 */
#include "renderkit/fields/SumCompaction.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

struct Result {
    std::int32_t kept = 0;
    std::vector<double> sums, xs, out;
    std::vector<std::int32_t> index;
};

// The plain rule, restated: the sums with !(s - reach > threshold) in order, and every sum
// clamped to ±amplitude at its pixel.
Result expected(const std::vector<double>& sums, const std::vector<std::int32_t>& index,
                const std::vector<double>& xs, double reach, double threshold, double amplitude, int pixels) {
    Result r;
    // The output starts at -7, which no clamp in these cases can produce, so a pixel that was
    // never written stays recognisable. The tested call gets the same fill.
    r.out.assign(static_cast<std::size_t>(pixels), -7.0);
    for (std::size_t m = 0; m < sums.size(); ++m) {
        const double s = sums[m];
        // The order of the comparisons settles NaN: both are false, so amplitude is written.
        // std::clamp would pass the NaN through. Dropped sums are written as well.
        r.out[static_cast<std::size_t>(index[m])] =
            s < -amplitude ? -amplitude : (s < amplitude ? s : amplitude);
        // The negated form keeps NaN, which s - reach <= threshold would drop. With reach 0.5 and
        // threshold -0.3, a sum of 0.3 gives -0.2 and is dropped, while 0.1 gives -0.4 and stays.
        if (!(s - reach > threshold)) {
            r.sums.push_back(s);
            r.xs.push_back(xs[m]);
            r.index.push_back(index[m]);
        }
    }
    r.kept = static_cast<std::int32_t>(r.sums.size());
    return r;
}

} // namespace

// The vector lanes keep the same sums, indexes and positions in the same order and write the same
// clamped values as the plain loop, whatever share of the sums goes on.
TEST(SumCompactionTest, KeepsTheSumsThatMayEndAtOrBelowTheLimitInOrder) {
    struct Case {
        const char* name;
        double threshold;
        double reach;
        double amplitude;
        double spread; // sums drawn from ±spread
        bool nans;
    } cases[] = {
        {"some go on", -0.3, 0.5, 1.0, 1.5, false},
        {"all go on", 5.0, 0.5, 1.0, 1.5, false},
        {"none goes on", -9.0, 0.1, 1.0, 1.5, false},
        {"sums beyond the amplitude", 0.0, 0.0, 0.25, 3.0, false},
        {"sums that are not numbers", 0.1, 0.2, 1.0, 1.0, true},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<double> draw(-c.spread, c.spread);
        // Counts on and beside 4 and 8 leave different remainders for a loop that takes several
        // sums at a time; 0 must touch nothing.
        for (int live : {0, 1, 3, 4, 5, 7, 8, 13, 67}) {
            SCOPED_TRACE(live);
            // Five pixels have no sum, so a stray write to them shows up.
            const int pixels = live + 5;
            std::vector<double> sums(static_cast<std::size_t>(live)), xs(sums.size());
            // Distinct pixels in no order, as earlier steps leave them.
            std::vector<std::int32_t> pixelsInOrder(static_cast<std::size_t>(pixels));
            std::iota(pixelsInOrder.begin(), pixelsInOrder.end(), 0);
            std::shuffle(pixelsInOrder.begin(), pixelsInOrder.end(), random);
            // The indexes are distinct, so no two sums write the same pixel and the order of
            // writes cannot matter.
            const std::vector<std::int32_t> index(pixelsInOrder.begin(), pixelsInOrder.begin() + live);
            for (int m = 0; m < live; ++m) {
                sums[static_cast<std::size_t>(m)] =
                    c.nans && m % 3 == 1 ? std::numeric_limits<double>::quiet_NaN() : draw(random);
                xs[static_cast<std::size_t>(m)] = 0.5 * m - 3.0;
            }
            // Ties with the limit stay.
            if (live > 2)
                sums[2] = c.threshold + c.reach;
            const Result want = expected(sums, index, xs, c.reach, c.threshold, c.amplitude, pixels);
            for (simd::CpuLevel level : test::cpuLevels()) {
                SCOPED_TRACE(simd::levelName(level));
                const simd::CpuLevelCap cap(level);
                std::vector<double> s = sums, x = xs, out(static_cast<std::size_t>(pixels), -7.0);
                std::vector<std::int32_t> at = index;
                const std::int32_t kept = SumCompaction::keepUpTo(
                    s.data(), at.data(), x.data(), live, c.reach, c.threshold, c.amplitude, out.data());
                // Must stop the test on a mismatch, since the loop below reads the expected lists
                // up to kept.
                ASSERT_EQ(want.kept, kept);
                for (std::int32_t m = 0; m < kept; ++m) {
                    const auto k = static_cast<std::size_t>(m);
                    // Bytes are compared because NaN is not equal to itself, and because == would
                    // not tell 0.0 from -0.0.
                    EXPECT_TRUE(std::memcmp(&want.sums[k], &s[k], sizeof(double)) == 0) << m;
                    EXPECT_EQ(want.xs[k], x[k]) << m;
                    EXPECT_EQ(want.index[k], at[k]) << m;
                }
                for (int p = 0; p < pixels; ++p)
                    EXPECT_TRUE(std::memcmp(&want.out[static_cast<std::size_t>(p)],
                                            &out[static_cast<std::size_t>(p)], sizeof(double)) == 0)
                        << p;
            }
        }
    }
}
