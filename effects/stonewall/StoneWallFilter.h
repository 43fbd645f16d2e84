/*
 * Gives the stone wall effect its four-character parameter keys and ties it to its render pipeline
 * through the base class template. The parameter table and the older-key table both refer to these
 * constants. A changed code would no longer match settings stored under the old one, unless an
 * older-key entry renames it.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/stonewall/StoneWallRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class StoneWallFilter : public EffectFilterWith<StoneWallRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusW");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kStoneSize = fourCC("SWsi");
    static constexpr std::int32_t kSurfaceHeight = fourCC("SWro");
    static constexpr std::int32_t kStoneColor = fourCC("SWsc");
    static constexpr std::int32_t kMortarThickness = fourCC("SWmw");
    static constexpr std::int32_t kMortarColor = fourCC("SWmc");
    static constexpr std::int32_t kColorVariation = fourCC("SWbv");
    static constexpr std::int32_t kEdgeRoughness = fourCC("SWsr");
    static constexpr std::int32_t kGrain = fourCC("SWrg");
    static constexpr std::int32_t kFlatMortar = fourCC("SWmf");
    static constexpr std::int32_t kSeamless = fourCC("SWse");
    static constexpr std::int32_t kSeed = fourCC("SWrd");
    static constexpr std::int32_t kLighting = fourCC("SWli");
    static constexpr std::int32_t kLightBoost = fourCC("SWlb");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyFlatMortar = fourCC("MOfl");
    // The old random seed key is not listed with these two, because it comes from the shared
    // parameter keys.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");

    // The arrays have no length in this declaration, so code that needs their size must come after
    // the definitions, as the constructor does.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    StoneWallFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
