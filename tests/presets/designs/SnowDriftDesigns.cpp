/*
 * Supplies three snow looks as preset data that differ in drift height, clumping and dusting. The
 * list is built inside designs(), and registration passes on the function's address, not a
 * finished vector, so whoever holds the address can ask for a fresh list.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Deep Drifts writes both dust amounts as 0 instead of leaving the keys out, so the preset
    // states the absence of dust itself. Hard Frost is the entry that sets kBrightThreshold, next
    // to its high kDustBright of 70.
    return {
        {QStringLiteral("Snow"),
         "Fresh Powder",
         "A smooth, even layer of new snow on every upper edge, with a light dusting.",
         SnowDriftFilter::kCode,
         {{SnowDriftFilter::kDriftHeight, size(35)},
          {SnowDriftFilter::kClumping, 20},
          {SnowDriftFilter::kRoughness, 25},
          {SnowDriftFilter::kDustAll, 5},
          {SnowDriftFilter::kDustBright, 10},
          {SnowDriftFilter::kSeed, 3}}},
        {QStringLiteral("Snow"),
         "Deep Drifts",
         "Heavy, lumpy drifts that hang a little over the edges, shaded from the left.",
         SnowDriftFilter::kCode,
         {{SnowDriftFilter::kDriftHeight, size(60)},
          {SnowDriftFilter::kClumping, 85},
          {SnowDriftFilter::kRoughness, 70},
          {SnowDriftFilter::kDroop, 60},
          {SnowDriftFilter::kDustAll, 0},
          {SnowDriftFilter::kDustBright, 0},
          {SnowDriftFilter::kLightDirection, 150},
          {SnowDriftFilter::kShadowStrength, 70},
          {SnowDriftFilter::kSeed, 8}}},
        {QStringLiteral("Snow"),
         "Hard Frost",
         "Thin snow on the edges and a thick frost over the bright parts of the picture.",
         SnowDriftFilter::kCode,
         {{SnowDriftFilter::kDriftHeight, size(12)},
          {SnowDriftFilter::kDustAll, 35},
          {SnowDriftFilter::kDustBright, 70},
          {SnowDriftFilter::kBrightThreshold, 55},
          {SnowDriftFilter::kShadowColor, color(60, 80, 120)},
          {SnowDriftFilter::kSeed, 2}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
