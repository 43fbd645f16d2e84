#pragma once

#include "effects/extrude/ExtrudeRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class ExtrudeFilter : public EffectFilterWith<ExtrudeRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lueX");
    static const EffectIdentity kIdentity;

    ExtrudeFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
