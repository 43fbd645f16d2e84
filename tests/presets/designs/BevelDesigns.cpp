/*
 * Lists four edge treatments for the bevel filter, each a title, a sentence on the intended look
 * and the settings that should give it. The sentence and the numbers describe the same picture, so
 * a change to one calls for a look at the other. The table is reached through the function pointer
 * registered at the end.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Smoothness is written with a decimal point, as in 2.0, unlike the whole numbers around it;
    // keep it so, since the literal's type goes into the setting. The two designs that choose a
    // kSurface also fix a kSeed, and the two without a surface give none. In lighting() the first
    // number is the direction, so 135 lights Chiselled Stone from the upper left, and the last
    // three are the light's colour, such as the golden 255, 214, 120.
    return {
        {bevel,
         "Soft Pillow",
         "A wide, rounded, softly lit edge that makes the shape look padded.",
         B::kCode,
         {{B::kWidth, size(70)},
          {B::kHeight, 35},
          {B::kSmoothness, 60.0},
          {B::kRoundCorners, 60},
          {B::kProfile, profile(bevel::Button)},
          {B::kLighting, lighting(120, 50, 70, 70, 255, 255, 255)}}},
        {bevel,
         "Chiselled Stone",
         "A flat, steep cut with a rough surface, lit from the upper left.",
         B::kCode,
         {{B::kWidth, size(25)},
          {B::kHeight, 70},
          {B::kSmoothness, 2.0},
          {B::kProfile, profile(bevel::Flat)},
          {B::kDarken, 30},
          {B::kSurface, B::kRough},
          {B::kBumpDepth, 20},
          {B::kBumpSpacing, size(30)},
          {B::kLighting, lighting(135, 40, 85, 25, 255, 250, 240)},
          {B::kSeed, 5}}},
        {bevel,
         "Gilded Frame",
         "A double-rounded rim in warm golden light around an unshaded centre.",
         B::kCode,
         {{B::kWidth, size(30)},
          {B::kHeight, 60},
          {B::kSmoothness, 15.0},
          {B::kProfile, profile(bevel::DoubleRounded)},
          {B::kShadeInterior, false},
          {B::kDarken, 45},
          {B::kShadowColor, color(70, 40, 0)},
          {B::kLighting, lighting(135, 35, 100, 60, 255, 214, 120)}}},
        {bevel,
         "Hammered Metal",
         "A rolling slope over a softly dented surface, under a cool, bright light.",
         B::kCode,
         {{B::kWidth, size(45)},
          {B::kHeight, 45},
          {B::kSmoothness, 25.0},
          {B::kRoundCorners, 30},
          {B::kProfile, profile(bevel::RollingSlope)},
          {B::kSurface, B::kLumps},
          {B::kBumpDepth, 20},
          {B::kBumpSpacing, size(35)},
          {B::kLighting, lighting(60, 45, 90, 30, 235, 240, 255)},
          {B::kSeed, 9}}},
    };
}

// A const object at namespace scope, set up as part of the program's static initialisation.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
