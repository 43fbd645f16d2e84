#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/star/StarRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class StarFilter : public EffectFilterWith<StarRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusT");
    static const EffectIdentity kIdentity;

    StarFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
