#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/snowdrift/SnowDriftRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class SnowDriftFilter : public EffectFilterWith<SnowDriftRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusD");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kDriftHeight = fourCC("SDsh");
    static constexpr std::int32_t kClumping = fourCC("SDsc");
    static constexpr std::int32_t kRoughness = fourCC("SDsr");
    static constexpr std::int32_t kDroop = fourCC("SDsd");
    static constexpr std::int32_t kFromBottom = fourCC("SDbo");
    static constexpr std::int32_t kDustAll = fourCC("SDdu");
    static constexpr std::int32_t kDustBright = fourCC("SDid");
    static constexpr std::int32_t kBrightThreshold = fourCC("SDdt");
    static constexpr std::int32_t kSeed = fourCC("SDrs");
    static constexpr std::int32_t kLightDirection = fourCC("SDli");
    static constexpr std::int32_t kShadowStrength = fourCC("SDss");
    static constexpr std::int32_t kShadowColor = fourCC("SDco");

    // Keys of older settings.
    static constexpr std::int32_t kLegacyFromBottom = fourCC("STbo");
    static constexpr std::int32_t kLegacyShadowStrength = fourCC("ICdl");
    static constexpr std::int32_t kLegacyShadowColor = fourCC("ICdc");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    SnowDriftFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // Room above the edges for the drifts, a little below them for the droop,
    // and a tenth of the width on either side.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
};

// The drift height in render pixels (single precision, as sizes are converted).
double snowDriftHeight(const ParameterMap& parameters, const Rect& bounds, double scale);
// The room clumps keep above their run: 0.13 × the drift height.
double snowDriftHeadroom(const ParameterMap& parameters, const Rect& bounds, double scale);

} // namespace lustrane
