/*
 * Checks infinite lines held as an origin and a direction, together with the free helpers for
 * segments, distances, angles and bounds. Degenerate input gets as much attention as ordinary
 * input: coincident points, zero directions, parallel lines and NaN corners have fixed results
 * here. Output arguments start at marker values such as 9 or 7, which shows whether a call that
 * finds no single meeting point leaves them alone.
 */
#include "renderkit/raster/Line2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lustrane;

TEST(Line2DTest, ConstructionAndDistances) {
    const Line2D same = Line2D::throughPoints({3, 4}, {3, 4});
    EXPECT_EQ(Point2D(3, 4), same.origin);
    EXPECT_EQ(Point2D(1, 0), same.direction);
    EXPECT_EQ(Point2D(1, 0), Line2D::throughPoints({3, 4}, {3 + 1e-11, 4}).direction);
    // The last argument tells whether the direction is taken as given: true keeps (0, 0), while
    // false falls back to (1, 0) because a zero vector cannot be normalised.
    EXPECT_EQ(Point2D(1, 0), Line2D::fromPointAndDirection({0, 0}, {0, 0}, false).direction);
    EXPECT_EQ(Point2D(0, 0), Line2D::fromPointAndDirection({0, 0}, {0, 0}, true).direction);
    const Line2D bisector = Line2D::perpendicularBisector({0, 0}, {2, 0});
    EXPECT_EQ(Point2D(1, 0), bisector.origin);
    EXPECT_EQ(Point2D(0, 1), bisector.direction);
    EXPECT_GT(bisector.distanceAlongNormal({0, 0}), 0); // the normal side holds the first point

    const Line2D x = Line2D::fromPointAndDirection({0, 0}, {1, 0}, true);
    // The normal of direction (1, 0) is (0, 1), so the point (5, 2) lies at +2 along it and at -2
    // against it.
    EXPECT_EQ(2.0, x.distanceAlongNormal({5, 2}));
    EXPECT_EQ(-2.0, x.distanceAgainstNormal({5, 2}));
    EXPECT_EQ(Point2D(0, 3), x.offsetAlongNormal(3).origin);
    Line2D back = x;
    back.reverse();
    EXPECT_EQ(Point2D(-1, 0), back.direction);
}

TEST(Line2DTest, Intersections) {
    const Line2D x = Line2D::fromPointAndDirection({0, 0}, {1, 0}, true);
    const Line2D vertical = Line2D::fromPointAndDirection({2, -1}, {0, 1}, true);
    double t = 7, s = 7;
    ASSERT_EQ(0, x.intersectionParameters(vertical, t, s));
    EXPECT_DOUBLE_EQ(2.0, t);
    EXPECT_DOUBLE_EQ(1.0, s);
    Point2D p(9, 9);
    ASSERT_EQ(0, x.intersect(vertical, p));
    EXPECT_EQ(Point2D(2, 0), p);
    p = Point2D(9, 9);
    t = s = 7;
    EXPECT_EQ(-1, x.intersect(x.offsetAlongNormal(1), p));
    EXPECT_EQ(-1, x.intersectionParameters(x, t, s));
    EXPECT_EQ(Point2D(9, 9), p);
    EXPECT_EQ(7.0, t);

    // Code 0 is a crossing, 1 a shared end point, 2 parallel and apart, 3 an overlap on one line.
    // In the rows for 2 and 3 the point must keep its marker (9, 9).
    struct Case {
        Point2D a1, a2, b1, b2;
        int code;
        Point2D point;
    } cases[] = {{{0, 0}, {2, 2}, {0, 2}, {2, 0}, 0, {1, 1}},
                 {{0, 0}, {1, 0}, {1, 0}, {1, 1}, 1, {1, 0}},
                 {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 2, {9, 9}},
                 {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 3, {9, 9}}};
    for (const Case& c : cases) {
        Point2D out(9, 9);
        EXPECT_EQ(c.code, segmentIntersection(c.a1, c.a2, c.b1, c.b2, out));
        EXPECT_NEAR(c.point.x, out.x, 1e-12);
        EXPECT_NEAR(c.point.y, out.y, 1e-12);
    }
}

TEST(Line2DTest, PointAndVectorHelpers) {
    EXPECT_EQ(std::numeric_limits<double>::max(), signedDistanceToLine({5, 5}, {1, 1}, {1, 1}));
    EXPECT_DOUBLE_EQ(3.0, signedDistanceToLine({5, 3}, {0, 0}, {10, 0}));
    EXPECT_EQ(Point2D(5, 0), nearestPointOnSegment({0, 0}, {10, 0}, {5, 3}));
    EXPECT_EQ(Point2D(0, 0), nearestPointOnSegment({0, 0}, {10, 0}, {-2, 1}));
    EXPECT_EQ(Point2D(10, 0), nearestPointOnSegment({0, 0}, {10, 0}, {12, 1}));
    EXPECT_DOUBLE_EQ(M_PI / 2, angleBetween({1, 0}, {0, 1}));
    EXPECT_EQ(0.0, angleBetween({1, 1e-9}, {1, 1e-9}));
    // The expected vector equals each input scaled by the other's length, 1·(2, 0) + 2·(0, 1) =
    // (2, 2); it is not normalised.
    EXPECT_EQ(Point2D(2, 2), bisectorDirection({2, 0}, {0, 1}));
    EXPECT_EQ(Rect(0, 0, 2, 4), boundingRectOfQuad({0.5, 0.5}, {2.0, 0.5}, {2.0, 3.2}, {0.5, 3.2}));
}

TEST(Line2D, QuadBoundsOfNaNOrFarCornersStayDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far = std::numeric_limits<double>::infinity();
    // The NaN in every position: min and max alone would keep or drop it depending on where it is.
    for (int i = 0; i < 4; ++i) {
        Point2D corners[4] = {{0.5, 0.5}, {2.0, 0.5}, {2.0, 3.2}, {0.5, 3.2}};
        corners[i].y = nan;
        EXPECT_TRUE(boundingRectOfQuad(corners[0], corners[1], corners[2], corners[3]).isEmpty()) << i;
    }
    // Infinite and huge coordinates are limited to ±2^29, so that right - left is at most 2^30 and
    // still fits a 32-bit int.
    const Rect wide = boundingRectOfQuad({-far, 0.0}, {far, 0.0}, {far, 1e300}, {-far, 1e300});
    EXPECT_EQ(-(1 << 29), wide.left);
    EXPECT_EQ(1 << 29, wide.right);
    EXPECT_EQ(1 << 29, wide.bottom);
}
