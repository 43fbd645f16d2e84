/*
 * Pins down Rect and DoubleRect geometry and a few numeric helpers with small inputs whose results
 * can be worked out by hand. Parts, tiles, subtraction and wrapping are tested twice over: exact
 * lists come first, where the order of the pieces counts, then loops over many inputs check which
 * pixels the pieces cover. Throughout, left and top belong to a Rect while right and bottom lie
 * just past it. The floating remainder is compared bit by bit with a reference built on std::fmod.
 * The tests share no mutable state, so each can run alone.
 */
#include "image/geometry/Rect.h"
#include "tests/support/RectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace lustrane;
using lustrane::test::expectExactTiling;

TEST(Rect, EmptinessEqualityAndConstruction) {
    EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
    EXPECT_TRUE(Rect().isEmpty());
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_TRUE(Rect(0, 0, 5, 0).isEmpty());
    // An inverted Rect, with right 3 before left 5, counts as empty just like one of zero width.
    // Negative coordinates alone do not: -3 to -2 is one pixel wide.
    EXPECT_TRUE(Rect(5, 0, 3, 5).isEmpty());
    EXPECT_FALSE(Rect(-3, -3, -2, -2).isEmpty());
    // Empty Rects with different coordinates are not equal.
    EXPECT_NE(Rect(0, 0, 0, 5), Rect(1, 1, 1, 1));
    EXPECT_EQ(Rect::fromCorners({1, 2}, {3, 4}), Rect(1, 2, 3, 4));
    EXPECT_EQ(Rect(10, 20, 15, 28).atOrigin(), Rect(0, 0, 5, 8));
    EXPECT_TRUE(Rect(10, 20, 15, 28).sameSize(Rect(0, 0, 5, 8)));
    EXPECT_FALSE(Rect(10, 20, 15, 28).sameSize(Rect(0, 0, 8, 5)));
}

TEST(Rect, GrowMoveAndScale) {
    Rect r(0, 0, 10, 10);
    EXPECT_EQ(r.inflated(2), Rect(-2, -2, 12, 12));
    EXPECT_EQ(r.inflated(-6), Rect(6, 6, 4, 4)); // shrinks past empty, not normalised
    EXPECT_EQ(r.inflatedXY(1, 3), Rect(-1, -3, 11, 13));
    r.translate({5, -5});
    EXPECT_EQ(r, Rect(5, -5, 15, 5));

    Rect s(1, 2, 3, 4);
    s.scale(3);
    EXPECT_EQ(s, Rect(3, 6, 9, 12));
    EXPECT_EQ(Rect(1, 2, 3, 5).scaledRounded(0.5), Rect(1, 1, 2, 3)); // floor(v/2 + 0.5)
    // Halves round upward for negative edges too: -3 gives floor(-1.5 + 0.5) = -1 and -1 gives
    // floor(-0.5 + 0.5) = 0. Rounding away from zero would give -2 and -1 instead.
    EXPECT_EQ(Rect(-3, -1, 3, 5).scaledRounded(0.5), Rect(-1, 0, 2, 3));

    // The edges are divided one by one, so the width is not simply divided: -7 / 4 is -1 and 9 / 4
    // is 2, which leaves 3 columns out of 16.
    Rect d(-7, 7, 9, 10);
    d.divide(4); // truncation toward zero
    EXPECT_EQ(d, Rect(-1, 1, 2, 2));
    // All four edges round up here, not just right and bottom: 1, 4, 5 and 8 become 1, 1, 2 and 2.
    EXPECT_EQ(Rect(1, 4, 5, 8).divideRoundUp(4), Rect(1, 1, 2, 2));
    // Inward means left and top round up while right and bottom round down. The x range 1 to 7
    // becomes 1 to 1, so a Rect that holds no whole block of 4 columns ends up empty.
    Rect in(1, 4, 7, 9);
    in.divideInward(4);
    EXPECT_EQ(in, Rect(1, 1, 1, 2));
    // Outward is the opposite rounding, so the result covers the whole source: -5 / 2 goes down to
    // -3 and 5 / 2 goes up to 3.
    EXPECT_EQ(Rect(-5, 1, 5, 7).scaleDownOutward(2.0), Rect(-3, 0, 3, 4));
    EXPECT_EQ(Rect(1, 1, 5, 5).scaleDownOutwardXY(2.0, 4.0), Rect(0, 0, 3, 2));
}

TEST(Rect, ScaleToFitKeepsAtLeastOnePixel) {
    struct Case {
        Rect rect;
        IntSize size;
        double fx, fy;
        Rect expected;
        double scale;
    } cases[] = {
        {{0, 0, 200, 100}, {100, 100}, 1, 1, {0, 0, 100, 50}, 0.5},
        {{0, 0, 100, 200}, {100, 100}, 1, 1, {0, 0, 50, 100}, 0.5},
        {{0, 0, 50, 50}, {100, 200}, 1, 1, {0, 0, 100, 100}, 2.0},
        {{10, 10, 30, 20}, {10, 10}, 1, 2, {5, 5, 15, 10}, 0.5},
        // Far too wide: the height collapses and is widened to one pixel.
        {{0, 0, 10000, 10}, {100, 100}, 1, 1, {0, 0, 100, 1}, 0.01},
        {{0, 0, 10, 10000}, {100, 100}, 1, 1, {0, 0, 1, 100}, 0.01},
    };
    // The reported scale is the plain factor, even where the one-pixel minimum changes the result.
    // In the 10000 x 10 case 0.01 leaves a tenth of a row, the Rect gets a full row, and scale
    // still reads 0.01.
    for (const auto& c : cases) {
        double scale = 0;
        EXPECT_EQ(c.rect.scaleToFit(c.size, c.fx, c.fy, &scale), c.expected) << c.rect;
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

TEST(Rect, IntersectUniteInside) {
    Rect a(0, 0, 10, 10);
    // Disjoint inputs must collapse to the zero Rect. Taking the larger left and the smaller right
    // alone would leave the inverted (20, 20, 10, 10), which is empty too but does not compare
    // equal to Rect().
    a.intersect(Rect(20, 20, 30, 30));
    EXPECT_EQ(a, Rect());
    EXPECT_EQ(Rect::intersected(Rect(0, 0, 10, 10), Rect(5, -5, 15, 5)), Rect(5, 0, 10, 5));
    EXPECT_EQ(Rect(0, 0, 10, 10).intersected(Rect(10, 0, 20, 10)), Rect()); // touching edges
    // An empty operand adds nothing to a union, whatever its coordinates. If the empty Rect's
    // edges were merged in, its bottom of 8 would stretch the result past 5.
    EXPECT_EQ(Rect::united(Rect(3, 3, 3, 8), Rect(1, 2, 4, 5)), Rect(1, 2, 4, 5));
    EXPECT_EQ(Rect::united(Rect(1, 2, 4, 5), Rect(9, 9, 0, 0)), Rect(1, 2, 4, 5));
    EXPECT_EQ(Rect::united(Rect(5, 5, 5, 5), Rect(9, 9, 0, 0)), Rect(9, 9, 0, 0)); // a empty: b as is
    EXPECT_EQ(Rect::united(Rect(0, 0, 2, 2), Rect(5, -1, 6, 1)), Rect(0, -1, 6, 2));
    EXPECT_TRUE(Rect(2, 2, 5, 5).isInside(Rect(0, 0, 5, 5)));
    EXPECT_FALSE(Rect(2, 2, 6, 5).isInside(Rect(0, 0, 5, 5)));
    EXPECT_TRUE(Rect(100, 100, 100, 200).isInside(Rect(0, 0, 5, 5))); // empty is inside anything
}

TEST(Rect, PointTests) {
    // Three different right-edge rules meet here. The integer test accepts 0 to 9, containsPoint
    // and containsPointF stop at the last pixel's coordinate 9, and containsPointFloat accepts
    // anything below 10. A caller cannot swap one for another: 9.5 is outside for two of them and
    // inside for the third.
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_TRUE(r.contains({9, 9}));
    EXPECT_FALSE(r.contains({10, 5}));
    EXPECT_FALSE(r.contains({-1, 5}));
    EXPECT_TRUE(r.containsPoint({9.0, 0.0}));
    EXPECT_FALSE(r.containsPoint({9.5, 0.0})); // between right - 1 and right is outside
    EXPECT_FALSE(r.containsPointF({9.5f, 0.0f}));
    EXPECT_TRUE(r.containsPointF({0.0f, 9.0f}));
    EXPECT_TRUE(r.containsPointFloat(9.5f, 9.99f));
    EXPECT_FALSE(r.containsPointFloat(10.0f, 0.0f));
    // Clamping ends at the last pixel, not at the bottom edge, so 20 becomes 9 and the result
    // passes contains().
    EXPECT_EQ(r.clampPoint({-5, 20}), (IntPoint{0, 9}));
    EXPECT_EQ(r.clampPoint({4, 5}), (IntPoint{4, 5}));
}

TEST(Rect, MirrorPoints) {
    // Reflection turns about the centre of the edge pixel, so that pixel is not repeated: 10 maps
    // to 2 * 9 - 10 = 8. It happens once and is then clamped: 25 gives 18 - 25 = -7, which becomes
    // 0, and -30 gives 30, which becomes 9.
    const Rect r(0, 0, 10, 10);
    struct Case {
        int x, expected;
    } ints[] = {{-1, 1}, {10, 8}, {11, 7}, {25, 0}, {-30, 9}, {0, 0}, {9, 9}, {5, 5}};
    for (const auto& c : ints) {
        EXPECT_EQ(r.mirrorPointInt({c.x, 4}), (IntPoint{c.expected, 4})) << c.x;
        EXPECT_EQ(r.mirrorPointInt({4, c.x}), (IntPoint{4, c.expected})) << c.x;
    }
    // Away from the origin the mirrors are 100 in x and 59 in y: 98 gives 200 - 98 = 102 and 61
    // gives 118 - 61 = 57.
    const Rect o(100, 50, 110, 60);
    EXPECT_EQ(o.mirrorPointInt({98, 61}), (IntPoint{102, 57}));

    // Floating points use the same mirrors as integer ones, at 0 and 9 rather than at the edge 10.
    // So 9.5 is already outside and returns as 18 - 9.5 = 8.5, while 9.0 stays put.
    struct DCase {
        double x, expected;
    } doubles[] = {{-1.5, 1.5}, {9.5, 8.5}, {9.0, 9.0}, {10.0, 8.0}, {0.25, 0.25}, {25.0, 0.0}, {-30.0, 9.0}};
    for (const auto& c : doubles)
        EXPECT_EQ(r.mirrorPoint({c.x, 3.0}), (DoublePoint{c.expected, 3.0})) << c.x;
    // One coordinate outside after reflection clamps both into range.
    EXPECT_EQ(r.mirrorPoint({25.0, 9.5}), (DoublePoint{0.0, 8.5}));
}

TEST(Rect, RotatedBounds) {
    Rect a(2, 3, 7, 9);
    a.rotatedBounds(0.0, {0, 0});
    EXPECT_EQ(a, Rect(2, 3, 7, 9));
    // Integer bounds round outward: the corners reach 5 - 7.07 = -2.07 and 5 + 7.07 = 12.07, which
    // become -3 and 13 so that no rotated corner is cut off.
    Rect b(0, 0, 10, 10);
    b.rotatedBounds(M_PI / 4, {5, 5}); // half diagonal 7.07 about the centre
    EXPECT_EQ(b, Rect(-3, -3, 13, 13));

    DoubleRect d(0, 0, 10, 10);
    d.rotateAboutCenter(M_PI / 4);
    const double h = 5.0 * std::sqrt(2.0);
    EXPECT_NEAR(d.left, 5 - h, 1e-12);
    EXPECT_NEAR(d.right, 5 + h, 1e-12);
    EXPECT_NEAR(d.top, 5 - h, 1e-12);
    EXPECT_NEAR(d.bottom, 5 + h, 1e-12);
    // A quarter turn takes (x, y) to (-y, x), so the far corner (4, 2) lands on (-2, 4). The
    // tolerance is needed because M_PI / 2 is inexact and its cosine is not quite zero.
    DoubleRect e(0, 0, 4, 2);
    e.rotateAbout(M_PI / 2, {0, 0});
    EXPECT_NEAR(e.left, -2, 1e-12);
    EXPECT_NEAR(e.right, 0, 1e-12);
    EXPECT_NEAR(e.top, 0, 1e-12);
    EXPECT_NEAR(e.bottom, 4, 1e-12);
}

TEST(DoubleRect, InflateAndInclude) {
    DoubleRect d(1, 2, 3, 4);
    d.inflate(0.5);
    EXPECT_EQ(d, DoubleRect(0.5, 1.5, 3.5, 4.5));
    d.inflateXY(1, 2);
    EXPECT_EQ(d, DoubleRect(-0.5, -0.5, 4.5, 6.5));
    // The box starts as the single point (0, 0), and that point stays part of it. Each include()
    // moves just the edges the new point lies beyond: the first moves left and bottom, the second
    // right and top.
    DoubleRect box(0, 0, 0, 0);
    box.include({-2, 3});
    box.include({5, -1});
    EXPECT_EQ(box, DoubleRect(-2, -1, 5, 3));
}

TEST(Rect, SplitIntoPartsExactLists) {
    struct Case {
        Rect rect;
        int n;
        RectList expected;
    } cases[] = {
        {{0, 0, 100, 100}, 1, {{0, 0, 100, 100}}},
        {{0, 0, 100, 100}, 4, {{0, 0, 50, 50}, {50, 0, 100, 50}, {0, 50, 50, 100}, {50, 50, 100, 100}}},
        {{0, 0, 100, 100},
         5,
         {{0, 0, 50, 40}, {50, 0, 100, 40}, {0, 40, 50, 80}, {50, 40, 100, 80}, {0, 80, 100, 100}}},
        {{0, 0, 100, 100}, 3, {{0, 0, 100, 33}, {0, 33, 100, 66}, {0, 66, 100, 100}}},
        {{0, 0, 100, 100},
         8,
         {{0, 0, 50, 25},
          {50, 0, 100, 25},
          {0, 25, 50, 50},
          {50, 25, 100, 50},
          {0, 50, 50, 75},
          {50, 50, 100, 75},
          {0, 75, 50, 100},
          {50, 75, 100, 100}}},
        {{0, 0, 1000, 1000},
         7,
         {{0, 0, 429, 333},
          {429, 0, 858, 333},
          {0, 333, 429, 666},
          {429, 333, 858, 666},
          {0, 666, 429, 1000},
          {429, 666, 858, 1000},
          {858, 0, 1000, 1000}}},
        {{0, 0, 1920, 1080},
         8,
         {{0, 0, 480, 540},
          {480, 0, 960, 540},
          {960, 0, 1440, 540},
          {1440, 0, 1920, 540},
          {0, 540, 480, 1080},
          {480, 540, 960, 1080},
          {960, 540, 1440, 1080},
          {1440, 540, 1920, 1080}}},
        {{0, 0, 1920, 1080},
         6,
         {{0, 0, 640, 540},
          {640, 0, 1280, 540},
          {1280, 0, 1920, 540},
          {0, 540, 640, 1080},
          {640, 540, 1280, 1080},
          {1280, 540, 1920, 1080}}},
    };
    // The lists show a grid of near-equal cells in row order, with leftover area as one final
    // band. For n = 5 on 100 x 100, four 50 x 40 cells and a 100 x 20 band hold 2000 pixels each.
    // For n = 7 the leftover is a column at the right, 858 to 1000. Where heights do not divide
    // evenly, the last row takes the rest, as in 666 to 1000.
    for (const auto& c : cases)
        EXPECT_EQ(c.rect.splitIntoParts(c.n), c.expected) << c.rect << " n=" << c.n;

    // 640 x 480 into 16: 5 x 3 cells of 128 x 150, then the band below.
    const RectList parts = Rect(0, 0, 640, 480).splitIntoParts(16);
    // The size must be fatal if wrong, since the loop indexes the list. All parts are equal in
    // area: 128 * 150 and 640 * 30 are both 19200.
    ASSERT_EQ(parts.size(), 16u);
    for (int i = 0; i < 15; ++i) {
        const int col = i % 5, row = i / 5;
        EXPECT_EQ(parts[i], Rect(col * 128, row * 150, col * 128 + 128, row * 150 + 150)) << i;
    }
    EXPECT_EQ(parts[15], Rect(0, 450, 640, 480));
}

TEST(Rect, SplitIntoPartsAlwaysTilesExactly) {
    const Rect rects[] = {{0, 0, 100, 100}, {-37, 12, 421, 95},   {5, 5, 6, 900},   {0, 0, 3, 2},
                          {0, 0, 1, 1},     {100, 50, 1100, 850}, {0, 0, 7919, 13}, {-5, -5, 0, 0}};
    for (const Rect& r : rects)
        for (int n = 1; n <= 33; ++n) {
            const RectList parts = r.splitIntoParts(n);
            // The count holds even when n exceeds the number of pixels. The 1 x 1 Rect is split
            // into as many as 33 parts, so at least 32 of those must be empty.
            ASSERT_EQ(parts.size(), static_cast<std::size_t>(n)) << r << " n=" << n;
            expectExactTiling(r, parts);
        }
    // A thin Rect may give empty parts, still exactly n of them.
    const RectList thin = Rect(0, 0, 2, 1).splitIntoParts(5);
    EXPECT_EQ(thin.size(), 5u);
    expectExactTiling(Rect(0, 0, 2, 1), thin);
    // More parts than the grid can hold: one part holds everything, the rest are empty.
    const RectList crowded = Rect(0, 0, 3, 2).splitIntoParts(8);
    ASSERT_EQ(crowded.size(), 8u);
    EXPECT_EQ(crowded.front(), Rect(0, 0, 3, 2));
}

TEST(Rect, SplitIntoTilesFromBottomLeft) {
    // Tiles are laid from the left and bottom edges, so the cut-off ones end up at the top and
    // right. A height of 120 gives a full row from 20 to 120 first, then the 20 rows above it.
    const RectList expected = {{0, 20, 100, 120}, {100, 20, 200, 120}, {200, 20, 250, 120},
                               {0, 0, 100, 20},   {100, 0, 200, 20},   {200, 0, 250, 20}};
    EXPECT_EQ(Rect(0, 0, 250, 120).splitIntoTiles(100), expected);
    EXPECT_EQ(Rect(10, 10, 20, 20).splitIntoTiles(10), (RectList{Rect(10, 10, 20, 20)}));
    EXPECT_TRUE(Rect(0, 0, 0, 50).splitIntoTiles(10).empty());
    // Near the ends of the 32-bit range: corners stay exact, spans too wide have no tiles.
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(Rect(max - 150, max - 50, max, max).splitIntoTiles(100),
              (RectList{Rect(max - 150, max - 50, max - 50, max), Rect(max - 50, max - 50, max, max)}));
    // The span from min to max is 2^32 - 1, which does not fit a signed 32-bit integer. Such a
    // Rect yields an empty list, in either direction.
    EXPECT_TRUE(Rect(min, 0, max, 10).splitIntoTiles(100).empty());
    EXPECT_TRUE(Rect(0, min, 10, max).splitIntoTiles(100).empty());
    EXPECT_TRUE(Rect(0, 0, 50, 0).splitIntoTiles(10).empty());
    EXPECT_EQ(Rect(0, 0, 5, 5).splitIntoTiles(0), (RectList{Rect(0, 0, 5, 5)})); // no division by zero
    for (int side : {1, 7, 64, 1000}) {
        const Rect r(-13, 17, 301, 250);
        const RectList tiles = r.splitIntoTiles(side);
        // The expected count is the rounded-up quotient in each direction. At side 64 the 314 x
        // 233 Rect needs 5 columns and 4 rows, so 20 tiles.
        EXPECT_EQ(tiles.size(), static_cast<std::size_t>(((r.width() + side - 1) / side) *
                                                         ((r.height() + side - 1) / side)));
        expectExactTiling(r, tiles);
    }
}

TEST(Rect, SplitIntoStrips) {
    // The strip height is the whole quotient, 10 / 3 = 3, and the last strip takes the remaining 4
    // rows.
    EXPECT_EQ(Rect(0, 0, 5, 10).splitIntoStrips(3), (RectList{{0, 0, 5, 3}, {0, 3, 5, 6}, {0, 6, 5, 10}}));
    // With fewer rows than strips the quotient is 0. The first two strips are empty at the top
    // edge and the last holds both rows, so the count still matches the request.
    EXPECT_EQ(Rect(0, 7, 5, 9).splitIntoStrips(3), (RectList{{0, 7, 5, 7}, {0, 7, 5, 7}, {0, 7, 5, 9}}));
    EXPECT_EQ(Rect(1, 2, 3, 4).splitIntoStrips(1), (RectList{Rect(1, 2, 3, 4)}));
    EXPECT_EQ(Rect(1, 2, 3, 4).splitIntoStrips(0), (RectList{Rect(1, 2, 3, 4)}));
}

TEST(Rect, SubtractRect) {
    // The four pieces go round the hole like a pinwheel: top, right, bottom, left. Each one takes
    // one corner of the outer Rect, so none of them overlap: the top piece ends at x = 6, where
    // the right piece begins.
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {3, 3, 6, 6}),
              (RectList{{0, 0, 6, 3}, {6, 0, 10, 6}, {3, 6, 10, 10}, {0, 3, 3, 10}}));
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {20, 20, 30, 30}), (RectList{Rect(0, 0, 10, 10)}));
    EXPECT_TRUE(subtractRect({0, 0, 10, 10}, {-1, -1, 11, 11}).empty());
    // An empty first operand leaves nothing, even though the second one misses it. The disjoint
    // case above returns the first operand whole.
    EXPECT_TRUE(subtractRect({5, 5, 5, 10}, {20, 20, 30, 30}).empty());
    EXPECT_EQ(subtractRect({0, 0, 10, 10}, {5, -5, 15, 15}), (RectList{Rect(0, 0, 5, 10)}));

    // Brute force: pieces are disjoint and cover exactly a \ b.
    const Rect as[] = {{0, 0, 10, 10}, {2, 1, 9, 7}};
    for (const Rect& a : as)
        for (int l = -2; l < 12; l += 3)
            for (int t = -2; t < 12; t += 4)
                for (int w = 1; w < 14; w += 4)
                    for (int h = 1; h < 14; h += 5) {
                        const Rect b(l, t, l + w, t + h);
                        const RectList pieces = subtractRect(a, b);
                        // The scan starts before both Rects' left and top edges and runs past
                        // their right and bottom edges, so pieces that spill outside are caught as
                        // well.
                        for (int y = -3; y < 13; ++y)
                            for (int x = -3; x < 13; ++x) {
                                // Counting instead of setting a flag makes overlaps visible: a
                                // pixel held by two pieces gives 2, a missed one 0.
                                int covered = 0;
                                for (const Rect& p : pieces)
                                    covered += p.contains({x, y});
                                const bool want = a.contains({x, y}) && !b.contains({x, y});
                                ASSERT_EQ(covered, want ? 1 : 0)
                                    << a << " - " << b << " at " << x << "," << y;
                            }
                    }
}

TEST(Rect, WrappedPieces) {
    const Rect b(0, 0, 100, 100);
    EXPECT_EQ(b.wrappedPieces({90, -5, 110, 5}),
              (RectList{{90, 95, 100, 100}, {90, 0, 100, 5}, {0, 95, 10, 100}, {0, 0, 10, 5}}));
    // A request of 120 columns on a period of 100 becomes the full range 0 to 100 once, rather
    // than pieces that overlap.
    EXPECT_EQ(b.wrappedPieces({-50, 10, 70, 20}), (RectList{Rect(0, 10, 100, 20)}));
    EXPECT_EQ(b.wrappedPieces({210, 310, 220, 320}), (RectList{Rect(10, 10, 20, 20)}));
    EXPECT_TRUE(b.wrappedPieces({5, 5, 5, 50}).empty());
    EXPECT_TRUE(Rect(0, 0, 0, 10).wrappedPieces({1, 1, 5, 5}).empty()); // empty period
    // A right edge exactly on the period wraps with an empty second piece.
    EXPECT_EQ(b.wrappedPieces({90, 10, 100, 20}), (RectList{{90, 10, 100, 20}, {0, 10, 0, 20}}));

    // Brute force: every wrapped pixel of a request narrower than the period is covered once.
    const Rect p(10, -20, 47, 9); // 37 x 29, not at 0
    // These cover a request that crosses the left and bottom edges of p, one past its right and
    // bottom, one several periods away, and one that fits inside.
    const Rect requests[] = {{0, 0, 5, 5}, {40, 5, 60, 30}, {-100, -100, -80, -95}, {12, -19, 45, 8}};
    for (const Rect& req : requests) {
        const RectList pieces = p.wrappedPieces(req);
        std::set<std::pair<int, int>> wanted;
        for (int y = req.top; y < req.bottom; ++y)
            for (int x = req.left; x < req.right; ++x)
                wanted.insert({p.left + positiveModulo(x - p.left, p.width()),
                               p.top + positiveModulo(y - p.top, p.height())});
        // The multiset keeps repeated pixels, so overlapping pieces make it larger than wanted.
        // Comparing the distinct pixels afterwards shows that they are also the right ones.
        std::multiset<std::pair<int, int>> got;
        for (const Rect& piece : pieces) {
            EXPECT_TRUE(piece.isInside(p)) << piece;
            for (int y = piece.top; y < piece.bottom; ++y)
                for (int x = piece.left; x < piece.right; ++x)
                    got.insert({x, y});
        }
        EXPECT_EQ(got.size(), wanted.size()) << req;
        const std::set<std::pair<int, int>> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct, wanted) << req;
    }
}

TEST(Rect, WrappedDistances) {
    const Rect b(0, 0, 100, 50);
    struct Case {
        DoublePoint a, p;
        DoublePoint offset;
    } cases[] = {
        {{5, 5}, {95, 5}, {10, 0}},    {{95, 5}, {5, 5}, {-10, 0}},
        {{5, 45}, {5, 5}, {0, -10}},   {{2, 2}, {98, 48}, {4, 4}},
        {{50, 25}, {40, 20}, {10, 5}}, {{0, 0}, {50, 0}, {-50, 0}}, // tie keeps (0,0) candidate
    };
    // The offset runs from the nearest copy of p to a. For 5 and 95 the plain difference is -90,
    // and one period of 100 turns it into 10. At exactly half a period, -50 and 50 are equally
    // near and the unshifted -50 wins.
    for (const auto& c : cases) {
        EXPECT_EQ(b.wrappedOffset(c.a, c.p), c.offset) << c.a.x << "," << c.a.y;
        EXPECT_DOUBLE_EQ(b.wrappedDistanceSquared(c.a, c.p),
                         c.offset.x * c.offset.x + c.offset.y * c.offset.y);
    }
    // The returned copy may lie outside the Rect: 95 - 100 = -5 and 48 - 50 = -2 are closest to
    // (5, 5).
    EXPECT_EQ(b.nearestWrappedPoint({5, 5}, {95, 48}), (DoublePoint{-5, -2}));
    EXPECT_EQ(b.nearestWrappedPoint({50, 25}, {60, 30}), (DoublePoint{60, 30}));
}

// The wrap as std::fmod gives it, which the fast remainder must match bit for bit.
static double wrapByFmod(double x, double period) {
    // std::fmod keeps the sign of x, so -23 with period 10 gives -3 and needs one period added to
    // become 7.
    double r = std::fmod(x, period);
    if (r < 0.0)
        r += period;
    if (r < 0.0)
        return 0.0;
    // Adding the period to a tiny negative remainder can round to the period itself, which the cap
    // prevents. The argument order matters for infinite or NaN input: std::min returns its first
    // argument when the comparison is false, so NaN passes through.
    return std::min(r, period - 1e-6);
}

static bool sameBits(double a, double b) {
    // Comparing bytes tells 0.0 from -0.0, which == would not. Two NaNs count as equal whatever
    // their bits.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Numeric, WrapCoordinateMatchesFmodBitForBit) {
    const double periods[] = {1.0, 0.1, 7.3, 37.25, 100.0 / 3.0, 1e-300, 1e300};
    std::vector<double> xs = {0.0,         -0.0,   1e-310,
                              -1e-310,     1e15,   -1e15,
                              1e300,       -1e300, std::numeric_limits<double>::infinity(),
                              std::nan("")};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-20000.0, 20000.0);
    for (int i = 0; i < 4000; ++i)
        xs.push_back(spread(random));
    for (const double period : periods) {
        // Whole counts of the period and their neighbours, where the quotient rounds either way.
        for (int k = -300; k <= 300; k += 7) {
            // The list keeps growing, so points made for one period are also tried with the
            // periods after it. The two neighbours sit one representable step to either side of
            // the computed multiple.
            const double at = k * period;
            xs.push_back(at);
            xs.push_back(std::nextafter(at, 1e308));
            xs.push_back(std::nextafter(at, -1e308));
        }
        for (const double x : xs)
            EXPECT_TRUE(sameBits(wrapCoordinate(x, period), wrapByFmod(x, period)))
                << x << " mod " << period << ": " << wrapCoordinate(x, period) << " vs "
                << wrapByFmod(x, period);
    }
}

TEST(Numeric, WrapCoordinateAndPositiveModulo) {
    struct Case {
        double x, period, expected;
    } cases[] = {{-0.5, 10, 9.5}, {10, 10, 0}, {25, 10, 5}, {-10, 10, 0}, {3.25, 10, 3.25}, {-23, 10, 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(wrapCoordinate(c.x, c.period), c.expected) << c.x;
    const double justBelow = std::nextafter(10.0, 0.0);
    // The result stays 1e-6 below the period. Both the double just under 10 and -1e-300, which
    // becomes 10 when the period is added, would otherwise land above that limit.
    EXPECT_LE(wrapCoordinate(justBelow, 10.0), 10.0 - 1e-6);
    EXPECT_LE(wrapCoordinate(-1e-300, 10.0), 10.0 - 1e-6);
    EXPECT_GE(wrapCoordinate(-1e-300, 10.0), 0.0);

    struct ICase {
        int a, b, expected;
    } ints[] = {{-1, 5, 4}, {5, 5, 0}, {0, 5, 0}, {12, 5, 2}, {-10, 5, 0}, {-11, 5, 4}};
    for (const auto& c : ints)
        EXPECT_EQ(positiveModulo(c.a, c.b), c.expected) << c.a;
}

TEST(Numeric, NearestEvenStep) {
    // The length is cut into a whole number of equal steps, choosing the size nearest the wish.
    // For 100 and 30, three steps of 33.3 miss by 3.3 and four of 25 miss by 5. The last argument
    // is the least count: 10 with a wish of 20 still gets 3 steps.
    EXPECT_DOUBLE_EQ(nearestEvenStep(100, 30, 1), 100.0 / 3);
    EXPECT_DOUBLE_EQ(nearestEvenStep(100, 40, 1), 100.0 / 3);
    EXPECT_DOUBLE_EQ(nearestEvenStep(24, 10, 1), 8.0); // tie: the larger count
    EXPECT_DOUBLE_EQ(nearestEvenStep(10, 20, 3), 10.0 / 3);
    EXPECT_DOUBLE_EQ(nearestEvenStep(90, 30, 1), 30.0);
}

TEST(Numeric, SolveQuadratic) {
    struct Case {
        double a, b, c;
        int count;
        double x1, x2;
    } cases[] = {
        {0, 0, 1, -1, 0, 0}, {1, 0, 1, 0, 0, 0},    {1, -2, 1, 1, 1, 1},  {1, 0, -4, 2, 2, -2},
        {0, 2, -6, 1, 3, 0}, {2, -2, -4, 2, 2, -1}, {-1, 0, 9, 2, -3, 3},
    };
    for (const auto& c : cases) {
        // The outputs start at 99 to prove that both are written even without a root. Unused ones
        // become 0, while a double root fills both. A count of -1 marks an equation with no
        // unknown left, and the root with the plus sign comes first: for -1, 0, 9 it is 6 / -2 =
        // -3.
        double x1 = 99, x2 = 99;
        EXPECT_EQ(solveQuadratic(c.a, c.b, c.c, x1, x2), c.count) << c.a << " " << c.b << " " << c.c;
        EXPECT_DOUBLE_EQ(x1, c.x1);
        EXPECT_DOUBLE_EQ(x2, c.x2);
    }
}
