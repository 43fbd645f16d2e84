#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/rust/RustRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class RustFilter : public EffectFilterWith<RustRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lurU");
    static const EffectIdentity kIdentity;

    RustFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
