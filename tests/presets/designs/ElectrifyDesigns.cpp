/*
 * Defines three electric discharges for one filter, from thin sparks to heavy arcs and short
 * crackles. Each entry balances how far apart the bolts start, how long they grow and how much
 * they branch, then colours the core and the glow. The function that lists them is reached through
 * the pointer registered at the end.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Spacing and length should be read together: Storm Sparks has size(12) and size(20), so bolts
    // outreach their gaps, while Static Crackle has size(15) and size(12) and stays close to the
    // edge. Two designs switch kRadiate off; Green Plasma, whose arcs radiate from the shape,
    // leaves it at its default. Storm Sparks gives no kInnerColor, so its white core also comes
    // from the default, and its violet from kOuterColor.
    return {
        {QStringLiteral("Electrify"),
         "Storm Sparks",
         "Many thin white sparks with a violet haze, leaping straight out of every edge.",
         ElectrifyFilter::kCode,
         {{ElectrifyFilter::kSpacing, size(12)},
          {ElectrifyFilter::kLength, size(20)},
          {ElectrifyFilter::kThickness, 25},
          {ElectrifyFilter::kJaggedness, 70},
          {ElectrifyFilter::kBranching, 40},
          {ElectrifyFilter::kRadiate, false},
          {ElectrifyFilter::kGlowWidth, 30},
          {ElectrifyFilter::kGlowOpacity, 60},
          {ElectrifyFilter::kOuterColor, color(150, 60, 255)},
          {ElectrifyFilter::kSeed, 4}}},
        {QStringLiteral("Electrify"),
         "Green Plasma",
         "Long, heavy arcs of toxic green light radiating from the shape, with a wide glow.",
         ElectrifyFilter::kCode,
         {{ElectrifyFilter::kSpacing, size(35)},
          {ElectrifyFilter::kLength, size(50)},
          {ElectrifyFilter::kThickness, 60},
          {ElectrifyFilter::kJaggedness, 45},
          {ElectrifyFilter::kBranching, 70},
          {ElectrifyFilter::kBranchSpread, 40},
          {ElectrifyFilter::kGlowWidth, 45},
          {ElectrifyFilter::kGlowOpacity, 70},
          {ElectrifyFilter::kInnerColor, color(230, 255, 210)},
          {ElectrifyFilter::kOuterColor, color(40, 220, 40)},
          {ElectrifyFilter::kSeed, 8}}},
        {QStringLiteral("Electrify"),
         "Static Crackle",
         "Short, crooked orange crackles close to the edge, thick with tiny branches.",
         ElectrifyFilter::kCode,
         {{ElectrifyFilter::kSpacing, size(15)},
          {ElectrifyFilter::kLength, size(12)},
          {ElectrifyFilter::kThickness, 35},
          {ElectrifyFilter::kJaggedness, 95},
          {ElectrifyFilter::kBranching, 90},
          {ElectrifyFilter::kBranchSpread, 85},
          {ElectrifyFilter::kRadiate, false},
          {ElectrifyFilter::kGlowWidth, 20},
          {ElectrifyFilter::kGlowOpacity, 45},
          {ElectrifyFilter::kInnerColor, color(255, 250, 220)},
          {ElectrifyFilter::kOuterColor, color(255, 120, 0)},
          {ElectrifyFilter::kSeed, 2}}},
    };
}

// The file must remain its own translation unit, because siblings define the same two names in the
// same unnamed namespace.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
