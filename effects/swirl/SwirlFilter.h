#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/swirl/SwirlRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class SwirlFilter : public EffectFilterWith<SwirlRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusL");
    static const EffectIdentity kIdentity;

    SwirlFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
