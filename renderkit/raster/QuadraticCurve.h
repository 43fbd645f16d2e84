#pragma once

#include "image/geometry/Vector2.h"

namespace lustrane {

// A quadratic Bézier curve B(t) = (1 - t)² p0 + 2t(1 - t) p1 + t² p2, t in [0, 1].
struct QuadraticCurve {
    Vector2<double> points[3];

    const Vector2<double>& p0() const { return points[0]; }
    const Vector2<double>& p1() const { return points[1]; }
    const Vector2<double>& p2() const { return points[2]; }

    Vector2<double> pointAt(double t) const;
    Vector2<double> derivativeAt(double t) const;
    // Twice the control triangle's area below 1e-5 (pixels²): the curve is the segment p0–p2.
    bool isStraight() const;
};

// Distance from p to the curve over t in [0, 1].
double distanceToQuadratic(const QuadraticCurve& curve, const Vector2<double>& p);
// Distance from p to the curve; nearest receives the nearest point and side whether
// B'(t) × (nearest - p) >= 0 there. Of equally near candidates the nearer end point wins.
double nearestPointOnQuadratic(const QuadraticCurve& curve, const Vector2<double>& p,
                               Vector2<double>& nearest, bool& side);

// The real roots of c3 t³ + c2 t² + c1 t + c0 = 0 (a quadratic or lower when c3 vanishes) into
// roots[0..2]; returns their count, repeated roots possibly listed once.
int solveCubic(double c3, double c2, double c1, double c0, double roots[3]);

} // namespace lustrane
