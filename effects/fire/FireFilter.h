#pragma once

#include "effects/fire/FireRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class FireFilter : public EffectFilterWith<FireRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lufI");
    static const EffectIdentity kIdentity;

    FireFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
