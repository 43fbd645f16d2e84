/*
 * Checks the two acceleration grids, one that clips at its area and one that wraps round it like a
 * torus, against plain geometry and brute force. The larger test scatters points through
 * isTooClose and add while keeping a separate list, then compares every grid answer with a scan of
 * that list. The smaller tests pin down bin sizes, the strict distance limit, wrapping, clipping,
 * output order and degenerate sizes.
 */
#include "renderkit/fields/AccelerationGrid.h"

#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace lustrane;

namespace {

using V = Vector2<double>;

std::unique_ptr<AccelerationGrid> makeGrid(bool tilable, const Rect& area, double spacing,
                                           unsigned capacity) {
    if (tilable)
        return std::make_unique<AccelerationGridTilable>(area, spacing, capacity);
    return std::make_unique<AccelerationGridNonTilable>(area, spacing, capacity);
}

// Shortest difference a - b on the torus of area (or the plain difference).
V bruteOffset(bool tilable, const Rect& area, const V& a, const V& b) {
    // On the torus the nine shifts by one period or none are compared. With a width of 100, x = 2
    // against x = 97 gives -95 directly but 5 after adding a period. One period each way is enough
    // for two points inside the area.
    V d = a - b;
    if (!tilable)
        return d;
    V best = d;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            const V c(d.x + i * area.width(), d.y + j * area.height());
            if (c.lengthSquared() < best.lengthSquared())
                best = c;
        }
    return best;
}

// Orders by x, then y, so that two lists of the same points found in different orders can be
// compared index by index.
bool lessPoint(const V& a, const V& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

struct Scatter {
    std::unique_ptr<AccelerationGrid> grid;
    std::vector<V> points;
};

// Dart throwing as the spot placer does it, keeping a plain list alongside.
Scatter scatter(bool tilable, const Rect& area, double spacing, unsigned capacity, int attempts, int seed) {
    Scatter s{makeGrid(tilable, area, spacing, capacity), {}};
    RandomGenerator random(seed);
    for (int i = 0; i < attempts; ++i) {
        // Drawn in separate statements to fix the order x, then y; as two arguments of one call
        // the order would be unspecified and the seed would not give the same points everywhere.
        const double x = random.uniformBetween(area.left, area.right);
        const double y = random.uniformBetween(area.top, area.bottom);
        if (!s.grid->isTooClose(V(x, y))) {
            s.grid->add(V(x, y));
            s.points.emplace_back(x, y);
        }
    }
    return s;
}

} // namespace

TEST(AccelerationGridTest, BinSideFactors) {
    // Each factor is the bin side, in spacings, at which one point more than the capacity would
    // just fit. For 1 the diagonal equals the spacing, for 3 the four corners are one spacing
    // apart, and for 8 a lattice of 3 by 3 points fills a side of 2. The 1e-5 taken off keeps the
    // side just below that limit. Capacity 0 is not clamped here; the constructors do that.
    const struct {
        unsigned capacity;
        double factor;
    } cases[] = {{1, std::sqrt(2.0) / 2},
                 {2, std::cos(15 * M_PI / 180)},
                 {3, 1.0},
                 {4, std::sqrt(2.0)},
                 {5, std::sqrt(2.5)},
                 {8, 2.0},
                 {0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(AccelerationGrid::binSideFactor(c.capacity), c.factor - 1e-5, 1e-15) << c.capacity;
}

TEST(AccelerationGridTest, SizingOfBothVariants) {
    const AccelerationGridTilable tilable(Rect(10, 20, 110, 70), 10.0, 1);
    const double side = AccelerationGrid::binSideFactor(1) * 10.0;
    // The side is about 7.07, so 100 / 7.07 rounds up to 15 columns and 50 / 7.07 to 8 rows. The
    // bins then shrink to 100 / 15 and 50 / 8, so that a whole number of them closes the torus
    // without a partial bin at the seam.
    const auto cols = static_cast<int>(std::ceil(100 / side));
    const auto rows = static_cast<int>(std::ceil(50 / side));
    EXPECT_EQ(tilable.bins().bounds(), Rect(0, 0, cols, rows));
    EXPECT_DOUBLE_EQ(tilable.binWidth(), 100.0 / cols);
    EXPECT_DOUBLE_EQ(tilable.binHeight(), 50.0 / rows);

    const AccelerationGridNonTilable plain(Rect(-15, 20, 110, 70), 10.0, 3);
    const double s3 = AccelerationGrid::binSideFactor(3) * 10.0;
    // The plain grid keeps its bins on multiples of the side, counted from the origin and not from
    // the area's corner. With a side just under 10 this gives Rect(-2, 2, 12, 8). The left edge
    // needs floor: cutting -1.5 towards zero would give -1 and lose the bin that holds x = -15.
    EXPECT_EQ(plain.bins().bounds(), Rect(int(std::floor(-15 / s3)), int(std::floor(20 / s3)),
                                          int(std::floor(110 / s3)) + 1, int(std::floor(70 / s3)) + 1));
}

TEST(AccelerationGridTest, CapacityIsClampedToOneThroughEight) {
    EXPECT_EQ(AccelerationGridTilable(Rect(0, 0, 50, 50), 5, 0).capacity(), 1u);
    EXPECT_EQ(AccelerationGridNonTilable(Rect(0, 0, 50, 50), 5, 9).capacity(), 8u);
    // Equal sides show that the clamped capacity, not the raw 0, determines the bin size.
    EXPECT_EQ(AccelerationGridNonTilable(Rect(0, 0, 50, 50), 5, 0).binSide(),
              AccelerationGridNonTilable(Rect(0, 0, 50, 50), 5, 1).binSide());
}

TEST(AccelerationGridTest, ExactlyOneSpacingAwayIsNotTooClose) {
    for (const bool tilable : {false, true}) {
        auto grid = makeGrid(tilable, Rect(0, 0, 100, 100), 10.0, 1);
        grid->add(V(50, 50));
        EXPECT_FALSE(grid->isTooClose(V(60, 50))) << tilable;
        EXPECT_FALSE(grid->isTooClose(V(50, 40))) << tilable;
        // The largest double below 60 lies just inside the spacing, so the limit is a strict
        // less-than with no tolerance.
        EXPECT_TRUE(grid->isTooClose(V(std::nextafter(60.0, 0.0), 50))) << tilable;
        EXPECT_TRUE(grid->isTooClose(V(50, 50))) << tilable;
    }
}

TEST(AccelerationGridTest, QueriesMatchBruteForce) {
    const struct {
        bool tilable;
        Rect area;
        double spacing;
        unsigned capacity;
    } cases[] = {{false, Rect(-30, 10, 170, 130), 9.0, 1},
                 {true, Rect(-30, 10, 170, 130), 9.0, 1},
                 {false, Rect(0, 0, 97, 61), 6.5, 4},
                 {true, Rect(0, 0, 97, 61), 6.5, 4},
                 {true, Rect(5, 5, 40, 33), 7.0, 8}};
    for (const auto& c : cases) {
        Scatter s = scatter(c.tilable, c.area, c.spacing, c.capacity, 6000, 77);
        SCOPED_TRACE(testing::Message() << "tilable " << c.tilable << " capacity " << c.capacity);
        // Guards against an almost empty grid, with which the comparisons below would pass without
        // testing much.
        ASSERT_GT(s.points.size(), 10u);
        // The scatter itself kept every pair at least a spacing apart.
        for (std::size_t i = 0; i < s.points.size(); ++i)
            for (std::size_t j = i + 1; j < s.points.size(); ++j)
                ASSERT_GE(bruteOffset(c.tilable, c.area, s.points[i], s.points[j]).lengthSquared(),
                          c.spacing * c.spacing);

        RandomGenerator random(5);
        for (int q = 0; q < 400; ++q) {
            // Queries also reach beyond the area, where the plain grid clips and the torus wraps.
            const V p(random.uniformBetween(c.area.left - 20, c.area.right + 20),
                      random.uniformBetween(c.area.top - 20, c.area.bottom + 20));
            bool tooClose = false;
            for (const V& r : s.points)
                tooClose |= bruteOffset(c.tilable, c.area, p, r).lengthSquared() < c.spacing * c.spacing;
            ASSERT_EQ(s.grid->isTooClose(p), tooClose) << p.x << "," << p.y;

            // Wider than the spacing, so the search has to visit bins beyond those isTooClose
            // needs.
            const double radius = 2.5 * c.spacing;
            std::vector<V> expected;
            for (const V& r : s.points) {
                const V d = bruteOffset(c.tilable, c.area, r, p);
                // The nearest image of the point is expected, not its stored position, so on the
                // torus a result may lie outside the area.
                if (d.lengthSquared() < radius * radius)
                    expected.push_back(p + d);
            }
            std::vector<V> got;
            s.grid->pointsNear(radius, p, got, false);
            std::sort(expected.begin(), expected.end(), lessPoint);
            std::sort(got.begin(), got.end(), lessPoint);
            // Stops here on a mismatch, because the loop below indexes both lists with the same
            // counter.
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].x, expected[i].x, 1e-9);
                EXPECT_NEAR(got[i].y, expected[i].y, 1e-9);
            }
        }
    }
}

TEST(AccelerationGridTest, TorusWrapsAcrossTheEdges) {
    AccelerationGridTilable grid(Rect(0, 0, 100, 80), 10.0, 1);
    grid.add(V(97, 40));
    EXPECT_TRUE(grid.isTooClose(V(2, 40)));   // 5 apart across the left/right seam
    EXPECT_FALSE(grid.isTooClose(V(97, 78))); // 38 apart, or 42 across the top/bottom seam
    EXPECT_FALSE(grid.isTooClose(V(10, 40))); // 13 apart across the seam
    grid.add(V(50, 1));
    EXPECT_TRUE(grid.isTooClose(V(50, 77))); // 4 apart across the top/bottom seam

    std::vector<V> near;
    grid.pointsNear(10.0, V(2, 40), near, false);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_DOUBLE_EQ(near[0].x, -3.0); // the wrapped image, left of the area
    EXPECT_DOUBLE_EQ(near[0].y, 40.0);
}

TEST(AccelerationGridTest, SkipSelfDropsOnlyTheEqualPoint) {
    AccelerationGridNonTilable grid(Rect(0, 0, 100, 100), 10.0, 1);
    grid.add(V(50, 50));
    grid.add(V(60, 50));
    grid.add(V(50, 61));
    std::vector<V> near;
    // The points lie 0, 10 and 11 away, all within 25, so only the point equal to the query
    // separates the counts 2 and 3.
    grid.pointsNear(25.0, V(50, 50), near, true);
    EXPECT_EQ(near.size(), 2u);
    near.clear();
    grid.pointsNear(25.0, V(50, 50), near, false);
    EXPECT_EQ(near.size(), 3u);
    // The out vector is appended to, not cleared.
    grid.pointsNear(25.0, V(50, 50), near, true);
    // The 3 earlier entries stay and 2 are added.
    EXPECT_EQ(near.size(), 5u);
}

TEST(AccelerationGridTest, PlainGridClipsQueriesToItsBins) {
    AccelerationGridNonTilable grid(Rect(0, 0, 100, 100), 10.0, 1);
    grid.add(V(1, 1));
    std::vector<V> near;
    // The stored point is about 4.24 away, within the radius, although the query itself lies
    // outside the bins.
    grid.pointsNear(5.0, V(-2, -2), near, false); // box partly outside
    EXPECT_EQ(near.size(), 1u);
    near.clear();
    grid.pointsNear(5.0, V(-500, -500), near, false); // box wholly outside
    EXPECT_TRUE(near.empty());
    // At this distance the bin index would be about 1.4e11, too large for an int, and the answer
    // must still be false.
    EXPECT_FALSE(grid.isTooClose(V(1e12, -1e12)));
}

TEST(AccelerationGridTest, AllPointsAreScaledAndInBinOrder) {
    AccelerationGridNonTilable grid(Rect(0, 0, 100, 100), 10.0, 1);
    const V inserted[] = {{90, 90}, {10, 10}, {50, 12}, {12, 50}};
    for (const V& p : inserted)
        grid.add(p);
    std::vector<V> all;
    grid.allPoints(all, 2.0);
    // The scale divides the coordinates. The order is by bin row, then column: (10, 10) and (50,
    // 12) share row 1 in columns 1 and 7, (12, 50) is in row 7 and (90, 90) in row 12, whatever
    // the order of insertion.
    const V expected[] = {{5, 5}, {25, 6}, {6, 25}, {45, 45}};
    ASSERT_EQ(all.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[i], expected[i]) << i;

    grid.clear();
    // Emptied so that the last check sees only what the cleared grid delivers.
    all.clear();
    grid.allPoints(all, 1.0);
    EXPECT_TRUE(all.empty());
}

TEST(AccelerationGridTest, DegenerateSizesAreRefusedOrStillUsable) {
    EXPECT_THROW(AccelerationGridNonTilable(Rect(0, 0, 100, 100), 0.0, 1), std::bad_alloc);
    EXPECT_THROW(AccelerationGridTilable(Rect(0, 0, 100, 100), std::nan(""), 1), std::bad_alloc);
    // About 1.5e12 bins per side would be needed, more than an int can count, so the size must be
    // refused before it is used.
    EXPECT_THROW(AccelerationGridTilable(Rect(0, 0, 1 << 30, 1 << 30), 1e-3, 1), std::bad_alloc);
    // An area without extent is accepted, unlike a zero spacing, and a query on it finds nothing.
    AccelerationGridTilable empty(Rect(0, 0, 0, 0), 5.0, 1);
    EXPECT_FALSE(empty.isTooClose(V(0, 0)));
}
