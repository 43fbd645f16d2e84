#pragma once

#include "effects/corona/CoronaRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class CoronaFilter : public EffectFilterWith<CoronaRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lucO");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kType = fourCC("CObn");
    static constexpr std::int32_t kRadius = fourCC("COgr");
    static constexpr std::int32_t kFlareWidth = fourCC("COls");
    static constexpr std::int32_t kStretch = fourCC("COst");
    static constexpr std::int32_t kWaver = fourCC("COwa");
    static constexpr std::int32_t kBlur = fourCC("CObl");
    static constexpr std::int32_t kOpacity = fourCC("COop");
    static constexpr std::int32_t kGradient = fourCC("COge");
    static constexpr std::int32_t kRadiateFromSelection = fourCC("COfs");
    static constexpr std::int32_t kMaskSelection = fourCC("COfo");
    static constexpr std::int32_t kSeed = fourCC("COrs");
    static constexpr std::int32_t kOffsetCenter = fourCC("COeo");
    static constexpr std::int32_t kHorizontalOffset = fourCC("COho");
    static constexpr std::int32_t kVerticalOffset = fourCC("COvo");

    static constexpr std::int32_t kStreaky = fourCC("COsm");
    static constexpr std::int32_t kTurbulent = fourCC("COtm");

    // Gradient keys of older settings.
    static constexpr std::int32_t kLegacyColorStops = fourCC("GRcs");
    static constexpr std::int32_t kLegacyOpacityStops = fourCC("GRos");
    static constexpr std::int32_t kLegacySmoothness = fourCC("GRsm");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    CoronaFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The corona reaches out from the shape by its radius and its blur on every side.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The registered default of 'COge': red at the edge through orange to yellow, fading out.
    static QString defaultGradientText();
};

} // namespace lustrane
