#pragma once

#include "effects/diamondplate/DiamondPlateRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class DiamondPlateFilter : public EffectFilterWith<DiamondPlateRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lumE");
    static const EffectIdentity kIdentity;

    DiamondPlateFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
