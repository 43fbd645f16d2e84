#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/squint/SquintRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class SquintFilter : public EffectFilterWith<SquintRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusQ");
    static const EffectIdentity kIdentity;

    SquintFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
