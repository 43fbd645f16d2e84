/*
 * Supplies four noise looks as preset data, from fine grain to broad colour drifts. Hue,
 * saturation and brightness noise are set separately in each entry, and their balance, with the
 * feature size, makes the looks differ. designs() builds the list on demand, and the global
 * registration object makes it known to the kit.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Crackle Glaze sets hue and saturation noise to 0, which leaves brightness as its one
    // non-zero amount. Old Parchment is the entry that replaces the colour source, as its
    // description says it stands in place of the picture. Colour Mottle gives unequal feature
    // sizes, 60 wide and 35 high, together with a rotation of 30; the others keep width and height
    // equal and set no rotation. Film Grain needs the fractional size 1.5.
    return {
        {QStringLiteral("Texture Noise"),
         "Film Grain",
         "Fine, dense brightness grain over the picture, like fast film.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kHueNoise, 0},
          {TextureNoiseFilter::kSaturationNoise, 3},
          {TextureNoiseFilter::kBrightnessNoise, 16},
          {TextureNoiseFilter::kTexture, TextureNoiseFilter::kSmoothLumps},
          {TextureNoiseFilter::kFeatureWidth, size(1.5)},
          {TextureNoiseFilter::kFeatureHeight, size(1.5)}}},
        {QStringLiteral("Texture Noise"),
         "Old Parchment",
         "A warm, blotchy paper colour in place of the picture.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kColorSource,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(226, 204, 156),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {TextureNoiseFilter::kHueNoise, 4},
          {TextureNoiseFilter::kSaturationNoise, 14},
          {TextureNoiseFilter::kBrightnessNoise, 22},
          {TextureNoiseFilter::kTexture, TextureNoiseFilter::kWrinkledFractal},
          {TextureNoiseFilter::kFeatureWidth, size(40)},
          {TextureNoiseFilter::kFeatureHeight, size(40)},
          {TextureNoiseFilter::kRoughness, 70},
          {TextureNoiseFilter::kSeed, 5}}},
        {QStringLiteral("Texture Noise"),
         "Crackle Glaze",
         "Bright ridges between small cells, as in a crazed ceramic glaze.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kHueNoise, 0},
          {TextureNoiseFilter::kSaturationNoise, 0},
          {TextureNoiseFilter::kBrightnessNoise, 24},
          {TextureNoiseFilter::kTexture, TextureNoiseFilter::kCrinkles},
          {TextureNoiseFilter::kFeatureWidth, size(6)},
          {TextureNoiseFilter::kFeatureHeight, size(6)},
          {TextureNoiseFilter::kSeed, 2}}},
        {QStringLiteral("Texture Noise"),
         "Colour Mottle",
         "Broad, soft drifts of hue and saturation across the picture.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kHueNoise, 14},
          {TextureNoiseFilter::kSaturationNoise, 18},
          {TextureNoiseFilter::kBrightnessNoise, 6},
          {TextureNoiseFilter::kFeatureWidth, size(60)},
          {TextureNoiseFilter::kFeatureHeight, size(35)},
          {TextureNoiseFilter::kRotation, 30},
          {TextureNoiseFilter::kSeed, 9}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
