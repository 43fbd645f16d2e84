/*
 * Measures points against the corners that buildStarOutline produces, in the same star-centred
 * frame with y down. The two corner functions first use the guide lines to decide which edge a
 * point belongs to, then measure its depth from that edge; the classic one settles on a single
 * edge, while the curvy one keeps the smallest distance over the corner's edges.
 */
#include "effects/star/StarGeometry.h"

#include "image/math/StableMath.h"
#include "renderkit/raster/QuadraticCurve.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

using P = Vector2<double>;

// With y down, a positive result means b lies clockwise of a on screen: (1, 0) and (0, 1) give 1.
double cross(const P& a, const P& b) {
    return a.x * b.y - a.y * b.x;
}

P unitOr(const P& v, double length) {
    return length < 1e-10 ? P(1.0, 0.0) : v / length;
}

} // namespace

void toPolar(const Vector2<double>& v, double& length, double& angle) {
    length = lengthOf(v);
    angle = angleOf(v);
}

double lengthOf(const Vector2<double>& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

double angleOf(const Vector2<double>& v) {
    // Negating y makes up positive: (0, -1) gives a quarter turn, while (0, 1) gives minus a
    // quarter turn and is lifted to three quarters.
    const double angle = stableAtan2(-v.y, v.x);
    return angle < 0.0 ? angle + 6.283185307 : angle;
}

double classicCornerDistance(const StarCorner& corner, const Vector2<double>& p) {
    const int c = std::min<int>(corner.vertexCount, static_cast<int>(corner.vertices.size()));
    if (c < 1)
        return 0.0;
    const StarCornerVertex& first = corner.vertices.front();
    const StarCornerVertex& last = corner.vertices[static_cast<std::size_t>(c - 1)];
    // Corners run counterclockwise, so a point clockwise of the first guide line or
    // counterclockwise of the last belongs to another corner.
    if (cross(first.position - first.guide, p - first.guide) > 0.0)
        return 0.0;
    if (cross(last.position - last.guide, p - last.guide) < 0.0)
        return 0.0;
    for (int j = 1; j < c; ++j) {
        const P& pj = corner.vertices[static_cast<std::size_t>(j)].position;
        const P& gj = corner.vertices[static_cast<std::size_t>(j)].guide;
        // The point lies past vertex j, so a later edge has to measure it.
        if (cross(gj - pj, p - pj) > 0.0)
            continue;
        const P& pu = corner.vertices[static_cast<std::size_t>(j - 1)].position;
        // Negative means the inner side. For an edge from (10, 0) to (0, -5) and p at the centre,
        // e is -50 and the depth 50 / 11.18, about 4.47.
        const double e = cross(pj - pu, p - pu);
        if (e > 0.0)
            return 0.0;
        const double l = (pj - pu).length();
        return l <= 0.001 ? std::fabs(e) : std::fabs(e) / l;
    }
    return 0.0;
}

double curvyCornerDistance(const StarCorner& corner, const Vector2<double>& p) {
    const int c = std::min<int>(corner.vertexCount, static_cast<int>(corner.vertices.size()));
    double best = 1e8;
    for (int j = 1; j < c; ++j) {
        const StarCornerVertex& u = corner.vertices[static_cast<std::size_t>(j - 1)];
        const StarCornerVertex& v = corner.vertices[static_cast<std::size_t>(j)];
        const double sV = cross(v.guide - v.position, p - v.position);
        const double sU = cross(u.guide - u.position, p - u.position);
        // True between the guide lines of the edge's two ends. Only there does a point on the
        // outer side prove it is outside the star; elsewhere the edge is just skipped. A bulged
        // edge is measured along its curve inside the wedge and along its chord outside it.
        const bool inWedge = sV < 0.0 && sU > 0.0;
        if (v.bulge != 0.0 && inWedge) {
            P nearest;
            bool side = false;
            const double d = nearestPointOnQuadratic(corner.bulgedCurve, p, nearest, side);
            if (!side)
                return 0.0;
            best = std::min(best, d);
            continue;
        }
        const double e = cross(u.position - v.position, p - v.position);
        if (e < 0.0) {
            if (inWedge)
                return 0.0;
            continue;
        }
        best = std::min(best, distanceToSegment(p, u.position, v.position));
    }
    return best;
}

double distanceToSegment(const Vector2<double>& p, const Vector2<double>& a, const Vector2<double>& b) {
    const double la = (p - a).length(), lb = (p - b).length(), l = (b - a).length();
    const P u = unitOr(b - a, l), w = unitOr(a - b, l), ua = unitOr(p - a, la), ub = unitOr(p - b, lb);
    // Only the nearer end can be the closest point, so one dot product is enough. For p (-3, 4)
    // and a segment from (0, 0) to (10, 0) the product is -0.6, and the result is the distance 5
    // to a.
    if (lb > la) {
        if (u.dot(ua) < 0.0)
            return la;
    } else if (w.dot(ub) < 0.0) {
        return lb;
    }
    const double e = std::fabs(cross(b - a, p - a));
    return l <= 0.001 ? e : e / l;
}

double distanceToLine(const Vector2<double>& p, const Vector2<double>& q, const Vector2<double>& d) {
    const double e = std::fabs(d.y * (p.x - q.x) - d.x * (p.y - q.y));
    const double l = d.length();
    return l <= 0.001 ? e : e / l;
}

} // namespace lustrane
