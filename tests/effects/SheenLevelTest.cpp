/*
 * Checks that SheenLevel gives exactly the integer level that a direct std::pow gives. Calls to
 * prepare set an exponent and a lowest base, then at is compared with exactLevel. The first test
 * draws random bases between the floor and 1 and past both ends; the second takes edge-case
 * settings and an object that was never prepared.
 */
#include "effects/animalfur/SheenLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace lustrane;

namespace {

// The cast truncates: a clamped product of 0.999 with full 255 is 254.745 and gives 254.
int exactLevel(double b, double c, double e, int full) {
    return static_cast<int>(std::clamp(b * std::pow(c, e), 0.0, 1.0) * full);
}

// The floor below which no sheen shows at strength 1, as the strand painter takes it.
double floorOf(double intensity, double e, int full) {
    // Solves intensity * c^e * full = 1 for c, since smaller products truncate to 0. With e 1,
    // intensity 1 and full 255 that is 1/255, lowered slightly to leave room for rounding.
    return std::pow(1.0 / (intensity * full), 1.0 / e) * (1.0 - 1e-6);
}

TEST(SheenLevel, EveryLevelIsThePowersOwn) {
    const struct {
        double exponent, intensity;
        int full;
    } cases[] = {{3.0, 1.0, 255},   {17.25, 0.8, 255},  {103.0, 1.0, 255},   {203.0, 0.35, 255},
                 {3.0, 1.0, 32768}, {57.7, 0.9, 32768}, {203.0, 1.0, 32768}, {1.0, 1.0, 255}};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.exponent << " " << t.intensity << " " << t.full);
        const double lowest = floorOf(t.intensity, t.exponent, t.full);
        SheenLevel level;
        level.prepare(t.exponent, lowest);
        int wrong = 0;
        for (int i = 0; i < 200000; ++i) {
            // Mostly where the sheen shows, and the ends of the range and beyond them.
            double c = lowest + (1.0 - lowest) * unit(random);
            if (i % 50 == 0)
                c = std::nextafter(1.0, i % 100 == 0 ? 2.0 : 0.0);
            // Overrides the step above when i is a multiple of 350.
            if (i % 70 == 0)
                c = lowest * unit(random);
            // Stays at or below the intensity that lowest was computed from, so bases under lowest
            // must give 0.
            const double b = (i % 3 == 0 ? 1.0 : unit(random)) * t.intensity;
            wrong += level.at(b, c, t.full) != exactLevel(b, c, t.exponent, t.full);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SheenLevel, WithoutAGridEveryLevelComesFromPow) {
    // Exponents below one (concave powers), no range, and an unprepared level.
    const struct {
        double exponent, lowest;
    } cases[] = {{0.5, 0.2}, {3.0, 1.0}, {3.0, 0.0}, {3.0, std::nan("")}};
    for (const auto& t : cases) {
        SheenLevel level;
        level.prepare(t.exponent, t.lowest);
        for (double c : {0.0, 0.3, 0.5, 0.999, 1.0})
            EXPECT_EQ(level.at(0.9, c, 255), exactLevel(0.9, c, t.exponent, 255)) << t.exponent << " " << c;
    }
    // Expected to act as exponent 1: 0.9 * 0.7 * 255 = 160.65, so 160.
    const SheenLevel fresh;
    EXPECT_EQ(fresh.at(0.9, 0.7, 255), exactLevel(0.9, 0.7, 1.0, 255));
}

} // namespace
