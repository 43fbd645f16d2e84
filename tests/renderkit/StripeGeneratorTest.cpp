#include "renderkit/fields/StripeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace lustrane;

namespace {

std::vector<std::vector<StripePoint>> grow(bool tilable, const Rect& area, int seed,
                                           long long* steps = nullptr) {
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

namespace {

double wrapped(double d, double period) {
    return d - period * std::round(d / period);
}

double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Segments p0-p1 and q0-q1 cross at an inner point of both.
bool properlyCross(const StripeCrossing& p0, const StripeCrossing& p1, double qx0, double qy0, double qx1,
                   double qy1) {
    const double d1 = cross(p1.x - p0.x, p1.y - p0.y, qx0 - p0.x, qy0 - p0.y);
    const double d2 = cross(p1.x - p0.x, p1.y - p0.y, qx1 - p0.x, qy1 - p0.y);
    const double d3 = cross(qx1 - qx0, qy1 - qy0, p0.x - qx0, p0.y - qy0);
    const double d4 = cross(qx1 - qx0, qy1 - qy0, p1.x - qx0, p1.y - qy0);
    return d1 * d2 < -1e-9 && d3 * d4 < -1e-9;
}

} // namespace

TEST(StripeGenerator, SeamlessStripesStayApartAndGoRoundOnce) {
    // Zebra's settings on a 600×400 tile: spacing 40 fitted to the width, slant 6 + 9v degrees,
    // waviness 0.1 + 0.9v, half-width (0.1 + 0.3 size) × spacing.
    struct Case {
        int seed;
        double variation;
        double size;
        int started;
    } cases[] = {{1, 0.5, 0.7, 3}, {2, 0.5, 0.7, 3}, {3, 1.0, 1.0, 4}, {4, 0.0, 0.0, 2}, {5, 0.8, 0.3, 4}};
    const double width = 600, height = 400, spacing = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        StripeGenerator g(true, Rect(0, 0, 600, 400), spacing, c.seed, 6 + 9 * c.variation,
                          0.1 + 0.9 * c.variation, (0.1 + 0.3 * c.size) * spacing);
        for (int i = 0; i < c.started; ++i)
            g.seedStripe(false);
        while (g.hasStripes())
            g.step();
        ASSERT_LT(g.stepsTaken, g.stepBudget);
        std::vector<const StripeTracer*> tracers;
        for (const StripeTracer& t : g.finished)
            tracers.push_back(&t);
        std::map<int, std::vector<int>> rowsOfStripe;
        for (const StripeTracer* t : tracers) {
            const auto& path = t->path;
            for (std::size_t k = 1; k < path.size(); ++k) {
                // One row further each step; a jump across an edge of the tile is a wrap.
                const double dx = wrapped(path[k].x - path[k - 1].x, width);
                const double dy = wrapped(path[k].y - path[k - 1].y, height);
                EXPECT_LE(std::abs(dx), 0.25 * spacing) << t->id << " at " << path[k].x << "," << path[k].y;
                EXPECT_LE(std::abs(dy), g.rowStep + 1e-9) << t->id;
            }
            // The start point is shared by the stripe's two tracers, the last point is where it ended.
            for (std::size_t k = t->id % 2; k + 1 < path.size(); ++k)
                rowsOfStripe[t->id / 2].push_back(static_cast<int>(std::lround(path[k].y / g.rowStep)));
        }
        for (auto& [stripe, rowList] : rowsOfStripe) {
            std::sort(rowList.begin(), rowList.end());
            EXPECT_TRUE(std::adjacent_find(rowList.begin(), rowList.end()) == rowList.end())
                << "stripe " << stripe << " crosses a row twice";
        }
        // Neighbours in a row, the last and the first across the seam included, keep half a spacing.
        for (const auto& row : g.rows) {
            std::vector<double> xs;
            for (const auto& entry : row)
                xs.push_back(entry.first);
            for (std::size_t k = 0; xs.size() > 1 && k < xs.size(); ++k) {
                const double gap = k + 1 < xs.size() ? xs[k + 1] - xs[k] : xs[0] + width - xs[k];
                EXPECT_GE(gap, 0.5 * spacing - 1e-9);
            }
        }
        // No two stripes cross, wherever the tile repeats them.
        for (std::size_t a = 0; a < tracers.size(); ++a)
            for (std::size_t b = a + 1; b < tracers.size(); ++b) {
                const auto& p = tracers[a]->path;
                const auto& q = tracers[b]->path;
                for (std::size_t i = 1; i < p.size(); ++i)
                    for (std::size_t j = 1; j < q.size(); ++j) {
                        // Both segments placed at the copies nearest to p's start.
                        const StripeCrossing p1{0, p[i - 1].x + wrapped(p[i].x - p[i - 1].x, width),
                                                p[i - 1].y + wrapped(p[i].y - p[i - 1].y, height), 0, 0};
                        const double qx0 = p[i - 1].x + wrapped(q[j - 1].x - p[i - 1].x, width);
                        const double qy0 = p[i - 1].y + wrapped(q[j - 1].y - p[i - 1].y, height);
                        const double qx1 = qx0 + wrapped(q[j].x - q[j - 1].x, width);
                        const double qy1 = qy0 + wrapped(q[j].y - q[j - 1].y, height);
                        EXPECT_FALSE(properlyCross(p[i - 1], p1, qx0, qy0, qx1, qy1))
                            << tracers[a]->id << " and " << tracers[b]->id << " at " << p[i].x << ","
                            << p[i].y;
                    }
            }
    }
}
