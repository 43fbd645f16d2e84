#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/marble/MarbleRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class MarbleFilter : public EffectFilterWith<MarbleRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lumA");
    static const EffectIdentity kIdentity;

    MarbleFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
