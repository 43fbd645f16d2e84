/*
 * Checks the star's plane geometry and the outline built from it, without drawing a pixel. The
 * helpers for polar coordinates and distances get points whose answers can be worked out by hand.
 * buildStarOutline is then called with different settings, and the tips, valleys, vertices and
 * curves of the corners it returns are compared. In these coordinates y grows downward, so an
 * angle that turns counterclockwise on screen starts with negative y.
 */
#include "effects/star/StarGeometry.h"
#include "effects/star/StarOutline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

using P = Vector2<double>;
// Cut after ten decimals, which leaves an error below 1e-10; the tightest angle tolerance used
// with it is 1e-9.
constexpr double kPi = 3.1415926535;

TEST(StarGeometryTest, PolarAnglesRunCounterclockwiseOnScreen) {
    struct Case {
        P v;
        double angle;
    };
    // Straight down is expected at three quarters of a turn, not at -π/2: -1.5708 + 6.2832 =
    // 4.7124.
    const Case cases[] = {
        {{1, 0}, 0.0}, {{0, -1}, kPi / 2}, {{0, 1}, -kPi / 2 + 6.283185307}, {{-1, 0}, kPi}};
    for (const Case& c : cases) {
        double r = 0, a = 0;
        toPolar(c.v, r, a);
        EXPECT_NEAR(a, c.angle, 1e-9);
        EXPECT_DOUBLE_EQ(r, 1.0);
    }
}

TEST(StarGeometryTest, DistancesToSegmentsLinesAndCorners) {
    EXPECT_DOUBLE_EQ(distanceToSegment({5, 5}, {0, 0}, {10, 0}), 5);
    // Past either end the distance runs to the end point itself: (14, 3) lies 4 beyond (10, 0) and
    // 3 beside it, which gives 5.
    EXPECT_DOUBLE_EQ(distanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5);
    EXPECT_DOUBLE_EQ(distanceToSegment({14, 3}, {0, 0}, {10, 0}), 5);
    // The two points are only 0.0005 apart, and the expected result is the bare cross product,
    // 0.0035, not the perpendicular distance of 7.
    EXPECT_DOUBLE_EQ(distanceToLine({3, 7}, {0, 0}, {0.0005, 0}), 0.0005 * 7);

    StarCorner corner;
    corner.vertexCount = 2;
    // The edge from (10, 0) to (0, -10) closes off the upper right quarter on screen. For (2, -2)
    // the cross product with the edge is 60 and the edge is √200 long, so the distance is about
    // 4.24.
    corner.vertices = {{{10, 0}, {0, 0}, 0.0}, {{0, -10}, {0, 0}, 0.0}};
    EXPECT_NEAR(classicCornerDistance(corner, {2, -2}), 60 / std::sqrt(200.0), 1e-9);
    EXPECT_EQ(classicCornerDistance(corner, {9, -9}), 0.0);  // beyond the edge
    EXPECT_EQ(classicCornerDistance(corner, {2, 2}), 0.0);   // outside the bounding rays
    EXPECT_EQ(classicCornerDistance(corner, {-2, -2}), 0.0); // outside the bounding rays
    EXPECT_NEAR(curvyCornerDistance(corner, {2, -2}), 60 / std::sqrt(200.0), 1e-9);
    // Without vertices there is no edge to measure, and the answer is a huge distance rather than
    // the 0 that marks points outside a corner.
    StarCorner empty;
    EXPECT_EQ(curvyCornerDistance(empty, {1, 1}), 1e8);
}

TEST(StarOutlineTest, PlainStarsAlternateTipsAndValleys) {
    const int n = 5;
    const double a = 20, b = 50;
    const StarOutline o = buildStarOutline(n, a, b, 0, 0, 0, 0, 1, 0);
    ASSERT_EQ(o.cornerCount, 10);
    EXPECT_EQ(o.shapeMode, 0);
    EXPECT_NEAR(o.corners[0].tip.x, b, 1e-9);
    // The valley sits half a spike step on from tip 0, at 36°, which puts it near (16.18, -11.76).
    EXPECT_NEAR(o.corners[0].valley.x, a * std::cos(kPi / n), 1e-6);
    EXPECT_NEAR(o.corners[0].valley.y, -a * std::sin(kPi / n), 1e-6);
    // The corners' curves join into one closed loop.
    QuadraticBezierConnectedCurveList all;
    // The curves must be appended in corner order, since the check below wraps round and compares
    // the last end with the first start.
    for (const StarCorner& c : o.corners)
        all.appendAll(c.curves);
    const auto& curves = all.curves();
    ASSERT_EQ(curves.size(), 10u);
    for (std::size_t i = 0; i < curves.size(); ++i)
        EXPECT_NEAR((curves[i].p2() - curves[(i + 1) % curves.size()].p0()).length(), 0.0, 1e-6) << i;

    // Alternation alone makes odd tips short.
    const StarOutline alt = buildStarOutline(n, a, b, 0, 0, 0, 0, 1, 0.5);
    // At tip radius p, 20 / cos 36° = 24.72, the star would be a regular polygon. The short tip
    // keeps 0.45 of the way from there to 50: 24.72 + 25.28 * 0.45 = 36.10.
    const double p = a / std::cos(kPi / n);
    EXPECT_NEAR(alt.corners[2].tip.length(), p + (b - p) * 0.45, 1e-9);
    EXPECT_NEAR(alt.corners[0].tip.length(), b, 1e-9);

    // The regular polygon: valleys on the lines between tips.
    const StarOutline polygon = buildStarOutline(n, b * std::cos(kPi / n), b, 0, 0, 0, 0, 1, 0);
    const P t0 = polygon.corners[0].tip, t1 = polygon.corners[1].tip, v0 = polygon.corners[0].valley;
    // The cross product is zero when the valley lies on the line through both tips.
    EXPECT_NEAR((t1 - t0).x * (v0 - t0).y - (t1 - t0).y * (v0 - t0).x, 0.0, 1e-6);

    // Shape modes and vertex counts; no spikes give no corners.
    struct Mode {
        double gap, flat;
        int mode, vertices;
    };
    // A gap adds 1 to the mode and a flat value adds 2, and each brings one vertex more than the
    // plain corner's two.
    for (const Mode& m : {Mode{0, 0, 0, 2}, Mode{2, 0, 1, 3}, Mode{0, 2, 2, 3}, Mode{2, 2, 3, 4}}) {
        const StarOutline s = buildStarOutline(n, a, b, m.gap, m.flat, 0.4, 0, 1, 0);
        EXPECT_EQ(s.shapeMode, m.mode);
        EXPECT_EQ(static_cast<int>(s.corners[3].vertices.size()), m.vertices);
    }
    EXPECT_TRUE(buildStarOutline(0, a, b, 0, 0, 0, 0, 1, 0).corners.empty());

    // Same seed, same radii; irregularity keeps the sequence of draws.
    const StarOutline r1 = buildStarOutline(n, a, b, 0, 0, 0, 0.5, 7, 0);
    const StarOutline r2 = buildStarOutline(n, a, b, 0, 0, 0, 0.5, 7, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(r1.corners[i].tip, r2.corners[i].tip);
}

TEST(StarOutlineTest, BulgeSwellsSidesOutwardOrInward) {
    // A positive bulge pulls the side's control point away from the centre, a negative one toward it.
    for (double bulge : {1.0, 0.5, -0.5, -1.0}) {
        const StarOutline o = buildStarOutline(5, 20, 50, 0, 0, bulge, 0, 1, 0);
        for (int k : {0, 1, 6}) {
            const QuadraticCurve& c = o.corners[k].bulgedCurve;
            // A straight side would have its control point here, so comparing distances from the
            // centre tells which way the side bends.
            const double mid = ((c.p0() + c.p2()) * 0.5).length();
            if (bulge > 0) {
                EXPECT_GT(c.p1().length(), mid) << bulge << " " << k;
            } else {
                EXPECT_LT(c.p1().length(), mid) << bulge << " " << k;
            }
        }
    }
    const StarOutline straightSides = buildStarOutline(5, 20, 50, 0, 0, 0, 0, 1, 0);
    const QuadraticCurve& flat = straightSides.corners[0].bulgedCurve;
    // A quadratic curve whose control point is the middle of its chord is a straight line.
    EXPECT_EQ(flat.p1(), (flat.p0() + flat.p2()) * 0.5);
}

} // namespace
