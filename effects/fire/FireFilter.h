#pragma once

#include "effects/fire/FireRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class FireFilter : public EffectFilterWith<FireRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lufI");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kDirection = fourCC("FIsd");
    static constexpr std::int32_t kColumnLength = fourCC("FIsl");
    // Stored settings read the flame width and the bottom start under these keys.
    static constexpr std::int32_t kFlameWidth = fourCC("SMps");
    static constexpr std::int32_t kExpansion = fourCC("FIsw");
    static constexpr std::int32_t kWaver = fourCC("FIss");
    static constexpr std::int32_t kTurbulence = fourCC("FItu");
    static constexpr std::int32_t kIntensity = fourCC("FIsc");
    static constexpr std::int32_t kSoftenEdges = fourCC("FIse");
    static constexpr std::int32_t kStartFromBottom = fourCC("STbo");
    static constexpr std::int32_t kMaskSelection = fourCC("FIdb");
    static constexpr std::int32_t kSeed = fourCC("FIrs");
    static constexpr std::int32_t kNaturalColors = fourCC("FInf");
    static constexpr std::int32_t kGradient = fourCC("FIge");

    // Gradient keys of older settings.
    static constexpr std::int32_t kLegacyColorStops = fourCC("GRcs");
    static constexpr std::int32_t kLegacyOpacityStops = fourCC("GRos");
    static constexpr std::int32_t kLegacySmoothness = fourCC("GRsm");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    FireFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The flames rise a column length from the shape's edges, lean sideways by
    // their expansion and waver and start a little below the edge.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The natural flame colours, also the registered default of 'FIge'.
    static QString naturalGradientText();

    // How far below the edge the flames' base reaches.
    static double baseMargin(const ParameterMap& parameters, const Rect& bounds, double scale);
    // The largest sideways drift of a flame.
    static double waverAmplitude(const ParameterMap& parameters, const Rect& bounds, double scale);
    // input carried into flame space (flames rising towards smaller y) and grown by the flames' reach.
    static Rect flameRect(const ParameterMap& parameters, const Rect& input, const Rect& bounds,
                          double scale);
};

} // namespace lustrane
