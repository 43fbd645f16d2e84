/*
 * Evaluates a quadratic Bézier curve and finds how far a point lies from it. Both distance queries
 * build the cubic whose roots are the stationary points of the squared distance, solve it, clamp
 * each root to [0, 1] and compare those candidates with the two end points. Squared lengths are
 * compared throughout, with a single square root at the end. The functions keep no state between
 * calls.
 */
#include "renderkit/raster/QuadraticCurve.h"

#include "image/geometry/Rect.h"
#include "image/math/StableMath.h"

#include <cmath>

namespace lustrane {

namespace {

constexpr double kTiny = 1e-16;
constexpr double kPi = 3.14159265358979323846;

// One Newton step on the cubic, kept only when it brings the value closer to zero: the closed
// forms lose digits near the boundaries between their cases.
double polish(double c3, double c2, double c1, double c0, double t) {
    // At most two steps run. A flat slope, as at a double root, or a step that does not strictly
    // reduce |f| ends the loop with the last good t; the negated comparison also rejects a NaN.
    for (int i = 0; i < 2; ++i) {
        const double f = ((c3 * t + c2) * t + c1) * t + c0;
        const double d = (3 * c3 * t + 2 * c2) * t + c1;
        if (d == 0.0 || !std::isfinite(d))
            break;
        const double next = t - f / d;
        const double g = ((c3 * next + c2) * next + c1) * next + c0;
        if (!(std::fabs(g) < std::fabs(f)))
            break;
        t = next;
    }
    return t;
}

} // namespace

Vector2<double> QuadraticCurve::pointAt(double t) const {
    const double u = 1.0 - t;
    return points[0] * (u * u) + points[1] * (2.0 * t * u) + points[2] * (t * t);
}

Vector2<double> QuadraticCurve::derivativeAt(double t) const {
    return points[0] * (-2.0 * (1.0 - t)) + points[1] * (2.0 - 4.0 * t) + points[2] * (2.0 * t);
}

bool QuadraticCurve::isStraight() const {
    const Vector2<double>& a = points[0];
    const Vector2<double>& b = points[1];
    const Vector2<double>& c = points[2];
    return std::fabs((c.x - b.x) * (a.y - b.y) - (a.x - b.x) * (c.y - b.y)) < 1e-5;
}

int solveCubic(double c3, double c2, double c1, double c0, double roots[3]) {
    if (std::fabs(c3) <= kTiny) {
        double x1 = 0.0, x2 = 0.0;
        const int n = solveQuadratic(c2, c1, c0, x1, x2);
        if (n <= 0)
            return 0;
        // Both slots are written even when n is 1, so only the first n entries mean anything.
        roots[0] = x1;
        roots[1] = x2;
        return n;
    }
    // t = s - c2 / (3 c3) turns the cubic into s³ + p s + q = 0.
    const double shift = c2 / (3 * c3);
    double p = c1 / c3 - c2 * c2 / (3 * c3 * c3);
    double q = c0 / c3 - c2 * c1 / (3 * c3 * c3) + 2 * c2 * c2 * c2 / (27 * c3 * c3 * c3);
    // Snapped to exact zeros because the case selection below compares p and q with 0.0.
    if (std::fabs(c3 * p) < kTiny)
        p = 0.0;
    if (std::fabs(c3 * q) < kTiny)
        q = 0.0;
    double s[3];
    int n = 0;
    if (p == 0.0 && q == 0.0) {
        s[n++] = 0.0;
    } else if (p != 0.0 && q != 0.0) {
        // The sign of the discriminant, scaled: |e| < 1 means three real roots, |e| > 1 one, and e
        // = -1 a double root. For p = -3, q = 2, e is 1 - 108 / 54 = -1, giving the simple root -2
        // and the double root 1.
        const double e = 1 + 27 * q * q / (2 * p * p * p);
        if (std::fabs(e) < 0.9999999999998) {
            const double m = 2 * std::sqrt(-p / 3);
            double c = (3 * q / (2 * p)) * std::sqrt(-3 / p);
            // c² equals (1 - e) / 2, so rounding near the limits could leave the domain of the arc
            // cosine.
            c = std::fmax(-1.0, std::fmin(1.0, c));
            const double theta = stableAcos(c) / 3;
            for (int k = 0; k < 3; ++k)
                s[n++] = m * stableCos(theta - 2 * kPi * k / 3);
        } else if (std::fabs(e) > 1.0000000000002) {
            if (p < 0) {
                const double a = (-3 * std::fabs(q) / (2 * p)) * std::sqrt(-3 / p);
                s[n++] =
                    -2 * (q > 0 ? 1 : -1) * std::sqrt(-p / 3) * stableCosh(stableAcosh(std::fmax(1.0, a)) / 3);
            } else {
                const double a = (3 * q / (2 * p)) * std::sqrt(3 / p);
                s[n++] = -2 * std::sqrt(p / 3) * stableSinh(stableAsinh(a) / 3);
            }
        } else if (e < 0) {
            // A double root (no minimum of the distance, but harmless) and a simple one.
            s[n++] = 3 * q / p;
            s[n++] = -3 * q / (2 * p);
        } else {
            q = 0.0; // negligible against p
        }
    } else if (p == 0.0) {
        s[n++] = -std::cbrt(q);
    }
    // Also reached from the case above that has just cleared q: s(s² + p) = 0 gives 0 and, for p =
    // -4, also 2 and -2.
    if (q == 0.0 && p != 0.0) {
        s[n++] = 0.0;
        if (p < 0) {
            s[n++] = std::sqrt(-p);
            s[n++] = -std::sqrt(-p);
        }
    }
    for (int i = 0; i < n; ++i)
        roots[i] = polish(c3, c2, c1, c0, s[i] - shift);
    return n;
}

namespace {

// Stationary points of |B(t) - p|² into roots; returns their count.
int stationaryPoints(const QuadraticCurve& curve, const Vector2<double>& p, double roots[3]) {
    // With B(t) - p = a t² + d t + r, the cubic is its dot product with 2 a t + d, half the
    // derivative of the squared distance. Evenly spaced collinear control points make a zero,
    // which leaves a linear equation.
    const Vector2<double> a = curve.p0() - curve.p1() * 2.0 + curve.p2();
    const Vector2<double> d = (curve.p1() - curve.p0()) * 2.0;
    const Vector2<double> r = curve.p0() - p;
    return solveCubic(2 * a.dot(a), 3 * a.dot(d), d.dot(d) + 2 * a.dot(r), d.dot(r), roots);
}

double clamp01(double t) {
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

} // namespace

double distanceToQuadratic(const QuadraticCurve& curve, const Vector2<double>& p) {
    // The end points are needed since the minimum over [0, 1] may lie where the derivative does
    // not vanish.
    double best = std::fmin((curve.p0() - p).lengthSquared(), (curve.p2() - p).lengthSquared());
    double roots[3];
    const int n = stationaryPoints(curve, p, roots);
    for (int i = 0; i < n; ++i)
        best = std::fmin(best, (curve.pointAt(clamp01(roots[i])) - p).lengthSquared());
    return std::sqrt(best);
}

double nearestPointOnQuadratic(const QuadraticCurve& curve, const Vector2<double>& p,
                               Vector2<double>& nearest, bool& side) {
    const double d0 = (curve.p0() - p).lengthSquared();
    const double d2 = (curve.p2() - p).lengthSquared();
    double bestT = d2 <= d0 ? 1.0 : 0.0;
    double best = d2 <= d0 ? d2 : d0;
    double roots[3];
    const int n = stationaryPoints(curve, p, roots);
    for (int i = 0; i < n; ++i) {
        const double t = clamp01(roots[i]);
        const double d = (curve.pointAt(t) - p).lengthSquared();
        if (d < best) {
            best = d;
            bestT = t;
        }
    }
    nearest = curve.pointAt(bestT);
    const Vector2<double> tangent = curve.derivativeAt(bestT);
    // On the line from (0, 0) to (2, 0) with its control point at (1, 0), the point (1, 1) gives 2
    // · (0 - 1) = -2, so false, and (1, -1) gives true. A zero tangent, as at t = 0 when p1 equals
    // p0, gives true.
    side = tangent.x * (nearest.y - p.y) - tangent.y * (nearest.x - p.x) >= 0.0;
    return std::sqrt(best);
}

} // namespace lustrane
