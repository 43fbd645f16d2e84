#pragma once

#include "effects/electrify/ElectrifyRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class ElectrifyFilter : public EffectFilterWith<ElectrifyRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lueL");
    static const EffectIdentity kIdentity;

    ElectrifyFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
