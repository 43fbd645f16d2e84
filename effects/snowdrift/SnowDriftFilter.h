#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/snowdrift/SnowDriftRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class SnowDriftFilter : public EffectFilterWith<SnowDriftRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusD");
    static const EffectIdentity kIdentity;

    SnowDriftFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
