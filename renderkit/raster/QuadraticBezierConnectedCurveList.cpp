/*
 * Keeps quadratic curves in insertion order and answers inside tests and distances for the outline
 * they form. Appending can move the first curve's start onto the new curve's end, closing a small
 * gap. signedDistance takes its sign from the parity of ray crossings in contains and its size
 * from the nearest curve in distance.
 */
#include "renderkit/raster/QuadraticBezierConnectedCurveList.h"

#include "image/geometry/Rect.h"

#include <cmath>

namespace lustrane {

void QuadraticBezierConnectedCurveList::append(const QuadraticCurve& c) {
    appendSnapping(c, 1e-8);
}

void QuadraticBezierConnectedCurveList::appendAll(const QuadraticBezierConnectedCurveList& other) {
    // Copied first: other may be this list.
    const std::vector<QuadraticCurve> curves = other.m_curves;
    for (const QuadraticCurve& c : curves)
        appendSnapping(c, 1.0);
}

void QuadraticBezierConnectedCurveList::appendSnapping(const QuadraticCurve& c, double snapDistance) {
    // Tested before the push, so a curve that enters an empty list is not snapped to itself.
    if (!m_curves.empty() && (c.p2() - m_curves.front().p0()).length() < snapDistance)
        m_curves.front().points[0] = c.p2();
    m_curves.push_back(c);
}

bool QuadraticBezierConnectedCurveList::contains(const Vector2<double>& p) const {
    int crossings = 0;
    for (const QuadraticCurve& c : m_curves) {
        const Vector2<double>& a = c.p0();
        const Vector2<double>& b = c.p1();
        const Vector2<double>& e = c.p2();
        if (c.isStraight()) {
            if (std::fabs(e.y - a.y) <= 1e-16)
                continue; // horizontal: never crosses the ray
            const double t = (p.y - a.y) / (e.y - a.y);
            if (t >= 0.0 && t <= 1.0 && a.x + (e.x - a.x) * t > p.x)
                ++crossings;
            continue;
        }
        double t1 = 0.0, t2 = 0.0;
        // Solves y(t) = p.y: heights 0, 2, 0 and p.y = 0.75 give -4t² + 4t - 0.75 = 0, so t = 0.25
        // and 0.75. Each root on the curve counts if its x is not left of p.
        const int n = solveQuadratic(a.y - 2 * b.y + e.y, 2 * b.y - 2 * a.y, a.y - p.y, t1, t2);
        for (int i = 0; i < n; ++i) {
            const double t = i == 0 ? t1 : t2;
            if (t < 0.0 || t > 1.0)
                continue;
            const double u = 1.0 - t;
            if (p.x <= u * u * a.x + 2 * t * u * b.x + t * t * e.x)
                ++crossings;
        }
    }
    return crossings % 2 == 1;
}

double QuadraticBezierConnectedCurveList::distance(const Vector2<double>& p) const {
    // Also the result for an empty list.
    double d = 1e11;
    for (const QuadraticCurve& c : m_curves) {
        if (!c.isStraight()) {
            d = std::fmin(d, distanceToQuadratic(c, p));
            continue;
        }
        const Vector2<double>& a = c.p0();
        const Vector2<double>& e = c.p2();
        const Vector2<double> ae = e - a;
        const double length = ae.length();
        double s;
        // The first test also keeps a near-zero length from reaching the division below. Beyond
        // either end the nearest point is that endpoint; between them it is the perpendicular
        // distance.
        if (length < 1e-10 || (p - a).dot(ae) < 0.0)
            s = (p - a).length();
        else if (ae.dot(p - e) > 0.0)
            s = (p - e).length();
        else
            s = std::fabs((ae.y * (p.x - a.x) - ae.x * (p.y - a.y)) / length);
        d = std::fmin(d, s);
    }
    return d;
}

double QuadraticBezierConnectedCurveList::signedDistance(const Vector2<double>& p, int mode,
                                                         bool& inside) const {
    inside = contains(p);
    // inside is already set here, so the caller gets it even when the costlier distance is
    // skipped.
    if (mode == InsideFlagOnly || (mode == InsideDistance && !inside) || (mode == OutsideDistance && inside))
        return 0.0;
    const double d = distance(p);
    return inside ? d : -d;
}

} // namespace lustrane
