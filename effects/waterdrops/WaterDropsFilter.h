#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/waterdrops/WaterDropsRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class WaterDropsFilter : public EffectFilterWith<WaterDropsRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luwD");
    static const EffectIdentity kIdentity;

    WaterDropsFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
