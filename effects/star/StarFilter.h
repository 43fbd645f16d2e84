/*
 * Ties the star's parameter keys, choice values and tables to the pipeline that renders it,
 * through the EffectFilterWith base. Output size and the reading of older settings are overridden
 * here, because both depend on how the star's placement is stored.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/star/StarRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class StarFilter : public EffectFilterWith<StarRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusT");
    static const EffectIdentity kIdentity;

    // These codes are the keys under which values sit in a ParameterMap. Changing one orphans
    // values stored under the old code unless kOlderKeys gains an entry for it.
    static constexpr std::int32_t kType = fourCC("STst");
    static constexpr std::int32_t kPlacement = fourCC("STip");
    static constexpr std::int32_t kSides = fourCC("STsi");
    static constexpr std::int32_t kIndentation = fourCC("STin");
    static constexpr std::int32_t kBulge = fourCC("STbu");
    static constexpr std::int32_t kFlattenTips = fourCC("STsq");
    static constexpr std::int32_t kGap = fourCC("STga");
    static constexpr std::int32_t kIrregularity = fourCC("STir");
    static constexpr std::int32_t kAlternation = fourCC("STal");
    static constexpr std::int32_t kSeed = fourCC("STrs");
    static constexpr std::int32_t kSingleColor = fourCC("STsc");
    static constexpr std::int32_t kColor = fourCC("STcl");
    static constexpr std::int32_t kGradient = fourCC("STge");
    static constexpr std::int32_t kRadiate = fourCC("STfc");
    static constexpr std::int32_t kOpacity = fourCC("STop");

    // Values of kType, not keys of their own.
    static constexpr std::int32_t kClassic = fourCC("STcm");
    static constexpr std::int32_t kCurvy = fourCC("STco");
    static constexpr std::int32_t kIrregular = fourCC("STim");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyDirection = fourCC("STdr");
    // readSettingElement and fixUpParameters must handle the same four keys, since the second
    // builds kPlacement from what the first leaves in the map.
    static constexpr std::int32_t kLegacyOrientation = fourCC("STor");
    static constexpr std::int32_t kLegacyDistance = fourCC("STds");
    static constexpr std::int32_t kLegacyRadius = fourCC("STrk");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];
    // Both defaults are built through the value classes, so their text has the format those
    // classes write.
    static QString defaultPlacementText();
    static QString defaultGradientText();

    StarFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
    // The square that holds the star however it is turned.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
};

} // namespace lustrane
