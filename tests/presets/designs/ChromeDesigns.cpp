/*
 * Holds three chrome looks as settings for one filter, each built around a picture that the metal
 * appears to reflect, and registers the function that returns them.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Each design names its reflection picture by file name, so spelling, spaces and extension
    // must match the picture exactly. Tint sets the metal's hue: Gold Leaf Rim uses 85 with a
    // golden 240, 196, 80, Hammered Steel a weaker 30, and Mirror Finish none. Hammered Steel
    // alone has a bumpy surface, and alone fixes a seed.
    return {
        {chrome,
         "Mirror Finish",
         "Deep, rounded mirror chrome with a sharp open landscape in its curve.",
         R::kCode,
         {{R::kWidth, size(80)},
          {R::kHeight, 80},
          {R::kSmoothness, 60.0},
          {R::kReflectionMap, reflection("Nature - Outdoor.jpg", 100, 0)},
          {R::kLighting, lighting(135, 55, 90, 40, 255, 255, 255)}}},
        {chrome,
         "Gold Leaf Rim",
         "A narrow golden rim that mirrors a bright room.",
         R::kCode,
         {{R::kWidth, size(25)},
          {R::kHeight, 60},
          {R::kProfile, profile(bevel::RoundedPeak)},
          {R::kTintAmount, 85},
          {R::kTintColor, color(240, 196, 80)},
          {R::kReflectionMap, reflection("Indoor - Office Space.jpg", 90, 40)}}},
        {chrome,
         "Hammered Steel",
         "Dimpled blue-grey steel with a wide flat top under a soft beach light.",
         R::kCode,
         {{R::kWidth, size(40)},
          {R::kHeight, 40},
          {R::kProfile, profile(bevel::Flat)},
          {R::kSurface, R::kPits},
          {R::kBumpDepth, 45},
          {R::kBumpSpacing, size(20)},
          {R::kTintAmount, 30},
          {R::kTintColor, color(150, 170, 190)},
          {R::kReflectionMap, reflection("Nature - Beach.jpg", 70, 60)},
          {R::kSeed, 4}}},
    };
}

// Needed although nothing reads it: without it the file would have no user of the function above.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
