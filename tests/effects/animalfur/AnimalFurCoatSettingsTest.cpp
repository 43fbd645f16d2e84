/*
 * Checks the limits on a coat's spacing, spot size and variation. A table of spacings goes through
 * limitSpacing with one rectangle as both bases, so a single diagonal explains each expected
 * value. A hand-filled parameter map then goes through read, which has to clamp as well.
 */
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lustrane;
using namespace lustrane::animalfur;

TEST(AnimalFurCoatSettings, ControlValuesPassAndOthersAreLimited) {
    const Rect big(0, 0, 6000, 4000), small(0, 0, 120, 90); // diagonals 7211 and 150
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double spacing;
        Rect basis;
        double expected;
    };
    // Low inputs end at 0.999 times the smaller of 10 and 0.015 of the diagonal, but not below 1:
    // diagonal 150 gives 2.25 and so 2.24775, diagonal 50 gives 0.75 and so 1. High inputs end at
    // the larger of 1000 and the diagonal.
    const Case cases[] = {
        {"smallest fixed on a big image", 10.0, big, 10.0},
        {"largest fixed on a small image", 999.0, small, 999.0},
        {"smallest adaptive on a small image", 0.05 * 0.3 * 150.0, small, 0.05 * 0.3 * 150.0},
        {"largest adaptive on a big image", 0.3 * std::hypot(6000.0, 4000.0), big,
         0.3 * std::hypot(6000.0, 4000.0)},
        {"zero", 0.0, big, 0.999 * 10.0},
        {"negative on a small image", -5.0, small, 0.999 * 0.05 * 0.3 * 150.0},
        {"below a pixel", 0.2, Rect(0, 0, 30, 40), 1.0},
        {"not a number", nan, small, 0.999 * 0.05 * 0.3 * 150.0},
        {"huge on a small image", 1e12, small, 1000.0},
        {"huge on a big image", 1e12, big, std::hypot(6000.0, 4000.0)},
        {"infinite", std::numeric_limits<double>::infinity(), small, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A relative tolerance of 1e-4 still tells 10 from 9.99.
        EXPECT_NEAR(AnimalFurCoatSettings::limitSpacing(c.spacing, c.basis, c.basis), c.expected,
                    1e-4 * c.expected);
    }

    ParameterMap map;
    map.insert(PatternSpacing, ScaledValue(ScaledValue::kFixed, 28).toString());
    map.insert(SpotSize, 250);
    map.insert(PatternVariation, -40);
    const AnimalFurPatternSettings s = AnimalFurCoatSettings::read(map, small, small);
    EXPECT_DOUBLE_EQ(s.spacing, 28.0);
    EXPECT_EQ(s.size, 100);
    EXPECT_EQ(s.variation, 0);
}
