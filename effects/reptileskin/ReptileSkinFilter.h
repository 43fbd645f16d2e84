#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/reptileskin/ReptileSkinRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class ReptileSkinFilter : public EffectFilterWith<ReptileSkinRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lurS");
    static const EffectIdentity kIdentity;

    ReptileSkinFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
