/*
 * Declares the Water Drops filter: the keys its settings are stored under, the tables that
 * describe them, and the few answers it gives itself. The base class template ties it to the
 * pipeline that renders it.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/waterdrops/WaterDropsRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class WaterDropsFilter : public EffectFilterWith<WaterDropsRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luwD");
    static const EffectIdentity kIdentity;

    // These codes are how a stored value is found again. Changing one cuts off settings saved
    // under it unless kOlderKeys gains an entry that maps the old code to the new.
    static constexpr std::int32_t kDropSize = fourCC("WDsi");
    static constexpr std::int32_t kCoverage = fourCC("WDco");
    static constexpr std::int32_t kClumping = fourCC("WDcl");
    static constexpr std::int32_t kFocus = fourCC("WDfc");
    static constexpr std::int32_t kRefraction = fourCC("WDre");
    static constexpr std::int32_t kOpacity = fourCC("WDop");
    static constexpr std::int32_t kTinting = fourCC("WDta");
    static constexpr std::int32_t kLiquidColor = fourCC("WDlc");
    static constexpr std::int32_t kLighting = fourCC("WDli");
    static constexpr std::int32_t kSeed = fourCC("WDrs");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyFocus = fourCC("Fcs ");
    // Like kLegacyFocus, it is renamed through kOlderKeys: its stored integer moves to kOpacity.
    static constexpr std::int32_t kLegacyOpacity = fourCC("Opct");
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    static constexpr std::int32_t kLegacySharpness = fourCC("Shrp");
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyInclination = fourCC("INcl");
    static constexpr std::int32_t kLegacyColor = fourCC("Clr ");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    WaterDropsFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
