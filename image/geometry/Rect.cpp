/*
 * Geometry on rectangles whose right and bottom edges lie one past the last pixel: combining,
 * scaling, rotating, bringing outside points back in, and cutting into parts. The wrapping methods
 * treat the rectangle as one period of a repeating plane and share a search for the shortest
 * offset. The splitting methods return lists of rectangles, and differ in where they leave the
 * remainder and in what they return for an empty or tiny rectangle. Free functions at the end
 * handle wrapping, step fitting and quadratics for plain numbers.
 */
#include "image/geometry/Rect.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lustrane {

// Rectangles that are disjoint or merely touch end as the default Rect, so no inverted edges are
// left behind for later arithmetic.
void Rect::intersect(const Rect& other) {
    top = std::max(top, other.top);
    bottom = std::min(bottom, other.bottom);
    left = std::max(left, other.left);
    right = std::min(right, other.right);
    if (isEmpty())
        *this = Rect();
}

// An empty operand is ignored rather than merged, so a union can be built up from a default Rect
// without drawing in its corner, as splitIntoParts does.
Rect Rect::united(const Rect& a, const Rect& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

// Halves round towards positive infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
// Each edge is rounded by itself, so neighbours sharing an edge still share it afterwards, but a
// thin rectangle can become empty.
Rect Rect::scaledRounded(double f) const {
    auto s = [f](std::int32_t v) { return static_cast<std::int32_t>(std::floor(v * f + 0.5)); };
    return Rect(s(left), s(top), s(right), s(bottom));
}

Rect Rect::scaleDownOutwardXY(double fx, double fy) const {
    const double gx = 1.0 / fx;
    const double gy = 1.0 / fy;
    return Rect(
        static_cast<std::int32_t>(std::floor(left * gx)), static_cast<std::int32_t>(std::floor(top * gy)),
        static_cast<std::int32_t>(std::ceil(right * gx)), static_cast<std::int32_t>(std::ceil(bottom * gy)));
}

// The smaller ratio wins so that both sides fit: 200 x 100 into 100 x 100 with factors of 1 scales
// by 0.5 to 100 x 50. The position is scaled along with the size. Needs a non-empty rectangle.
Rect Rect::scaleToFit(const IntSize& size, double fx, double fy, double* scaleOut) const {
    const double scale = std::min(size.width * fx / width(), size.height * fy / height());
    auto s = [scale](std::int32_t v) { return static_cast<std::int32_t>(std::floor(v * scale + 0.5)); };
    Rect r(s(left), s(top), s(right), s(bottom));
    // A very thin shape may round to nothing, so each side keeps at least one pixel: a height of 1
    // scaled by 0.1 from row 0 would otherwise be 0.
    if (r.width() < 1)
        r.right = r.left + 1;
    if (r.height() < 1)
        r.bottom = r.top + 1;
    if (scaleOut)
        *scaleOut = scale;
    return r;
}

namespace {
struct Extent {
    double minX, minY, maxX, maxY;
};

Extent rotatedCorners(double l, double t, double r, double b, double angle, double cx, double cy) {
    const double c = stableCos(angle);
    const double s = stableSin(angle);
    const double xs[4] = {l, r, l, r};
    const double ys[4] = {t, t, b, b};
    Extent e{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const double x = cx + (xs[i] - cx) * c - (ys[i] - cy) * s;
        const double y = cy + (xs[i] - cx) * s + (ys[i] - cy) * c;
        // The first corner seeds the extent; starting from zeros would pull the origin into every
        // result.
        if (i == 0) {
            e = {x, y, x, y};
        } else {
            e.minX = std::min(e.minX, x);
            e.minY = std::min(e.minY, y);
            e.maxX = std::max(e.maxX, x);
            e.maxY = std::max(e.maxY, y);
        }
    }
    return e;
}
} // namespace

// The outer edges are rotated, not the pixel centres, and the result is rounded outward, so a
// corner that lands slightly past a whole number widens the rectangle by a pixel.
void Rect::rotatedBounds(double angle, const IntPoint& centre) {
    const Extent e = rotatedCorners(left, top, right, bottom, angle, centre.x, centre.y);
    set(static_cast<std::int32_t>(std::floor(e.minX)), static_cast<std::int32_t>(std::floor(e.minY)),
        static_cast<std::int32_t>(std::ceil(e.maxX)), static_cast<std::int32_t>(std::ceil(e.maxY)));
}

// The largest result is right - 1, the last pixel, so the rectangle must not be empty. In columns
// 0 to 10, 12 becomes 9.
IntPoint Rect::clampPoint(const IntPoint& p) const {
    IntPoint q;
    q.x = p.x < left ? left : std::min(p.x, right - 1);
    q.y = p.y < top ? top : std::min(p.y, bottom - 1);
    return q;
}

// Reflects about the centre of the edge pixel, so that pixel is not repeated: with columns 0 to
// 10, -3 becomes 3 and 11 becomes 7.
DoublePoint Rect::mirrorPoint(const DoublePoint& p) const {
    const double lastX = right - 1.0;
    const double lastY = bottom - 1.0;
    DoublePoint q = p;
    if (q.x < left)
        q.x = 2.0 * left - q.x;
    else if (q.x > lastX)
        q.x = 2.0 * lastX - q.x;
    if (q.y < top)
        q.y = 2.0 * top - q.y;
    else if (q.y > lastY)
        q.y = 2.0 * lastY - q.y;
    // A mirrored value between the last pixel's centre and the edge is kept, such as 9.5 from
    // -9.5. Only one reflection is made, so a point farther away is still outside and is clamped:
    // 25 becomes -7, then 0.
    if (left <= q.x && q.x < right && top <= q.y && q.y < bottom)
        return q;
    q.x = std::min(std::max(q.x, static_cast<double>(left)), lastX);
    q.y = std::min(std::max(q.y, static_cast<double>(top)), lastY);
    return q;
}

IntPoint Rect::mirrorPointInt(const IntPoint& p) const {
    const std::int32_t lastX = right - 1;
    const std::int32_t lastY = bottom - 1;
    IntPoint q = p;
    if (q.x < left)
        q.x = 2 * left - q.x;
    else if (q.x > lastX)
        q.x = 2 * lastX - q.x;
    if (q.y < top)
        q.y = 2 * top - q.y;
    else if (q.y > lastY)
        q.y = 2 * lastY - q.y;
    // One reflection may overshoot the opposite edge, and in a rectangle one pixel wide it does so
    // for every outside point; the clamp settles these.
    q.x = std::min(std::max(q.x, left), lastX);
    q.y = std::min(std::max(q.y, top), lastY);
    return q;
}

// Works from the distance to the corner, which must be reduced to 0 up to the size less one even
// when negative: with left 10 and width 5, 8 is at -2, which becomes 3 and gives 13.
IntPoint Rect::wrapPoint(const IntPoint& p) const {
    return IntPoint{left + positiveModulo(p.x - left, width()), top + positiveModulo(p.y - top, height())};
}

RectList Rect::wrappedPieces(const Rect& request) const {
    RectList pieces;
    if (request.isEmpty() || isEmpty()) // an empty period has nothing to wrap into
        return pieces;
    const std::int32_t w = width();
    const std::int32_t h = height();
    const std::int32_t x0 = left + positiveModulo(request.left - left, w);
    const std::int32_t x1 = left + positiveModulo(request.right - left, w);
    const std::int32_t y0 = top + positiveModulo(request.top - top, h);
    const std::int32_t y1 = top + positiveModulo(request.bottom - top, h);

    struct Range {
        std::int32_t from, to;
    };
    auto ranges = [](bool whole, std::int32_t lo, std::int32_t hi, std::int32_t a, std::int32_t b,
                     Range out[2]) -> int {
        // A request at least one period long is answered by the whole period once, so no pixel
        // comes twice. It has to be tested first, since a length of exactly one period makes a
        // equal b.
        if (whole) {
            out[0] = {lo, hi};
            return 1;
        }
        if (a < b) {
            out[0] = {a, b};
            return 1;
        }
        // The request crosses the seam: columns 8 to 13 in a period of 0 to 10 become 8 to 10 and
        // 0 to 3. If it ends exactly on the seam the second range is empty, so callers may receive
        // an empty piece.
        out[0] = {a, hi};
        out[1] = {lo, b};
        return 2;
    };
    Range cols[2], rows[2];
    const int nc = ranges(request.width() >= w, left, right, x0, x1, cols);
    const int nr = ranges(request.height() >= h, top, bottom, y0, y1, rows);
    for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nr; ++j)
            pieces.emplace_back(cols[i].from, rows[j].from, cols[i].to, rows[j].to);
    return pieces;
}

namespace {
// The shortest of d + (i·W, j·H) for i, j in {-1, 0, 1}; ties keep the earlier candidate.
DoublePoint shortestWrapped(const DoublePoint& d, double w, double h) {
    static const int offsets[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                      {1, 0}, {-1, 1},  {0, 1},  {1, 1}};
    DoublePoint best = d;
    double bestLen = d.x * d.x + d.y * d.y;
    // One period either way is enough for two points inside the rectangle, since they differ by
    // less than a period on each axis. Candidate 0 is already the starting best.
    for (int k = 1; k < 9; ++k) {
        const DoublePoint c{d.x + offsets[k][0] * w, d.y + offsets[k][1] * h};
        const double len = c.x * c.x + c.y * c.y;
        if (len < bestLen) {
            best = c;
            bestLen = len;
        }
    }
    return best;
}
} // namespace

// Points from b to a. In a period of 10, a at 1 and b at 9 differ by -8, and the shorter way is 2.
DoublePoint Rect::wrappedOffset(const DoublePoint& a, const DoublePoint& b) const {
    return shortestWrapped({a.x - b.x, a.y - b.y}, width(), height());
}

double Rect::wrappedDistanceSquared(const DoublePoint& a, const DoublePoint& b) const {
    const DoublePoint d = wrappedOffset(a, b);
    return d.x * d.x + d.y * d.y;
}

// The result is the copy of b closest to a and may lie outside the rectangle: in a period of 10, a
// at 9 and b at 1 give 11.
DoublePoint Rect::nearestWrappedPoint(const DoublePoint& a, const DoublePoint& b) const {
    const DoublePoint d = shortestWrapped({b.x - a.x, b.y - a.y}, width(), height());
    return {a.x + d.x, a.y + d.y};
}

namespace {
float squareness(float x, float y) {
    return x > y ? y / x : x / y;
}
} // namespace

RectList Rect::splitIntoParts(std::int32_t n) const {
    if (n <= 1)
        return RectList{*this};

    const std::uint32_t w = static_cast<std::uint32_t>(right - left);
    const std::uint32_t h = static_cast<std::uint32_t>(bottom - top);
    const std::uint32_t un = static_cast<std::uint32_t>(n);
    std::uint32_t c = 1;
    std::uint32_t r = 1;
    bool rowPreferred = true;
    // Grows the grid by one row or column at a time, whichever leaves squarer cells, and takes the
    // other where that would exceed n. A 100 x 100 square for 5 parts goes to two rows, then two
    // columns, and stops at 4 cells.
    for (;;) {
        const float sRow = squareness(static_cast<float>(w) / c, static_cast<float>(h) / (r + 1));
        const float sCol = squareness(static_cast<float>(w) / (c + 1), static_cast<float>(h) / r);
        rowPreferred = sCol <= sRow;
        const bool rowFits = c * (r + 1) <= un;
        const bool colFits = (c + 1) * r <= un;
        if (rowPreferred) {
            if (rowFits)
                ++r;
            else if (colFits)
                ++c;
            else
                break;
        } else {
            if (colFits)
                ++c;
            else if (rowFits)
                ++r;
            else
                break;
        }
    }

    const std::uint32_t area = (w * h) / un;
    std::uint32_t cellW, cellH;
    // Cells span the preferred direction fully and get their other side from an equal share of the
    // area. In the 5-part example a cell is 50 wide and 2000 / 50 = 40 high, which leaves a 100 x
    // 20 band of the same area for the fifth part.
    if (rowPreferred) {
        cellW = w / c;
        cellH = cellW == 0 ? 0 : std::min(area / cellW, h);
    } else {
        cellH = h / r;
        cellW = cellH == 0 ? 0 : std::min(area / cellH, w);
    }

    // Too few pixels for the grid: the cells would all collapse onto one line and
    // stretching them would make them overlap, so the whole Rect is one part.
    if (cellW == 0 || cellH == 0) {
        // The list still has n entries, all but the first being default Rects, so callers must
        // expect empty parts.
        RectList single(un, Rect());
        single.front() = *this;
        return single;
    }

    RectList parts;
    parts.reserve(un);
    Rect grid;
    for (std::uint32_t i = 0; i < r; ++i) {
        for (std::uint32_t j = 0; j < c; ++j) {
            Rect cell;
            cell.left = std::min(static_cast<std::int32_t>(left + j * cellW), right);
            cell.right = std::min(static_cast<std::int32_t>(cell.left + cellW), right);
            cell.top = std::min(static_cast<std::int32_t>(top + i * cellH), bottom);
            cell.bottom = std::min(static_cast<std::int32_t>(cell.top + cellH), bottom);
            parts.push_back(cell);
            grid = united(grid, cell);
        }
    }

    std::int32_t maxRight = parts.front().right;
    std::int32_t maxBottom = parts.front().bottom;
    for (const Rect& p : parts) {
        maxRight = std::max(maxRight, p.right);
        maxBottom = std::max(maxBottom, p.bottom);
    }
    const std::size_t cellCount = parts.size();
    auto stretchRight = [&] {
        for (std::size_t k = 0; k < cellCount; ++k)
            if (parts[k].right == maxRight)
                parts[k].right = right;
    };
    auto stretchBottom = [&] {
        for (std::size_t k = 0; k < cellCount; ++k)
            if (parts[k].bottom == maxBottom)
                parts[k].bottom = bottom;
    };

    // Cell sizes were rounded down, so the outermost cells are stretched to the edges, except on
    // the side where parts are still owed. That side's band is split recursively, which ends
    // because fewer than n parts remain.
    const std::int32_t leftover = n - static_cast<std::int32_t>(c * r);
    if (leftover == 0) {
        stretchBottom();
        stretchRight();
    } else if (rowPreferred) {
        stretchRight();
        const RectList band = Rect(left, grid.bottom, right, bottom).splitIntoParts(leftover);
        parts.insert(parts.end(), band.begin(), band.end());
    } else {
        stretchBottom();
        const RectList band = Rect(grid.right, top, right, bottom).splitIntoParts(leftover);
        parts.insert(parts.end(), band.begin(), band.end());
    }
    return parts;
}

RectList Rect::splitIntoTiles(std::int32_t side) const {
    RectList tiles;
    if (isEmpty())
        return tiles;
    // Bounds from outside (a host's mask) may span more than 31 bits: such a
    // rectangle has no tiling; the corner arithmetic is done in 64 bits.
    const std::int64_t w = std::int64_t(right) - left;
    const std::int64_t h = std::int64_t(bottom) - top;
    if (w > std::numeric_limits<std::int32_t>::max() || h > std::numeric_limits<std::int32_t>::max())
        return tiles;
    if (side < 1) // no grid to cut by: one tile
        return RectList{*this};
    const std::int64_t cols = (w + side - 1) / side;
    const std::int64_t rows = (h + side - 1) / side;
    tiles.reserve(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    // Rows are laid from the bottom edge upward, so the short row is at the top while the short
    // column is at the right. A height of 10 from row 0 with side 4 gives rows 6 to 10, 2 to 6 and
    // 0 to 2.
    for (std::int64_t j = 0; j < rows; ++j) {
        const std::int64_t tileBottom = std::int64_t(bottom) - j * side;
        const std::int64_t tileTop = std::max<std::int64_t>(tileBottom - side, top);
        for (std::int64_t i = 0; i < cols; ++i) {
            const std::int64_t tileLeft = std::int64_t(left) + i * side;
            tiles.emplace_back(std::int32_t(tileLeft), std::int32_t(tileTop),
                               std::int32_t(std::min<std::int64_t>(tileLeft + side, right)),
                               std::int32_t(tileBottom));
        }
    }
    return tiles;
}

// The last strip takes the remainder: 10 rows in 4 strips give heights 2, 2, 2 and 4. With more
// strips than rows, all but the last are empty.
RectList Rect::splitIntoStrips(std::int32_t n) const {
    n = std::max(n, 1);
    RectList strips;
    strips.reserve(static_cast<std::size_t>(std::max(n, 1)));
    const std::int32_t h = height() / n;
    for (std::int32_t i = 0; i < n - 1; ++i)
        strips.emplace_back(left, top + i * h, right, top + (i + 1) * h);
    strips.emplace_back(left, top + (n - 1) * h, right, bottom);
    return strips;
}

// Can only grow, so the rectangle must start from a real point or from inverted limits. Unlike
// Rect, the right and bottom edges end on the point itself.
void DoubleRect::include(const DoublePoint& p) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
}

// The rectangle becomes the box around its rotated self, so turning back does not restore it: a
// unit square turned by 45 degrees and back ends with side 2.
void DoubleRect::rotateAboutCenter(double angle) {
    rotateAbout(angle, {(left + right) / 2.0, (top + bottom) / 2.0});
}

void DoubleRect::rotateAbout(double angle, const DoublePoint& centre) {
    const Extent e = rotatedCorners(left, top, right, bottom, angle, centre.x, centre.y);
    left = e.minX;
    top = e.minY;
    right = e.maxX;
    bottom = e.maxY;
}

RectList subtractRect(const Rect& a, const Rect& b) {
    RectList pieces;
    const Rect i = Rect::intersected(a, b);
    if (i.isEmpty()) {
        if (!a.isEmpty())
            pieces.push_back(a);
        return pieces;
    }
    // The four pieces circle the overlap like a pinwheel and never overlap each other. Cutting 3
    // to 7 out of 0 to 10 on both axes gives four pieces of 21 pixels, 84 in all, which is 100 -
    // 16.
    const Rect candidates[4] = {
        Rect(a.left, a.top, i.right, i.top),
        Rect(i.right, a.top, a.right, i.bottom),
        Rect(i.left, i.bottom, a.right, a.bottom),
        Rect(a.left, i.top, i.left, a.bottom),
    };
    for (const Rect& piece : candidates)
        if (!piece.isEmpty())
            pieces.push_back(piece);
    return pieces;
}

namespace {

// std::fmod(x, period), bit for bit, without its long division: the remainder x - q * period of
// the true count q is exact in floating point, so one fused multiply-add gives it exactly. The
// count from the quotient may be one off either way; the remainder's range tells and corrects
// it. Counts of 2^52 or more, and periods that are not finite and positive, go to std::fmod.
double remainderOf(double x, double period) {
    const double ax = std::fabs(x);
    const double quotient = ax / period;
    // Written as negated comparisons so that NaN also takes the fallback; below the limit the cast
    // to 64 bits cannot overflow.
    if (!(quotient < 4503599627370496.0) || !(period > 0.0) || !std::isfinite(period))
        return std::fmod(x, period);
    double q = static_cast<double>(static_cast<std::int64_t>(quotient));
    double r = std::fma(-q, period, ax);
    if (r < 0.0) {
        q -= 1.0;
        r = std::fma(-q, period, ax);
    } else if (r >= period) {
        q += 1.0;
        r = std::fma(-q, period, ax);
    }
    return std::copysign(r, x);
}

} // namespace

double wrapCoordinate(double x, double period) {
    double r = remainderOf(x, period);
    if (r < 0.0)
        r += period;
    if (r < 0.0)
        return 0.0;
    // Adding the period to a tiny negative remainder can round to the period itself, which is
    // already outside the range. With period 10, -3 gives 7 but -1e-20 gives 10, capped to
    // 9.999999.
    return std::min(r, period - 1e-6);
}

// Finds the step nearest to the wanted one that divides length into a whole number of steps.
// Length 10 and step 3 allow 3 steps of 3.33 or 4 of 2.5, and 3.33 is closer. On a tie the higher
// count wins.
double nearestEvenStep(double length, double step, std::int32_t minCount) {
    const double q = length / step;
    const std::int32_t lowCount = std::max(static_cast<std::int32_t>(std::floor(q)), minCount);
    const std::int32_t highCount = std::max(static_cast<std::int32_t>(std::ceil(q)), minCount);
    const double lowStep = length / lowCount;
    const double highStep = length / highCount;
    return std::abs(highStep - step) > std::abs(lowStep - step) ? lowStep : highStep;
}

// Returns the number of distinct real roots, or -1 when a and b both vanish and there is nothing
// to solve for. With a near zero the equation is treated as linear. For 1, -3 and 2 the
// discriminant is 1, giving x1 = 2 and x2 = 1.
int solveQuadratic(double a, double b, double c, double& x1, double& x2) {
    x2 = 0.0;
    if (std::abs(a) < 1e-16) {
        if (std::abs(b) > 1e-16) {
            x1 = -c / b;
            return 1;
        }
        x1 = 0.0;
        return -1;
    }
    const double d = b * b - 4.0 * a * c;
    if (d < 0.0) {
        x1 = 0.0;
        return 0;
    }
    const double s = std::sqrt(d);
    x1 = (s - b) / (2.0 * a);
    x2 = -(b + s) / (2.0 * a);
    return s == 0.0 ? 1 : 2;
}

} // namespace lustrane
