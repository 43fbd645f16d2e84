#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/wood/WoodRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class WoodFilter : public EffectFilterWith<WoodRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luwO");
    static const EffectIdentity kIdentity;

    WoodFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
