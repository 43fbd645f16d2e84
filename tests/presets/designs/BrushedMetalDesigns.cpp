/*
 * Gives three metal finishes for one filter, told apart chiefly by how the grain runs, and
 * registers the function that lists them.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Grain length follows the style: straight horizontal grain uses size(120), while the circular
    // and hand-brushed finishes use size(4) and size(3). The kBrushSize, kBrushDensity and
    // kBrushVariation keys appear just with kHandBrushed, where they shape the overlapping swirls.
    // Stainless Steel sets no kStyle and so depends on the one in force by default.
    return {
        {metal,
         "Stainless Steel",
         "Cool grey steel with fine horizontal grain and a broad soft sheen.",
         M::kCode,
         {{M::kDirection, 0},
          {M::kMetalColor, color(204, 208, 212)},
          {M::kHighlightSharpness, 55},
          {M::kGrainContrast, 45},
          {M::kGrainLength, size(120)},
          {M::kSeed, 2}}},
        {metal,
         "Turned Brass",
         "Warm brass turned on a lathe: fine concentric rings with a bright cross of light.",
         M::kCode,
         {{M::kStyle, M::kCircular},
          {M::kDirection, 45},
          {M::kMetalColor, color(214, 178, 92)},
          {M::kHighlightSharpness, 60},
          {M::kGrainContrast, 70},
          {M::kGrainLength, size(4)},
          {M::kSeed, 6}}},
        {metal,
         "Engine Turned",
         "Overlapping spot-turned swirls, as on a machined aluminium panel.",
         M::kCode,
         {{M::kStyle, M::kHandBrushed},
          {M::kDirection, 120},
          {M::kMetalColor, color(220, 222, 226)},
          {M::kHighlightSharpness, 25},
          {M::kGrainContrast, 60},
          {M::kGrainLength, size(3)},
          {M::kBrushSize, size(22)},
          {M::kBrushDensity, 60},
          {M::kBrushVariation, 70},
          {M::kSeed, 4}}},
    };
}

// Hands over the function itself, not a finished list.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
