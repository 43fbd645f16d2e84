#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/stonewall/StoneWallRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class StoneWallFilter : public EffectFilterWith<StoneWallRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusW");
    static const EffectIdentity kIdentity;

    StoneWallFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
