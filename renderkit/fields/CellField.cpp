/*
 * Computes cellular noise: distances from a point to the nearest of randomly scattered features.
 * setup must run first; it fixes the cell size and the metric and draws 256 feature lists, one for
 * each hash value. A query converts the point to cell units, searches its own cell, then the eight
 * around it, passing over a neighbour whose bound is no smaller than the farthest distance still
 * kept. nearestTwo and nearestTwoAlongRow give the two smallest distances, nearestFeatures
 * describes the four nearest features, and cellEdgeDistance turns four offsets into a distance to
 * the cell border.
 */
#include "renderkit/fields/CellField.h"

#include "image/RandomGenerator.h"
#include "image/geometry/Rect.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <emmintrin.h>

namespace lustrane {

namespace {

// Stands for "no feature found". A feature in the 3 by 3 block is at most 2 cells away on each
// axis, so real distances reach 8 at most, even squared.
constexpr double kEmpty = 100000.0;
// The hash tables index 0 .. 255.
constexpr std::int32_t kHashCount = 256;

// The cast cuts toward zero, so negative fractions need a step down: -0.25 casts to 0, which is
// greater, and gives -1. v must fit in 32 bits.
std::int32_t floorInt(double v) {
    const auto i = static_cast<std::int32_t>(v);
    return double(i) > v ? i - 1 : i;
}

// A cell next to the one holding the point, and the squared distance from the point (fu, fv in its
// own cell) to that cell's nearest edge: no feature there can be closer than that.
struct NeighbourCell {
    int dx, dy;
    double bound;
};

// nearestFeatures relies on this order: it numbers the cells from 1 and takes the even numbers for
// those sharing a side. With fu = 0.2 and fv = 0.5 the left cell gets the bound 0.04 and the right
// one 0.64.
inline std::array<NeighbourCell, 8> neighbourCells(double fu, double fv) {
    const double gu = 1.0 - fu;
    const double gv = 1.0 - fv;
    return {{
        {-1, -1, fu * fu + fv * fv},
        {-1, 0, fu * fu},
        {-1, 1, fu * fu + gv * gv},
        {0, -1, fv * fv},
        {1, -1, gu * gu + fv * fv},
        {1, 0, gu * gu},
        {1, 1, gu * gu + gv * gv},
        {0, 1, gv * gv},
    }};
}

// Folds a cell's two nearest (m1 <= m2) into the two nearest so far.
inline void mergeTwoNearest(double m1, double m2, double& f1, double& f2) {
    if (f1 > m1) {
        // f2 must be settled while f1 still holds the old nearest. Merging 0.1 and 0.3 into 0.2
        // and 0.5 gives 0.1 and 0.2.
        f2 = f1 > m2 ? m2 : f1;
        f1 = m1;
    } else {
        f2 = f2 > m1 ? m1 : f2;
    }
}

// The four nearest features so far: distance, cell (0 the point's own, 1 + n the neighbour n)
// and feature. On equal distances the feature of the higher-numbered cell goes first, and within
// a cell the earlier feature: the order a merge cell by cell in that numbering gives.
struct FourNearest {
    double distance[4] = {kEmpty, kEmpty, kEmpty, kEmpty};
    int cellOf[4] = {-1, -1, -1, -1};
    int featureOf[4] = {-1, -1, -1, -1};

    void offer(double d, int c, int k) {
        // The negated test also turns away a NaN. Ties are settled by cell number because
        // nearestFeatures does not visit the cells in numerical order.
        if (!(d <= distance[3]) || (d == distance[3] && cellOf[3] >= c))
            return;
        int at = 0;
        while (at < 3 && (distance[at] < d || (distance[at] == d && cellOf[at] >= c)))
            ++at;
        // Moved down from the last; written out, as a loop becomes a library call.
        if (at <= 2)
            move(2, 3);
        if (at <= 1)
            move(1, 2);
        if (at == 0)
            move(0, 1);
        distance[at] = d, cellOf[at] = c, featureOf[at] = k;
    }

private:
    void move(int from, int to) {
        distance[to] = distance[from], cellOf[to] = cellOf[from], featureOf[to] = featureOf[from];
    }
};

} // namespace

void CellField::setup(VTResult& result, std::int32_t mean, double cellWidth_, double cellHeight_,
                      std::int32_t seed, std::int32_t /*octaves*/, double inverseScale, bool seamless_,
                      std::int32_t distanceMode_, std::int32_t tileWidth_, std::int32_t tileHeight_) {
    seamless = seamless_;
    tileWidth = tileWidth_;
    tileHeight = tileHeight_;
    distanceMode = distanceMode_;
    cellWidth = cellWidth_;
    cellHeight = cellHeight_;
    if (seamless) {
        // At least two cells each way, so that no cell is its own neighbour across the seam. A
        // tile 100 wide with cells 30 wide gets 3 columns of 33.3.
        periodX = std::max(2, int(std::floor(tileWidth / cellWidth + 0.5)));
        periodY = std::max(2, int(std::floor(tileHeight / cellHeight + 0.5)));
        cellWidth = double(tileWidth) / periodX;
        cellHeight = double(tileHeight) / periodY;
    }
    cellWidth /= inverseScale;
    cellHeight /= inverseScale;

    // Entry k is the Poisson chance of at most k features. Entry 0 is set to 0 and entry 9 to 1,
    // which keeps the search below within 1 to 9 for a p from 0 to 1; the chance of an empty cell
    // thus goes to cells with one feature.
    const double m = double(mean);
    poissonTable[0] = 0.0;
    for (int k = 1; k <= 8; ++k) {
        double sum = 0.0;
        double factorial = 1.0;
        for (int i = 0; i <= k; ++i) {
            if (i > 0)
                factorial *= i;
            sum += stableExp(-m) * stablePow(m, i) / factorial;
        }
        poissonTable[k] = sum;
    }
    poissonTable[9] = 1.0;

    hashTables = std::make_shared<DummyField>(seed);
    std::shared_ptr<FeatureCacheEntry[]> table(new FeatureCacheEntry[kHashCount]);
    for (std::int32_t h = 0; h < kHashCount; ++h) {
        FeatureCacheEntry& e = table[h];
        e.cellHash = h;
        // Seeded by the hash alone; the field's seed goes only into hashTables. The count is drawn
        // before the coordinates, and another order of draws would change the patterns.
        RandomGenerator g(h);
        const double p = g.uniform();
        // With a mean of 3, entries 1, 2 and 3 are about 0.199, 0.423 and 0.647: p = 0.5 stays at
        // 3 features, while p = 0.1 steps down to 1.
        int j = 3;
        while (p > poissonTable[j])
            ++j;
        while (p < poissonTable[j - 1])
            --j;
        e.count = j;
        for (int k = 0; k < j; ++k) {
            e.features[k][0] = g.uniformBetween(0.0, 1.0);
            e.features[k][1] = g.uniformBetween(0.0, 1.0);
        }
    }
    featureTable = std::move(table);
    result = kResultDone;
}

// Mode 0 leaves out the root, so it yields squared distances, while modes 1 and 2 yield plain
// ones. An unknown mode makes every distance 0.
double CellField::distance(double dx, double dy) const {
    switch (distanceMode) {
    case 0:
        return dx * dx + dy * dy;
    case 1:
        return std::fabs(dx) + std::fabs(dy);
    case 2:
        return std::max(std::fabs(dx), std::fabs(dy));
    default:
        return 0.0;
    }
}

// px and py count from this cell's corner, so they may lie outside 0 to 1 when the cell is a
// neighbour. With a single feature m2 stays kEmpty.
void CellField::twoNearestInCell(const FeatureCacheEntry& cell, double px, double py, double& m1,
                                 double& m2) const {
    m1 = kEmpty;
    m2 = kEmpty;
    for (int k = 0; k < cell.count; ++k) {
        const double d = distance(cell.features[k][0] - px, cell.features[k][1] - py);
        if (d < m1) {
            m2 = m1;
            m1 = d;
        } else if (d < m2) {
            m2 = d;
        }
    }
}

void CellField::nearestTwo(double x, double y, std::int32_t octave, double& f1, double& f2) {
    // Each octave halves the cell size. The octave must lie in 0 to 30 for the shift to hold.
    const double scale = double(1 << octave);
    const double u = x / cellWidth * scale;
    const double v = y / cellHeight * scale;
    const std::int32_t cx = floorInt(u);
    const std::int32_t cy = floorInt(v);
    const double fu = u - cx;
    const double fv = v - cy;
    // The own cell comes first because its distances let the loop skip neighbours. If it has one
    // feature, f2 is still kEmpty and the first neighbour is searched in any case.
    twoNearestInCell(cellFeatures(cx, cy, octave), fu, fv, f1, f2);

    for (const NeighbourCell& n : neighbourCells(fu, fv)) {
        if (!(f2 > n.bound))
            continue;
        double m1, m2;
        // Subtracting dx and dy restates the point from the neighbour's corner: fu = 0.2 becomes
        // 1.2 as seen from the left cell.
        twoNearestInCell(cellFeatures(cx + n.dx, cy + n.dy, octave), fu - n.dx, fv - n.dy, m1, m2);
        mergeTwoNearest(m1, m2, f1, f2);
    }
}

namespace {

// The mode is fixed at compile time, so the inner loop needs no switch. The values must match
// CellField::distance, or rows would differ from single points.
template <int Mode> inline double modeDistance(double dx, double dy) {
    if (Mode == 0)
        return dx * dx + dy * dy;
    if (Mode == 1)
        return std::fabs(dx) + std::fabs(dy);
    if (Mode == 2)
        return std::max(std::fabs(dx), std::fabs(dy));
    return 0.0;
}

template <int Mode>
inline void twoNearest(const FeatureCacheEntry& cell, double px, double py, double& m1, double& m2) {
    m1 = kEmpty;
    m2 = kEmpty;
    for (int k = 0; k < cell.count; ++k) {
        const double d = modeDistance<Mode>(cell.features[k][0] - px, cell.features[k][1] - py);
        if (d < m1) {
            m2 = m1;
            m1 = d;
        } else if (d < m2) {
            m2 = d;
        }
    }
}

} // namespace

template <int Mode>
void CellField::rowNearestTwo(double x0, double y, std::int32_t count, double* f1out, double* f2out) {
    // block[1 + dy][1 + dx] holds the cell (cx + dx, cy + dy); a copy, so that later cache misses
    // cannot disturb it.
    FeatureCacheEntry block[3][3];
    bool loaded[3][3] = {};
    std::int32_t blockX = 0, blockY = 0;
    bool haveBlock = false;
    const double v = y / cellHeight;
    const std::int32_t cy = floorInt(v);
    const double fv = v - cy;
    // Fetches a cell on first use, so a neighbour ruled out by its bound costs no lookup.
    auto cell = [&](int dx, int dy) -> const FeatureCacheEntry& {
        if (!loaded[1 + dy][1 + dx]) {
            block[1 + dy][1 + dx] = cellFeatures(blockX + dx, blockY + dy, 0);
            loaded[1 + dy][1 + dx] = true;
        }
        return block[1 + dy][1 + dx];
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const double u = (x0 + i) / cellWidth;
        const std::int32_t cx = floorInt(u);
        // blockX starts at 0, so without haveBlock a row beginning in column 0 would never set
        // blockY. With cells 32 wide and x0 = 0, the flags are cleared at i = 0, 32, 64 and so on.
        if (!haveBlock || cx != blockX) {
            blockX = cx;
            blockY = cy;
            haveBlock = true;
            for (auto& row : loaded)
                for (bool& b : row)
                    b = false;
        }
        const double fu = u - cx;
        double f1, f2;
        twoNearest<Mode>(cell(0, 0), fu, fv, f1, f2);
        for (const NeighbourCell& n : neighbourCells(fu, fv)) {
            if (!(f2 > n.bound))
                continue;
            double m1, m2;
            twoNearest<Mode>(cell(n.dx, n.dy), fu - n.dx, fv - n.dy, m1, m2);
            mergeTwoNearest(m1, m2, f1, f2);
        }
        f1out[i] = f1;
        f2out[i] = f2;
    }
}

// Fills count entries of f1 and f2 with what nearestTwo gives at octave 0 for x0, x0 + 1 and so
// on. Modes outside 0 to 2 share instance 3, where every distance is 0.
void CellField::nearestTwoAlongRow(double x0, double y, std::int32_t count, double* f1, double* f2) {
    switch (distanceMode) {
    case 0:
        rowNearestTwo<0>(x0, y, count, f1, f2);
        break;
    case 1:
        rowNearestTwo<1>(x0, y, count, f1, f2);
        break;
    case 2:
        rowNearestTwo<2>(x0, y, count, f1, f2);
        break;
    default:
        rowNearestTwo<3>(x0, y, count, f1, f2);
        break;
    }
}

// Uses squared straight-line distance whatever distanceMode says, measured in cells of the given
// octave.
void CellField::nearestFeatures(double x, double y, NearbyFeature& n1, NearbyFeature& n2, NearbyFeature& n3,
                                NearbyFeature& n4, std::int32_t octave) {
    const double scale = double(1 << octave);
    const double u = x / cellWidth * scale;
    const double v = y / cellHeight * scale;
    const std::int32_t cx = floorInt(u);
    const std::int32_t cy = floorInt(v);
    const double fu = u - cx;
    const double fv = v - cy;

    // The outputs are made once at the end. The cells sharing a side come before the corners, so
    // that a corner is more often too far to be looked at.
    const std::array<NeighbourCell, 8> around = neighbourCells(fu, fv);
    static constexpr int kVisit[9] = {0, 2, 4, 6, 8, 1, 3, 5, 7};
    const FeatureCacheEntry* cells[9] = {};
    FourNearest best;
    for (const int c : kVisit) {
        const int dx = c == 0 ? 0 : around[c - 1].dx;
        const int dy = c == 0 ? 0 : around[c - 1].dy;
        if (c > 0 && !(best.distance[3] > around[c - 1].bound))
            continue;
        const FeatureCacheEntry& cell = cellFeatures(cx + dx, cy + dy, octave);
        cells[c] = &cell;
        const double px = fu - dx, py = fv - dy;
        // Two features at a time, each as (px − x)² + (py − y)²; a pair that cannot join the four
        // goes no further.
        const __m128d vx = _mm_set1_pd(px), vy = _mm_set1_pd(py);
        int k = 0;
        for (; k + 1 < cell.count; k += 2) {
            // Each load takes one feature's x and y. The unpacks regroup them, so ox holds both x
            // differences and oy both y differences, with feature k in lane 0 and k + 1 in lane 1.
            const __m128d a = _mm_loadu_pd(cell.features[k]);
            const __m128d b = _mm_loadu_pd(cell.features[k + 1]);
            const __m128d ox = _mm_sub_pd(vx, _mm_unpacklo_pd(a, b));
            const __m128d oy = _mm_sub_pd(vy, _mm_unpackhi_pd(a, b));
            const __m128d d = _mm_add_pd(_mm_mul_pd(ox, ox), _mm_mul_pd(oy, oy));
            // Less or equal, since a tie can still displace the fourth. When one lane passes, both
            // are offered and offer turns the other away if need be.
            if (!_mm_movemask_pd(_mm_cmple_pd(d, _mm_set1_pd(best.distance[3]))))
                continue;
            double pair[2];
            _mm_storeu_pd(pair, d);
            best.offer(pair[0], c, k);
            best.offer(pair[1], c, k + 1);
        }
        if (k < cell.count) {
            const double ox = px - cell.features[k][0];
            const double oy = py - cell.features[k][1];
            best.offer(ox * ox + oy * oy, c, k);
        }
    }

    NearbyFeature* out[4] = {&n1, &n2, &n3, &n4};
    for (int i = 0; i < 4; ++i) {
        NearbyFeature& f = *out[i];
        f = NearbyFeature();
        f.distance = best.distance[i];
        const int c = best.cellOf[i];
        if (c < 0)
            continue;
        const int dx = c == 0 ? 0 : around[c - 1].dx;
        const int dy = c == 0 ? 0 : around[c - 1].dy;
        const FeatureCacheEntry& cell = *cells[c];
        const int k = best.featureOf[i];
        f.offsetX = (fu - dx) - cell.features[k][0];
        f.offsetY = (fv - dy) - cell.features[k][1];
        f.featureId = cell.cellHash + k;
        // Wrapping gives a feature the same position from both sides of the seam, so that position
        // may lie a tile away from the point, while the offsets stay local. The period doubles
        // with each octave: 3 columns at octave 0 are 6 at octave 1, where column 6 becomes 0.
        const std::int32_t column = seamless ? positiveModulo(cx + dx, periodX << octave) : cx + dx;
        const std::int32_t row = seamless ? positiveModulo(cy + dy, periodY << octave) : cy + dy;
        // At octave 0 the division by 1 would change nothing.
        f.positionX = (cell.features[k][0] + column) * cellWidth;
        f.positionY = (cell.features[k][1] + row) * cellHeight;
        if (octave != 0) {
            f.positionX /= scale;
            f.positionY /= scale;
        }
    }
}

// Takes offsets as point minus feature, p0 being the nearest feature, and returns the distance
// from the point to the closest of the three bisectors. Each distance is the midpoint of two
// offsets projected on the unit normal: (0.1, 0) and (-0.5, 0) have the midpoint (-0.2, 0) and the
// normal (1, 0), which gives 0.2.
double cellEdgeDistance(double p0x, double p0y, double p1x, double p1y, double p2x, double p2y, double p3x,
                        double p3y) {
    // The bisector with a feature at offset (ox, oy): its normal, (1, 0) for a coincident
    // feature, and the distance along it.
    const auto scalarDistance = [&](double ox, double oy) {
        double dx = p0x - ox;
        double dy = p0y - oy;
        const double n = std::sqrt(dx * dx + dy * dy);
        if (n < 1e-10) {
            dx = 1.0;
            dy = 0.0;
        } else {
            dx /= n;
            dy /= n;
        }
        return std::fabs(dx * (p0x + ox) * 0.5 + dy * (p0y + oy) * 0.5);
    };
    // The first two bisectors in two lanes, with the same operations in the same order.
    const __m128d ox = _mm_set_pd(p2x, p1x), oy = _mm_set_pd(p2y, p1y);
    const __m128d x0 = _mm_set1_pd(p0x), y0 = _mm_set1_pd(p0y), half = _mm_set1_pd(0.5);
    const __m128d dx = _mm_sub_pd(x0, ox), dy = _mm_sub_pd(y0, oy);
    const __m128d n = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
    const __m128d coincident = _mm_cmplt_pd(n, _mm_set1_pd(1e-10));
    // The division runs in both lanes even where n is 0; the mask then drops that quotient and
    // puts in 1 for ux and 0 for uy.
    const __m128d ux =
        _mm_or_pd(_mm_and_pd(coincident, _mm_set1_pd(1.0)), _mm_andnot_pd(coincident, _mm_div_pd(dx, n)));
    const __m128d uy = _mm_andnot_pd(coincident, _mm_div_pd(dy, n));
    const __m128d along = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(ux, _mm_add_pd(x0, ox)), half),
                                     _mm_mul_pd(_mm_mul_pd(uy, _mm_add_pd(y0, oy)), half));
    double e[2];
    // -0.0 has only its sign bit set, so andnot clears the sign in both lanes, as fabs does in the
    // scalar version.
    _mm_storeu_pd(e, _mm_andnot_pd(_mm_set1_pd(-0.0), along));
    double best = e[0];
    best = std::min(best, e[1]);
    return std::min(best, scalarDistance(p3x, p3y));
}

} // namespace lustrane
