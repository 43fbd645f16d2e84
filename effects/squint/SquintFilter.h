/*
 * Ties the effect's parameter keys and identity to the pipeline that renders it, and tells the
 * caller how large the result is and which layer mode it takes. The key codes index the parameter
 * table, which the constructor hands to the base class with the older keys.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/squint/SquintRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class SquintFilter : public EffectFilterWith<SquintRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusQ");
    static const EffectIdentity kIdentity;

    // Settings are stored under these codes, so changing one would orphan values already saved.
    static constexpr std::int32_t kGhostRadius = fourCC("SQbr");
    static constexpr std::int32_t kGhostSegments = fourCC("SQgh");
    static constexpr std::int32_t kGhostRotation = fourCC("SQgr");
    static constexpr std::int32_t kDrawStreaks = fourCC("SQus");
    static constexpr std::int32_t kStreakBrightness = fourCC("SQsb");
    static constexpr std::int32_t kStreakOpacity = fourCC("SQop");
    static constexpr std::int32_t kStreakThreshold = fourCC("SQlt");
    static constexpr std::int32_t kStreakLength = fourCC("SQsl");
    static constexpr std::int32_t kStreakCount = fourCC("SQns");
    static constexpr std::int32_t kStreakVariation = fourCC("SQsg");
    static constexpr std::int32_t kStreakRotation = fourCC("SQsr");
    static constexpr std::int32_t kSeed = fourCC("SQrs");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    SquintFilter();

    // Rounds up after scaling: growths totalling 30 at an inverse scale of 4 give ceil(7.5) = 8
    // pixels.
    Rect outputRectForInput(const Rect& input, const Rect& wholeImage, double inverseScale,
                            const ParameterMap& parameters) const override;
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
