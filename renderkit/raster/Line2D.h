#pragma once

#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

namespace lustrane {

using Point2D = Vector2<double>;

// A straight line in the image plane (x right, y down): an origin and a direction, unit
// length unless the caller declared a direction already normalised. The normal
// n = (-direction.y, direction.x) is the direction turned by +90 degrees.
struct Line2D {
    Point2D origin;
    Point2D direction{1.0, 0.0};

    // Origin a, direction towards b; (1, 0) when the points are closer than 1e-10.
    static Line2D throughPoints(const Point2D& a, const Point2D& b);
    // Origin p; d normalised unless alreadyUnit ((1, 0) when shorter than 1e-10).
    static Line2D fromPointAndDirection(const Point2D& p, const Point2D& d, bool alreadyUnit);
    // Through the midpoint of p and q, its normal pointing back towards p.
    static Line2D perpendicularBisector(const Point2D& p, const Point2D& q);

    Point2D pointAt(double t) const { return origin + direction * t; }
    void reverse() { direction = -direction; }
    Line2D offsetAlongNormal(double s) const {
        return Line2D{origin + Point2D(-direction.y, direction.x) * s, direction};
    }
    // (p - origin) · n: positive on the normal side.
    double distanceAlongNormal(const Point2D& p) const {
        return (p.x - origin.x) * (-direction.y) + (p.y - origin.y) * direction.x;
    }
    double distanceAgainstNormal(const Point2D& p) const {
        return (p.x - origin.x) * direction.y - (p.y - origin.y) * direction.x;
    }
    // 0 and t, s with pointAt(t) = other.pointAt(s); -1 for (near) parallel lines, outputs untouched.
    int intersectionParameters(const Line2D& other, double& t, double& s) const;
    int intersect(const Line2D& other, Point2D& point) const;
};

// Cross product (b - a) × (p - a) ÷ |b - a|; the largest double when a == b.
double signedDistanceToLine(const Point2D& p, const Point2D& a, const Point2D& b);
Point2D nearestPointOnSegment(const Point2D& a, const Point2D& b, const Point2D& p);
// u × |v| + v × |u|, not normalised.
Point2D bisectorDirection(const Point2D& u, const Point2D& v);
// acos of the normalised dot product, the cosine clamped into [-1, 1].
double angleBetween(const Point2D& u, const Point2D& v);
// {floor(min x), floor(min y), ceil(max x), ceil(max y)} of four points.
Rect boundingRectOfQuad(const Point2D& p1, const Point2D& p2, const Point2D& p3, const Point2D& p4);
// 0 crossing, 1 touching at end points (point written for both), 2 apart, 3 parallel.
int segmentIntersection(const Point2D& p1, const Point2D& p2, const Point2D& p3, const Point2D& p4,
                        Point2D& out);

} // namespace lustrane
