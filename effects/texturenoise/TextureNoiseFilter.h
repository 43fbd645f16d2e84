/*
 * Declares the texture noise filter: the four-character codes that name it, its parameters and its
 * textures, and the few answers in which it differs from its base. The base class is given the
 * render pipeline as a type, which ties these settings to the code that draws them.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/texturenoise/TextureNoiseRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class TextureNoiseFilter : public EffectFilterWith<TextureNoiseRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lutN");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kColorSource = fourCC("TNcs");
    static constexpr std::int32_t kHueNoise = fourCC("TNhu");
    static constexpr std::int32_t kSaturationNoise = fourCC("TNsa");
    static constexpr std::int32_t kBrightnessNoise = fourCC("TNbr");
    static constexpr std::int32_t kOpacityNoise = fourCC("TNop");
    static constexpr std::int32_t kRotation = fourCC("TNdi");
    static constexpr std::int32_t kTexture = fourCC("TNpa");
    static constexpr std::int32_t kFeatureWidth = fourCC("TNlw");
    static constexpr std::int32_t kFeatureHeight = fourCC("TNlh");
    static constexpr std::int32_t kRoughness = fourCC("TNro");
    static constexpr std::int32_t kInvert = fourCC("TNin");
    static constexpr std::int32_t kSeamless = fourCC("TNst");
    static constexpr std::int32_t kSeed = fourCC("TNrs");

    // Textures, in the order of the older settings' indexes.
    static constexpr std::int32_t kSmoothLumps = fourCC("TNsl");
    // Being constexpr, the texture codes can serve as case labels. A code without a case of its
    // own in TextureNoiseFields is drawn as the smooth fractal.
    static constexpr std::int32_t kSmoothFractal = fourCC("TNsf");
    static constexpr std::int32_t kWrinkledFractal = fourCC("TNwf");
    static constexpr std::int32_t kDots = fourCC("TNc1");
    static constexpr std::int32_t kCrinkles = fourCC("TNc2");
    static constexpr std::int32_t kDiamonds = fourCC("TNc3");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");
    static constexpr std::int32_t kLegacyDirection = fourCC("MEdr");
    // The two trailing spaces belong to the code, which needs four characters.
    static constexpr std::int32_t kLegacyFillMode = fourCC("Fl  ");
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");

    // Declared without a length, so code that needs the number of entries has to follow the
    // definition in the source file.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    TextureNoiseFilter();

    // Matches applyTextureNoise, which writes no colour samples for CMYK.
    bool supportsCMYK() const override { return false; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
