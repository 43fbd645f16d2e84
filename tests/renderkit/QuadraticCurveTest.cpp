/*
 * Tests distance queries on quadratic curves, the cubic solver and closed outlines built from such
 * curves. Expected values come from hand-worked cases, from dense sampling and from shapes whose
 * inside is known by formula. The outline tests append curves end to end, because the inside flag
 * and the sign of the distance depend on a closed path.
 */
#include "renderkit/raster/QuadraticCurve.h"
#include "renderkit/raster/QuadraticBezierConnectedCurveList.h"

#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

using V = Vector2<double>;

QuadraticCurve curve(V a, V b, V c) {
    return QuadraticCurve{{a, b, c}};
}

// With the control point halfway, the curve reduces to a + t(c - a), a segment run at even speed.
QuadraticCurve line(V a, V c) {
    return curve(a, (a + c) / 2.0, c);
}

// Sampled points lie on the curve, so the result can exceed the true distance but not undercut it,
// apart from rounding.
double sampledDistance(const QuadraticCurve& c, const V& p) {
    double best = 1e300;
    for (int i = 0; i <= 200000; ++i)
        best = std::fmin(best, (c.pointAt(i / 200000.0) - p).length());
    return best;
}

// The four edges are joined head to tail and the last one returns to the start, which closes the
// outline.
QuadraticBezierConnectedCurveList unitSquare() {
    QuadraticBezierConnectedCurveList list;
    list.append(line({0, 0}, {1, 0}));
    list.append(line({1, 0}, {1, 1}));
    list.append(line({1, 1}, {0, 1}));
    list.append(line({0, 1}, {0, 0}));
    return list;
}

} // namespace

TEST(QuadraticCurveTest, NearestPointWorkedValues) {
    // This arch is B(t) = (2t, 4t(1 - t)) with its apex (1, 1) at t = 0.5. With u = 2t - 1, the
    // squared distance from (1, 0) is u^2 + (1 - u^2)^2, least at u^2 = 0.5, which gives 0.75.
    // From (1, 0.5) the derivative is 4u^3, a triple root at the apex.
    const QuadraticCurve arch = curve({0, 0}, {1, 2}, {2, 0});
    const struct {
        V p;
        double distance;
        V nearest;
    } cases[] = {{{1, 3}, 2.0, {1, 1}},
                 {{1, 0}, std::sqrt(0.75), {1 - std::sqrt(0.5), 0.5}},
                 {{1, 0.5}, 0.5, {1, 1}},
                 {{1, -5}, std::sqrt(26.0), {2, 0}}};
    for (const auto& c : cases) {
        V n;
        bool side = false;
        EXPECT_NEAR(nearestPointOnQuadratic(arch, c.p, n, side), c.distance, 1e-12) << c.p.x << "," << c.p.y;
        // Below the apex two points are equally near; either may be chosen.
        EXPECT_NEAR(std::fabs(n.x - 1), std::fabs(c.nearest.x - 1), 1e-9) << c.p.y;
        EXPECT_NEAR(n.y, c.nearest.y, 1e-9) << c.p.y;
        EXPECT_NEAR(distanceToQuadratic(arch, c.p), c.distance, 1e-12);
    }
    // Above the apex the tangent (2, 0) and the offset (0, -2) give a negative cross product.
    V n;
    bool side = true;
    nearestPointOnQuadratic(arch, {1, 3}, n, side);
    EXPECT_FALSE(side);
    nearestPointOnQuadratic(arch, {1, 0.5}, n, side);
    // Here the offset from the point to the apex is (0, 0.5), so the cross product with (2, 0) is
    // +1 and the side flips.
    EXPECT_TRUE(side);
    // Both end points are √26 away: the end point p2 wins the tie.
    nearestPointOnQuadratic(arch, {1, -5}, n, side);
    EXPECT_EQ(n, V(2, 0));
}

TEST(QuadraticCurveTest, DistanceMatchesDenseSampling) {
    RandomGenerator random(31);
    for (int k = 0; k < 60; ++k) {
        const QuadraticCurve c = curve({random.uniformBetween(-10, 10), random.uniformBetween(-10, 10)},
                                       {random.uniformBetween(-10, 10), random.uniformBetween(-10, 10)},
                                       {random.uniformBetween(-10, 10), random.uniformBetween(-10, 10)});
        for (int j = 0; j < 5; ++j) {
            const V p(random.uniformBetween(-15, 15), random.uniformBetween(-15, 15));
            const double sampled = sampledDistance(c, p);
            const double d = distanceToQuadratic(c, p);
            // The exact answer must not be worse than any sample; the next check also stops it
            // from being too small.
            EXPECT_LE(d, sampled + 1e-12);
            EXPECT_NEAR(d, sampled, 1e-6);
        }
    }
    // A straight curve whose control point sits on the chord, off its middle.
    const QuadraticCurve skewed = curve({0, 0}, {1, 0}, {4, 0});
    // B(t).x = 2t + 2t^2 runs from 0 to 4 without turning back, so the curve covers the chord and
    // (2, 0) is the nearest point, at t of about 0.618 rather than 0.5.
    EXPECT_NEAR(distanceToQuadratic(skewed, {2, 3}), 3.0, 1e-9);
}

TEST(QuadraticCurveTest, CubicRootsIncludingRepeatedOnes) {
    const struct {
        // Coefficients run from the cubic term down. The rows include a zero leading term, which
        // leaves a quadratic, a triple root in (t - 1)^3, and t(t^2 + 1), which has just one real
        // root.
        double c[4];
        std::vector<double> roots;
    } cases[] = {{{1, -6, 11, -6}, {1, 2, 3}}, {{1, 0, 0, -8}, {2}},       {{2, -3, 0, 0}, {0, 1.5}},
                 {{1, -3, 3, -1}, {1}},        {{0, 1, -3, 2}, {1, 2}},    {{1, 0, 1, 0}, {0}},
                 {{1, -5, 8, -4}, {1, 2}},     {{1, 0, -1, 0}, {-1, 0, 1}}};
    for (const auto& c : cases) {
        double roots[3];
        const int n = solveCubic(c.c[0], c.c[1], c.c[2], c.c[3], roots);
        // The number of roots is not checked, since a repeated root may be reported once or
        // several times. Instead the expected roots must all appear, and whatever is returned must
        // solve the equation.
        for (const double expected : c.roots) {
            bool found = false;
            for (int i = 0; i < n; ++i)
                found |= std::fabs(roots[i] - expected) < 1e-7;
            EXPECT_TRUE(found) << expected << " of " << c.c[0] << " " << c.c[1] << " " << c.c[2] << " "
                               << c.c[3];
        }
        for (int i = 0; i < n; ++i) {
            const double t = roots[i];
            EXPECT_NEAR(((c.c[0] * t + c.c[1]) * t + c.c[2]) * t + c.c[3], 0.0, 1e-9);
        }
    }
}

TEST(QuadraticCurveTest, SignedDistanceOfAUnitSquareByMode) {
    const QuadraticBezierConnectedCurveList square = unitSquare();
    const struct {
        V p;
        // Bit 1 lets inside distances through as positive values and bit 2 lets outside ones
        // through as negative values; a side whose bit is clear gives 0. Mode 7 shows that a
        // higher bit does not disturb an inside point.
        int mode;
        bool inside;
        double value;
    } cases[] = {{{0.5, 0.5}, 3, true, 0.5},           {{2, 0.5}, 3, false, -1.0}, {{2, 0.5}, 1, false, 0.0},
                 {{0.5, 0.5}, 2, true, 0.0},           {{0.5, 0.5}, 0, true, 0.0}, {{2, 0.5}, 0, false, 0.0},
                 {{0.5, 0.5}, 1, true, 0.5},           {{2, 0.5}, 2, false, -1.0}, {{0.5, 0.9}, 7, true, 0.1},
                 {{-1, -1}, 3, false, -std::sqrt(2.0)}};
    for (const auto& c : cases) {
        // Starting from the wrong answer proves that the call writes the flag.
        bool inside = !c.inside;
        EXPECT_NEAR(square.signedDistance(c.p, c.mode, inside), c.value, 1e-12) << c.p.x << " " << c.mode;
        EXPECT_EQ(inside, c.inside) << c.p.x << " " << c.mode;
    }
    // Rays along the horizontal top and bottom edges do not flip the count.
    bool inside = true;
    square.signedDistance({-0.5, 0.0}, 0, inside);
    EXPECT_FALSE(inside);
    square.signedDistance({-0.5, 1.0}, 0, inside);
    EXPECT_FALSE(inside);

    const QuadraticBezierConnectedCurveList empty;
    for (const int mode : {0, 1, 2, 3}) {
        inside = true;
        // With no curves there is no distance to measure, so the outside modes report -1e11 as a
        // very distant point.
        EXPECT_EQ(empty.signedDistance({0, 0}, mode, inside), mode >= 2 ? -1e11 : 0.0);
        EXPECT_FALSE(inside);
    }
}

TEST(QuadraticCurveTest, InsideTestOfACurvedOutlineMatchesItsShape) {
    // A lens: two arches over the chord (0, 0)–(2, 0), one up and one down.
    QuadraticBezierConnectedCurveList lens;
    lens.append(curve({0, 0}, {1, 2}, {2, 0}));
    // The lower arch runs back from (2, 0) to (0, 0), so the two join into one closed path.
    lens.append(curve({2, 0}, {1, -2}, {0, 0}));
    for (double x = 0.05; x < 2; x += 0.1)
        for (double y = -1.2; y < 1.2; y += 0.1) {
            const double t = x / 2; // B(t).x = 2t on both arches
            // The height of the upper arch at this x, mirrored by the lower one: x = 0.05 gives t
            // = 0.025 and a height of 0.0975.
            const double top = 4 * t * (1 - t);
            bool inside = false;
            const double d = lens.signedDistance({x, y}, 3, inside);
            // Points on the outline, and rays through the corners where the arches meet.
            if (std::fabs(std::fabs(y) - top) < 1e-9 || std::fabs(y) < 1e-9)
                continue;
            EXPECT_EQ(inside, std::fabs(y) < top) << x << "," << y;
            EXPECT_EQ(d > 0, inside);
        }
}

TEST(QuadraticCurveTest, AppendSnapsTheOutlineClosed) {
    QuadraticBezierConnectedCurveList list;
    list.append(line({0, 0}, {1, 0}));
    // The end misses the first start by 5e-9, close enough for the first curve to be moved onto
    // it. The gap of 2e-8 in the next list is too wide and stays open.
    list.append(line({1, 0}, {0, 5e-9}));
    EXPECT_EQ(list.curves().front().p0(), V(0, 5e-9));
    QuadraticBezierConnectedCurveList far;
    far.append(line({0, 0}, {1, 0}));
    far.append(line({1, 0}, {0, 2e-8}));
    EXPECT_EQ(far.curves().front().p0(), V(0, 0));

    QuadraticBezierConnectedCurveList first;
    first.append(line({0, 0}, {1, 0}));
    QuadraticBezierConnectedCurveList more;
    more.append(line({1, 0}, {0.5, 0.5}));
    more.append(line({0.5, 0.5}, {0.3, 0.4}));
    first.appendAll(more);
    ASSERT_EQ(first.curves().size(), 3u);
    // The end (0.3, 0.4) is 0.5 away from the old start, far more than append would bridge, yet
    // appendAll still moves the first point onto it.
    EXPECT_EQ(first.curves().front().p0(), V(0.3, 0.4));

    QuadraticBezierConnectedCurveList single;
    single.append(line({3, 3}, {3, 3}));
    EXPECT_EQ(single.curves().front().p0(), V(3, 3)); // nothing to snap to in an empty list
}
