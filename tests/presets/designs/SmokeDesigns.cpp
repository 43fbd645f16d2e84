/*
 * Supplies three smoke looks as preset data, each with a group name, a title, a description, a
 * filter code and a list of parameter values. designs() builds the list afresh on each call, and
 * the global registration object hands the function's address to the kit when this unit's globals
 * are initialised. The unnamed namespace keeps both names local, so sibling files can reuse them
 * without a link clash.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Chimney Smoke and Black Smoke set kType to kBillowing, while Incense Wisps leaves the key
    // out.
    return {
        {QStringLiteral("Smoke"),
         "Chimney Smoke",
         "Thick grey billows that widen and drift as they climb.",
         SmokeFilter::kCode,
         {{SmokeFilter::kType, SmokeFilter::kBillowing},
          {SmokeFilter::kColumnLength, size(40)},
          {SmokeFilter::kPuffSize, size(40)},
          {SmokeFilter::kExpansion, 40},
          {SmokeFilter::kWaver, 70},
          {SmokeFilter::kSmokeColor, color(170, 168, 165)},
          {SmokeFilter::kSoot, 50},
          {SmokeFilter::kSeed, 3}}},
        {QStringLiteral("Smoke"),
         "Incense Wisps",
         "Thin, pale curls of smoke rising in slow ribbons.",
         SmokeFilter::kCode,
         {{SmokeFilter::kColumnLength, size(45)},
          {SmokeFilter::kPuffSize, size(20)},
          {SmokeFilter::kExpansion, 10},
          {SmokeFilter::kWaver, 60},
          {SmokeFilter::kRoughness, 40},
          {SmokeFilter::kOpacity, 70},
          {SmokeFilter::kSoot, 20},
          {SmokeFilter::kSeed, 5}}},
        {QStringLiteral("Smoke"),
         "Black Smoke",
         "Dark, sooty billows lit warm on one side, as from burning oil.",
         SmokeFilter::kCode,
         {{SmokeFilter::kType, SmokeFilter::kBillowing},
          {SmokeFilter::kSmokeColor, color(60, 56, 52)},
          {SmokeFilter::kSoot, 90},
          {SmokeFilter::kLightStrength, 60},
          {SmokeFilter::kSeed, 7}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
