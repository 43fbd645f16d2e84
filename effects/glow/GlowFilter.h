#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/glow/GlowRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class GlowFilter : public EffectFilterWith<GlowRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lugL");
    static const EffectIdentity kIdentity;
    static constexpr std::int32_t kGlowType = fourCC("GLty");
    static constexpr std::int32_t kOutsideGlow = fourCC("GLoo");

    GlowFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
