/*
 * Declares the Clouds filter and the codes that tie its parts together. The parameter table, the
 * settings reader and the cloud drawing all refer to a parameter or mode by these constants, so a
 * code is changed here and nowhere else.
 */
#pragma once

#include "effects/clouds/CloudsRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class CloudsFilter : public EffectFilterWith<CloudsRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lucL");
    static const EffectIdentity kIdentity;

    // Two codes with the same letters would make two parameters share one key.
    static constexpr std::int32_t kPuffSize = fourCC("CLps");
    static constexpr std::int32_t kCoverage = fourCC("CLco");
    static constexpr std::int32_t kEdgeSharpness = fourCC("CLes");
    static constexpr std::int32_t kBaseColor = fourCC("CLbc");
    static constexpr std::int32_t kEdgeColor = fourCC("CLsc");
    static constexpr std::int32_t kCloudMode = fourCC("CLty");
    static constexpr std::int32_t kSeed = fourCC("CLrs");
    // Takes precedence over kPerspective: with both set, no projection is made.
    static constexpr std::int32_t kSeamless = fourCC("CLst");
    static constexpr std::int32_t kPerspective = fourCC("CLpe");
    // Belongs to the lower edge of the view, not its centre; CloudsSettings::read adds half the
    // field of view.
    static constexpr std::int32_t kViewElevation = fourCC("CLel");
    static constexpr std::int32_t kFieldOfView = fourCC("CLfv");
    static constexpr std::int32_t kCloudHeight = fourCC("CLhe");
    static constexpr std::int32_t kDrawSky = fourCC("CLsk");
    static constexpr std::int32_t kZenithColor = fourCC("CLzc");
    static constexpr std::int32_t kHorizonColor = fourCC("CLhc");
    static constexpr std::int32_t kHaze = fourCC("CLhp");
    static constexpr std::int32_t kSkyGradient = fourCC("CLgp");

    // Cloud modes.
    static constexpr std::int32_t kFluffy = fourCC("CLfb");
    static constexpr std::int32_t kWispy = fourCC("CLvl");
    // The mode that gets a TurbulenceField; CloudRow casts the field on the strength of it.
    static constexpr std::int32_t kPuffy = fourCC("CLtu");

    static const ParameterSpec kParameters[];

    CloudsFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
