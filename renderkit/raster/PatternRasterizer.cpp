#include "renderkit/raster/PatternRasterizer.h"

#include "renderkit/raster/Line2D.h"
#include "renderkit/raster/PatternRasterizerPrivate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lustrane {
namespace LustraneRasterize {

namespace {

using detail::ceilInt;
using detail::floorInt;

Line2D reversed(Line2D line) {
    line.reverse();
    return line;
}

// Calls f(x, y, X, Y) for every pixel of box to be drawn, each row y cut to the columns
// lo <= x < hi that span(y, lo, hi) leaves: (x, y) where the shape is evaluated, (X, Y) where it
// is drawn.
template <class S, class F>
void visitSpans(Rect box, const Rect& clip, bool wrap, const Rect& tile, S&& span, F&& f) {
    if (!wrap) {
        box.intersect(clip);
        if (box.isEmpty())
            return;
        for (int y = box.top; y < box.bottom; ++y) {
            int lo = box.left, hi = box.right;
            span(y, lo, hi);
            for (int x = lo; x < hi; ++x)
                f(x, y, x, y);
        }
        return;
    }
    if (box.isEmpty() || tile.isEmpty())
        return;
    const int tw = tile.width(), th = tile.height();
    for (int y = box.top; y < box.bottom; ++y) {
        const int Y = tile.top + positiveModulo(y - tile.top, th);
        if (Y < clip.top || Y >= clip.bottom)
            continue;
        int lo = box.left, hi = box.right;
        span(y, lo, hi);
        if (lo >= hi)
            continue;
        int X = tile.left + positiveModulo(lo - tile.left, tw);
        for (int x = lo; x < hi; ++x) {
            if (X >= clip.left && X < clip.right)
                f(x, y, X, Y);
            if (++X == tile.right)
                X = tile.left;
        }
    }
}

// visitSpans over whole rows.
template <class F> void visit(const Rect& box, const Rect& clip, bool wrap, const Rect& tile, F&& f) {
    visitSpans(
        box, clip, wrap, tile, [](int, int&, int&) {}, std::forward<F>(f));
}

// Narrows [lo, hi) to the columns within a pixel of where a linear function a - b·x of the column
// is above 0; a bound that is not a finite number leaves the span as it is.
void keepAbove(double a, double b, int& lo, int& hi) {
    constexpr double kFlat = 1e-6; // below this slope the bound says little and rounds badly
    if (b > kFlat) {
        const double v = a / b; // a - b·x > 0 for x < v
        if (v < hi - 2.0)
            hi = v < lo ? lo : static_cast<int>(std::floor(v)) + 2;
    } else if (b < -kFlat) {
        const double v = a / b; // for x > v
        if (v > lo + 1.0)
            lo = v > hi ? hi : static_cast<int>(std::floor(v)) - 1;
    }
}

// Whether every coordinate is a finite number of moderate size, for which the narrowed spans'
// one-pixel margin dwarfs any rounding.
bool moderate(double v) {
    return std::fabs(v) < 1e7;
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
        const Line2D nearRung = havePrevious && previousL1 == L0 && previousR1 == R0
                                    ? reversed(previousFar)
                                    : Line2D::throughPoints(L0, R0);
        const Line2D rightRail = Line2D::throughPoints(R0, R1);
        const Line2D farRung = Line2D::throughPoints(R1, L1);
        const Line2D leftRail = Line2D::throughPoints(L1, L0);
        Rect box = boundingRectOfQuad(L0, R0, L1, R1);
        // Inclusive of the far edges: a pixel lying exactly on the box's maximum can still be on the
        // near rung and must then be this quad's.
        box.right += 1;
        box.bottom += 1;
        // Each line's distance (x − ox)·dy − (y − oy)·dx as Line2D forms it, the second product once
        // per row.
        struct RowLine {
            double ox, oy, dx, dy, row;
            explicit RowLine(const Line2D& l)
                : ox(l.origin.x), oy(l.origin.y), dx(l.direction.x), dy(l.direction.y) {}
            double at(double x) const { return (x - ox) * dy - row; }
        };
        RowLine nearLine(nearRung), farLine(farRung), leftLine(leftRail), rightLine(rightRail);
        // Rows are cut to within a pixel of where both rungs hold; no pixel outside that passes them.
        const bool narrow = moderate(nearLine.ox) && moderate(nearLine.oy) && moderate(farLine.ox) &&
                            moderate(farLine.oy) && moderate(nearLine.dx) && moderate(nearLine.dy) &&
                            moderate(farLine.dx) && moderate(farLine.dy);
        visitSpans(
            box, clip, wrap, tile,
            [&](int y, int& lo, int& hi) {
                const double py = y;
                for (RowLine* l : {&nearLine, &farLine, &leftLine, &rightLine})
                    l->row = (py - l->oy) * l->dx;
                if (!narrow)
                    return;
                // (x − ox)·dy − row >= 0 is a − b·x > 0 with a = −(row + ox·dy), b = −dy, to a pixel.
                keepAbove(-(nearLine.row + nearLine.ox * nearLine.dy), -nearLine.dy, lo, hi);
                keepAbove(-(farLine.row + farLine.ox * farLine.dy), -farLine.dy, lo, hi);
            },
            [&](int x, int y, int X, int Y) {
                const double px = x;
                if (!(nearLine.at(px) >= 0.0) || !(farLine.at(px) > 0.0))
                    return;
                fn(x, y, X, Y, std::min(leftLine.at(px), rightLine.at(px)), k);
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

// The quad of a soft segment between two discs: its corners, its four edges
// (inside where every distance is positive) and the value at full coverage.
struct SoftSegmentQuad {
    SoftSegmentQuad(const Point& p0, double r0, const Point& p1, double r1, double value) {
        const Point v = p1 - p0;
        const double l = std::sqrt(v.x * v.x + v.y * v.y);
        const Point u = l < 1e-10 ? Point(1.0, 0.0) : v / l;
        const Point n(-u.y, u.x);
        strength = std::clamp(std::min(r0, r1), 0.0, 1.0) * value;
        const double w0 = std::max(r0, 1.0), w1 = std::max(r1, 1.0);
        q1 = p0 - n * w0, q2 = p0 + n * w0, q3 = p1 + n * w1, q4 = p1 - n * w1;
        lines[0] = Line2D{q1, n};
        lines[1] = Line2D::throughPoints(q2, q3);
        lines[2] = Line2D{q3, -n};
        lines[3] = Line2D::throughPoints(q4, q1);
    }
    Rect box() const { return boundingRectOfQuad(q1, q2, q3, q4); }
    double strength = 0.0;
    Point q1, q2, q3, q4;
    Line2D lines[4];
};

// Soft-edged quadrilateral between two discs, keeping the maximum.
template <class T>
void softSegment(SingleChannelImage<T>& canvas, const Point& p0, double r0, const Point& p1, double r1,
                 double value, bool wrap, const Rect& tile) {
    const SoftSegmentQuad quad(p0, r0, p1, r1, value);
    const double strength = quad.strength;
    const Line2D(&lines)[4] = quad.lines;
    visit(quad.box(), canvas.bounds(), wrap, tile, [&](int x, int y, int X, int Y) {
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
    const double maxPerturbation = perturber.maxPerturbation();
    const double g = maxPerturbation + radius;
    const Rect box(ceilInt(c.x - g), ceilInt(c.y - g), ceilInt(c.x + g), ceilInt(c.y + g));
    // With |perturbation| <= its bound, a pixel at d >= g cannot draw and one whose smallest reach
    // already gives a whole edge width is fully covered, whatever the perturbation: neither asks
    // for it. Both follow from rounding being monotonic; a NaN distance takes the full path.
    const bool bounded = maxPerturbation >= 0.0 && moderate(maxPerturbation) && moderate(radius) &&
                         moderate(c.x) && moderate(c.y) && edgeWidth > 0.0;
    const double smallest = radius - maxPerturbation;
    const double cx = c.x, cy = c.y;
    double dy2 = 0.0; // dy² of the current row
    auto pixel = [&](int x, int y, int X, int Y) {
        const double dx = x - cx;
        const double d = std::sqrt(dx * dx + dy2);
        if (bounded) {
            if (d >= g)
                return;
            if (smallest - d >= edgeWidth) {
                drawer.draw(X, Y, 1.0);
                return;
            }
        }
        const double r = radius + perturber.perturbationAt(x, y);
        if (d < r)
            drawer.draw(X, Y, std::min(1.0, (r - d) / edgeWidth));
    };
    const double g2 = g * g;
    visitSpans(
        box, clip, wrap, tile,
        [&](int y, int& lo, int& hi) {
            const double dy = y - cy;
            dy2 = dy * dy;
            if (!bounded)
                return;
            const double h2 = g2 - dy2;
            const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
            // Beyond a pixel past the chord, dx² + dy² > g² + 1.
            keepAbove(cx + h, 1.0, lo, hi);
            keepAbove(h - cx, -1.0, lo, hi);
        },
        pixel);
}

void fillPerturbedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon,
                          const IPerturb& perturber, double edgeWidth, bool wrap, const Rect& tile) {
    if (polygon.size() < 3)
        return;
    const double maxPerturbation = perturber.maxPerturbation();
    const Rect box = polygonBox(polygon, maxPerturbation);
    // Distances are evaluated directly per pixel as negatedSignedDistance forms them, the
    // (y − oy)·dx of each edge once per row; a pixel costs one multiply-subtract per edge.
    struct EdgeTerms {
        double ox, oy, dx, dy;
        double row; // (y − oy)·dx of the current row
    };
    std::vector<EdgeTerms> edges;
    edges.reserve(polygon.size());
    bool bounded = maxPerturbation >= 0.0 && moderate(maxPerturbation) && edgeWidth > 0.0;
    for (const PolygonEdge& e : polygon) {
        edges.push_back(EdgeTerms{e.origin.x, e.origin.y, e.direction.x, e.direction.y, 0.0});
        bounded = bounded && moderate(e.origin.x) && moderate(e.origin.y) && moderate(e.direction.x) &&
                  moderate(e.direction.y);
    }
    const EdgeTerms* const first = edges.data();
    const EdgeTerms* const last = first + edges.size();
    // With |perturbation| <= its bound, m <= -bound cannot draw and m - bound >= edgeWidth is fully
    // covered whatever the perturbation: neither asks for it (rounding is monotonic). A NaN m takes
    // the full path.
    // Columns innerLo <= x < innerHi of the current row are fully covered with a margin no rounding
    // reaches: they are drawn without evaluating the edges.
    int innerLo = 0, innerHi = 0;
    auto pixel = [&](int x, int y, int X, int Y) {
        if (x >= innerLo && x < innerHi) {
            drawer.draw(X, Y, 1.0);
            return;
        }
        const double px = x;
        double m = first->row - (px - first->ox) * first->dy;
        for (const EdgeTerms* e = first + 1; e != last; ++e)
            m = std::min(m, e->row - (px - e->ox) * e->dy);
        if (bounded) {
            if (m <= -maxPerturbation)
                return;
            if (m - maxPerturbation >= edgeWidth) {
                drawer.draw(X, Y, 1.0);
                return;
            }
        }
        const double t = m + perturber.perturbationAt(x, y);
        if (t > 0.0)
            drawer.draw(X, Y, std::min(1.0, t / edgeWidth));
    };
    visitSpans(
        box, clip, wrap, tile,
        [&](int y, int& lo, int& hi) {
            const double py = y;
            for (EdgeTerms& e : edges)
                e.row = (py - e.oy) * e.dx;
            innerLo = innerHi = 0;
            if (!bounded)
                return;
            // Each edge's (y − oy)·dx − (x − ox)·dy > −bound, a pixel's margin added by keepAbove.
            for (const EdgeTerms& e : edges)
                keepAbove(e.row + e.ox * e.dy + maxPerturbation, e.dy, lo, hi);
            // Where every edge's value exceeds bound + edgeWidth by a margin far above the rounding of
            // moderate numbers, less a pixel at each end; a level edge holds at both ends or nowhere.
            constexpr double kMargin = 1e-4;
            int in0 = lo, in1 = hi;
            for (const EdgeTerms& e : edges) {
                const double c = e.row + e.ox * e.dy - maxPerturbation - edgeWidth - kMargin; // c − dy·x >= 0
                if (std::fabs(e.dy) < 1e-3) {
                    const double l = in0, h = in1 - 1.0;
                    if (!(c - std::fabs(e.dy) * std::max(std::fabs(l), std::fabs(h)) >= 0.0))
                        in1 = in0;
                } else if (e.dy > 0.0) {
                    const double v = c / e.dy; // x <= v
                    if (v < in1)
                        in1 = v < in0 ? in0 : static_cast<int>(std::floor(v)) - 1;
                } else {
                    const double v = c / e.dy; // x >= v
                    if (v > in0)
                        in0 = v > in1 ? in1 : static_cast<int>(std::floor(v)) + 2;
                }
            }
            if (in0 < in1) {
                innerLo = in0;
                innerHi = in1;
            }
        },
        pixel);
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

void drawPerturbedQuads8(IDrawPixel& drawer, const Rect& clip,
                         const std::vector<RibbonSection<uchar>>& ribbon, double edgeWidth, bool wrap,
                         const Rect& tile) {
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
}

void drawPerturbedQuads16(IDrawPixel& drawer, const Rect& clip,
                          const std::vector<RibbonSection<ushort>>& ribbon, double edgeWidth, bool wrap,
                          const Rect& tile) {
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
}

void drawPerturbedPolyline(IDrawPixel& drawer, const Rect& clip, const std::vector<StripePoint>& polyline,
                           double edgeWidth, bool wrap, const Rect& tile) {
    const std::size_t n = polyline.size();
    if (n < 2)
        return;
    const NullPerturber none;
    drawPerturbedDisc(drawer, clip, {polyline[0].x, polyline[0].y}, polyline[0].halfWidth, none, edgeWidth,
                      wrap, tile);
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

void drawVeinSegment(SingleChannelImage<float>& canvas, const Point& start, double w0, const Point& end,
                     double w1, float intensity, bool wrap, const Rect& tile) {
    softSegment(canvas, start, w0, end, w1, intensity, wrap, tile);
}

void drawVeinDisc(SingleChannelImage<float>& canvas, const Point& centre, double radius, float intensity,
                  bool wrap, const Rect& tile) {
    softDisc(canvas, centre, radius, intensity, wrap, tile);
}

void drawSoftSegment(SingleChannelImage<double>& canvas, const Point& p0, double r0, const Point& p1,
                     double r1, double value) {
    // softSegment's quad and samples, each row cut to within a pixel of where every line holds: a
    // short wide quad at a slant covers little of its box, and outside the quad a sample of 0 or
    // more stays as it is.
    const SoftSegmentQuad quad(p0, r0, p1, r1, value);
    const double strength = quad.strength;
    const Line2D(&lines)[4] = quad.lines;
    for (const Line2D& line : lines)
        if (!moderate(line.origin.x) || !moderate(line.origin.y) || !moderate(line.direction.x) ||
            !moderate(line.direction.y)) {
            softSegment(canvas, p0, r0, p1, r1, value, false, Rect());
            return;
        }
    const Rect box = quad.box().intersected(canvas.bounds());
    for (int y = box.top; y < box.bottom; ++y) {
        int lo = box.left, hi = box.right;
        const double py = y;
        for (const Line2D& line : lines) {
            const double row = (py - line.origin.y) * line.direction.x;
            keepAbove(-(row + line.origin.x * line.direction.y), -line.direction.y, lo, hi);
        }
        if (lo >= hi)
            continue;
        double* samples = canvas.rowPtr(y) + (lo - canvas.bounds().left);
        for (int x = lo; x < hi; ++x) {
            const Point p(x, y);
            double m = lines[0].distanceAgainstNormal(p);
            for (int i = 1; i < 4; ++i)
                m = std::min(m, lines[i].distanceAgainstNormal(p));
            const double s = std::clamp(m, 0.0, 1.0) * strength;
            if (s > samples[x - lo])
                samples[x - lo] = s;
        }
    }
}

void drawSoftDisc(SingleChannelImage<double>& canvas, const Point& centre, double radius, double value) {
    const double d = std::max(radius, 1.0);
    if (!moderate(centre.x) || !moderate(centre.y) || !moderate(d)) {
        softDisc(canvas, centre, radius, value, false, Rect());
        return;
    }
    // The samples softDisc gives, found without a square root away from the rim: a clear margin
    // inside it the fall-off is 1, outside the disc 0, which leaves a sample of 0 or more as it is.
    const double strength = std::clamp(radius, 0.0, 1.0) * value;
    const double margin = 1e-9 * (d + 1.0); // far above any rounding of the distance
    const double inner = d - 1.0 - margin;
    const double qIn = inner > 0.0 ? inner * inner : -1.0;
    const double qOut = (d + margin) * (d + margin);
    const double whole = 1.0 * strength;
    const Rect box =
        Rect(floorInt(centre.x - d), floorInt(centre.y - d), ceilInt(centre.x + d), ceilInt(centre.y + d))
            .intersected(canvas.bounds());
    if (box.isEmpty())
        return;
    for (int y = box.top; y < box.bottom; ++y) {
        const double dy = y - centre.y;
        const double dy2 = dy * dy;
        if (dy2 >= qOut)
            continue;
        // Beyond a pixel more than this half-width every sample is outside.
        const double half = std::sqrt(qOut - dy2) + 1.0;
        const int lo = std::max(box.left, floorInt(centre.x - half));
        const int hi = std::min(box.right, ceilInt(centre.x + half) + 1);
        if (lo >= hi)
            continue;
        double* row = canvas.rowPtr(y) + (lo - canvas.bounds().left);
        auto rim = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const double dx = x - centre.x;
                const double q = dx * dx + dy2;
                double v;
                if (q <= qIn)
                    v = whole;
                else if (q >= qOut)
                    continue;
                else
                    v = std::clamp(d - std::sqrt(q), 0.0, 1.0) * strength;
                if (v > row[x - lo])
                    row[x - lo] = v;
            }
        };
        // A pixel inside this half-width is a whole pixel inside qIn: the maximum with whole alone.
        int a = lo, b = lo;
        const double in = qIn > dy2 ? std::sqrt(qIn - dy2) - 1.0 : 0.0;
        if (in > 0.0) {
            a = std::max(lo, ceilInt(centre.x - in));
            b = std::min(hi, floorInt(centre.x + in) + 1);
            if (a >= b)
                a = b = lo;
        }
        rim(lo, a);
        for (double *p = row + (a - lo), *e = row + (b - lo); p < e; ++p)
            *p = whole > *p ? whole : *p;
        rim(b, hi);
    }
}

} // namespace LustraneRasterize
} // namespace lustrane
