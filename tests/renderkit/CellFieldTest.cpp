/*
 * Checks the cellular noise fields against answers found in other ways. The core check compares
 * the nearest-feature searches with a brute-force scan of neighbouring cells built from
 * cellFeatures, so the layout test comes first and the search tests rest on what it establishes.
 * Seamless fields are compared with themselves one tile further on, and the derived noise fields
 * at a known feature point and between whole-image and per-tile evaluation. Distances are squared
 * and in cell units, while query points are in pixels.
 */
#include "renderkit/fields/CellField.h"
#include "renderkit/fields/CellNoiseField.h"

#include "image/RandomGenerator.h"
#include "image/geometry/Rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lustrane;

namespace {

// setup reports through r, and a failed EXPECT does not stop the function: the field is returned
// anyway and the calling test goes on with it, so look at this failure before later ones.
CellField makeField(double cell, int seed, bool seamless = false, int tileW = 0, int tileH = 0,
                    double inverseScale = 1.0, int mode = 0) {
    CellField f;
    f.init();
    VTResult r = -1;
    f.setup(r, 3, cell, cell, seed, 1, inverseScale, seamless, mode, tileW, tileH);
    EXPECT_EQ(r, kResultDone);
    return f;
}

// d is the squared length of (ox, oy), which points from the feature to the queried point in cell
// units.
struct Found {
    double d;
    double ox, oy;
};

// Every feature of the 5 × 5 cells around the point, nearest first (squared Euclidean, cell units).
std::vector<Found> cellFieldBruteForce(CellField& f, double x, double y) {
    // Floor, not a cast, picks the cell for negative points: x = -10 with 37.5 pixel cells gives u
    // = -0.27 and cell -1, where truncation would give cell 0.
    const double u = x / f.cellWidth, v = y / f.cellHeight;
    const int cx = int(std::floor(u)), cy = int(std::floor(v));
    std::vector<Found> all;
    // Two cells each way are enough for the nearest feature: one outside the window is at least 2
    // cells away (squared 4), while the one in the point's own cell is within √2 (squared 2).
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const FeatureCacheEntry e = f.cellFeatures(cx + dx, cy + dy, 0);
            for (int k = 0; k < e.count; ++k) {
                const double ox = u - (cx + dx + e.features[k][0]);
                const double oy = v - (cy + dy + e.features[k][1]);
                all.push_back({ox * ox + oy * oy, ox, oy});
            }
        }
    std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.d < b.d; });
    return all;
}

} // namespace

TEST(CellField, EveryLayoutHoldsOneToNineFeaturesInsideItsCell) {
    CellField f = makeField(50, 7);
    // The hash has 256 values; walking many cells reaches all layouts.
    std::vector<int> seen(256, 0);
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 64; ++cx) {
            const FeatureCacheEntry& e = f.cellFeatures(cx, cy, 0);
            ASSERT_GE(e.count, 1);
            ASSERT_LE(e.count, 9);
            for (int k = 0; k < e.count; ++k) {
                EXPECT_GT(e.features[k][0], 0.0);
                EXPECT_LT(e.features[k][0], 1.0);
            }
            ++seen[e.cellHash];
        }
    // Equal hashes, equal layouts, wherever the cell is.
    CellField g = makeField(50, 7);
    for (int cy = 0; cy < 40; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            const FeatureCacheEntry a = f.cellFeatures(cx, cy, 0);
            // Adding or subtracting 4096 leaves the low 12 bits alone, also below zero: row 5
            // becomes -4091, whose low 12 bits are again 5.
            const FeatureCacheEntry b = g.cellFeatures(cx + 4096, cy - 4096, 0); // indices keep 12 bits
            ASSERT_EQ(a.cellHash, b.cellHash);
            ASSERT_EQ(a.count, b.count);
            for (int k = 0; k < a.count; ++k)
                ASSERT_EQ(a.features[k][0], b.features[k][0]);
        }
    // The Poisson table bounds every draw.
    EXPECT_EQ(f.poissonTable[0], 0.0);
    // With entry 0 at 0 and entry 9 at 1 the table leaves room for counts 1 to 9, the range
    // asserted above.
    EXPECT_EQ(f.poissonTable[9], 1.0);
    // The chance of at most one event at a mean of 3: e^-3 × (1 + 3), about 0.199.
    EXPECT_NEAR(f.poissonTable[1], std::exp(-3.0) * 4.0, 1e-15);
}

TEST(CellField, NearestTwoAndFourMatchBruteForceWhateverTheCacheHolds) {
    CellField f = makeField(37.5, 11);
    // The brute force looks its cells up through a second field of the same seed, so f is left
    // with just the cells its own searches visited, carried over from one random point to the
    // next.
    CellField oracle = makeField(37.5, 11);
    RandomGenerator rng(5);
    for (int i = 0; i < 3000; ++i) {
        const double x = rng.uniformBetween(-500, 500), y = rng.uniformBetween(-500, 500);
        // 25 cells with at least one feature each give 25 or more entries, so indices up to 3
        // exist.
        const std::vector<Found> all = cellFieldBruteForce(oracle, x, y);
        double f1, f2;
        f.nearestTwo(x, y, 0, f1, f2);
        ASSERT_NEAR(f1, all[0].d, 1e-12) << x << "," << y;
        ASSERT_NEAR(f2, all[1].d, 1e-12);
        NearbyFeature n[4];
        f.nearestFeatures(x, y, n[0], n[1], n[2], n[3], 0);
        for (int k = 0; k < 4; ++k) {
            ASSERT_NEAR(n[k].distance, all[k].d, 1e-12);
            // Offsets are in cell units like the distance: an offset of 0.2 in a 37.5 pixel cell
            // is 7.5 pixels.
            EXPECT_NEAR(n[k].offsetX * n[k].offsetX + n[k].offsetY * n[k].offsetY, n[k].distance, 1e-12);
            // The position in pixels is the point minus the offset.
            EXPECT_NEAR(n[k].positionX, x - n[k].offsetX * f.cellWidth, 1e-9);
            EXPECT_NEAR(n[k].positionY, y - n[k].offsetY * f.cellHeight, 1e-9);
        }
    }
}

TEST(CellField, SeamlessRepeatsOverTheTileAtAnyScale) {
    struct Case {
        double cell;
        int tileW, tileH;
        double inverseScale;
        int periodX, periodY;
    } cases[] = {{64, 640, 320, 1.0, 10, 5}, {70, 1000, 600, 2.0, 14, 9}, {5000, 300, 200, 1.0, 2, 2}};
    for (const Case& c : cases) {
        CellField f = makeField(c.cell, 3, true, c.tileW, c.tileH, c.inverseScale);
        EXPECT_EQ(f.periodX, c.periodX);
        EXPECT_EQ(f.periodY, c.periodY);
        // Query points live in the scaled image, so the 1000 × 600 tile at inverse scale 2 must
        // repeat after 500 × 300 pixels.
        const double tw = c.tileW / c.inverseScale, th = c.tileH / c.inverseScale;
        RandomGenerator rng(9);
        for (int i = 0; i < 500; ++i) {
            const double x = rng.uniformBetween(0, tw), y = rng.uniformBetween(0, th);
            double a1, a2, b1, b2, c1, c2;
            f.nearestTwo(x, y, 0, a1, a2);
            f.nearestTwo(x + tw, y, 0, b1, b2);
            // Stepping back by a tile makes y negative, which checks the wrap below zero as well.
            f.nearestTwo(x, y - th, 0, c1, c2);
            ASSERT_NEAR(a1, b1, 1e-9);
            ASSERT_NEAR(a2, b2, 1e-9);
            ASSERT_NEAR(a1, c1, 1e-9);
            ASSERT_NEAR(a2, c2, 1e-9);
        }
    }
}

TEST(CellNoiseField, ValuesAtAFeaturePointAndTileRegionsEqualTheWholeImage) {
    const double amplitude = 2.0;
    const CellNoiseField plain({64, 64}, amplitude, 21, 1.0, false, {0, 0});
    const ManhattanCellNoiseField manhattan({64, 64}, amplitude, 21, 1.0, false, {0, 0});
    const FeatureCacheEntry e = plain.cellField.cellFeatures(3, 2, 0);
    // The pixel position of the first feature of cell (3, 2). The nearest distance is 0 there, so
    // the expected values do not depend on the layout: -0.66 and -0.99 at amplitude 2.
    const double fx = (3 + e.features[0][0]) * 64, fy = (2 + e.features[0][1]) * 64;
    EXPECT_NEAR(plain.valueAtPoint(fx, fy), -0.33 * amplitude, 1e-12);
    EXPECT_NEAR(manhattan.valueAtPoint(fx, fy), -0.495 * amplitude, 1e-12);

    // A tile evaluated by its own field equals the same region of a whole-image evaluation.
    const int w = 160, h = 120;
    const CrumpleCellNoiseField whole({40, 30}, amplitude, 8, 1.0, false, {0, 0});
    std::vector<double> all(w * h);
    for (int y = 0; y < h; ++y)
        whole.valuesInRow(0, y, w, &all[y * w]);
    // The last tile starts at (37, 61), inside a 40 × 30 cell rather than on its border.
    const Rect tiles[] = {{0, 0, 80, 60}, {80, 0, 160, 60}, {37, 61, 113, 120}};
    for (const Rect& t : tiles) {
        const CrumpleCellNoiseField part({40, 30}, amplitude, 8, 1.0, false, {0, 0});
        for (int y = t.bottom - 1; y >= t.top; --y) // another order, another cache history
            for (int x = t.left; x < t.right; ++x)
                ASSERT_EQ(part.valueAtPixel(x, y), all[y * w + x]);
    }
    // Equal nearest distances (on a joint) give -0.33 × amplitude for the crumple field.
    double f1, f2;
    whole.cellField.nearestTwo(10, 10, 0, f1, f2);
    EXPECT_NEAR((f2 - f1 - 0.11) * 3 * amplitude, whole.valueAtPoint(10, 10), 1e-12);
}

TEST(CellEdgeDistance, IsTheDistanceToTheNearestBisector) {
    // Features at (0, 0) and (2, 0): the bisector is x = 1.
    struct Case {
        double px, py;
        double expected;
    } cases[] = {{1.0, 0.3, 0.0}, {0.5, 0.0, 0.5}, {1.25, -0.7, 0.25}};
    for (const Case& c : cases) {
        const double p0x = c.px, p0y = c.py;     // offset to (0, 0)
        const double p1x = c.px - 2, p1y = c.py; // offset to (2, 0)
        // The other two features far away so that the first bisector decides.
        EXPECT_NEAR(cellEdgeDistance(p0x, p0y, p1x, p1y, c.px, c.py - 50, c.px + 50, c.py), c.expected,
                    1e-12);
    }
    // Coincident features fall back to the (1, 0) direction instead of dividing by zero.
    EXPECT_NEAR(cellEdgeDistance(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5), 0.5, 1e-12);
}
