/*
 * Sorts points into bins so that spacing tests and radius searches look only at bins near the
 * query. A subclass constructor sizes the bins from spacing and capacity and allocates them; add
 * then fills them, and isTooClose and pointsNear read them. Both queries let binsCovering gather
 * candidates into m_scratch, then measure each point through distanceSquared or offset, so the
 * subclass alone decides whether the area wraps. Since both refill m_scratch, two queries on one
 * grid must not run at the same time.
 */
#include "renderkit/fields/AccelerationGrid.h"

#include "image/BadAllocation.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// floor(v) as a bin index, kept far inside the int range so that a query far off the grid
// cannot overflow the conversion or the index arithmetic after it.
std::int32_t floorIndex(double v) {
    // With indices held to ±2^29, the widest span, from −2^29 to 2^29 + 1, is about 2^30 and still
    // fits 32 bits.
    constexpr double kLimit = 1 << 29;
    const double f = std::floor(v);
    if (!(f > -kLimit)) // also catches NaN
        return -static_cast<std::int32_t>(kLimit);
    if (f > kLimit)
        return static_cast<std::int32_t>(kLimit);
    return static_cast<std::int32_t>(f);
}

// ceil(v) as a bin count of at least 1; counts beyond what an image can index are refused.
std::int32_t binCount(double v) {
    const double c = std::ceil(v);
    // Negated so that infinity and NaN are refused too: a zero radius gives a bin side of 0, and
    // the quotient is then one or the other.
    if (!(c < 1 << 28))
        throw BadAllocation();
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(c));
}

DoublePoint toPoint(const Vector2<double>& v) {
    return {v.x, v.y};
}

} // namespace

// Subclasses must size bins from the clamped m_capacity, not from the raw argument, or side and
// capacity would disagree.
AccelerationGrid::AccelerationGrid(const Rect& area, double radius, unsigned capacity)
    : m_area(area), m_radius(radius), m_radiusSquared(radius * radius),
      m_capacity(std::min(std::max(capacity, 1u), kMaxCapacity)) {}

AccelerationGrid::~AccelerationGrid() = default;

// Bin side in units of the point spacing, chosen so that points kept that far apart cannot
// overfill a bin. For capacity 1 the side is √2 / 2, so the diagonal is one spacing and a second
// point has no room. Capacity 8 takes the default branch: √4 = 2, less the margin.
double AccelerationGrid::binSideFactor(unsigned capacity) {
    double f;
    switch (capacity) {
    case 1:
        f = 0.7071067811865475; // √2 / 2
        break;
    case 2:
        f = 0.9659258262890683; // cos 15°
        break;
    case 3:
        f = 1.0;
        break;
    case 4:
        f = 1.4142135623730951; // √2
        break;
    default:
        f = std::sqrt(capacity * 0.5);
        break;
    }
    // Keeps the limiting arrangements (points exactly one spacing apart on the bin's corners) out.
    return f - 1e-5;
}

void AccelerationGrid::allocateBins(const Rect& binBounds) {
    m_bins = std::make_unique<BinImage>(binBounds);
    clear();
}

void AccelerationGrid::clear() {
    BinImage& bins = *m_bins;
    for (std::int32_t y = bins.bounds().top; y < bins.bounds().bottom; ++y) {
        Bin* row = bins.rowPtr(y);
        for (std::int32_t x = 0, w = bins.width(); x < w; ++x)
            row[x].count = 0;
    }
}

// The + 1 makes the far edges exclusive while keeping the bin that holds b: bins 2 to 4 become the
// range 2 to 5.
Rect AccelerationGrid::binRectFor(const Vector2<double>& a, const Vector2<double>& b) const {
    const IntPoint lo = binOf(a);
    const IntPoint hi = binOf(b);
    return Rect(lo.x, lo.y, hi.x + 1, hi.y + 1);
}

// The point must lie inside the grid and keep its distance from those already stored, which
// isTooClose can establish beforehand; the bin's count is bounded by that spacing, not by a test
// here.
void AccelerationGrid::add(const Vector2<double>& p) {
    const IntPoint c = binOf(p);
    Bin& bin = m_bins->at(c.x, c.y);
    bin.points[bin.count] = p;
    bin.count += 1;
}

void AccelerationGrid::appendBins(const Rect& r, std::vector<Bin*>& out) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        // rowPtr addresses the leftmost column, whose index need not be 0, so the bounds' left is
        // subtracted. r must already lie within the bounds.
        Bin* row = m_bins->rowPtr(y) + (r.left - m_bins->bounds().left);
        for (std::int32_t x = 0, w = r.width(); x < w; ++x)
            out.push_back(row + x);
    }
}

bool AccelerationGrid::isTooClose(const Vector2<double>& p) {
    m_scratch.clear();
    binsCovering(Vector2<double>(p.x - m_radius, p.y - m_radius),
                 Vector2<double>(p.x + m_radius, p.y + m_radius), m_scratch);
    // The comparison is strict: a point exactly m_radius away is accepted.
    for (const Bin* bin : m_scratch)
        for (int i = 0; i < bin->count; ++i)
            if (distanceSquared(p, bin->points[i]) < m_radiusSquared)
                return true;
    return false;
}

// Appends to out without clearing it. The radius is independent of the grid's own spacing; a
// larger one just covers more bins.
void AccelerationGrid::pointsNear(double radius, const Vector2<double>& p, std::vector<Vector2<double>>& out,
                                  bool skipSelf) {
    m_scratch.clear();
    binsCovering(Vector2<double>(p.x - radius, p.y - radius), Vector2<double>(p.x + radius, p.y + radius),
                 m_scratch);
    const double r2 = radius * radius;
    for (const Bin* bin : m_scratch)
        for (int i = 0; i < bin->count; ++i) {
            const Vector2<double>& q = bin->points[i];
            // Self is recognised by exact coordinates, so a stored duplicate of p is skipped as
            // well.
            if (skipSelf && q.x == p.x && q.y == p.y)
                continue;
            const Vector2<double> d = offset(q, p);
            // Adding the offset to p, rather than returning q, gives the copy of the point next to
            // p when the area wraps; it may lie outside the area.
            if (r2 > d.x * d.x + d.y * d.y)
                out.push_back(p + d);
        }
}

// Appends every stored point divided by scale, which must not be zero: (10, 6) at scale 2 comes
// out as (5, 3).
void AccelerationGrid::allPoints(std::vector<Vector2<double>>& out, double scale) const {
    const double inverse = 1.0 / scale;
    const BinImage& bins = *m_bins;
    for (std::int32_t y = bins.bounds().top; y < bins.bounds().bottom; ++y) {
        const Bin* row = bins.rowPtr(y);
        for (std::int32_t x = 0, w = bins.width(); x < w; ++x)
            for (int i = 0; i < row[x].count; ++i)
                out.emplace_back(row[x].points[i].x * inverse, row[x].points[i].y * inverse);
    }
}

// ---------------------------------------------------------------------------------------------

AccelerationGridTilable::AccelerationGridTilable(const Rect& area, double radius, unsigned capacity)
    : AccelerationGrid(area, radius, capacity) {
    const double side = binSideFactor(m_capacity) * radius;
    const double w = area.width();
    const double h = area.height();
    // Rounding the count up can only shrink the bins, so the capacity still holds, and they fill
    // the area exactly: width 100 with side 30 gives 4 bins of 25. Column 0 can then follow the
    // last one across the seam.
    const std::int32_t cols = binCount(w / side);
    const std::int32_t rows = binCount(h / side);
    // An empty area still gets one usable bin, so that index arithmetic never divides by zero.
    m_binWidth = w > 0 ? w / cols : side;
    m_binHeight = h > 0 ? h / rows : side;
    allocateBins(Rect(0, 0, cols, rows));
}

double AccelerationGridTilable::distanceSquared(const Vector2<double>& a, const Vector2<double>& b) const {
    return m_area.wrappedDistanceSquared(toPoint(a), toPoint(b));
}

Vector2<double> AccelerationGridTilable::offset(const Vector2<double>& a, const Vector2<double>& b) const {
    const DoublePoint d = m_area.wrappedOffset(toPoint(a), toPoint(b));
    return {d.x, d.y};
}

// The index is not wrapped here. binsCovering needs the raw range to wrap it, and add needs a
// point already inside the area, right and bottom edges excluded.
IntPoint AccelerationGridTilable::binOf(const Vector2<double>& p) const {
    return {floorIndex((p.x - m_area.left) / m_binWidth), floorIndex((p.y - m_area.top) / m_binHeight)};
}

void AccelerationGridTilable::binsCovering(const Vector2<double>& minimum, const Vector2<double>& maximum,
                                           std::vector<Bin*>& out) {
    // The pieces of the request wrapped into {0, 0, cols, rows}: column ranges outer, row ranges
    // inner, as Rect::wrappedPieces orders them, but without building a list per query.
    const Rect r = binRectFor(minimum, maximum);
    if (r.isEmpty())
        return;
    const std::int32_t cols = m_bins->width();
    const std::int32_t rows = m_bins->height();
    struct Range {
        std::int32_t from, to;
    };
    auto ranges = [](std::int32_t lo, std::int32_t hi, std::int32_t period, Range out[2]) {
        // A request as wide as the grid takes each bin once; wrapping it would list bins twice and
        // report their points twice.
        if (hi - lo >= period) {
            out[0] = {0, period};
            return 1;
        }
        const std::int32_t a = positiveModulo(lo, period);
        const std::int32_t b = positiveModulo(hi, period);
        if (a < b) {
            out[0] = {a, b};
            return 1;
        }
        // The range crosses the seam: −1 to 2 with period 5 gives a = 4 and b = 2, hence bins 4, 0
        // and 1. When hi lands on the seam, b is 0 and the second piece is empty.
        out[0] = {a, period};
        out[1] = {0, b};
        return 2;
    };
    Range cr[2], rr[2];
    const int nc = ranges(r.left, r.right, cols, cr);
    const int nr = ranges(r.top, r.bottom, rows, rr);
    for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nr; ++j)
            appendBins(Rect(cr[i].from, rr[j].from, cr[i].to, rr[j].to), out);
}

// ---------------------------------------------------------------------------------------------

AccelerationGridNonTilable::AccelerationGridNonTilable(const Rect& area, double radius, unsigned capacity)
    : AccelerationGrid(area, radius, capacity), m_binSide(binSideFactor(m_capacity) * radius) {
    binCount(area.width() / m_binSide); // refuses grids too large to index
    binCount(area.height() / m_binSide);
    // Needs m_binSide, since binRectFor goes through binOf. The bin holding the area's right and
    // bottom edges is included, so points on them can be stored.
    allocateBins(binRectFor(Vector2<double>(area.left, area.top), Vector2<double>(area.right, area.bottom)));
}

double AccelerationGridNonTilable::distanceSquared(const Vector2<double>& a, const Vector2<double>& b) const {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

Vector2<double> AccelerationGridNonTilable::offset(const Vector2<double>& a, const Vector2<double>& b) const {
    return a - b;
}

// Bins are counted from the coordinate origin, not from the area's corner, so indices may be
// negative: with side 10, x from 25 to 47 uses bins 2 to 4.
IntPoint AccelerationGridNonTilable::binOf(const Vector2<double>& p) const {
    return {floorIndex(p.x / m_binSide), floorIndex(p.y / m_binSide)};
}

void AccelerationGridNonTilable::binsCovering(const Vector2<double>& minimum, const Vector2<double>& maximum,
                                              std::vector<Bin*>& out) {
    Rect r = binRectFor(minimum, maximum);
    // Nothing is stored beyond the bounds, so a query off the grid simply finds no bins.
    r.intersect(m_bins->bounds());
    if (r.isEmpty())
        return;
    appendBins(r, out);
}

} // namespace lustrane
