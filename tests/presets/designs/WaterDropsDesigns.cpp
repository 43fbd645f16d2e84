/*
 * Supplies three liquid looks as preset data: clear rain, thick honey and opaque slime. The
 * entries share one set of drop, optics and colour keys, so they can be compared value by value.
 * The list is made inside designs(), whose address the global registration object gives to the
 * kit.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Opacity and tinting are separate keys: Light Rain has 10 and 20, Honey Spill 55 and 85,
    // Green Slime 90 and 70. Light Rain leaves kLighting out, while the other two pass their own
    // lighting() values. A new entry should keep its own kSeed, as these do with 4, 8 and 2.
    return {
        {QStringLiteral("Water Drops"),
         "Light Rain",
         "A sprinkle of small clear drops with little clumping, as after a short shower.",
         WaterDropsFilter::kCode,
         {{WaterDropsFilter::kDropSize, size(14)},
          {WaterDropsFilter::kCoverage, 30},
          {WaterDropsFilter::kClumping, 15},
          {WaterDropsFilter::kFocus, 45},
          {WaterDropsFilter::kRefraction, 45},
          {WaterDropsFilter::kOpacity, 10},
          {WaterDropsFilter::kTinting, 20},
          {WaterDropsFilter::kLiquidColor, color(235, 242, 255)},
          {WaterDropsFilter::kSeed, 4}}},
        {QStringLiteral("Water Drops"),
         "Honey Spill",
         "Large golden puddles and drops of thick, strongly tinted liquid.",
         WaterDropsFilter::kCode,
         {{WaterDropsFilter::kDropSize, size(45)},
          {WaterDropsFilter::kCoverage, 60},
          {WaterDropsFilter::kClumping, 80},
          {WaterDropsFilter::kFocus, 30},
          {WaterDropsFilter::kRefraction, 20},
          {WaterDropsFilter::kOpacity, 55},
          {WaterDropsFilter::kTinting, 85},
          {WaterDropsFilter::kLiquidColor, color(230, 150, 30)},
          {WaterDropsFilter::kLighting, lighting(120, 45, 90, 40, 255, 250, 230)},
          {WaterDropsFilter::kSeed, 8}}},
        {QStringLiteral("Water Drops"),
         "Green Slime",
         "Opaque green blobs that run together, with a bright wet sheen.",
         WaterDropsFilter::kCode,
         {{WaterDropsFilter::kDropSize, size(35)},
          {WaterDropsFilter::kCoverage, 45},
          {WaterDropsFilter::kClumping, 65},
          {WaterDropsFilter::kFocus, 50},
          {WaterDropsFilter::kRefraction, 10},
          {WaterDropsFilter::kOpacity, 90},
          {WaterDropsFilter::kTinting, 70},
          {WaterDropsFilter::kLiquidColor, color(90, 190, 60)},
          {WaterDropsFilter::kLighting, lighting(135, 40, 100, 25, 255, 255, 255)},
          {WaterDropsFilter::kSeed, 2}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
