#pragma once

#include "effects/electrify/ElectrifyRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class ElectrifyFilter : public EffectFilterWith<ElectrifyRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lueL");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kSpacing = fourCC("ELas");
    static constexpr std::int32_t kLength = fourCC("ELal");
    static constexpr std::int32_t kThickness = fourCC("ELth");
    static constexpr std::int32_t kJaggedness = fourCC("ELja");
    static constexpr std::int32_t kBranching = fourCC("ELbr");
    static constexpr std::int32_t kBranchSpread = fourCC("ELbs");
    static constexpr std::int32_t kRadiate = fourCC("ELrf");
    static constexpr std::int32_t kSeed = fourCC("ELrs");
    static constexpr std::int32_t kGlowWidth = fourCC("ELgw");
    static constexpr std::int32_t kGlowOpacity = fourCC("ELop");
    static constexpr std::int32_t kInnerColor = fourCC("ELic");
    static constexpr std::int32_t kOuterColor = fourCC("ELoc");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    ElectrifyFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The arcs and their glow reach out from the shape on every side.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
};

// The width of an arc's start in full-size pixels against the whole image
// bounds, at least 2.
double arcThicknessPixels(const ParameterMap& parameters, const Rect& bounds);

} // namespace lustrane
