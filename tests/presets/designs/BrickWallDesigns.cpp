/*
 * Defines four masonry looks, from worn brick to glazed tile, as settings for one filter. Bond,
 * proportions, joints and surface wear are all chosen through key and value pairs, so a new wall
 * is a new entry and needs no new code. The registration object at the end holds the only use of
 * the function in this file.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Old Red Brick names no kPattern although its text promises a running bond, so it relies on
    // the pattern that applies when none is given; the other three name theirs. Square tiles come
    // from kAspectRatio 1.0 together with kStack, and Concrete Blocks uses 2.0 with the larger
    // size(80) height. Its flush joints are kFlatMortar true beside a shallow kMortarDepth of 12,
    // against 55 for the deeply raked Yellow Stock.
    return {
        {brick,
         "Old Red Brick",
         "Weathered red bricks in a running bond with worn edges and pale lime mortar.",
         W::kCode,
         {{W::kBrickHeight, size(40)},
          {W::kBrickColor, color(150, 58, 38)},
          {W::kMortarColor, color(196, 188, 170)},
          {W::kMortarThickness, 22},
          {W::kMortarDepth, 30},
          {W::kColorVariation, 75},
          {W::kSurfaceDetail, 50},
          {W::kEdgeRoughness, 55},
          {W::kSeed, 7}}},
        {brick,
         "Yellow Stock",
         "Sandy yellow bricks in an English bond with dark, deeply raked joints.",
         W::kCode,
         {{W::kBrickHeight, size(35)},
          {W::kPattern, W::kEnglish},
          {W::kBrickColor, color(206, 170, 104)},
          {W::kMortarColor, color(98, 92, 84)},
          {W::kMortarThickness, 16},
          {W::kMortarDepth, 55},
          {W::kColorVariation, 55},
          {W::kSurfaceDetail, 40},
          {W::kEdgeRoughness, 35},
          {W::kSeed, 3}}},
        {brick,
         "Glazed Tiles",
         "Glossy white square tiles stacked in a grid with grey grout.",
         W::kCode,
         {{W::kBrickHeight, size(40)},
          {W::kAspectRatio, 1.0},
          {W::kPattern, W::kStack},
          {W::kBrickColor, color(228, 236, 238)},
          {W::kMortarColor, color(132, 136, 140)},
          {W::kMortarThickness, 10},
          {W::kMortarDepth, 35},
          {W::kColorVariation, 15},
          {W::kSurfaceDetail, 6},
          {W::kEdgeRoughness, 6},
          {W::kHighlight, 90}}},
        {brick,
         "Concrete Blocks",
         "Large grey blocks in a one-third running bond, rough-faced with flush joints.",
         W::kCode,
         {{W::kBrickHeight, size(80)},
          {W::kAspectRatio, 2.0},
          {W::kPattern, W::kOneThirdRunning},
          {W::kBrickColor, color(150, 148, 142)},
          {W::kMortarColor, color(178, 176, 170)},
          {W::kMortarThickness, 8},
          {W::kMortarDepth, 12},
          {W::kFlatMortar, true},
          {W::kColorVariation, 25},
          {W::kSurfaceDetail, 70},
          {W::kEdgeRoughness, 15},
          {W::kSeed, 11}}},
    };
}

// The unnamed namespace keeps this name private to the file, so others can use it too.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
