#pragma once

#include "effects/chrome/ChromeRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class ChromeFilter : public EffectFilterWith<ChromeRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lucR");
    static const EffectIdentity kIdentity;

    ChromeFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
