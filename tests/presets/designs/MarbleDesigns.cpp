/*
 * Builds three stone designs for the Marble filter and registers the function that returns them.
 * Each sets a bedrock colour, a vein colour, a feature size, roughness, grain and a seed, and two
 * of them also choose a style.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Green Serpentine names no style, while the other two pick kLayered and kFractured. The
    // settings follow that choice: Sandstone Strata adds kLayerRotation, 8 for its slight tilt,
    // and leaves out kVeinThickness and kCoverage, which the two veined or cracked stones do set.
    // When changing a style, look again at which of these settings go with it.
    return {
        {QStringLiteral("Marble"),
         "Green Serpentine",
         "Dark green stone crossed by fine, pale veins.",
         MarbleFilter::kCode,
         {{MarbleFilter::kBedrockColor, color(46, 84, 62)},
          {MarbleFilter::kVeinColor, color(214, 226, 206)},
          {MarbleFilter::kFeatureSize, size(70)},
          {MarbleFilter::kVeinThickness, 15},
          {MarbleFilter::kCoverage, 55},
          {MarbleFilter::kRoughness, 80},
          {MarbleFilter::kGrain, 20},
          {MarbleFilter::kSeed, 4}}},
        {QStringLiteral("Marble"),
         "Sandstone Strata",
         "Warm, slightly tilted bands of sand and rust, like a cut cliff face.",
         MarbleFilter::kCode,
         {{MarbleFilter::kStyle, MarbleFilter::kLayered},
          {MarbleFilter::kBedrockColor, color(236, 210, 160)},
          {MarbleFilter::kVeinColor, color(160, 82, 40)},
          {MarbleFilter::kFeatureSize, size(30)},
          {MarbleFilter::kRoughness, 40},
          {MarbleFilter::kLayerRotation, 8},
          {MarbleFilter::kGrain, 25},
          {MarbleFilter::kSeed, 6}}},
        {QStringLiteral("Marble"),
         "Cracked Slate",
         "Grey-blue slate split by thin dark cracks.",
         MarbleFilter::kCode,
         {{MarbleFilter::kStyle, MarbleFilter::kFractured},
          {MarbleFilter::kBedrockColor, color(112, 122, 134)},
          {MarbleFilter::kVeinColor, color(30, 32, 38)},
          {MarbleFilter::kFeatureSize, size(60)},
          {MarbleFilter::kVeinThickness, 40},
          {MarbleFilter::kCoverage, 50},
          {MarbleFilter::kRoughness, 60},
          {MarbleFilter::kGrain, 10},
          {MarbleFilter::kSeed, 3}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
