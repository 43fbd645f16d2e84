#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/smoke/SmokeRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class SmokeFilter : public EffectFilterWith<SmokeRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusM");
    static const EffectIdentity kIdentity;

    SmokeFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
