#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/rust/RustRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

// How far rust reaches past its selection, in full-size pixels.
struct RustMargins {
    int streak = 0; // below the spots, where streaks run
    int soft = 0;   // on every side, where softened spots spread
};

// From the settings' feature size, softening and streak length, measured
// against the whole picture.
RustMargins rustMargins(const ParameterMap& parameters, const Rect& wholeImageBounds);

class RustFilter : public EffectFilterWith<RustRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lurU");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kFeatureSize = fourCC("RUss");
    static constexpr std::int32_t kCoverage = fourCC("RUcv");
    static constexpr std::int32_t kEdgeRoughness = fourCC("RUsr");
    static constexpr std::int32_t kSoftenSpots = fourCC("RUes");
    static constexpr std::int32_t kTextureVariation = fourCC("RUtr");
    static constexpr std::int32_t kRustColor = fourCC("RUco");
    static constexpr std::int32_t kDrawStreaks = fourCC("RUds");
    static constexpr std::int32_t kStreakLength = fourCC("RUsl");
    static constexpr std::int32_t kStreakOpacity = fourCC("RUst");
    static constexpr std::int32_t kSeamless = fourCC("RUsi");
    static constexpr std::int32_t kSeed = fourCC("RUrs");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacySeed = fourCC("RndS");
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    RustFilter();

    Rect outputRectForInput(const Rect& input, const Rect& wholeImageBounds, double scale,
                            const ParameterMap& parameters) const override;
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
