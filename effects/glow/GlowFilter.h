#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/glow/GlowRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class GlowFilter : public EffectFilterWith<GlowRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lugL");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kGlowType = fourCC("GLty");
    static constexpr std::int32_t kRadius = fourCC("GLgr");
    static constexpr std::int32_t kSoftenCorners = fourCC("GLbg");
    static constexpr std::int32_t kOpacity = fourCC("GLgo");
    static constexpr std::int32_t kDistortionAmount = fourCC("GLda");
    static constexpr std::int32_t kLumpSize = fourCC("GLds");
    static constexpr std::int32_t kGradient = fourCC("GLge");
    static constexpr std::int32_t kSeed = fourCC("GLrs");

    static constexpr std::int32_t kInsideGlow = fourCC("GLio");
    static constexpr std::int32_t kOutsideGlow = fourCC("GLoo");
    static constexpr std::int32_t kBothWays = fourCC("GLbo");

    // Gradient keys of older settings.
    static constexpr std::int32_t kLegacyColorStops = fourCC("GRcs");
    static constexpr std::int32_t kLegacyOpacityStops = fourCC("GRos");
    static constexpr std::int32_t kLegacySmoothness = fourCC("GRsm");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    GlowFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The glow reaches out from the shape by its radius, the softening blur and the distortion.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The registered default of 'GLge': white at the edge through yellow to orange.
    static QString defaultGradientText();
};

// The glow radius in render pixels for bounds (adaptive sizes) and scale
// (full-size pixels per render pixel).
float glowRadiusInPixels(const ParameterMap& parameters, const Rect& bounds, double scale);
// One distortion lump: 0.1 (Lump Size 0) to 1.0 (100) glow radius.
double glowLumpSizeInPixels(const ParameterMap& parameters, const Rect& bounds, double scale);

} // namespace lustrane
