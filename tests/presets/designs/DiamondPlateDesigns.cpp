/*
 * Sets out three tread-plate finishes, dull steel, polished aluminium and brass, as settings for
 * one filter, and registers the function that returns them.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Two designs share the office picture and differ in the number after its name: 40 for the
    // dull, scuffed steel and 100 for the polished plate. Roughness follows the same idea, 65
    // against 5. Brass Deck Plate writes kOrientation 0 to lay the bars square to the edges; the
    // zero is a real choice, and dropping the pair would hand the angle back to the default.
    return {
        {plate,
         "Worn Steel Tread",
         "Dull, scuffed steel tread plate with low, rounded bars.",
         D::kCode,
         {{D::kFeatureSize, size(35)},
          {D::kDiamondHeight, 55},
          {D::kSmoothness, 75},
          {D::kRoughness, 65},
          {D::kMetalColor, color(170, 172, 176)},
          {D::kReflectionMap, reflection("Indoor - Office Space.jpg", 40, 30)},
          {D::kLighting, lighting(120, 50, 70, 60, 255, 255, 255)},
          {D::kSeed, 3}}},
        {plate,
         "Bright Aluminium Checker",
         "Polished aluminium checker plate with long, crisp bars.",
         D::kCode,
         {{D::kFeatureSize, size(30)},
          {D::kAspectRatio, 4.0},
          {D::kDiamondHeight, 90},
          {D::kBevel, 45},
          {D::kTaper, 20},
          {D::kSmoothness, 30},
          {D::kRoughness, 5},
          {D::kMetalColor, color(232, 234, 238)},
          {D::kReflectionMap, reflection("Indoor - Office Space.jpg", 100, 0)},
          {D::kSeed, 2}}},
        {plate,
         "Brass Deck Plate",
         "Warm brass tread laid square to the edges, under a bright beach sky.",
         D::kCode,
         {{D::kFeatureSize, size(45)},
          {D::kAspectRatio, 2.5},
          {D::kOrientation, 0},
          {D::kSmoothness, 60},
          {D::kRoughness, 25},
          {D::kMetalColor, color(214, 176, 96)},
          {D::kReflectionMap, reflection("Nature - Beach.jpg", 30, 10)},
          {D::kSeed, 8}}},
    };
}

// Being const at namespace scope, it has internal linkage even apart from the unnamed namespace.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
