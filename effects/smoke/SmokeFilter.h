#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/smoke/SmokeRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class SmokeFilter : public EffectFilterWith<SmokeRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusM");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kType = fourCC("SMsm");
    static constexpr std::int32_t kDirection = fourCC("SMsd");
    static constexpr std::int32_t kColumnLength = fourCC("SMsl");
    static constexpr std::int32_t kPuffSize = fourCC("SMpu");
    static constexpr std::int32_t kExpansion = fourCC("SMsw");
    static constexpr std::int32_t kWaver = fourCC("SMss");
    static constexpr std::int32_t kRoughness = fourCC("SMsr");
    static constexpr std::int32_t kOpacity = fourCC("SMso");
    static constexpr std::int32_t kLayered = fourCC("Lyrs");
    static constexpr std::int32_t kStartFromBottom = fourCC("SMbo");
    static constexpr std::int32_t kMaskSelection = fourCC("SMdb");
    static constexpr std::int32_t kSeed = fourCC("SMrs");
    static constexpr std::int32_t kSmokeColor = fourCC("SMco");
    static constexpr std::int32_t kSoot = fourCC("SMst");
    static constexpr std::int32_t kLightDirection = fourCC("LLiP");
    static constexpr std::int32_t kLightStrength = fourCC("SLls");
    static constexpr std::int32_t kLightColor = fourCC("SLlc");

    static constexpr std::int32_t kWispy = fourCC("SMwm");
    static constexpr std::int32_t kBillowing = fourCC("SMbm");

    // Keys of older settings, and the current keys they feed.
    static constexpr std::int32_t kLegacyStartFromBottom = fourCC("STbo");
    static constexpr std::int32_t kLegacyMaskSelection = fourCC("FIdb");
    static constexpr std::int32_t kLegacyPuffSize = fourCC("SMps");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    SmokeFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The columns rise a column length from the shape's edges, widen and
    // meander sideways and start a few pixels below the edge.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    static bool billowing(const ParameterMap& parameters);
    // How far a column has widened on each side at its end.
    static double expansionHalfWidth(const ParameterMap& parameters, const Rect& bounds, double scale);
    // The largest sideways excursion of a column.
    static double waverAmplitude(const ParameterMap& parameters, const Rect& bounds, double scale);
    // How far below the source edge smoke may appear.
    static double baseMargin(const ParameterMap& parameters);
};

} // namespace lustrane
