/*
 * Supplies four ready-made fur looks as plain data: each pairs a title and a one-line description
 * with the settings meant to produce that look. A function builds the table, and a constant at the
 * foot passes that function's address to FactoryPresetRegistration, so nothing in this file calls
 * it directly. Both names sit in an unnamed namespace, which lets sibling files define the same
 * names without a link clash.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

// The list is returned by value, so a caller owns what it gets. The seeds are fixed numbers, so
// repeated calls ask for the same fur.
std::vector<FactoryPresetDesign> designs() {
    // Settings are partial, and what is left out matters: Long Soft Fur picks OriginalImage and
    // gives neither BaseColor nor SpotColor, while the other three give both. In Giraffe Coat the
    // cream network is BaseColor 236, 220, 184 and the chestnut patches are SpotColor 132, 66, 26.
    return {
        {fur,
         "Bengal Tiger",
         "Short orange fur with dark, tapering tiger stripes and a warm sheen.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::Tiger},
          {F::BaseColor, color(222, 124, 36)},
          {F::SpotColor, color(26, 16, 10)},
          {F::Speckle, 15},
          {F::PatternSpacing, size(30)},
          {F::PatternVariation, 45},
          {F::MainHairDirection, 0},
          {F::HairLength, size(12)},
          {F::WaveStrength, 30},
          {F::Stiffness, 65},
          {F::Lighting, lighting(120, 45, 35, 6, 255, 240, 210)},
          {F::RandomSeed, 5}}},
        {fur,
         "Zebra Hide",
         "Bold black stripes on a creamy white, close-lying hide.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::Zebra},
          {F::BaseColor, color(238, 232, 218)},
          {F::SpotColor, color(20, 20, 22)},
          {F::Speckle, 8},
          {F::PatternSpacing, size(25)},
          {F::MainHairDirection, 0},
          {F::HairLength, size(8)},
          {F::WaveStrength, 20},
          {F::Stiffness, 75},
          {F::Lighting, lighting(20, 45, 20, 3, 255, 255, 255)},
          {F::ShadowStrength, 55},
          {F::RandomSeed, 2}}},
        {fur,
         "Long Soft Fur",
         "Long, wavy, supple hair that keeps the picture's own colours.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::OriginalImage},
          {F::HairLength, size(22)},
          {F::WaveStrength, 65},
          {F::WaveSpacing, size(60)},
          {F::Stiffness, 25},
          {F::Lighting, lighting(20, 50, 30, 5, 255, 255, 255)},
          {F::ShadowStrength, 55},
          {F::RandomSeed, 3}}},
        {fur,
         "Giraffe Coat",
         "Chestnut patches parted by a pale cream network, in short glossy hair.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::Giraffe},
          {F::BaseColor, color(236, 220, 184)},
          {F::SpotColor, color(132, 66, 26)},
          {F::Speckle, 10},
          {F::PatternSpacing, size(35)},
          {F::SpotSize, 80},
          {F::HairLength, size(7)},
          {F::WaveStrength, 25},
          {F::Stiffness, 70},
          {F::RandomSeed, 4}}},
    };
}

// Nothing here refers to this object by name; it exists for what its construction does.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
