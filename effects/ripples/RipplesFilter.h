#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/ripples/RipplesRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class RipplesFilter : public EffectFilterWith<RipplesRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lurI");
    static const EffectIdentity kIdentity;

    RipplesFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
