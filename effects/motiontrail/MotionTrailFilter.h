#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/motiontrail/MotionTrailRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class MotionTrailFilter : public EffectFilterWith<MotionTrailRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lumT");
    static const EffectIdentity kIdentity;

    MotionTrailFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
