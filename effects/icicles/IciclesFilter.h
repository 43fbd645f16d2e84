#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/icicles/IciclesRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class IciclesFilter : public EffectFilterWith<IciclesRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luiC");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kMaximumLength = fourCC("ICil");
    static constexpr std::int32_t kWidth = fourCC("ICiw");
    static constexpr std::int32_t kDensity = fourCC("ICid");
    static constexpr std::int32_t kPointedness = fourCC("ICip");
    static constexpr std::int32_t kRegularity = fourCC("ICir");
    static constexpr std::int32_t kIceHeight = fourCC("ICri");
    static constexpr std::int32_t kEntireSelection = fourCC("ICes");
    static constexpr std::int32_t kIceColor = fourCC("ICic");
    static constexpr std::int32_t kOpacity = fourCC("ICio");
    static constexpr std::int32_t kRefraction = fourCC("ICre");
    static constexpr std::int32_t kSeed = fourCC("ICrs");
    static constexpr std::int32_t kLighting = fourCC("ICli");
    static constexpr std::int32_t kShadowStrength = fourCC("ICss");
    static constexpr std::int32_t kShadowColor = fourCC("ICsc");

    // Older settings kept the shading under Drip's keys, and the light in separate keys.
    static constexpr std::int32_t kLegacyShadowStrength = fourCC("ICdl");
    static constexpr std::int32_t kLegacyShadowColor = fourCC("ICdc");
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyColor = fourCC("Clr ");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    IciclesFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The icicles hang below the shape: only the bottom grows, by the maximum length.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The registered default of 'ICli'.
    static QString defaultLightingText();
};

} // namespace lustrane
