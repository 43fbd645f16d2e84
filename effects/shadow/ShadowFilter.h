#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/shadow/ShadowRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class ShadowFilter : public EffectFilterWith<ShadowRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusH");
    static const EffectIdentity kIdentity;
    static constexpr std::int32_t kReflectSelectionColor = fourCC("PSrs");

    ShadowFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
