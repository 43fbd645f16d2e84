/*
 * Checks that spacings and percentages out of range are brought into it, and that clamping the
 * variation in a parameter map works on a copy.
 */
#include "effects/animalfur/AnimalFurCoatLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lustrane;

TEST(AnimalFurCoatLimits, SpacingsOutsideWhatCoatsCanDrawAreClamped) {
    const Rect small(0, 0, 120, 90), large(0, 0, 6000, 4000);
    // The expected values put the lower bound at 2 and the upper at 1000 or the area's diagonal,
    // whichever is larger. The small area's diagonal is 150, so 1000 holds there; 6000 by 4000
    // gives about 7211.
    const struct Case {
        const char* name;
        double spacing;
        Rect area;
        double expected;
    } cases[] = {
        {"zero", 0.0, small, 2.0},
        {"negative", -5.0, small, 2.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), small, 2.0},
        {"below two pixels", 1.5, small, 2.0},
        {"ordinary", 28.0, small, 28.0},
        {"the control's largest fixed spacing on a small area", 999.0, small, 999.0},
        {"huge on a small area", 1e12, small, 1000.0},
        {"huge on a large area: its diagonal", 1e12, large, std::sqrt(6000.0 * 6000.0 + 4000.0 * 4000.0)},
        {"infinite", std::numeric_limits<double>::infinity(), small, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A NaN result would fail here, as NaN equals nothing, so the not-a-number case shows that
        // a real 2 comes out.
        EXPECT_DOUBLE_EQ(AnimalFurCoatLimits::spacing(c.spacing, c.area), c.expected);
    }
}

TEST(AnimalFurCoatLimits, PercentagesStayWithinZeroToHundred) {
    EXPECT_EQ(AnimalFurCoatLimits::percent(-7), 0);
    EXPECT_EQ(AnimalFurCoatLimits::percent(0), 0);
    EXPECT_EQ(AnimalFurCoatLimits::percent(55), 55);
    EXPECT_EQ(AnimalFurCoatLimits::percent(100), 100);
    EXPECT_EQ(AnimalFurCoatLimits::percent(100000), 100);

    ParameterMap map;
    map.insert(animalfur::PatternVariation, 5000);
    map.insert(animalfur::RandomSeed, 4);
    // 5000 comes out as 100 while the seed passes through unchanged.
    const ParameterMap clamped = AnimalFurCoatLimits::withVariation(map, 100);
    EXPECT_EQ(parameterInt(clamped, animalfur::PatternVariation), 100);
    EXPECT_EQ(parameterInt(clamped, animalfur::RandomSeed), 4);
    EXPECT_EQ(parameterInt(map, animalfur::PatternVariation), 5000); // the caller's map is left alone
}
