/*
 * Declares the brushed metal effect as a filter: its identity, its parameter table and its table
 * of older keys, bound to the render pipeline that draws it. The constructor hands the code and
 * both tables to the base class. The render settings read the stored values through the same key
 * constants, so the panel and the render agree on one set.
 */
#pragma once

#include "effects/brushedmetal/BrushedMetalRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class BrushedMetalFilter : public EffectFilterWith<BrushedMetalRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lubM");
    static const EffectIdentity kIdentity;

    // The keys the values are stored under; a changed code would cut existing settings off from
    // their value.
    static constexpr std::int32_t kStyle = fourCC("BMmo");
    static constexpr std::int32_t kDirection = fourCC("BMdi");
    static constexpr std::int32_t kMetalColor = fourCC("BMco");
    static constexpr std::int32_t kHighlightSharpness = fourCC("BMgw");
    static constexpr std::int32_t kGrainContrast = fourCC("BMde");
    static constexpr std::int32_t kGrainLength = fourCC("BMsm");
    static constexpr std::int32_t kBrushSize = fourCC("BMbs");
    static constexpr std::int32_t kBrushDensity = fourCC("BMgd");
    static constexpr std::int32_t kBrushVariation = fourCC("BMbv");
    static constexpr std::int32_t kSeed = fourCC("BMrs");

    // Brush styles.
    static constexpr std::int32_t kLinear = fourCC("BMml");
    static constexpr std::int32_t kCircular = fourCC("BMmc");
    static constexpr std::int32_t kHandBrushed = fourCC("BMmh");

    // The metal colour of older settings.
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    BrushedMetalFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
