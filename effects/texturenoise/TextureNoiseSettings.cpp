/*
 * Turns the stored parameters into the numbers the render works with. The order in read matters:
 * the texture is known before the feature size is tripled for cells, and the seamless flag before
 * the angle is worked out.
 */
#include "effects/texturenoise/TextureNoiseSettings.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/texturenoise/TextureNoiseFilter.h"

#include <cmath>

namespace lustrane {

double textureNoiseAngle(int degrees, bool seamless) {
    double theta = degrees;
    // Seamless, 89 degrees becomes 0, 90 becomes 180 and -90 becomes 0. A result of 0 stays
    // exactly 0.0, which is what renderRow tests for its unturned path.
    if (seamless)
        theta = 180.0 * std::floor(theta / 180.0 + 0.5);
    return theta * 0.017453292;
}

TextureNoiseSettings TextureNoiseSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                                double scale) {
    using F = TextureNoiseFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    TextureNoiseSettings s;
    s.hue = reader.integer(F::kHueNoise);
    s.saturation = reader.integer(F::kSaturationNoise);
    s.brightness = reader.integer(F::kBrightnessNoise);
    s.opacity = reader.integer(F::kOpacityNoise);
    s.texture = reader.choice(F::kTexture);
    s.featureWidth = reader.fullSize(F::kFeatureWidth);
    s.featureHeight = reader.fullSize(F::kFeatureHeight);
    if (s.isCellTexture()) {
        s.featureWidth *= 3;
        s.featureHeight *= 3;
    }
    // Linear in the roughness: 0 gives 0.25 and 50 gives 0.5.
    s.octaveRatio = 0.25 + 0.005 * reader.integer(F::kRoughness);
    s.seamless = reader.flag(F::kSeamless);
    s.seed = reader.integer(F::kSeed);
    s.angle = textureNoiseAngle(reader.integer(F::kRotation), s.seamless);
    s.sign = reader.flag(F::kInvert) ? -1.0 : 1.0;
    s.colorSource = layerFillFromString(reader.text(F::kColorSource), false);
    s.overInput = s.colorSource.fillMode == LayerFillValue::kMode2;
    return s;
}

bool TextureNoiseSettings::isCellTexture() const {
    return texture == TextureNoiseFilter::kDots || texture == TextureNoiseFilter::kCrinkles ||
           texture == TextureNoiseFilter::kDiamonds;
}

// Added as unsigned because signed overflow is undefined: seed 2147483647 with field 1 gives
// -2147483648.
std::int32_t TextureNoiseSettings::fieldSeed(int field) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(field));
}

} // namespace lustrane
