#pragma once

#include "effects/brushedmetal/BrushedMetalRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class BrushedMetalFilter : public EffectFilterWith<BrushedMetalRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lubM");
    static const EffectIdentity kIdentity;

    BrushedMetalFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
