/*
 * Checks a seeded scatter of spots that keep a minimum distance, the Voronoi cells cut around
 * them, and a lookup by position along a cell's perimeter. A test builds a placer, calls scatter
 * once, and then reads spots or cells, which come from what that call left in the placer. Expected
 * cells are not stored: they are recomputed by brute force over the spots. Tilable placers wrap
 * distances across the seam, while the others also place spots in a margin around the rectangle.
 */
#include "renderkit/fields/SpotPlacer.h"
#include "renderkit/fields/CumulativeMap.h"

#include "image/RandomGenerator.h"
#include "image/RenderException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lustrane;

namespace {

using V = Vector2<double>;

const DummyAbortTester kSpotPlacerNoAbort;

class RecordingSink : public ProgressUpdateSink {
public:
    void update(double value) override { values.push_back(value); }
    std::vector<double> values;
};

// Lets the given number of polls pass and then reports an abort: with 2 the counter goes 1, 0, -1,
// so the third poll is the first to return true. The counter is mutable because isAborted is
// const.
class SpotPlacerAbortAfter : public AbortTester {
public:
    explicit SpotPlacerAbortAfter(int polls) : m_polls(polls) {}
    bool isAborted() const override { return --m_polls < 0; }

private:
    mutable int m_polls;
};

// Shoelace sum over the sides, with a sign: with y pointing down, a cell that runs clockwise on
// screen comes out positive. The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1. An
// empty cell gives 0.
double polygonArea(const CellPolygon& cell) {
    double twice = 0.0;
    for (const CellEdge& e : cell) {
        const Point2D a = e.start(), b = e.end();
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// Valid for convex cells whose side normals point inwards. A point on a side counts as inside, and
// an empty cell contains every point, so callers must skip empty cells first.
bool insidePolygon(const CellPolygon& cell, const V& p) {
    for (const CellEdge& e : cell)
        if (e.line.distanceAlongNormal(p) < 0)
            return false;
    return true;
}

// Callers use it as a minus b by the shortest way round the tile, so p + wrappedDifference(r, q,
// p) is the copy of q nearest to p.
V wrappedDifference(const Rect& r, const V& a, const V& b) {
    const DoublePoint d = r.wrappedOffset({a.x, a.y}, {b.x, b.y});
    return {d.x, d.y};
}

} // namespace

TEST(SpotPlacerTest, SameSeedSameLayoutOtherSeedOtherLayout) {
    // Each call builds its own placer, so equal layouts can come from the seed alone and not from
    // state kept between runs.
    auto spots = [](int seed, bool tilable) {
        SpotPlacer placer(seed, Rect(0, 0, 300, 200), 12.0, tilable, 1);
        placer.scatter(kSpotPlacerNoAbort, nullptr, 0, 0.5, 2, 1.48);
        std::vector<V> out;
        placer.allSpots(out, 1.0);
        return out;
    };
    for (const bool tilable : {false, true}) {
        const std::vector<V> a = spots(17, tilable);
        EXPECT_EQ(a, spots(17, tilable));
        EXPECT_NE(a, spots(18, tilable));
        // Keeps the comparisons above from passing on trivially short lists.
        EXPECT_GT(a.size(), 100u);
    }
}

TEST(SpotPlacerTest, SpotsKeepTheSpacingAndStayInThePlacementRectangle) {
    for (const bool tilable : {false, true}) {
        SpotPlacer placer(3, Rect(-40, 25, 260, 185), 15.0, tilable, 1);
        const int inside = placer.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1.48);
        std::vector<V> all, in;
        placer.allSpots(all, 1.0);
        placer.spotsInside(in, 1.0);
        const Rect& pr = placer.placementRect();
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_TRUE(pr.left <= all[i].x && all[i].x < pr.right && pr.top <= all[i].y &&
                        all[i].y < pr.bottom);
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                // On a tile, two spots at opposite edges are neighbours across the seam, so a
                // plain difference would miss a pair that is too close.
                const V d = tilable ? wrappedDifference(pr, all[i], all[j]) : all[i] - all[j];
                ASSERT_GE(d.lengthSquared(), 15.0 * 15.0);
            }
        }
        // scatter returns the number of spots inside the rectangle, which in the plain mode leaves
        // out those in the margin.
        EXPECT_EQ(int(in.size()), inside);
        if (tilable) {
            EXPECT_EQ(pr, placer.rect());
            EXPECT_EQ(in, all);
        } else {
            EXPECT_EQ(pr, placer.rect().inflated(38)); // ceil(2.5 × 15)
            EXPECT_LT(in.size(), all.size());
            for (const V& p : in)
                EXPECT_TRUE(-40 <= p.x && p.x < 260 && 25 <= p.y && p.y < 185);
        }
    }
}

TEST(SpotPlacerTest, TargetCountAndEarlyEnd) {
    // An area below spacing² × density still asks for one spot.
    SpotPlacer one(1, Rect(0, 0, 10, 10), 20.0, true, 1);
    EXPECT_EQ(one.spacing(), 2.0); // capped to a fifth of the shorter side
    // The radius follows the capped spacing, 2.5 × 2, and not the 20 that was passed in.
    EXPECT_EQ(one.neighbourRadius(), 5.0);
    EXPECT_EQ(one.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1e9), 1);

    // With no growth each spot gets only 20 attempts: the scatter stops well
    // short of the target.
    SpotPlacer sparse(1, Rect(0, 0, 400, 400), 10.0, true, 1);
    const int reached = sparse.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 0, 0.01);
    std::vector<V> all;
    sparse.allSpots(all, 1.0);
    EXPECT_EQ(int(all.size()), reached);
    // 1600 is one spot per spacing². The small last argument asks for far more than that, so
    // ending below it means the attempts ran out, not that the target was met.
    EXPECT_LT(reached, 400 * 400 / 100);
    EXPECT_GT(reached, 100);
}

TEST(SpotPlacerTest, DegenerateSpacingPlacesNothing) {
    // NaN needs its own case because every ordered comparison with it is false, so a test such as
    // spacing <= 0 alone would let it through.
    for (const double spacing : {0.0, -3.0, std::nan("")}) {
        SpotPlacer placer(1, Rect(0, 0, 100, 100), spacing, false, 1);
        EXPECT_EQ(placer.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1.48), 0);
        std::vector<V> all;
        placer.allSpots(all, 1.0);
        EXPECT_TRUE(all.empty());
        CellPolygon cell;
        placer.voronoiCell(V(50, 50), 0, cell, 1.0);
        EXPECT_TRUE(cell.empty());
    }
    // The spacing is usable here but the width is 0, so there is no area to place a spot in.
    SpotPlacer empty(1, Rect(0, 0, 0, 50), 10.0, true, 1);
    EXPECT_EQ(empty.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1.48), 0);
}

TEST(SpotPlacerTest, ProgressRisesWithinItsRangeAndAbortIsPolled) {
    RecordingSink sink;
    SpotPlacer placer(9, Rect(0, 0, 600, 600), 6.0, false, 1);
    placer.scatter(kSpotPlacerNoAbort, &sink, 0.2, 0.4, 2, 1.48);
    ASSERT_FALSE(sink.values.empty());
    EXPECT_TRUE(std::is_sorted(sink.values.begin(), sink.values.end()));
    EXPECT_GT(sink.values.front(), 0.2);
    EXPECT_LE(sink.values.back(), 0.4);

    SpotPlacer aborted(9, Rect(0, 0, 600, 600), 6.0, false, 1);
    // Two polls pass and the third aborts, so the rectangle must be large enough for scatter to
    // poll at least three times; a run that ended earlier would not throw.
    const SpotPlacerAbortAfter abortTester(2);
    EXPECT_THROW(aborted.scatter(abortTester, nullptr, 0, 1, 2, 1.48), RenderAbortException);
}

// Every closed cell is the set of points nearer to its spot than to any other
// (shrunk by the gap); its sides chain end to start, clockwise on screen.
TEST(SpotPlacerTest, CellsAreVoronoiCells) {
    const Rect rect(0, 0, 240, 180);
    for (const bool tilable : {false, true})
        for (const double gap : {0.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "tilable " << tilable << " gap " << gap);
            SpotPlacer placer(21, rect, 20.0, tilable, 1);
            placer.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1.48);
            std::vector<V> all, in;
            placer.allSpots(all, 1.0);
            placer.spotsInside(in, 1.0);
            RandomGenerator random(4);
            double areaSum = 0.0;
            int closed = 0;
            for (const V& p : in) {
                CellPolygon cell;
                placer.voronoiCell(p, gap, cell, 1.0);
                // A cell that its neighbours do not close comes back empty; the count after the
                // loop limits how many may do so.
                if (cell.empty())
                    continue;
                ++closed;
                ASSERT_GE(cell.size(), 3u);
                areaSum += polygonArea(cell);
                EXPECT_GT(polygonArea(cell), 0.0);
                for (auto e = cell.begin(); e != cell.end(); ++e) {
                    // The last side is paired with the first, so the check covers the closing
                    // corner too.
                    auto next = std::next(e) == cell.end() ? cell.begin() : std::next(e);
                    EXPECT_NEAR(e->end().x, next->start().x, 1e-6);
                    EXPECT_NEAR(e->end().y, next->start().y, 1e-6);
                }
                for (int k = 0; k < 60; ++k) {
                    // Offsets reach twice the spacing, so samples can fall on both sides of the
                    // cell's border. They may leave the rectangle, as cells near an edge do.
                    const V x(p.x + random.uniformBetween(-40, 40), p.y + random.uniformBetween(-40, 40));
                    // Distance of x inside the bisector of p and q: (|x - q|² - |x - p|²)
                    // / (2 |q - p|).
                    double margin = 1e300;
                    for (const V& q0 : all) {
                        if (q0 == p)
                            continue;
                        const V q = tilable ? p + wrappedDifference(rect, q0, p) : q0;
                        const V xp = tilable ? p + wrappedDifference(rect, x, p) : x;
                        // With p at (0,0), q at (20,0) and x at (4,0) this is (256 - 16) / 40 = 6,
                        // the distance from x to the bisector at 10. The gap then moves that side
                        // inwards by its own length.
                        const double d =
                            ((xp - q).lengthSquared() - (xp - p).lengthSquared()) / (2 * (q - p).length());
                        margin = std::min(margin, d - gap);
                    }
                    // Rounding decides the side for points this close to a border, so they prove
                    // nothing.
                    if (std::fabs(margin) < 1e-6)
                        continue;
                    ASSERT_EQ(insidePolygon(cell, x), margin > 0) << x.x << "," << x.y;
                }
            }
            EXPECT_GT(closed, int(in.size()) * 9 / 10);
            // The sum equals the tile's area only if no cell is missing and none is shrunk by a
            // gap.
            if (tilable && gap == 0.0 && closed == int(in.size())) {
                EXPECT_NEAR(areaSum, 240.0 * 180.0, 1e-6); // the cells tile the torus
            }
        }
}

TEST(SpotPlacerTest, GapIsCappedAndScaleDividesTheCell) {
    SpotPlacer placer(5, Rect(0, 0, 200, 200), 16.0, true, 1);
    placer.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1.48);
    std::vector<V> all;
    placer.allSpots(all, 1.0);
    const V p = all[all.size() / 2];
    CellPolygon capped, huge, half;
    // 0.49 × 16 = 7.84 is the cap itself. Spots are at least 16 apart, so each bisector lies at
    // least 8 from the spot and the shrunk cell still contains it.
    placer.voronoiCell(p, 0.49 * 16.0, capped, 1.0);
    placer.voronoiCell(p, 100.0, huge, 1.0);
    placer.voronoiCell(p, 0.49 * 16.0, half, 2.0);
    ASSERT_FALSE(capped.empty());
    ASSERT_EQ(capped.size(), huge.size());
    ASSERT_EQ(capped.size(), half.size());
    auto h = huge.begin();
    auto s = half.begin();
    // The three cells are walked side by side, which the size assertions above make possible:
    // without them h or s could run past its end.
    for (const CellEdge& e : capped) {
        EXPECT_EQ(e.start().x, h->start().x);
        EXPECT_EQ(e.end().y, h->end().y);
        EXPECT_NEAR(e.start().x / 2, s->start().x, 1e-9);
        EXPECT_NEAR(e.end().y / 2, s->end().y, 1e-9);
        EXPECT_EQ(e.line.direction, s->line.direction);
        ++h;
        ++s;
    }
}

TEST(SpotPlacerTest, LoneSpotCellIsOpenUnlessInTheMargin) {
    SpotPlacer tilable(2, Rect(0, 0, 100, 100), 10.0, true, 1);
    ASSERT_EQ(tilable.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1e9), 1);
    std::vector<V> spots;
    tilable.allSpots(spots, 1.0);
    CellPolygon cell;
    tilable.voronoiCell(spots[0], 0, cell, 1.0);
    EXPECT_TRUE(cell.empty());

    for (int seed = 1; seed < 40; ++seed) {
        SpotPlacer plain(seed, Rect(0, 0, 20, 20), 10.0, false, 1);
        plain.scatter(kSpotPlacerNoAbort, nullptr, 0, 1, 2, 1e9);
        plain.allSpots(spots, 1.0);
        // The vector is reused from seed to seed, so a size of 1 also shows that allSpots replaces
        // the old contents.
        ASSERT_EQ(spots.size(), 1u);
        plain.voronoiCell(spots[0], 0, cell, 1.0);
        const bool margin = !(0 <= spots[0].x && spots[0].x < 20 && 0 <= spots[0].y && spots[0].y < 20);
        if (margin) {
            ASSERT_EQ(cell.size(), 4u); // the placement rectangle bounds it
            // The margin is 25 on each side (2.5 × 10), so the placement rectangle measures 20 + 2
            // × 25 = 70.
            EXPECT_NEAR(polygonArea(cell), 70.0 * 70.0, 1e-6);
        } else {
            EXPECT_TRUE(cell.empty());
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(CumulativeMapTest, LooksUpSidesByPerimeterPosition) {
    CellPolygon sides;
    // The sides start at 1.0 rather than 0, so a length must be taken as end minus start.
    for (const double length : {3.0, 0.0, 4.0, 5.0})
        sides.push_back(CellEdge{Line2D::fromPointAndDirection({0, 0}, {1, 0}, true), 1.0, 1.0 + length});
    const CellEdge* side[4];
    int i = 0;
    for (const CellEdge& e : sides)
        side[i++] = &e;
    const CumulativeMap<CellEdge> map(sides);
    EXPECT_EQ(map.total(), 12.0);
    EXPECT_EQ(map.size(), 3u); // the side of length 0 is not entered

    // The sides cover 0 to 3, 3 to 7 and 7 to 12, and a boundary belongs to the side that begins
    // there. Positions wrap by the total: -1 becomes 11, which is 4 into the last side, and 20.5
    // becomes 8.5, which is 1.5 into it. The side numbers index the full list, so 1, the empty
    // side, never appears.
    const struct {
        double x;
        double remainder;
        int side;
    } cases[] = {{0.0, 0.0, 0},  {2.5, 2.5, 0},  {3.0, 0.0, 2},   {8.5, 1.5, 3}, {12.0, 0.0, 0},
                 {-1.0, 4.0, 3}, {20.5, 1.5, 3}, {-12.0, 0.0, 0}, {7.0, 0.0, 3}, {11.9999999, 4.999999, 3}};
    for (const auto& c : cases) {
        const auto r = map.lookup(c.x);
        EXPECT_NEAR(r.remainder, c.remainder, 1e-6) << c.x;
        EXPECT_EQ(r.item, side[c.side]) << c.x;
        const auto again = map.lookup(c.x + map.total());
        EXPECT_EQ(again.item, r.item) << c.x;
        EXPECT_NEAR(again.remainder, r.remainder, 1e-9) << c.x;
    }
    EXPECT_EQ(CumulativeMap<CellEdge>().lookup(1.0).item, nullptr);
}
