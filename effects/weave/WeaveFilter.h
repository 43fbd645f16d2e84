#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/weave/WeaveRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class WeaveFilter : public EffectFilterWith<WeaveRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luwE");
    static const EffectIdentity kIdentity;

    WeaveFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
