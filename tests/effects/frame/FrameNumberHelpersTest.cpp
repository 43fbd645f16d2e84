/*
 * Checks the number rules that the frame's effects share: conversion of unit values to integer
 * samples, rounding and clamping, smooth curves, vectors, the bias curve and rotation. Integer
 * results are compared exactly, because one unit of difference would show as a changed sample.
 * Results of trigonometry and curve division mostly get a small tolerance.
 */
#include "effects/frame/BiasCurve.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/RotationTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

TEST(FrameNumbers, RoundingAndClampingRules) {
    EXPECT_EQ(toByteValue(-0.3), 0);
    // 0.5 × 255 = 127.5 is truncated, not rounded to 128. Input outside 0 to 1 ends at 0 or 255.
    EXPECT_EQ(toByteValue(0.5), 127);
    EXPECT_EQ(toByteValue(0.999), 254);
    EXPECT_EQ(toByteValue(1.0), 255);
    EXPECT_EQ(toByteValue(7.0), 255);
    EXPECT_EQ(toUShortValue(0.5), 16384);
    EXPECT_EQ(toUShortValue(1.0), 32768);

    int fixed = 0;
    const struct {
        double x;
        int fixed;
    } fixedCases[] = {{1.0, 65536}, {0.5, 32768}, {-0.5, -32768}};
    for (const auto& c : fixedCases) {
        toFixed16(c.x, fixed);
        EXPECT_EQ(fixed, c.fixed) << c.x;
    }
    // Halves go up, towards positive infinity: −0.5 gives 0 and 2.5 gives 3. Rounding halves away
    // from zero would give −1 for the first, and rounding to even would give 2 for the second.
    EXPECT_EQ(roundToInt(-0.5), 0);
    EXPECT_EQ(roundToInt(2.5), 3);
    EXPECT_EQ(floorToInt(-0.5), -1);
    EXPECT_EQ(ceilToInt(-0.5), 0);
    EXPECT_EQ(ceilToInt(1.2), 2);
    // With the bounds reversed the lower-bound argument wins, so the result is 10 even though it
    // exceeds the upper bound.
    EXPECT_EQ(clampInt(5, 10, 0), 10);
    EXPECT_EQ(clampInt(5, 0, 3), 3);
    EXPECT_EQ(clampValue(5.0, 0.0, 1.0), 1.0);
    EXPECT_EQ(clampValue(-2.0, 0.0, 1.0), 0.0);
    EXPECT_EQ(minUChar(uchar(3), uchar(200)), 3);
    EXPECT_EQ(minUShort(ushort(40000), ushort(32768)), 32768);
    EXPECT_EQ(clamp01(-1.0), 0.0);
    EXPECT_EQ(clamp01(1.5), 1.0);
}

TEST(FrameNumbers, SmoothStepAndFalloffs) {
    const struct { double x, expected; } steps[] = {{30, 0}, {45, 0.5}, {60, 1}, {61, 1}, {29, 0}};
    for (const auto& c : steps)
        EXPECT_DOUBLE_EQ(smoothStep(30, 60, c.x), c.expected) << c.x;

    // The values lie on two parabolas that meet at 0.5: 1 − 2x² below it and 2(1 − x)² above, so
    // 0.25 gives 0.875 and 0.75 gives 0.125. The sign of x does not matter, and beyond 1 the
    // result is 0.
    const struct {
        double x, expected;
    } bells[] = {{0, 1}, {0.25, 0.875}, {0.5, 0.5}, {0.75, 0.125}, {1, 0}, {-0.25, 0.875}, {3, 0}};
    for (const auto& c : bells) {
        EXPECT_DOUBLE_EQ(smoothFalloff(c.x), c.expected) << c.x;
        EXPECT_DOUBLE_EQ(smoothFalloffBiased(c.x, 0.5), c.expected) << c.x;
    }
    // These values equal the plain falloff of x after a bias curve with midpoint 0.8: 0.5 becomes
    // 0.2, and 1 − 2 × 0.2² = 0.92.
    EXPECT_NEAR(smoothFalloffBiased(0.5, 0.8), 0.92, 1e-12);
    EXPECT_NEAR(smoothFalloffBiased(0.25, 0.8), 0.98817, 5e-6);
    EXPECT_NEAR(smoothFalloffBiased(0.9, 0.8), 0.18935, 5e-6);
}

TEST(FrameNumbers, VectorsPointCounterClockwiseOnScreen) {
    // Screen y grows downwards, so a quarter turn counter-clockwise from the x axis points to
    // negative y.
    Vector2<double> v = polarToVector(2, M_PI / 2);
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, -2, 1e-12);
    Vector2<double> zero(0, 0);
    // A zero vector has no direction to scale, so it becomes the unit x vector instead of dividing
    // by zero.
    zero.normalize();
    EXPECT_EQ(zero, Vector2<double>(1, 0));
    Vector2<double> v34(3, 4);
    v34.normalize();
    EXPECT_NEAR(v34.x, 0.6, 1e-15);
    EXPECT_NEAR(v34.y, 0.8, 1e-15);
}

TEST(FrameBiasCurve, MidpointCurves) {
    // The midpoint m is the input that maps to 0.5. The rows fit x / ((1 / (1 − m) − 2)(1 − x) +
    // 1): for m 0.7 and x 0.25 the divisor is 4/3 × 0.75 + 1 = 2, giving 0.125.
    const struct {
        double midpoint, x, expected;
    } cases[] = {
        {0.4, 0.5, 0.6}, {0.4, 0.25, 1.0 / 3}, {0.4, 0.4, 0.5}, {0.7, 0.5, 0.3}, {0.7, 0.25, 0.125},
        {0.1, 0.5, 0.9}, {0.1, 0.25, 0.75},    {0.4, 0.0, 0.0}, {0.4, 1.0, 1.0}, {0.7, 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BiasCurve<double>(c.midpoint).apply(c.x), c.expected, 1e-12) << c.midpoint << " " << c.x;
    EXPECT_TRUE(BiasCurve<double>(0.5).identity);
    // A midpoint within a small tolerance of 0.5 counts as the identity; this one is 0.000009
    // away.
    EXPECT_TRUE(BiasCurve<double>(0.500009).identity);
    EXPECT_FALSE(BiasCurve<double>(0.4).identity);
}

TEST(FrameBiasCurve, SinglePrecisionThroughAPoint) {
    BiasCurve<float> curve;
    // The curve is set to pass through the point (0.15, 0.5), which makes 0.15 its midpoint; 0.5
    // then maps to 1 − 0.15 = 0.85.
    curve.set(0.15f, 0.5f);
    EXPECT_FLOAT_EQ(curve.apply(0.0f), 0.0f);
    EXPECT_NEAR(curve.apply(0.15f), 0.5f, 1e-6f);
    EXPECT_NEAR(curve.apply(0.5f), 0.85f, 1e-6f);
    EXPECT_FLOAT_EQ(curve.apply(1.0f), 1.0f);
    // Every value strictly between 0 and 1 is raised, and the result stays in range.
    for (float x = 0.01f; x < 1.0f; x += 0.01f) {
        const float y = curve.apply(x);
        EXPECT_GT(y, x);
        EXPECT_LE(y, 1.0f);
    }
    curve.set(0.3f, 0.300001f);
    EXPECT_TRUE(curve.identity);
    // An identity curve hands its input back as it is, even above 1.
    EXPECT_EQ(curve.apply(1.7f), 1.7f);
}

TEST(FrameRotation, AnglesAndBounds) {
    RotationTransform identity;
    RotationTransform zero;
    zero.setAngle(0);
    EXPECT_EQ(zero.f00, identity.f00);
    EXPECT_EQ(zero.f01, identity.f01);
    EXPECT_EQ(zero.r01, identity.r01);

    RotationTransform quarter;
    quarter.setAngle(90);
    double x, y;
    quarter.forward(3, 5, x, y);
    EXPECT_NEAR(x, 5, 1e-6);
    EXPECT_NEAR(y, -3, 1e-6);
    // The results overwrite the inputs, so both have to be read before either is written. The
    // tolerance is tighter than for forward because an error in the angle cancels on the way back.
    quarter.inverse(x, y, x, y);
    EXPECT_NEAR(x, 3, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);

    Rect bounds;
    zero.transformedBounds(bounds, Rect(2, 3, 10, 7));
    EXPECT_EQ(bounds, Rect(2, 3, 10, 7));
    // A rectangle of the turned frame comes back around its image-space corners,
    // one pixel larger at most on a side from the degree factor's rounding.
    quarter.transformedBounds(bounds, Rect(0, -10, 4, 0));
    // The quarter turn maps (x, y) to (y, −x), so turned x 0..4 and y −10..0 come from image x
    // 0..10 and y 0..4. The bounds must contain that rectangle.
    EXPECT_LE(bounds.left, 0);
    EXPECT_GE(bounds.left, -1);
    EXPECT_LE(bounds.top, 0);
    EXPECT_GE(bounds.right, 10);
    EXPECT_LE(bounds.right, 11);
    EXPECT_GE(bounds.bottom, 4);
    EXPECT_LE(bounds.bottom, 5);
}
