#pragma once

#include "effects/drip/DripRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class DripFilter : public EffectFilterWith<DripRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("ludR");
    static const EffectIdentity kIdentity;

    DripFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
