/*
 * Supplies four timber looks as preset data: boards, knots, dense dark rings and a repeating tile.
 * Each entry starts from a lighter pulp colour and a darker bark colour, then sets ring thickness
 * and the features special to that look. The global registration object passes the address of
 * designs() to the kit at start-up.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Oak Floor turns on kPanels and is the entry that sets the board and seam keys. Knotty Pine
    // is likewise the one with knot keys, a count of 4 and a size. Maple Tile sets kSeamless with
    // an orientation of 0 and gives no seed, unlike the other three.
    return {
        {QStringLiteral("Wood"),
         "Oak Floor",
         "Straight-grained oak boards, each a little lighter or darker, with dark seams.",
         WoodFilter::kCode,
         {{WoodFilter::kPanels, true},
          {WoodFilter::kOrientation, 0},
          {WoodFilter::kRingThickness, size(14)},
          {WoodFilter::kPulpColor, color(214, 170, 112)},
          {WoodFilter::kBarkColor, color(166, 112, 60)},
          {WoodFilter::kBoardWidth, size(90)},
          {WoodFilter::kBoardLength, size(30)},
          {WoodFilter::kBoardVariation, 90},
          {WoodFilter::kSeamDarkening, 60},
          {WoodFilter::kGrainOpacity, 65},
          {WoodFilter::kSeed, 4}}},
        {QStringLiteral("Wood"),
         "Knotty Pine",
         "Pale pine with wide rings bending around a few knots.",
         WoodFilter::kCode,
         {{WoodFilter::kPulpColor, color(242, 212, 158)},
          {WoodFilter::kBarkColor, color(212, 146, 80)},
          {WoodFilter::kRingThickness, size(22)},
          {WoodFilter::kCutOffset, 60},
          {WoodFilter::kKnotCount, 4},
          {WoodFilter::kKnotSize, size(20)},
          {WoodFilter::kSeed, 6}}},
        {QStringLiteral("Wood"),
         "Dark Walnut",
         "Dense, wavy dark brown rings with strong grain and relief.",
         WoodFilter::kCode,
         {{WoodFilter::kPulpColor, color(128, 82, 48)},
          {WoodFilter::kBarkColor, color(84, 50, 28)},
          {WoodFilter::kRingThickness, size(16)},
          {WoodFilter::kVariationAmount, 45},
          {WoodFilter::kVariationRoughness, 30},
          {WoodFilter::kGrainDensity, 50},
          {WoodFilter::kContrast, 40},
          {WoodFilter::kSeed, 2}}},
        {QStringLiteral("Wood"),
         "Maple Tile",
         "Light maple whose straight rings repeat seamlessly across the selection.",
         WoodFilter::kCode,
         {{WoodFilter::kSeamless, true},
          {WoodFilter::kOrientation, 0},
          {WoodFilter::kPulpColor, color(246, 226, 190)},
          {WoodFilter::kBarkColor, color(222, 180, 128)},
          {WoodFilter::kRingThickness, size(25)},
          {WoodFilter::kGrainOpacity, 40}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
