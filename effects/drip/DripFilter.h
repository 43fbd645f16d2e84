#pragma once

#include "effects/drip/DripRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class DripFilter : public EffectFilterWith<DripRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("ludR");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kDripLength = fourCC("DRdl");
    static constexpr std::int32_t kWidth = fourCC("DRdw");
    static constexpr std::int32_t kDensity = fourCC("DRds");
    static constexpr std::int32_t kTaper = fourCC("DRdt");
    static constexpr std::int32_t kDribble = fourCC("DRdd");
    static constexpr std::int32_t kSeed = fourCC("DRrs");
    static constexpr std::int32_t kMeltLength = fourCC("DRml");
    static constexpr std::int32_t kRippleWidth = fourCC("DRmw");
    static constexpr std::int32_t kPooling = fourCC("DRmp");
    static constexpr std::int32_t kLighting = fourCC("DRli");
    // Stored settings and other effects read the shading under these keys.
    static constexpr std::int32_t kShadowStrength = fourCC("ICdl");
    static constexpr std::int32_t kShadowColor = fourCC("ICdc");
    static constexpr std::int32_t kCoverage = fourCC("DRlc");

    // Lighting keys of older settings.
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    static constexpr std::int32_t kLegacySharpness = fourCC("Shrp");
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyInclination = fourCC("INcl");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    DripFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The melt and the drips hang below the input: only the bottom grows.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // How far below a shape the effect draws: the melt with its ripples, then
    // the longest drip and twice its width.
    static int bottomMargin(float melt, float ripple, float length, float width);

    // The registered default of 'DRli'.
    static QString defaultLightingText();
};

} // namespace lustrane
