#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/glass/GlassRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class GlassFilter : public EffectFilterWith<GlassRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lugS");
    static const EffectIdentity kIdentity;

    GlassFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
