#pragma once

#include "effects/clouds/CloudsRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class CloudsFilter : public EffectFilterWith<CloudsRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lucL");
    static const EffectIdentity kIdentity;

    CloudsFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
