#include "image/StableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace lustrane;

namespace {

// How many units in the last place v lies from the long double truth.
double ulpsFrom(double v, long double truth) {
    const double t = static_cast<double>(truth);
    const double ulp = std::fabs(std::nextafter(t, 2.0 * t + 1.0) - t);
    return double(std::fabs((long double)v - truth) / (long double)(ulp > 0.0 ? ulp : 4.9e-324));
}

// Within an ulp of sin and cos over the angles effects turn by (a few turns either way, with the
// quadrants' edges), and far out where the reduction's error would grow first.
TEST(StableMath, SinCosWithinAnUlp) {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> turns(-40.0, 40.0), far(-99000.0, 99000.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 5 == 4 ? far(random) : i % 7 == 0 ? 1.5707963267948966 * (i % 61 - 30) : turns(random);
        double s, c;
        stableSinCos(x, s, c);
        worst = std::max({worst, ulpsFrom(s, sinl(x)), ulpsFrom(c, cosl(x))});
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
        EXPECT_EQ(std::signbit(s), std::signbit(c.sine)) << c.x;
        EXPECT_EQ(co, c.cosine) << c.x;
    }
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

} // namespace
