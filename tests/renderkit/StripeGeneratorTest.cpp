#include "renderkit/StripeGenerator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lustrane;

namespace {

std::vector<std::vector<StripePoint>> grow(bool tilable, const Rect& area, int seed, long long* steps = nullptr) {
    StripeGenerator g(tilable, area, 24, seed, 6 + 9 * 0.5, 0.1 + 0.9 * 0.5, 0.25 * 24);
    g.seedStripe(false);
    g.seedStripe(false);
    g.seedStripe(false);
    long long n = 0;
    while (g.hasStripes() && n < 10000000) {
        g.step();
        ++n;
    }
    EXPECT_FALSE(g.hasStripes());
    if (steps)
        *steps = n;
    std::vector<std::vector<StripePoint>> out;
    for (auto* p : g.stripeList())
        out.push_back(*p);
    return out;
}

bool same(const std::vector<std::vector<StripePoint>>& a, const std::vector<std::vector<StripePoint>>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y || a[i][k].halfWidth != b[i][k].halfWidth)
                return false;
    }
    return true;
}

} // namespace

TEST(StripeGenerator, DeterministicAndAlwaysFinishes) {
    for (bool tilable : {false, true}) {
        const Rect area(10, 20, 310, 220);
        const auto a = grow(tilable, area, 77);
        const auto b = grow(tilable, area, 77);
        const auto c = grow(tilable, area, 78);
        EXPECT_TRUE(same(a, b)) << tilable;
        EXPECT_FALSE(same(a, c)) << tilable;
        ASSERT_FALSE(a.empty());
        // Many stripes fill the area, each with points in image coordinates.
        EXPECT_GT(a.size(), 6u);
        for (const auto& line : a)
            for (const StripePoint& p : line) {
                ASSERT_GT(p.halfWidth, 0.0);
                ASSERT_GE(p.y, area.top - 20.0);
                ASSERT_LE(p.y, area.bottom + 20.0);
            }
    }
}

TEST(StripeGenerator, RowsSeedsAndStartPoints) {
    // Under 40 pixels: 4 rows of height ÷ 4.
    StripeGenerator low(false, Rect(0, 0, 100, 30), 10, 1, 10, 0.5, 2);
    EXPECT_EQ(low.rowCount, 4);
    EXPECT_DOUBLE_EQ(low.rowStep, 7.5);
    // Beside existing stripes with none anywhere: no gap, nothing grows.
    EXPECT_FALSE(low.seedStripe(true));
    EXPECT_FALSE(low.hasStripes());
    // A free stripe: two tracers from one point with opposite slopes and directions.
    ASSERT_TRUE(low.seedStripe(false));
    ASSERT_EQ(low.active.size(), 2u);
    const StripeTracer& down = low.active.front();
    const StripeTracer& up = low.active.back();
    EXPECT_EQ(down.x, up.x);
    EXPECT_EQ(down.slope, -up.slope);
    EXPECT_EQ(down.dir, 1);
    EXPECT_EQ(up.dir, -1);
    EXPECT_LE(std::abs(down.slope), low.maxSlope);
}

TEST(StripeGenerator, TheStepBudgetEndsAnyRun) {
    StripeGenerator g(true, Rect(0, 0, 200, 100), 20, 5, 10, 0.5, 3);
    g.stepBudget = 50;
    g.seedStripe(false);
    int n = 0;
    while (g.hasStripes() && n < 1000) {
        g.step();
        ++n;
    }
    EXPECT_FALSE(g.hasStripes());
    EXPECT_LE(g.stepsTaken, g.stepBudget + 2); // each of the two tracers counts once more
    EXPECT_FALSE(g.seedStripe(false));
}
