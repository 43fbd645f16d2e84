/*
 * Builds three Rust designs, from scattered patches to small freckles, and registers the function
 * that returns them. Patch size, coverage, edge roughness, softness and colour are set in each,
 * and streaks are either shaped or switched off.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Weathered Steel and Heavy Corrosion give both a streak length and a streak opacity; Rust
    // Freckles sets kDrawStreaks to false and so lists neither. Coverage of 62 goes with rust that
    // eats up most of the surface, against 35 and 30 for patches and spots. kSoftenSpots runs the
    // other way, 8 for the pitted rust and 35 for the soft-edged freckles.
    return {
        {QStringLiteral("Rust"),
         "Weathered Steel",
         "Scattered patches of orange rust with long rain streaks running down from them.",
         RustFilter::kCode,
         {{RustFilter::kFeatureSize, size(35)},
          {RustFilter::kCoverage, 35},
          {RustFilter::kEdgeRoughness, 60},
          {RustFilter::kSoftenSpots, 15},
          {RustFilter::kRustColor, color(176, 78, 22)},
          {RustFilter::kStreakLength, size(40)},
          {RustFilter::kStreakOpacity, 65},
          {RustFilter::kSeed, 3}}},
        {QStringLiteral("Rust"),
         "Heavy Corrosion",
         "Dark, deeply pitted rust that eats up most of the surface.",
         RustFilter::kCode,
         {{RustFilter::kFeatureSize, size(55)},
          {RustFilter::kCoverage, 62},
          {RustFilter::kEdgeRoughness, 80},
          {RustFilter::kSoftenSpots, 8},
          {RustFilter::kTextureVariation, 85},
          {RustFilter::kRustColor, color(132, 52, 18)},
          {RustFilter::kStreakLength, size(25)},
          {RustFilter::kStreakOpacity, 45},
          {RustFilter::kSeed, 5}}},
        {QStringLiteral("Rust"),
         "Rust Freckles",
         "Small soft-edged spots of bright rust, without streaks.",
         RustFilter::kCode,
         {{RustFilter::kFeatureSize, size(14)},
          {RustFilter::kCoverage, 30},
          {RustFilter::kEdgeRoughness, 40},
          {RustFilter::kSoftenSpots, 35},
          {RustFilter::kTextureVariation, 30},
          {RustFilter::kRustColor, color(206, 98, 34)},
          {RustFilter::kDrawStreaks, false},
          {RustFilter::kSeed, 7}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
