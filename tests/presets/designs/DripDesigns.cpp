/*
 * Gives three kinds of running liquid for the drip filter, from thin paint to wax and honey. The
 * same few measures, melt, drip length, width, density and taper, are set in all three, so the
 * designs can be compared entry by entry.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Wet Paint writes kMeltLength size(0) on purpose: its text says the shape keeps its form, and
    // without the pair the default melt would apply. Candle Wax melts by size(25), and it alone
    // sets kRippleWidth and kPooling. Taper sets how far a drip narrows: 85 draws Slow Honey into
    // fine threads, while 10 leaves the wax drops wide.
    return {
        {QStringLiteral("Drip"),
         "Wet Paint",
         "Fresh paint running off the lower edges in many thin, even streaks; the shape keeps its form.",
         DripFilter::kCode,
         {{DripFilter::kMeltLength, size(0)},
          {DripFilter::kDripLength, size(30)},
          {DripFilter::kWidth, size(10)},
          {DripFilter::kDensity, 80},
          {DripFilter::kTaper, 30},
          {DripFilter::kDribble, 10},
          {DripFilter::kShadowStrength, 60},
          {DripFilter::kSeed, 5}}},
        {QStringLiteral("Drip"),
         "Candle Wax",
         "The shape sags like warm wax and gathers at the bottom, with a few short, wide drops.",
         DripFilter::kCode,
         {{DripFilter::kMeltLength, size(25)},
          {DripFilter::kRippleWidth, size(40)},
          {DripFilter::kPooling, 60},
          {DripFilter::kDripLength, size(10)},
          {DripFilter::kWidth, size(30)},
          {DripFilter::kDensity, 20},
          {DripFilter::kTaper, 10},
          {DripFilter::kLighting, lighting(110, 55, 40, 70, 255, 244, 220)},
          {DripFilter::kShadowStrength, 45},
          {DripFilter::kShadowColor, color(90, 60, 30)},
          {DripFilter::kSeed, 3}}},
        {QStringLiteral("Drip"),
         "Slow Honey",
         "Long, glossy drips that narrow to fine threads before their rounded ends.",
         DripFilter::kCode,
         {{DripFilter::kMeltLength, size(5)},
          {DripFilter::kDripLength, size(45)},
          {DripFilter::kWidth, size(25)},
          {DripFilter::kDensity, 40},
          {DripFilter::kTaper, 85},
          {DripFilter::kDribble, 35},
          {DripFilter::kLighting, lighting(127, 63, 70, 40, 255, 255, 255)},
          {DripFilter::kShadowStrength, 80},
          {DripFilter::kShadowColor, color(60, 30, 0)},
          {DripFilter::kCoverage, 90},
          {DripFilter::kSeed, 11}}},
    };
}

// Adding a design to the table above needs no change here, since the function is registered as a
// whole.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
