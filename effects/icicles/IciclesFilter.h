#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/icicles/IciclesRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class IciclesFilter : public EffectFilterWith<IciclesRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luiC");
    static const EffectIdentity kIdentity;

    IciclesFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
