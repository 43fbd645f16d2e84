/*
 * Builds lines as an origin and a direction, intersects them, and answers plane geometry questions
 * about distances, nearest points, angles, bounds and segments. The line builders normalise
 * directions through one helper, so a parameter along such a line is a distance from its origin.
 * Line intersection first solves for the two parameters and then turns one into a point.
 * Intersections report failure by return code and leave their outputs unwritten, so callers must
 * check the code first.
 */
#include "renderkit/raster/Line2D.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lustrane {

namespace {
// A vector shorter than 1e-10 becomes (1, 0), which avoids dividing by zero and lets coincident
// points still give a usable line.
Point2D unitOr(const Point2D& d) {
    const double len = std::sqrt(d.x * d.x + d.y * d.y);
    return len < 1e-10 ? Point2D(1.0, 0.0) : Point2D(d.x / len, d.y / len);
}
} // namespace

Line2D Line2D::throughPoints(const Point2D& a, const Point2D& b) {
    return Line2D{a, unitOr(b - a)};
}

// With alreadyUnit set, d is stored as it is, so parameters are distances only if the caller's d
// has length 1.
Line2D Line2D::fromPointAndDirection(const Point2D& p, const Point2D& d, bool alreadyUnit) {
    return Line2D{p, alreadyUnit ? d : unitOr(d)};
}

Line2D Line2D::perpendicularBisector(const Point2D& p, const Point2D& q) {
    const Point2D d = q - p;
    return Line2D{Point2D((p.x + q.x) / 2, (p.y + q.y) / 2), unitOr(Point2D(-d.y, d.x))};
}

// Here t runs along this line and s along the other. From (0, 0) along (1, 0) and from (3, -2)
// along (0, 1), it yields t = 3 and s = 2.
int Line2D::intersectionParameters(const Line2D& other, double& t, double& s) const {
    // t × direction - s × other.direction = other.origin - origin, by elimination with pivoting.
    double r0[3] = {direction.x, -other.direction.x, other.origin.x - origin.x};
    double r1[3] = {direction.y, -other.direction.y, other.origin.y - origin.y};
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r0, r1);
    if (std::fabs(r0[0]) < 1e-10)
        return -1;
    // Copied first, because the loop turns r0[0] into 1 before the other entries are divided; f
    // below is copied for the same reason.
    const double pivot = r0[0];
    for (double& v : r0)
        v /= pivot;
    const double f = r1[0];
    for (int k = 0; k < 3; ++k)
        r1[k] -= f * r0[k];
    if (std::fabs(r1[1]) < 1e-10)
        return -1;
    s = r1[2] / r1[1];
    t = r0[2] - r0[1] * s;
    return 0;
}

int Line2D::intersect(const Line2D& other, Point2D& point) const {
    double t = 0, s = 0;
    if (intersectionParameters(other, t, s) != 0)
        return -1;
    point = pointAt(t);
    return 0;
}

// Positive on the +y side when a to b runs along +x. Coincident a and b give the largest double,
// so no distance test takes p as near.
double signedDistanceToLine(const Point2D& p, const Point2D& a, const Point2D& b) {
    const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    if (len == 0.0)
        return std::numeric_limits<double>::max();
    return ((a.y - b.y) * p.x + (b.x - a.x) * p.y + (a.x * b.y - b.x * a.y)) / len;
}

Point2D nearestPointOnSegment(const Point2D& a, const Point2D& b, const Point2D& p) {
    const Point2D u = unitOr(b - a);
    const double m = (p - a).dot(u);
    if (m <= 0)
        return a;
    if ((p - b).dot(u) >= 0)
        return b;
    return a + u * m;
}

// Both terms have length |u| × |v|, so neither vector dominates: (2, 0) and (0, 1) give (2, 2).
// The result is not normalised, and opposite vectors cancel to zero.
Point2D bisectorDirection(const Point2D& u, const Point2D& v) {
    return u * v.length() + v * u.length();
}

double angleBetween(const Point2D& u, const Point2D& v) {
    // Clamped: nearly parallel vectors whose cosine rounds past ±1 still get an angle.
    const double c = u.dot(v) / (u.length() * v.length());
    return stableAcos(std::min(1.0, std::max(-1.0, c)));
}

Rect boundingRectOfQuad(const Point2D& p1, const Point2D& p2, const Point2D& p3, const Point2D& p4) {
    const double minX = std::min({p1.x, p2.x, p3.x, p4.x});
    const double minY = std::min({p1.y, p2.y, p3.y, p4.y});
    const double maxX = std::max({p1.x, p2.x, p3.x, p4.x});
    const double maxY = std::max({p1.y, p2.y, p3.y, p4.y});
    // A NaN corner bounds nothing (min and max would drop it or keep it depending on its place), and
    // far corners are held to what an int can hold: converting either would be undefined.
    for (const Point2D* p : {&p1, &p2, &p3, &p4})
        if (std::isnan(p->x) || std::isnan(p->y))
            return Rect();
    static constexpr double limit = 1 << 29; // a width between the two still fits
    auto toInt = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -limit, limit)); };
    // Rounding goes outwards so the corners stay covered: x from 0.2 to 3.1 becomes 0 to 4.
    return Rect(toInt(std::floor(minX)), toInt(std::floor(minY)), toInt(std::ceil(maxX)),
                toInt(std::ceil(maxY)));
}

// Returns 0 for a crossing, 1 when the segments meet end to end, 2 when they are apart and 3 when
// parallel or collinear, even if overlapping.
int segmentIntersection(const Point2D& p1, const Point2D& p2, const Point2D& p3, const Point2D& p4, Point2D& out) {
    constexpr double eps = 1e-5;
    auto sameSide = [](double r1, double r2) {
        return std::fabs(r1) > eps && std::fabs(r2) > eps && ((r1 >= 0) == (r2 >= 0));
    };
    const double a1 = p2.y - p1.y, b1 = p1.x - p2.x, c1 = p2.x * p1.y - p1.x * p2.y;
    // The line's equation at p3 and p4: the sign tells the side, and the size is distance times
    // segment length, so eps is not a plain distance.
    const double r3 = a1 * p3.x + b1 * p3.y + c1;
    const double r4 = a1 * p4.x + b1 * p4.y + c1;
    if (sameSide(r3, r4))
        return 2;
    const double a2 = p4.y - p3.y, b2 = p3.x - p4.x, c2 = p4.x * p3.y - p3.x * p4.y;
    const double r1 = a2 * p1.x + b2 * p1.y + c2;
    const double r2 = a2 * p2.x + b2 * p2.y + c2;
    if (sameSide(r1, r2))
        return 2;
    const double denominator = a1 * b2 - a2 * b1;
    if (std::fabs(denominator) <= eps)
        return 3;
    out = Point2D((b1 * c2 - b2 * c1) / denominator, (a2 * c1 - a1 * c2) / denominator);
    // Needs an end of each segment on the other's line; an end resting on the other's middle still
    // returns 0.
    const bool touching =
        (std::fabs(r1) <= eps || std::fabs(r2) <= eps) && (std::fabs(r3) <= eps || std::fabs(r4) <= eps);
    return touching ? 1 : 0;
}

} // namespace lustrane
