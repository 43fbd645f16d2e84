#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/lightning/LightningRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class LightningFilter : public EffectFilterWith<LightningRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luLi");
    static const EffectIdentity kIdentity;

    LightningFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
