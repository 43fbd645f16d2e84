/*
 * Builds the star's outline as a ring of corners, each half a spike. buildStarOutline picks the
 * shape mode, draws the tip and valley radii from the seed, then walks the spikes counterclockwise
 * and hands every corner to the builder for that mode. The builders share CornerBuilder, which
 * derives the cut points beside tip and valley, and sideCurve, which bends the long edge. Each
 * leaves vertices with guide lines for the distance functions and matching curves, both in order
 * from the corner's start to its end.
 */
#include "effects/star/StarOutline.h"

#include "image/RandomGenerator.h"
#include "image/math/StableMath.h"
#include "renderkit/raster/Line2D.h"

#include <cmath>

namespace lustrane {

namespace {

using P = Vector2<double>;
constexpr double kTwoPi = 6.283185307;
constexpr double kPi = 3.1415926535;

P unitOr(const P& v) {
    const double l = v.length();
    return l < 1e-10 ? P(1.0, 0.0) : v / l;
}

QuadraticCurve curve(const P& a, const P& control, const P& b) {
    QuadraticCurve c;
    c.points[0] = a;
    c.points[1] = control;
    c.points[2] = b;
    return c;
}

// A control point at the middle makes the quadratic a straight line, so straight and bulged edges
// share one curve type.
QuadraticCurve straight(const P& a, const P& b) {
    return curve(a, (a + b) * 0.5, b);
}

// One edge from start to end, bulged about its pivot end. toRadius: the far line runs through the
// centre and the far end, else through the far end along farDirection, and the pull starts on the chord.
QuadraticCurve sideCurve(const P& start, const P& end, const P& pivotDirection, double bulge,
                         bool startsAtTip, bool toRadius, const P& farDirection) {
    if (bulge == 0.0)
        return straight(start, end);
    const P& tipEnd = startsAtTip ? start : end;
    const P& valleyEnd = startsAtTip ? end : start;
    const P& pivot = bulge > 0.0 ? tipEnd : valleyEnd;
    const P& far = bulge > 0.0 ? valleyEnd : tipEnd;
    // The line leaving the pivot is turned from pivotDirection towards the chord by the share 1 -
    // |bulge|. With alpha at 60 degrees, a bulge of 0.5 turns it by 30; a full bulge leaves it on
    // pivotDirection, and a small one nearly follows the chord. The sign differs because the two
    // halves of a spike are mirror images.
    const double alpha = angleBetween(pivotDirection, far - pivot);
    const double k = 1.0 - std::fabs(bulge);
    const double phi = startsAtTip ? -alpha * k : alpha * k;
    const P& d = pivotDirection;
    const P w(d.x * stableCos(phi) - d.y * stableSin(phi), d.x * stableSin(phi) + d.y * stableCos(phi));
    const Line2D pivotLine = Line2D::throughPoints(pivot, pivot + w);
    const Line2D farLine =
        toRadius ? Line2D::throughPoints(P(0.0, 0.0), far) : Line2D::throughPoints(far, far + farDirection);
    P x;
    // Lines that don't meet put x on the chord's middle, and the edge comes out straight.
    if (pivotLine.intersect(farLine, x) != 0)
        x = (start + end) * 0.5;
    const P base = toRadius ? (start + end) * 0.5 : nearestPointOnSegment(start, end, x);
    // The control point stops at nine tenths of the way to the crossing.
    return curve(start, base + (x - base) * 0.9, end);
}

// What one corner is built from.
struct CornerInput {
    P start, end, tip, valley;
    double gapWidth = 0.0, flatWidth = 0.0, bulge = 0.0;
    bool startsAtTip = true;
};

class CornerBuilder {
public:
    // The tangents point along the corner towards its other end, whichever way it runs. For a tip
    // at (10, 0) and a valley at (0, -5), starting at the tip, a flat width of 2 puts f at (10,
    // -2) and a gap width of 1 puts g at (1, -5). The builder keeps references to corner and in,
    // so both must outlive it.
    CornerBuilder(StarCorner& corner, const CornerInput& in, int vertexCount) : m_corner(corner), m_in(in) {
        corner.vertexCount = vertexCount;
        corner.tip = in.tip;
        corner.valley = in.valley;
        const P& t = in.tip;
        const P& v = in.valley;
        const double tl = t.length(), vl = v.length();
        const P tipTangent = tl < 1e-10 ? P(1.0, 0.0) : (in.startsAtTip ? P(t.y, -t.x) : P(-t.y, t.x)) / tl;
        const P valleyTangent =
            vl < 1e-10 ? P(1.0, 0.0) : (in.startsAtTip ? P(-v.y, v.x) : P(v.y, -v.x)) / vl;
        m_f = t + tipTangent * in.flatWidth;
        m_g = v + valleyTangent * in.gapWidth;
        const bool outward = in.bulge > 0.0;
        m_pivot = outward ? (in.startsAtTip ? P(t.y, -t.x) : P(-t.y, t.x))
                          : (in.startsAtTip ? P(-v.y, v.x) : P(v.y, -v.x));
    }

    const P& f() const { return m_f; }
    const P& g() const { return m_g; }
    const P& pivot() const { return m_pivot; }
    void setPivot(const P& p) { m_pivot = p; }

    void vertex(const P& position, const P& guide, double bulge) {
        m_corner.vertices.push_back(StarCornerVertex{position, guide, bulge});
    }
    void straightEdge(const P& a, const P& b) { m_corner.curves.append(straight(a, b)); }
    // The extra copy is what curvyCornerDistance measures against, so a corner can have only one
    // bulged edge.
    void bulgedEdge(const QuadraticCurve& c) {
        m_corner.curves.append(c);
        m_corner.bulgedCurve = c;
    }
    QuadraticCurve toRadius(const P& a, const P& b) const {
        return sideCurve(a, b, m_pivot, m_in.bulge, m_in.startsAtTip, true, P());
    }
    QuadraticCurve toLine(const P& a, const P& b, const P& farDirection) const {
        return sideCurve(a, b, m_pivot, m_in.bulge, m_in.startsAtTip, false, farDirection);
    }

private:
    StarCorner& m_corner;
    const CornerInput& m_in;
    P m_f, m_g, m_pivot;
};

const P kOrigin(0.0, 0.0);

void buildPlainCorner(StarCorner& corner, const CornerInput& in) {
    CornerBuilder c(corner, in, 2);
    c.vertex(in.start, kOrigin, 0.0);
    // An edge's bulge is stored on the vertex where it ends, here the corner's last.
    c.vertex(in.end, kOrigin, in.bulge);
    c.bulgedEdge(c.toRadius(in.start, in.end));
}

void buildGapCorner(StarCorner& corner, const CornerInput& in) {
    CornerBuilder c(corner, in, 3);
    const P& t = in.tip;
    const P& v = in.valley;
    const P& g = c.g();
    const double b = in.bulge;
    // At right angles to the long edge, pointing inwards. An outward bulge splits the wedges at g
    // along it; otherwise the split runs parallel to the valley's radius.
    const P across = in.startsAtTip ? P(g.y - t.y, -(g.x - t.x)) : P(t.y - g.y, -(t.x - g.x));
    const P a = b > 0.0 ? across : -v;
    const P farDirection = b >= 0.0 ? v : t;
    if (in.startsAtTip) {
        c.vertex(t, kOrigin, 0.0);
        c.vertex(g, g + a, b);
        c.vertex(v, kOrigin, 0.0);
        c.bulgedEdge(c.toLine(t, g, farDirection));
        c.straightEdge(g, v);
    } else {
        c.vertex(v, kOrigin, 0.0);
        c.vertex(g, g + a, 0.0);
        // Running back to the tip, the long edge ends at t, so t carries the bulge and g gets 0.
        c.vertex(t, kOrigin, b);
        c.straightEdge(v, g);
        c.bulgedEdge(c.toLine(g, t, farDirection));
    }
}

void buildFlatTipCorner(StarCorner& corner, const CornerInput& in) {
    CornerBuilder c(corner, in, 3);
    const P& t = in.tip;
    const P& v = in.valley;
    const P& f = c.f();
    const double b = in.bulge;
    // A straight edge shares the angle at f evenly with the flat cut. With a bulge the guide runs
    // along the cut itself, so at this end the curve's wedge takes in everything on the inner side
    // of the cut.
    const P a = b == 0.0 ? bisectorDirection(t - f, v - f) : (in.startsAtTip ? P(-t.y, t.x) : P(t.y, -t.x));
    const P farDirection = b >= 0.0 ? v : f;
    if (in.startsAtTip) {
        c.vertex(t, kOrigin, 0.0);
        c.vertex(f, f + a, 0.0);
        c.vertex(v, kOrigin, b);
        c.straightEdge(t, f);
        c.bulgedEdge(c.toLine(f, v, farDirection));
    } else {
        c.vertex(v, kOrigin, 0.0);
        c.vertex(f, f + a, b);
        c.vertex(t, kOrigin, 0.0);
        c.bulgedEdge(c.toLine(v, f, farDirection));
        c.straightEdge(f, t);
    }
}

void buildGapFlatTipCorner(StarCorner& corner, const CornerInput& in) {
    CornerBuilder c(corner, in, 4);
    const P& t = in.tip;
    const P& v = in.valley;
    const P& f = c.f();
    const P& g = c.g();
    const double b = in.bulge;
    if (b <= 0.0)
        c.setPivot(g - v);
    P farDirection;
    if (b >= 0.0) {
        P x0;
        // The far line for an outward bulge aims from g at the point where the valley's direction
        // meets the line of the flat cut. If the two are parallel, it aims at the centre.
        const Line2D radial = Line2D::fromPointAndDirection(g, v, false);
        if (radial.intersect(Line2D::throughPoints(f, t), x0) != 0)
            x0 = kOrigin;
        farDirection = x0 - g;
    } else {
        farDirection = bisectorDirection(g - f, t - f);
    }
    QuadraticCurve bulged = in.startsAtTip ? c.toLine(f, g, farDirection) : c.toLine(g, f, farDirection);
    // The control point may not cross the tip's ray.
    P& control = bulged.points[1];
    // The sign tells which side of the tip's ray the control point is on. For a tip at (10, 0) and
    // a control point at (8, 1) in a corner starting at the tip, s is -10, so the point moves onto
    // the ray at its own distance from the centre, (8.06, 0).
    const double s = control.x * t.y - control.y * t.x;
    if ((in.startsAtTip && s < 0.0) || (!in.startsAtTip && s > 0.0))
        control = unitOr(t) * control.length();
    if (in.startsAtTip) {
        c.vertex(t, kOrigin, 0.0);
        c.vertex(f, f + P(-t.y, t.x), 0.0);
        c.vertex(g, g - v, b);
        c.vertex(v, kOrigin, 0.0);
        c.straightEdge(t, f);
        c.bulgedEdge(bulged);
        c.straightEdge(g, v);
    } else {
        c.vertex(v, kOrigin, 0.0);
        c.vertex(g, g - v, 0.0);
        c.vertex(f, f + P(t.y, -t.x), b);
        c.vertex(t, kOrigin, 0.0);
        c.straightEdge(v, g);
        c.bulgedEdge(bulged);
        c.straightEdge(f, t);
    }
}

void buildCorner(int mode, StarCorner& corner, const CornerInput& in) {
    // The mode is a pair of bits, 1 for gaps and 2 for flat tips, as buildStarOutline sets it.
    switch (mode) {
    case 1:
        buildGapCorner(corner, in);
        break;
    case 2:
        buildFlatTipCorner(corner, in);
        break;
    case 3:
        buildGapFlatTipCorner(corner, in);
        break;
    default:
        buildPlainCorner(corner, in);
        break;
    }
}

} // namespace

StarOutline buildStarOutline(int n, double a, double b, double gapWidth, double flatWidth, double bulge,
                             double d, int seed, double f) {
    StarOutline outline;
    // A count below 1 gives an outline without corners.
    if (n < 1)
        return outline;
    outline.shapeMode = (gapWidth != 0.0 ? 1 : 0) + (flatWidth != 0.0 ? 2 : 0);
    static const int kVertices[4] = {2, 3, 3, 4};
    outline.verticesPerCorner = kVertices[outline.shapeMode];
    outline.cornerCount = 2 * n;
    outline.corners.resize(static_cast<std::size_t>(outline.cornerCount));

    // Radii are drawn spike by spike in a fixed order, and draws happen even when the irregularity
    // is 0. Adding, dropping or reordering one changes the star that a given seed produces.
    RandomGenerator g(seed);
    // The tip radius at which the sides through the valleys are straight, making a regular
    // polygon: four spikes with a = 10 give 14.14, a square. Tips lie between this and b.
    const double p = a / stableCos(kTwoPi / (2 * n));
    std::vector<double> tipRadius(static_cast<std::size_t>(n)), valleyRadius(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const bool odd = i % 2 == 1;
        double s;
        if (f > 0.0) {
            valleyRadius[i] = a;
            // Odd tips are the short ones. Without irregularity, an alternation of 0.4 gives s = 1
            // - (0.3 + 0.2) = 0.5, so with p = 14.14 and b = 20 the tip lands at 17.07. With an
            // odd spike count the first and last tips are both even, so two long ones meet there.
            s = odd ? 1.0 - (g.uniformBetween(0.3 - 0.3 * d, 0.3) + 0.5 * f)
                    : g.uniformBetween(1.0 - 0.3 * d, 1.0);
        } else {
            valleyRadius[i] = g.uniformBetween(1.0 - 0.4 * d, 1.0) * a;
            s = odd ? g.uniformBetween(1.0 - 0.8 * d, 1.0) : g.uniformBetween(1.0 - 0.5 * d, 1.0);
        }
        tipRadius[i] = p + (b - p) * s;
    }

    for (int i = 0; i < n; ++i) {
        const double theta = i * kTwoPi / n;
        const double next = (i + 1) * kTwoPi / n;
        const double rt = tipRadius[i], rv = valleyRadius[i];
        // The index wraps so that the last corner ends on the first tip's radius and closes the
        // ring.
        const double rn = tipRadius[static_cast<std::size_t>((i + 1) % n)];
        const P tip(rt * stableCos(theta), -rt * stableSin(theta));
        const P valley(rv * stableCos(theta + kPi / n), -rv * stableSin(theta + kPi / n));
        const P nextTip(rn * stableCos(next), -rn * stableSin(next));
        CornerInput in;
        // The cut shrinks with its valley: a = 10, a valley radius of 8 and a width of 2 give 1.6.
        // A zero inner radius gets no cut.
        in.gapWidth = a != 0.0 ? rv / a * gapWidth : 0.0;
        in.flatWidth = b != 0.0 ? rt / b * flatWidth : 0.0;
        in.bulge = bulge;
        in.start = tip;
        in.end = valley;
        in.tip = tip;
        in.valley = valley;
        in.startsAtTip = true;
        buildCorner(outline.shapeMode, outline.corners[static_cast<std::size_t>(2 * i)], in);
        // The second half starts at the same valley, so valley, gap width and bulge carry over
        // while the direction flips.
        in.start = valley;
        in.end = nextTip;
        in.tip = nextTip;
        in.startsAtTip = false;
        buildCorner(outline.shapeMode, outline.corners[static_cast<std::size_t>(2 * i + 1)], in);
    }
    return outline;
}

} // namespace lustrane
