/*
 * Measures the stable functions against the C library's long double forms, in ulps, and checks
 * exact bits at the edges. The sweeps feed one argument to both sides, keep the worst error with
 * ulpsFrom or a float ulp worked out in place, and hold it to a bound after the loop. Where NaN or
 * the sign of a zero matters, same compares instead. The truth is finer than the results only
 * where long double is wider than double. Generators have fixed seeds, so a run repeats its
 * arguments, and an added draw shifts those after it.
 */
#include "image/math/StableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace lustrane;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// How many units in the last place v lies from the long double truth.
double ulpsFrom(double v, long double truth) {
    const double t = static_cast<double>(truth);
    // Infinities have no distance: a match counts as 0 and a mismatch as infinite, which fails any
    // bound. A truth that fits long double but not double has become infinite in t, so the
    // function must overflow there too.
    if (std::isinf(t) || std::isinf(v))
        return v == t ? 0.0 : kInf;
    // The neighbour of t towards 2t + 1 gives the spacing: from 1.0 the step heads for 3.0 and is
    // 2^-52, from 0.0 it is the smallest subnormal. The fallback keeps the divisor above zero.
    const double ulp = std::fabs(std::nextafter(t, 2.0 * t + 1.0) - t);
    // The difference is taken before the truth is rounded, so a correctly rounded result still
    // measures up to 0.5 rather than 0.
    return double(std::fabs((long double)v - truth) / (long double)(ulp > 0.0 ? ulp : 4.9e-324));
}

// Plain == calls NaN unequal to itself and -0.0 equal to 0.0; both are put right here, so
// same(0.0, -0.0) is false. The sign and payload of a NaN are ignored.
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Within an ulp of sin and cos over the angles effects turn by (a few turns either way, with the
// quadrants' edges), and far out where the reduction's error would grow first.
TEST(StableMath, SinCosWithinAnUlp) {
    std::mt19937_64 random(17);
    // far stays below the 1e6 at which the next test expects the library's own bits.
    std::uniform_real_distribution<double> turns(-40.0, 40.0), far(-99000.0, 99000.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        // Every fifth argument is far out. Of the rest, each seventh is a multiple of pi/2 from
        // -30 to 30, where sin or cos nearly vanishes: i = 35 gives 35 - 30 = 5 quarter turns. The
        // others are spread over a few turns.
        const double x = i % 5 == 4   ? far(random)
                         : i % 7 == 0 ? 1.5707963267948966 * (i % 61 - 30)
                                      : turns(random);
        double s, c;
        stableSinCos(x, s, c);
        worst = std::max({worst, ulpsFrom(s, sinl(x)), ulpsFrom(c, cosl(x))});
        if (i % 16 == 0) { // the single forms give the pair's bits
            ASSERT_TRUE(same(stableSin(x), s) && same(stableCos(x), c)) << x;
        }
    }
    EXPECT_LT(worst, 1.0);
}

TEST(StableMath, SinCosKeepsExactValuesAndFallsBackBeyondItsRange) {
    const struct {
        double x, sine, cosine;
    } cases[] = {{0.0, 0.0, 1.0}, {-0.0, -0.0, 1.0}, {1e-300, 1e-300, 1.0}, {-1e-20, -1e-20, 1.0}};
    for (const auto& c : cases) {
        double s, co;
        stableSinCos(c.x, s, co);
        EXPECT_EQ(s, c.sine) << c.x;
        // EXPECT_EQ takes -0.0 for 0.0, so the sign of the zero needs its own check.
        EXPECT_EQ(std::signbit(s), std::signbit(c.sine)) << c.x;
        EXPECT_EQ(co, c.cosine) << c.x;
    }
    // Here equality is exact, not within an ulp, because the library itself is expected to answer.
    for (const double x : {1e6, -3e300}) {
        double s, c;
        stableSinCos(x, s, c);
        EXPECT_EQ(s, std::sin(x)) << x;
        EXPECT_EQ(c, std::cos(x)) << x;
    }
    for (const double x : {double(INFINITY), double(NAN)}) {
        double s, c;
        stableSinCos(x, s, c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
    }
}

// Each function against long double over the ranges pixel code feeds it: small and large, both
// signs, near the points where a reduction changes step (1 for log, eighths for atan), and
// over the whole exponent range (log-spaced) where the function takes it.
TEST(StableMath, EachFunctionWithinItsUlpsOverItsRanges) {
    using F = double (*)(double);
    using T = long double (*)(long double);
    // stableExp and the others are overloaded for float and double; the type F of the member picks
    // the double form. The ends lie close to the limits: exp(-745) is still a subnormal, while the
    // edge cases below have exp(-746) as 0.
    const struct {
        const char* name;
        F f;
        T truth;
        double lo, hi;
        bool logSpaced, negativesToo; // e^lo … e^hi, and its negatives
        double ulps;
    } ranges[] = {
        {"exp", stableExp, expl, -745.0, 709.7, false, false, 1.0},
        {"exp", stableExp, expl, -1.0, 1.0, false, false, 1.0},
        {"log", stableLog, logl, -744.0, 709.0, true, false, 0.6},
        {"log", stableLog, logl, 0.9, 1.1, false, false, 0.6},
        {"tan", stableTan, tanl, -40.0, 40.0, false, false, 2.5},
        {"atan", stableAtan, atanl, -3.0, 3.0, false, false, 1.5},
        {"atan", stableAtan, atanl, -700.0, 700.0, true, true, 1.5},
        {"acos", stableAcos, acosl, -1.0, 1.0, false, false, 2.0},
        {"asin", stableAsin, asinl, -1.0, 1.0, false, false, 2.0},
        {"sinh", stableSinh, sinhl, -3.0, 3.0, false, false, 2.0},
        {"sinh", stableSinh, sinhl, -710.0, 710.0, false, false, 2.0},
        {"cosh", stableCosh, coshl, -710.0, 710.0, false, false, 1.5},
        {"asinh", stableAsinh, asinhl, -5.0, 5.0, false, false, 2.0},
        {"asinh", stableAsinh, asinhl, -700.0, 700.0, true, true, 2.0},
        {"acosh", stableAcosh, acoshl, 1.0, 5.0, false, false, 2.0},
        {"acosh", stableAcosh, acoshl, 0.0, 700.0, true, false, 2.0},
    };
    // One generator serves all rows, so inserting or moving a row changes the arguments of those
    // after it.
    std::mt19937_64 random(5);
    for (const auto& r : ranges) {
        std::uniform_real_distribution<double> pick(r.lo, r.hi);
        double worst = 0.0, at = 0.0;
        for (int i = 0; i < 6000; ++i) {
            // The first two rounds take the exact ends, such as -1 and 1 for asin, which random
            // draws would hardly hit.
            double x = i == 0 ? r.lo : i == 1 ? r.hi : pick(random);
            // In these rows lo and hi are exponents: -744 to 709 runs from a subnormal to about
            // 8e307. Odd rounds turn negative when asked, so hi itself is then tried only as
            // -e^hi. Rounding in std::exp does no harm, as function and truth both get the
            // resulting x.
            if (r.logSpaced)
                x = std::exp(x) * (r.negativesToo && i % 2 ? -1.0 : 1.0);
            const double e = ulpsFrom(r.f(x), r.truth(x));
            if (e > worst)
                worst = e, at = x;
        }
        // A failed row does not stop the loop, so one run reports every function that is out of
        // bounds.
        EXPECT_LE(worst, r.ulps) << r.name << " over [" << r.lo << ", " << r.hi << "] at " << at;
    }
}

// log's reduction steps every 1/128 of the mantissa and halves it from 1.5 up: every step's edges,
// in the subnormals, near 1 and at the top of the range, and the float form through the same table.
TEST(StableMath, LogAtEveryStepOfItsReduction) {
    double worst = 0.0, at = 0.0, worstFloat = 0.0, atFloat = 0.0;
    // Halving mantissas from 1.5 up leaves values from 0.75 to 1.5, which are 1 + j/128 for j from
    // -32 to 64. The edges lie half a step either side of each, and each is tried with its
    // neighbouring doubles at four scales.
    for (int j = -32; j <= 64; ++j)
        for (const double edge : {1.0 + (j - 0.5) / 128.0, 1.0 + (j + 0.5) / 128.0})
            for (const double m : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 2.0)})
                for (const double scale : {0x1p-1060, 0.5, 1.0, 0x1p1000}) {
                    // At the scale 2^-1060 only 14 bits remain after the point, so the neighbours
                    // round back onto their edge there.
                    const double x = m * scale;
                    const double e = ulpsFrom(stableLog(x), logl(x));
                    if (e > worst)
                        worst = e, at = x;
                    const float xf = float(x);
                    const long double truth = logl(xf);
                    const float t = float(truth);
                    // The spacing is that of floats around the truth, found by the same step
                    // towards 2t + 1 as in ulpsFrom, which would count in the much finer double
                    // ulps.
                    const double ef = double(std::fabs((long double)stableLog(xf) - truth) /
                                             std::fabs(std::nextafter(t, 2.0f * t + 1.0f) - t));
                    // The smallest scale makes xf 0, which is passed over. The largest makes it
                    // infinite, where infinity less infinity is NaN and compares false. So the
                    // float bound rests on the scales 0.5 and 1.0.
                    if (xf > 0.0f && ef > worstFloat)
                        worstFloat = ef, atFloat = xf;
                }
    EXPECT_LE(worst, 0.6) << "at " << at;
    // One rounding costs up to 0.5 ulp. A double's ulp is 2^-29 of a float's, so an error of a few
    // of them beforehand fits easily in the 0.001 left over.
    EXPECT_LE(worstFloat, 0.501) << "at " << atFloat;
}

// Within an ulp or so where the reductions change step and where they cancel most: log near 1 and
// over the whole range, atan2 near each 1/128 of the ratio in every quadrant, atan beyond 1, and
// ratios within a few ulps of the reductions' midpoints, where y − c·x must stay exact.
TEST(StableMath, WithinAnUlpWhereTheReductionsStep) {
    // The three objects hide the C functions of the same names inside this test, so the code below
    // calls only the stable, std:: and long double forms.
    struct Worst {
        // x and y are the first and second argument as passed, so for atan2 x holds the ordinate.
        // The messages at the end print them in that order.
        double ulps = 0.0, x = 0.0, y = 0.0;
    } log, atan2, atan;
    const auto note = [](Worst& w, double v, long double truth, double x, double y) {
        const double e = ulpsFrom(v, truth);
        if (e > w.ulps)
            w = {e, x, y};
    };
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0), octave(-700.0, 700.0);
    for (int i = 0; i < 60000; ++i) {
        // A third of the arguments span the exponent range, a third close in on 1, and a third lie
        // between 0.7 and 1.7. In the second kind the width shrinks with i: i = 1 stays within
        // 0.25 of 1, i = 79 within 2^-40.
        const double x = i % 3 == 0 ? std::exp(octave(random))
                         : i % 3 == 1 ? 1.0 + (unit(random) - 0.5) * std::ldexp(1.0, -(i % 40))
                                      : 0.7 + unit(random);
        note(log, stableLog(x), logl(x), x, 0.0);
        // This lands within 0.05 of a step around j/128, with j from 0 to 128: i = 64 gives a
        // ratio between 63.95/128 and 64.05/128.
        const double ratio = (i % 129 + (unit(random) - 0.5) * 0.1) / 128.0;
        const double ax = 0.25 + 4.0 * unit(random), ay = ratio * ax;
        // The two low bits of i choose the signs, so four rounds in a row visit all four
        // quadrants.
        const double sx = i & 1 ? -ax : ax, sy = i & 2 ? -ay : ay;
        note(atan2, stableAtan2(sy, sx), atan2l(sy, sx), sy, sx);
        // Swapping the arguments turns the ratio over, which covers the pairs whose ordinate is
        // the larger.
        note(atan2, stableAtan2(sx, sy), atan2l(sx, sy), sx, sy);
        const double a = i & 4 ? ratio : 1.0 / ratio;
        note(atan, stableAtan(a), atanl(a), a, 0.0);
    }
    // Moves v by whole neighbouring doubles, towards zero for a negative count and away from it
    // for a positive one. v must not be zero, since both targets would then be zero and nothing
    // would move; j starts at 1 below.
    const auto stepped = [](double v, int ulps) {
        for (int k = 0; k < std::abs(ulps); ++k)
            v = std::nextafter(v, ulps < 0 ? 0.0 : 2.0 * v);
        return v;
    };
    for (int j = 1; j < 128; ++j)
        for (int k = -3; k <= 3; ++k) {
            // Odd k keeps x at 1, so the ratio is exactly j/128 moved by k ulps. Even k, zero
            // included, draws x between 1 and 2, so the product and the quotient have rounding of
            // their own.
            const double x = k & 1 ? 1.0 : 1.0 + unit(random), y = stepped(x * j / 128.0, k);
            const double a = stepped(j / 128.0, k);
            note(atan2, stableAtan2(y, x), atan2l(y, x), y, x);
            note(atan, stableAtan(a), atanl(a), a, 0.0);
        }
    // Hexfloat prints the arguments exactly, so a failing case can be fed back bit for bit.
    EXPECT_LE(log.ulps, 1.0) << std::hexfloat << "log(" << log.x << ")";
    EXPECT_LE(atan2.ulps, 1.5) << std::hexfloat << "atan2(" << atan2.x << ", " << atan2.y << ")";
    EXPECT_LE(atan.ulps, 1.5) << std::hexfloat << "atan(" << atan.x << ")";
}

// pow over bases near 1 and far from it, powers of both signs, the whole exponent range, and
// negative bases with whole powers; atan2 in every quadrant and for tiny and huge pairs.
TEST(StableMath, PowAndAtan2WithinAnUlp) {
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> base(0.0, 3.0), power(-40.0, 40.0), octave(-700.0, 700.0),
        unit(-1.0, 1.0);
    double worstPow = 0.0, worstAtan2 = 0.0;
    for (int i = 0; i < 30000; ++i) {
        double x = base(random), y = power(random);
        // The base now spans e^-700 to e^700, so the power is cut to between -1 and 1 to keep the
        // result within double's range.
        if (i % 3 == 1)
            x = std::exp(octave(random)), y = unit(random);
        // A negative base has a real result only for a whole power; without the rounding nearly
        // every case would be NaN.
        if (i % 3 == 2)
            x = -x, y = std::round(y);
        worstPow = std::max(worstPow, ulpsFrom(stablePow(x, y), powl(x, y)));
        // Both arguments share the scale, so their ratio stays ordinary while a product or square
        // of them would overflow or underflow.
        const double scale = i % 4 == 0 ? 1e-300 : i % 4 == 1 ? 1e300 : 1.0;
        const double ay = 5.0 * unit(random) * scale, ax = 5.0 * unit(random) * scale;
        worstAtan2 = std::max(worstAtan2, ulpsFrom(stableAtan2(ay, ax), atan2l(ay, ax)));
    }
    EXPECT_LE(worstPow, 0.75);
    // The float form, rounded once from far within a float's ulp.
    double worstPowf = 0.0;
    std::uniform_real_distribution<float> basef(0.0f, 3.0f), powerf(-20.0f, 20.0f);
    for (int i = 0; i < 20000; ++i) {
        const float x = basef(random), y = powerf(random);
        const long double truth = powl(x, y);
        const float t = float(truth);
        // The base is never negative, so the truth is not either, and stepping towards infinity
        // leads away from zero.
        const double ulp = double(std::nextafter(t, INFINITY) - t);
        // When the truth is past float's range, ulp is infinity less infinity, a NaN. With
        // worstPowf as the first argument std::max then keeps it; swapped, it would return the
        // NaN.
        worstPowf = std::max(worstPowf, double(std::fabs((long double)stablePow(x, y) - truth)) / ulp);
    }
    EXPECT_LE(worstPowf, 0.501);
    EXPECT_LE(worstAtan2, 1.5);
}

// C's answers at the edges: zeros of either sign, infinities, NaN, exact values, overflow and
// underflow, and the float forms as the double result rounded once.
TEST(StableMath, EdgesAsTheCLibraryHasThem) {
    const double pi = 3.141592653589793, halfPi = 1.5707963267948966;
    // Results are compared by bits, so pow(-0,3) must be -0.0 and pow(-0,2) 0.0. Float results
    // widen to double exactly and can share the table. The atan2f row widens 0.3f rather than
    // writing 0.3, which is a different double.
    const struct {
        const char* what;
        double got, want;
    } cases[] = {
        {"exp(-0)", stableExp(-0.0), 1.0},
        {"exp(710)", stableExp(710.0), kInf},
        {"exp(-746)", stableExp(-746.0), 0.0},
        {"exp(-inf)", stableExp(-kInf), 0.0},
        {"exp(nan)", stableExp(kNaN), kNaN},
        {"exp(1)", stableExp(1.0), 2.718281828459045},
        {"log(1)", stableLog(1.0), 0.0},
        {"log(0)", stableLog(0.0), -kInf},
        {"log(-0)", stableLog(-0.0), -kInf},
        {"log(-1)", stableLog(-1.0), kNaN},
        {"log(inf)", stableLog(kInf), kInf},
        {"log(nan)", stableLog(kNaN), kNaN},
        {"log(min subnormal)", stableLog(4.9e-324), -744.4400719213812},
        {"pow(x,0)", stablePow(kNaN, 0.0), 1.0},
        {"pow(1,y)", stablePow(1.0, kNaN), 1.0},
        {"pow(nan,2)", stablePow(kNaN, 2.0), kNaN},
        {"pow(-8,1/3)", stablePow(-8.0, 1.0 / 3.0), kNaN},
        {"pow(-2,3)", stablePow(-2.0, 3.0), -8.0},
        {"pow(-2,-2)", stablePow(-2.0, -2.0), 0.25},
        {"pow(-0,3)", stablePow(-0.0, 3.0), -0.0},
        {"pow(-0,-3)", stablePow(-0.0, -3.0), -kInf},
        {"pow(-0,2)", stablePow(-0.0, 2.0), 0.0},
        {"pow(0,-0.5)", stablePow(0.0, -0.5), kInf},
        {"pow(-1,inf)", stablePow(-1.0, kInf), 1.0},
        {"pow(0.5,inf)", stablePow(0.5, kInf), 0.0},
        {"pow(0.5,-inf)", stablePow(0.5, -kInf), kInf},
        {"pow(2,inf)", stablePow(2.0, kInf), kInf},
        {"pow(-inf,3)", stablePow(-kInf, 3.0), -kInf},
        {"pow(-inf,-3)", stablePow(-kInf, -3.0), -0.0},
        {"pow(-inf,2)", stablePow(-kInf, 2.0), kInf},
        {"pow(inf,-1)", stablePow(kInf, -1.0), 0.0},
        {"pow(10,400)", stablePow(10.0, 400.0), kInf},
        {"pow(10,-400)", stablePow(10.0, -400.0), 0.0},
        {"pow(-10,401)", stablePow(-10.0, 401.0), -kInf},
        {"pow(2,-1074)", stablePow(2.0, -1074.0), 4.9e-324},
        {"pow(4,0.5)", stablePow(4.0, 0.5), 2.0},
        {"pow(10,2)", stablePow(10.0, 2.0), 100.0},
        {"pow(10,3)", stablePow(10.0, 3.0), 1000.0},
        {"pow(2,0.5)", stablePow(2.0, 0.5), std::sqrt(2.0)},
        {"atan(-0)", stableAtan(-0.0), -0.0},
        {"atan(inf)", stableAtan(kInf), halfPi},
        {"atan(-inf)", stableAtan(-kInf), -halfPi},
        {"atan(1)", stableAtan(1.0), pi / 4},
        {"atan(nan)", stableAtan(kNaN), kNaN},
        {"atan(1e-310)", stableAtan(1e-310), 1e-310},
        {"atan2(0,-0)", stableAtan2(0.0, -0.0), pi},
        {"atan2(-0,-0)", stableAtan2(-0.0, -0.0), -pi},
        {"atan2(-0,0)", stableAtan2(-0.0, 0.0), -0.0},
        {"atan2(-0,-1)", stableAtan2(-0.0, -1.0), -pi},
        {"atan2(1,0)", stableAtan2(1.0, 0.0), halfPi},
        {"atan2(-1,-0)", stableAtan2(-1.0, -0.0), -halfPi},
        {"atan2(1,-inf)", stableAtan2(1.0, -kInf), pi},
        {"atan2(-1,inf)", stableAtan2(-1.0, kInf), -0.0},
        {"atan2(inf,inf)", stableAtan2(kInf, kInf), pi / 4},
        {"atan2(-inf,-inf)", stableAtan2(-kInf, -kInf), -3 * pi / 4},
        {"atan2(inf,1)", stableAtan2(kInf, 1.0), halfPi},
        {"atan2(nan,1)", stableAtan2(kNaN, 1.0), kNaN},
        {"atan2(-1,-1)", stableAtan2(-1.0, -1.0), -3 * pi / 4},
        {"atan2(1e300,1e-300)", stableAtan2(1e300, 1e-300), halfPi},
        {"acos(1)", stableAcos(1.0), 0.0},
        {"acos(-1)", stableAcos(-1.0), pi},
        {"acos(0)", stableAcos(0.0), halfPi},
        {"acos(1.5)", stableAcos(1.5), kNaN},
        {"asin(-0)", stableAsin(-0.0), -0.0},
        {"asin(-1)", stableAsin(-1.0), -halfPi},
        {"asin(nan)", stableAsin(kNaN), kNaN},
        {"tan(-0)", stableTan(-0.0), -0.0},
        {"sinh(-0)", stableSinh(-0.0), -0.0},
        {"sinh(-inf)", stableSinh(-kInf), -kInf},
        {"sinh(711)", stableSinh(711.0), kInf},
        {"cosh(0)", stableCosh(0.0), 1.0},
        {"cosh(-inf)", stableCosh(-kInf), kInf},
        {"asinh(-0)", stableAsinh(-0.0), -0.0},
        {"asinh(-inf)", stableAsinh(-kInf), -kInf},
        {"acosh(1)", stableAcosh(1.0), 0.0},
        {"acosh(0.5)", stableAcosh(0.5), kNaN},
        {"acosh(inf)", stableAcosh(kInf), kInf},
        {"powf(-2,3)", stablePow(-2.0f, 3.0f), -8.0},
        {"powf(-0,-3)", stablePow(-0.0f, -3.0f), -kInf},
        {"powf(-1,0.5)", stablePow(-1.0f, 0.5f), kNaN},
        {"powf(10,39)", stablePow(10.0f, 39.0f), kInf},
        {"expf", stableExp(-2.5f), double(float(stableExp(-2.5)))},
        {"atan2f", stableAtan2(0.3f, -0.7f), double(float(stableAtan2(double(0.3f), double(-0.7f))))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(c.got, c.want)) << c.what << " gave " << c.got << ", not " << c.want;
    // Mixed arguments go to double, as std::pow's do.
    static_assert(std::is_same_v<decltype(stablePow(1.5f, 2.0)), double>);
    // Two floats must stay in float, or the powf rows above would test the double form.
    static_assert(std::is_same_v<decltype(stablePow(1.5f, 2.0f)), float>);
    // Whole numbers fit the float and the double form equally well, so with those two alone this
    // call would be ambiguous.
    static_assert(std::is_same_v<decltype(stablePow(2, 3)), double>);
}

// The float forms, rounded once from far within a float's ulp: as good as correctly rounded.
TEST(StableMath, FloatFormsRoundOnceFromFarWithin) {
    using F = float (*)(float);
    using T = long double (*)(long double);
    const struct {
        const char* name;
        F f;
        T truth;
        float lo, hi;
    } ranges[] = {
        {"logf", stableLog, logl, 1e-30f, 3.0f},   {"logf", stableLog, logl, 0.9f, 1e30f},
        {"atanf", stableAtan, atanl, -4.0f, 4.0f}, {"atanf", stableAtan, atanl, -1e30f, 1e30f},
        {"acosf", stableAcos, acosl, -1.0f, 1.0f}, {"asinf", stableAsin, asinl, -1.0f, 1.0f},
        {"expf", stableExp, expl, -87.0f, 88.0f},  {"cosf", stableCos, cosl, -40.0f, 40.0f},
    };
    std::mt19937_64 random(11);
    for (const auto& r : ranges) {
        // Draws are uniform, so a range up to 1e30 yields almost only huge values; the narrow row
        // of the same function covers the part where its curve bends.
        std::uniform_real_distribution<float> pick(r.lo, r.hi);
        double worst = 0.0, at = 0.0;
        for (int i = 0; i < 5000; ++i) {
            const float x = pick(random);
            const long double truth = r.truth(x);
            const float t = float(truth);
            // Taking the magnitude first makes the step lead away from zero for both signs. From
            // -0.5 towards infinity it would be half as long and double the measured error.
            const double ulp = double(std::nextafter(std::fabs(t), INFINITY) - std::fabs(t));
            const double e = double(std::fabs((long double)r.f(x) - truth)) / ulp;
            if (e > worst)
                worst = e, at = x;
        }
        EXPECT_LE(worst, 0.501) << r.name << " at " << at;
    }
    std::uniform_real_distribution<float> unit(-3.0f, 3.0f);
    double worst = 0.0;
    for (int i = 0; i < 5000; ++i) {
        // Separate declarators fix the order of the draws; as arguments of one call they could be
        // drawn in either order.
        const float y = unit(random), x = unit(random);
        const long double truth = atan2l(y, x);
        const double ulp =
            double(std::nextafter(std::fabs(float(truth)), INFINITY) - std::fabs(float(truth)));
        worst = std::max(worst, double(std::fabs((long double)stableAtan2(y, x) - truth)) / ulp);
    }
    EXPECT_LE(worst, 0.501) << "atan2f";
    // Both zeros, the ends of the acos and asin domain, 2 outside it, NaN and the infinities: each
    // float form must equal the double form rounded to float.
    for (const float x : {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, float(NAN), float(INFINITY), -float(INFINITY)}) {
        EXPECT_TRUE(same(stableAcos(x), float(stableAcos(double(x))))) << "acosf " << x;
        EXPECT_TRUE(same(stableAsin(x), float(stableAsin(double(x))))) << "asinf " << x;
        EXPECT_TRUE(same(stableAtan(x), float(stableAtan(double(x))))) << "atanf " << x;
        EXPECT_TRUE(same(stableLog(x), float(stableLog(double(x))))) << "logf " << x;
        // With -0.0 as abscissa the sign of a zero ordinate decides between pi and -pi, so losing
        // either sign shows up.
        EXPECT_TRUE(same(stableAtan2(x, -0.0f), float(stableAtan2(double(x), -0.0)))) << "atan2f " << x;
    }
}

} // namespace
