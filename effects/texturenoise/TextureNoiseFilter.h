#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/texturenoise/TextureNoiseRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class TextureNoiseFilter : public EffectFilterWith<TextureNoiseRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lutN");
    static const EffectIdentity kIdentity;

    TextureNoiseFilter();

    bool supportsCMYK() const override { return false; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
