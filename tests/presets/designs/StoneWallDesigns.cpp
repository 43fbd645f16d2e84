/*
 * Supplies three masonry looks as preset data that cover large rough stones, flat slabs and small
 * dark tiles. Each entry pairs a stone colour with a mortar colour and then sets relief, variation
 * and grain. The kit receives the address of designs() through a global object, so the list itself
 * is created on a call and not stored here.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Stone sizes go through size(), with 90, 50 and 30, while mortar thickness is a bare number,
    // 20, 8 and 6. Keep that split when editing, since the two kinds of value are built
    // differently. Field Stone sets kLighting, Sandstone Paving sets kLightBoost, and Slate Mosaic
    // sets both.
    return {
        {QStringLiteral("Stone Wall"),
         "Field Stone",
         "Large rounded grey field stones with deep joints, lit low from the upper left.",
         StoneWallFilter::kCode,
         {{StoneWallFilter::kStoneSize, size(90)},
          {StoneWallFilter::kStoneColor, color(150, 146, 136)},
          {StoneWallFilter::kMortarColor, color(92, 88, 80)},
          {StoneWallFilter::kMortarThickness, 20},
          {StoneWallFilter::kSurfaceHeight, 80},
          {StoneWallFilter::kColorVariation, 70},
          {StoneWallFilter::kEdgeRoughness, 40},
          {StoneWallFilter::kGrain, 30},
          {StoneWallFilter::kFlatMortar, false},
          {StoneWallFilter::kLighting, lighting(135, 45, 20, 40, 255, 255, 255)},
          {StoneWallFilter::kSeed, 5}}},
        {QStringLiteral("Stone Wall"),
         "Sandstone Paving",
         "Flat warm sandstone slabs in pale mortar, with little relief and a fine grain.",
         StoneWallFilter::kCode,
         {{StoneWallFilter::kStoneSize, size(50)},
          {StoneWallFilter::kStoneColor, color(214, 176, 122)},
          {StoneWallFilter::kMortarColor, color(226, 218, 200)},
          {StoneWallFilter::kMortarThickness, 8},
          {StoneWallFilter::kSurfaceHeight, 15},
          {StoneWallFilter::kColorVariation, 40},
          {StoneWallFilter::kEdgeRoughness, 10},
          {StoneWallFilter::kGrain, 60},
          {StoneWallFilter::kLightBoost, 20},
          {StoneWallFilter::kSeed, 12}}},
        {QStringLiteral("Stone Wall"),
         "Slate Mosaic",
         "Small dark blue-grey slates with strong colour changes and thin black joints.",
         StoneWallFilter::kCode,
         {{StoneWallFilter::kStoneSize, size(30)},
          {StoneWallFilter::kStoneColor, color(84, 96, 112)},
          {StoneWallFilter::kMortarColor, color(30, 30, 32)},
          {StoneWallFilter::kMortarThickness, 6},
          {StoneWallFilter::kSurfaceHeight, 35},
          {StoneWallFilter::kColorVariation, 100},
          {StoneWallFilter::kEdgeRoughness, 25},
          {StoneWallFilter::kGrain, 20},
          {StoneWallFilter::kLighting, lighting(60, 55, 45, 60, 255, 255, 255)},
          {StoneWallFilter::kLightBoost, 70},
          {StoneWallFilter::kSeed, 3}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
