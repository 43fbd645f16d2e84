#include "renderkit/PatternRasterizer.h"

#include "renderkit/Line2D.h"
#include "renderkit/PixelOver.h"

#include <algorithm>
#include <cmath>

namespace lustrane {
namespace LustraneRasterize {

namespace {

int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }
int floorInt(double v) { return static_cast<int>(std::floor(v)); }

// floor and ceil of a value well inside the int range.
int floorNear(double v) {
    const int i = static_cast<int>(v);
    return i - (i > v);
}
int ceilNear(double v) {
    const int i = static_cast<int>(v);
    return i + (i < v);
}

Line2D reversed(Line2D line) {
    line.reverse();
    return line;
}

// Calls f(x, y, X, Y) for every pixel of box to be drawn: (x, y) where the shape is evaluated,
// (X, Y) where it is drawn.
template <class F> void visit(Rect box, const Rect& clip, bool wrap, const Rect& tile, F&& f) {
    if (!wrap) {
        box.intersect(clip);
        if (box.isEmpty())
            return;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                f(x, y, x, y);
        return;
    }
    if (box.isEmpty() || tile.isEmpty())
        return;
    const int tw = tile.width(), th = tile.height();
    for (int y = box.top; y < box.bottom; ++y) {
        const int Y = tile.top + positiveModulo(y - tile.top, th);
        if (Y < clip.top || Y >= clip.bottom)
            continue;
        int X = tile.left + positiveModulo(box.left - tile.left, tw);
        for (int x = box.left; x < box.right; ++x) {
            if (X >= clip.left && X < clip.right)
                f(x, y, X, Y);
            if (++X == tile.right)
                X = tile.left;
        }
    }
}

Rect polygonBox(const Polygon& polygon, double grow) {
    DoubleRect r;
    const Point first = polygon.front().end();
    r.left = r.right = first.x;
    r.top = r.bottom = first.y;
    for (const PolygonEdge& e : polygon)
        r.include(DoublePoint{e.end().x, e.end().y});
    r.inflate(grow);
    return Rect(ceilInt(r.left), ceilInt(r.top), ceilInt(r.right), ceilInt(r.bottom));
}

double negatedSignedDistance(const PolygonEdge& e, double x, double y) {
    return (y - e.origin.y) * e.direction.x - (x - e.origin.x) * e.direction.y;
}

// The quads of a ribbon: fn(x, y, X, Y, r, k) for every pixel between the rungs of quad k (sections
// k − 1 and k), r being the smaller rail distance. The near rung reuses the previous far rung reversed
// whenever the two are the same points, so a pixel on a shared rung goes to exactly one quad.
template <class Section, class F>
void ribbonQuads(const Rect& clip, const std::vector<Section>& ribbon, bool wrap, bool wrapPoints,
                 const Rect& tile, F&& fn) {
    if (ribbon.size() < 2)
        return;
    Line2D previousFar;
    Point previousL1, previousR1;
    bool havePrevious = false;
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        const Point L0 = ribbon[k - 1].left;
        Point R0 = ribbon[k - 1].right, R1 = ribbon[k].right, L1 = ribbon[k].left;
        if (wrap && wrapPoints) {
            auto nearest = [&](const Point& p) {
                const DoublePoint q = tile.nearestWrappedPoint({L0.x, L0.y}, {p.x, p.y});
                return Point(q.x, q.y);
            };
            R0 = nearest(R0);
            R1 = nearest(R1);
            L1 = nearest(L1);
        }
        const Line2D nearRung = havePrevious && previousL1 == L0 && previousR1 == R0 ? reversed(previousFar)
                                                                                      : Line2D::throughPoints(L0, R0);
        const Line2D rightRail = Line2D::throughPoints(R0, R1);
        const Line2D farRung = Line2D::throughPoints(R1, L1);
        const Line2D leftRail = Line2D::throughPoints(L1, L0);
        Rect box = boundingRectOfQuad(L0, R0, L1, R1);
        // Inclusive of the far edges: a pixel lying exactly on the box's maximum can still be on the
        // near rung and must then be this quad's.
        box.right += 1;
        box.bottom += 1;
        visit(box, clip, wrap, tile, [&](int x, int y, int X, int Y) {
            const Point p(x, y);
            if (!(nearRung.distanceAgainstNormal(p) >= 0.0) || !(farRung.distanceAgainstNormal(p) > 0.0))
                return;
            fn(x, y, X, Y, std::min(leftRail.distanceAgainstNormal(p), rightRail.distanceAgainstNormal(p)), k);
        });
        previousFar = farRung;
        previousL1 = L1;
        previousR1 = R1;
        havePrevious = true;
    }
}

template <class T>
void perturbedQuads(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<T>>& ribbon,
                    double edgeWidth, bool wrap, const Rect& tile) {
    ribbonQuads(clip, ribbon, wrap, true, tile, [&](int, int, int X, int Y, double r, std::size_t) {
        drawer.draw(X, Y, std::clamp(r / edgeWidth, 0.0, 1.0));
    });
}

// A line kept as the numbers of its inside test s(p) = (x − ox)·dy − (y − oy)·dx, evaluated in
// exactly that order so that the row-by-row form gives the same doubles as Line2D.
struct QuadLine {
    double ox, oy, dx, dy;
    double inverseDy; // for narrowing only; 0 when the line is nearly horizontal

    static QuadLine through(const Point& a, const Point& b) {
        const double vx = b.x - a.x, vy = b.y - a.y;
        const double len = std::sqrt(vx * vx + vy * vy);
        if (len < 1e-10)
            return {a.x, a.y, 1.0, 0.0, 0.0};
        const double dy = vy / len;
        // Nearly horizontal lines would give an ill-conditioned column bound: they narrow nothing.
        return {a.x, a.y, vx / len, dy, std::fabs(dy) >= 1e-3 ? 1.0 / dy : 0.0};
    }
    QuadLine reversed() const { return {ox, oy, -dx, -dy, -inverseDy}; }
    // The row term (y − oy)·dx.
    double rowTerm(double y) const { return (y - oy) * dx; }
    double at(double x, double row) const { return (x - ox) * dy - row; }
    // Narrows [lo, hi] to the columns where s(x) ≥ 0 can hold. The computed s is monotonic in x and
    // the bound is off by far less than spare (rounding of coordinates and of 1 / dy, at most 1000).
    void narrow(double row, double spare, double& lo, double& hi) const {
        const double b = ox + row * inverseDy;
        if (inverseDy > 0.0) {
            if (b - spare > lo)
                lo = b - spare;
        } else if (inverseDy < 0.0) {
            if (b + spare < hi)
                hi = b + spare;
        }
    }
};

// n / d for n < 2^16 and 0 < d < 256 as a multiply and shift: the error of the rounded-up
// reciprocal stays under 2^-16, less than the gap to the next integer.
struct ByteDivisors {
    std::uint64_t m[256] = {};
    constexpr ByteDivisors() {
        for (std::uint64_t d = 1; d < 256; ++d)
            m[d] = (std::uint64_t(1) << 32) / d + 1;
    }
    std::int32_t divide(std::int32_t n, std::int32_t d) const {
        return static_cast<std::int32_t>((std::uint64_t(n) * m[d]) >> 32);
    }
};
constexpr ByteDivisors kByteDivisors;

// "Over" onto a pixel with alpha; the same integers as compositePixelOver (8-bit samples and
// alphas keep every quotient in the reciprocal table's range).
template <class T, int N> inline void overWithAlpha(const T* top, std::int32_t a, T* bottom, int c0, int ai) {
    constexpr std::int32_t full = SampleTraits<T>::full;
    if (full == 255) {
        if (a >= full) {
            for (int i = 0; i < N; ++i)
                bottom[c0 + i] = top[c0 + i];
            bottom[ai] = static_cast<T>(full);
            return;
        }
        if (a <= 0)
            return;
    }
    const std::int32_t keep = std::int32_t(bottom[ai]) * (full - a) / full;
    const std::int32_t outAlpha = a + keep;
    if (outAlpha == 0)
        return;
    if constexpr (sizeof(T) == 1) {
        for (int i = 0; i < N; ++i)
            bottom[c0 + i] =
                static_cast<T>(kByteDivisors.divide(keep * bottom[c0 + i] + a * top[c0 + i], outAlpha));
    } else {
        // Both weights are at most full, so the sum fits 32 bits unless a sample lies beyond full.
        for (int i = 0; i < N; ++i) {
            const std::uint64_t sum = std::uint64_t(keep) * bottom[c0 + i] + std::uint64_t(a) * top[c0 + i];
            bottom[c0 + i] = static_cast<T>(sum >> 32 ? sum / std::uint64_t(outAlpha)
                                                      : std::uint32_t(sum) / std::uint32_t(outAlpha));
        }
    }
    bottom[ai] = static_cast<T>(outAlpha);
}

// The pixel tests of the ribbon quads, one row at a time: every row of a quad's box is narrowed to
// the columns between its two rungs and trimmed to the run that passes their exact tests; the rails
// are tested at each pixel of that run.
template <class T, int N, bool wrap>
void segmentQuadsRows(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                      const Rect& tile) {
    constexpr double full = SampleTraits<T>::full;
    const PixelFormat& f = destination.format;
    const Rect clip = destination.bounds();
    if (wrap && tile.isEmpty())
        return;
    const int c0 = f.colourStart(), ai = f.hasAlpha ? f.alphaIndex() : 0;
    const int tw = tile.width(), th = tile.height();
    const std::ptrdiff_t stride = destination.pixelStride;
    // A finite, positive edge width takes the division-free coverage.
    const bool plainEdge = edgeWidth > 0.0 && edgeWidth < 1e300;
    const double inverseEdge = plainEdge ? 1.0 / edgeWidth : 0.0;
    // A width that is not positive draws a hard edge: a negative one gives coverage 1 by itself,
    // zero or NaN would otherwise turn 0 / 0 into an alpha.
    const bool hardEdge = !(edgeWidth > 0.0);
    QuadLine previousFar{};
    bool haveFar = false; // previousFar is built only when a quad is drawn
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        const Point L0 = ribbon[k - 1].left, R0 = ribbon[k - 1].right;
        const Point R1 = ribbon[k].right, L1 = ribbon[k].left;
        const bool farWasBuilt = haveFar;
        haveFar = false;

        const double minX = std::min(std::min(L0.x, R0.x), std::min(L1.x, R1.x));
        const double maxX = std::max(std::max(L0.x, R0.x), std::max(L1.x, R1.x));
        const double minY = std::min(std::min(L0.y, R0.y), std::min(L1.y, R1.y));
        const double maxY = std::max(std::max(L0.y, R0.y), std::max(L1.y, R1.y));
        // A NaN corner fails every pixel test of its two lines; where it reaches the box, skip early.
        if (!(minX <= maxX && minY <= maxY))
            continue;
        // The box runs from the floor of the minima to one past the ceiling of the maxima: a pixel
        // lying exactly on the box's maximum can still be on the near rung and must then be this quad's.
        Rect box;
        if (wrap) {
            box = Rect(floorInt(minX), floorInt(minY), ceilInt(maxX) + 1, ceilInt(maxY) + 1);
        } else {
            // Quads wholly outside the clip are the common case for strands crossing a part's margin.
            if (!(minX < clip.right && maxX > clip.left - 1 && minY < clip.bottom && maxY > clip.top - 1))
                continue;
            // Clamped to the clip, the corners convert without a library call.
            box = Rect(std::max(clip.left, floorNear(std::max(minX, clip.left - 1.0))),
                       std::max(clip.top, floorNear(std::max(minY, clip.top - 1.0))),
                       std::min(clip.right, ceilNear(std::min(maxX, double(clip.right))) + 1),
                       std::min(clip.bottom, ceilNear(std::min(maxY, double(clip.bottom))) + 1));
        }
        if (box.isEmpty())
            continue;
        const double spare =
            1e-6 + 1e-12 * (std::fabs(minX) + std::fabs(maxX)) + 1e-9 * (maxX - minX + maxY - minY + 2.0);

        // The near rung is the previous far rung (through the same two points) reversed, so a
        // pixel on a shared rung goes to exactly one quad.
        QuadLine nearRung{};
        if (k == 1 || !(L0 == L0) || !(R0 == R0)) // a NaN point is never shared
            nearRung = QuadLine::through(L0, R0);
        else
            nearRung = (farWasBuilt ? previousFar : QuadLine::through(R0, L0)).reversed();
        const QuadLine rightRail = QuadLine::through(R0, R1);
        const QuadLine farRung = QuadLine::through(R1, L1);
        const QuadLine leftRail = QuadLine::through(L1, L0);
        previousFar = farRung;
        haveFar = true;

        const Pixel<T>& colour = ribbon[k - 1].colour;
        const double alpha = colour.format.hasAlpha ? double(*colour.alphaSample()) : full;
        const auto solidAlpha = static_cast<std::int32_t>(std::clamp(alpha * 1.0 + 0.5, 0.0, full));
        // The section's colour samples in the destination's layout.
        T top[Pixel<T>::kMaxSamples] = {};
        const int n = std::min(f.colourChannels, colour.format.colourChannels);
        for (int i = 0; i < n; ++i)
            top[c0 + i] = colour.colorSamples()[i];

        for (int y = box.top; y < box.bottom; ++y) {
            int Y = y;
            if (wrap) {
                Y = tile.top + positiveModulo(y - tile.top, th);
                if (Y < clip.top || Y >= clip.bottom)
                    continue;
            }
            const double py = y;
            const double nearRow = nearRung.rowTerm(py), farRow = farRung.rowTerm(py);
            const double leftRow = leftRail.rowTerm(py), rightRow = rightRail.rowTerm(py);
            double lo = box.left, hi = box.right - 1;
            nearRung.narrow(nearRow, spare, lo, hi);
            farRung.narrow(farRow, spare, lo, hi);
            if (!(lo <= hi))
                continue;
            // lo and hi lie within the box: truncation and one step give ceil and floor.
            int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
            xs += xs < lo;
            xe -= xe > hi;
            ++xe;
            // Each computed distance is monotonic in x (every rounding step is), so the pixels on the
            // inner side of both rungs form one run: trim the narrowed range to it from both ends. The
            // rails are tested pixel by pixel, where their distances are needed anyway.
            auto betweenRungs = [&](int x) {
                const double px = x;
                return nearRung.at(px, nearRow) >= 0.0 && farRung.at(px, farRow) > 0.0;
            };
            while (xs < xe && !betweenRungs(xs))
                ++xs;
            while (xe > xs && !betweenRungs(xe - 1))
                --xe;
            int X = wrap ? tile.left + positiveModulo(xs - tile.left, tw) : xs;
            T* row = destination.rowPtr(Y);
            for (int x = xs; x < xe; ++x, ++X) {
                if (wrap && X == tile.right)
                    X = tile.left;
                if (wrap && (X < clip.left || X >= clip.right))
                    continue;
                const double px = x;
                const double left = leftRail.at(px, leftRow), right = rightRail.at(px, rightRow);
                if (!(left > 0.0) || !(right > 0.0))
                    continue;
                const double r = std::min(left, right);
                std::int32_t a;
                if (hardEdge || (r >= edgeWidth && plainEdge)) {
                    a = solidAlpha; // coverage edgeWidth / edgeWidth is exactly 1
                } else {
                    // The reciprocal's product differs from the quotient by a few ulps: only a value
                    // within 1e-9 of an integer could truncate differently, and it takes the division.
                    const double v = alpha * (r * inverseEdge) + 0.5;
                    const auto t = static_cast<std::int32_t>(v);
                    const double f = v - t;
                    if (plainEdge && f > 1e-9 && f < 1.0 - 1e-9 && v < full + 1.0)
                        a = std::min<std::int32_t>(t, std::int32_t(full));
                    else
                        a = static_cast<std::int32_t>(
                            std::clamp(alpha * (std::min(r, edgeWidth) / edgeWidth) + 0.5, 0.0, full));
                }
                T* pixel = row + std::ptrdiff_t(X - clip.left) * stride;
                if constexpr (N > 0)
                    overWithAlpha<T, N>(top, a, pixel, c0, ai);
                else
                    compositePixelOver(top, a, pixel, f);
            }
        }
    }
}

// The wrap test is lifted out of the pixel loop.
template <class T, int N>
void segmentQuadsRowsOf(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                        bool wrap, const Rect& tile) {
    if (wrap)
        segmentQuadsRows<T, N, true>(destination, ribbon, edgeWidth, tile);
    else
        segmentQuadsRows<T, N, false>(destination, ribbon, edgeWidth, tile);
}

template <class T>
void segmentQuads(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                  bool wrap, const Rect& tile) {
    if (ribbon.size() < 2)
        return;
    const PixelFormat& f = destination.format;
    // The fur layers are RGB or CMYK with alpha; everything else takes the general compositor.
    if (f.hasAlpha && f.colourChannels == 3)
        segmentQuadsRowsOf<T, 3>(destination, ribbon, edgeWidth, wrap, tile);
    else if (f.hasAlpha && f.colourChannels == 4)
        segmentQuadsRowsOf<T, 4>(destination, ribbon, edgeWidth, wrap, tile);
    else if (f.hasAlpha && f.colourChannels == 1)
        segmentQuadsRowsOf<T, 1>(destination, ribbon, edgeWidth, wrap, tile);
    else
        segmentQuadsRowsOf<T, 0>(destination, ribbon, edgeWidth, wrap, tile);
}

// Soft-edged quadrilateral between two discs, keeping the maximum.
template <class T>
void softSegment(SingleChannelImage<T>& canvas, const Point& p0, double r0, const Point& p1, double r1,
                 double value, bool wrap, const Rect& tile) {
    const Point v = p1 - p0;
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    const Point u = l < 1e-10 ? Point(1.0, 0.0) : v / l;
    const Point n(-u.y, u.x);
    const double strength = std::clamp(std::min(r0, r1), 0.0, 1.0) * value;
    const double w0 = std::max(r0, 1.0), w1 = std::max(r1, 1.0);
    const Point q1 = p0 - n * w0, q2 = p0 + n * w0, q3 = p1 + n * w1, q4 = p1 - n * w1;
    const Line2D lines[4] = {Line2D{q1, n}, Line2D::throughPoints(q2, q3), Line2D{q3, -n},
                             Line2D::throughPoints(q4, q1)};
    visit(boundingRectOfQuad(q1, q2, q3, q4), canvas.bounds(), wrap, tile, [&](int x, int y, int X, int Y) {
        const Point p(x, y);
        double m = lines[0].distanceAgainstNormal(p);
        for (int i = 1; i < 4; ++i)
            m = std::min(m, lines[i].distanceAgainstNormal(p));
        const T s = static_cast<T>(std::clamp(m, 0.0, 1.0) * strength);
        T& c = canvas.at(X, Y);
        if (s > c)
            c = s;
    });
}

template <class T>
void softDisc(SingleChannelImage<T>& canvas, const Point& c, double radius, double value, bool wrap,
              const Rect& tile) {
    const double d = std::max(radius, 1.0);
    const double strength = std::clamp(radius, 0.0, 1.0) * value;
    const Rect box(floorInt(c.x - d), floorInt(c.y - d), ceilInt(c.x + d), ceilInt(c.y + d));
    visit(box, canvas.bounds(), wrap, tile, [&](int x, int y, int X, int Y) {
        const double dx = x - c.x, dy = y - c.y;
        const T s = static_cast<T>(std::clamp(d - std::sqrt(dx * dx + dy * dy), 0.0, 1.0) * strength);
        T& p = canvas.at(X, Y);
        if (s > p)
            p = s;
    });
}

} // namespace

PolygonEdge PolygonEdge::between(const Point& a, const Point& b) {
    const Point v = b - a;
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    return PolygonEdge{a, l < 1e-10 ? Point(1.0, 0.0) : v / l, l};
}

void drawPerturbedDisc(IDrawPixel& drawer, const Rect& clip, const Point& c, double radius,
                       const IPerturb& perturber, double edgeWidth, bool wrap, const Rect& tile) {
    const double g = perturber.maxPerturbation() + radius;
    const Rect box(ceilInt(c.x - g), ceilInt(c.y - g), ceilInt(c.x + g), ceilInt(c.y + g));
    visit(box, clip, wrap, tile, [&](int x, int y, int X, int Y) {
        const double dx = x - c.x, dy = y - c.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double r = radius + perturber.perturbationAt(x, y);
        if (d < r)
            drawer.draw(X, Y, std::min(1.0, (r - d) / edgeWidth));
    });
}

void fillPerturbedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon, const IPerturb& perturber,
                          double edgeWidth, bool wrap, const Rect& tile) {
    if (polygon.size() < 3)
        return;
    const Rect box = polygonBox(polygon, perturber.maxPerturbation());
    // Distances are evaluated directly per pixel; a row costs one multiply-add per edge.
    std::vector<const PolygonEdge*> edges;
    for (const PolygonEdge& e : polygon)
        edges.push_back(&e);
    visit(box, clip, wrap, tile, [&](int x, int y, int X, int Y) {
        double m = negatedSignedDistance(*edges[0], x, y);
        for (std::size_t i = 1; i < edges.size(); ++i)
            m = std::min(m, negatedSignedDistance(*edges[i], x, y));
        const double t = m + perturber.perturbationAt(x, y);
        if (t > 0.0)
            drawer.draw(X, Y, std::min(1.0, t / edgeWidth));
    });
}

void fillDisplacedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon,
                          const IPerturb2D& displacer, double edgeWidth, bool wrap, const Rect& tile) {
    if (polygon.size() < 3)
        return;
    const Rect box = polygonBox(polygon, displacer.maxDisplacement());
    visit(box, clip, wrap, tile, [&](int x, int y, int X, int Y) {
        const Point d = displacer.displacementAt(x, y);
        const double qx = x + d.x, qy = y + d.y;
        double t = 100.0;
        for (const PolygonEdge& e : polygon)
            t = std::min(t, negatedSignedDistance(e, qx, qy));
        if (t > 0.0)
            drawer.draw(X, Y, std::min(1.0, t / edgeWidth));
    });
}

void drawPerturbedQuads8(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<uchar>>& ribbon,
                         double edgeWidth, bool wrap, const Rect& tile) {
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
}

void drawPerturbedQuads16(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<ushort>>& ribbon,
                          double edgeWidth, bool wrap, const Rect& tile) {
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
}

void drawPerturbedPolyline(IDrawPixel& drawer, const Rect& clip, const std::vector<StripePoint>& polyline,
                           double edgeWidth, bool wrap, const Rect& tile) {
    const std::size_t n = polyline.size();
    if (n < 2)
        return;
    const NullPerturber none;
    drawPerturbedDisc(drawer, clip, {polyline[0].x, polyline[0].y}, polyline[0].halfWidth, none, edgeWidth, wrap,
                      tile);
    std::vector<RibbonSection<uchar>> ribbon(n);
    for (std::size_t i = 0; i < n; ++i) {
        const StripePoint& a = polyline[i == 0 ? 0 : i - 1];
        const StripePoint& b = polyline[i + 1 == n ? n - 1 : i + 1];
        Point v(b.x - a.x, b.y - a.y);
        if (wrap) {
            const DoublePoint o = tile.wrappedOffset({b.x, b.y}, {a.x, a.y});
            v = Point(o.x, o.y);
        }
        const double l = std::sqrt(v.x * v.x + v.y * v.y);
        const Point normal = l < 1e-10 ? Point(1.0, 0.0) : Point(v.y, -v.x) / l;
        const Point p(polyline[i].x, polyline[i].y);
        ribbon[i].left = p + normal * polyline[i].halfWidth;
        ribbon[i].right = p - normal * polyline[i].halfWidth;
    }
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
    drawPerturbedDisc(drawer, clip, {polyline[n - 1].x, polyline[n - 1].y}, polyline[n - 1].halfWidth, none,
                      edgeWidth, wrap, tile);
}

void drawSegmentQuads8(Image<uchar>& destination, const std::vector<RibbonSection<uchar>>& ribbon,
                       double edgeWidth, bool wrap, const Rect& tile) {
    segmentQuads(destination, ribbon, edgeWidth, wrap, tile);
}

void drawSegmentQuads16(Image<ushort>& destination, const std::vector<RibbonSection<ushort>>& ribbon,
                        double edgeWidth, bool wrap, const Rect& tile) {
    segmentQuads(destination, ribbon, edgeWidth, wrap, tile);
}

void drawVeinSegment(SingleChannelImage<float>& canvas, const Point& start, double w0, const Point& end,
                     double w1, float intensity, bool wrap, const Rect& tile) {
    softSegment(canvas, start, w0, end, w1, intensity, wrap, tile);
}

void drawVeinDisc(SingleChannelImage<float>& canvas, const Point& centre, double radius, float intensity,
                  bool wrap, const Rect& tile) {
    softDisc(canvas, centre, radius, intensity, wrap, tile);
}

void drawSoftSegment(SingleChannelImage<double>& canvas, const Point& p0, double r0, const Point& p1, double r1,
                     double value) {
    softSegment(canvas, p0, r0, p1, r1, value, false, Rect());
}

void drawSoftDisc(SingleChannelImage<double>& canvas, const Point& centre, double radius, double value) {
    softDisc(canvas, centre, radius, value, false, Rect());
}

} // namespace LustraneRasterize
} // namespace lustrane
