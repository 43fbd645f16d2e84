/*
 * Declares the weave effect as a filter that renders through WeaveRenderPipeline, with the
 * four-character codes its settings are stored under. One group of codes names the current
 * parameters, a second the values the pattern parameter can take, a third the keys found in older
 * settings. The overrides work on a ParameterMap passed in by the caller: they are const, so
 * whatever they read or repair ends up in that map and not in the filter.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/weave/WeaveRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class WeaveFilter : public EffectFilterWith<WeaveRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luwE");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kPattern = fourCC("WMmo");
    static constexpr std::int32_t kOrientation = fourCC("WEor");
    static constexpr std::int32_t kRibbonWidth = fourCC("WErw");
    static constexpr std::int32_t kRibbonColor = fourCC("WErc");
    static constexpr std::int32_t kGapWidth = fourCC("WEgw");
    static constexpr std::int32_t kGapFill = fourCC("WEgf");
    static constexpr std::int32_t kShadowStrength = fourCC("WEst");
    static constexpr std::int32_t kSeamless = fourCC("WEsl");
    static constexpr std::int32_t kSeed = fourCC("WErs");
    static constexpr std::int32_t kThreadDetail = fourCC("WEtd");
    static constexpr std::int32_t kSmearLength = fourCC("WEtl");
    static constexpr std::int32_t kSmearOriginal = fourCC("WEsm");
    static constexpr std::int32_t kDistortion = fourCC("WEla");
    static constexpr std::int32_t kRoughness = fourCC("WEfr");

    // Weave patterns.
    static constexpr std::int32_t kPlain = fourCC("WMpl");
    // WeavePattern.cpp repeats the four pattern codes as constants of its own and switches on
    // them. A code changed here alone would fall into that switch's default and weave flat
    // ribbons.
    static constexpr std::int32_t kBasket = fourCC("WMba");
    static constexpr std::int32_t kTwill = fourCC("WMtw");
    static constexpr std::int32_t kSatin = fourCC("WMsa");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");
    static constexpr std::int32_t kLegacyOrientation = fourCC("MEdr");
    static constexpr std::int32_t kLegacyFromOriginal = fourCC("WEko");
    static constexpr std::int32_t kLegacyFirstColor = fourCC("WEfb");
    static constexpr std::int32_t kLegacySecondColor = fourCC("WEfc");
    // The two trailing spaces belong to the code, which needs four characters.
    static constexpr std::int32_t kLegacyFillMode = fourCC("Fl  ");
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");

    // Declared without a bound, so the number of entries is known only where the array is defined.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    WeaveFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
    // Results go back through parameters and log, both changed in place, besides the returned
    // bool.
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
};

} // namespace lustrane
