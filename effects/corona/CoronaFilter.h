#pragma once

#include "effects/corona/CoronaRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FourCC.h"

namespace lustrane {

class CoronaFilter : public EffectFilterWith<CoronaRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lucO");
    static const EffectIdentity kIdentity;
    static constexpr std::int32_t kMaskSelection = fourCC("COfo");

    CoronaFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
