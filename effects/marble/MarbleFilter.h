/*
 * Declares the Marble filter: its identity, parameter keys, style values and the tables that
 * describe its panel and convert older settings. The base class template ties it to
 * MarbleRenderPipeline. MarbleSettings::read looks parameters up by the same constants, so a key
 * and its table row have to agree.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/marble/MarbleRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class MarbleFilter : public EffectFilterWith<MarbleRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lumA");
    static const EffectIdentity kIdentity;

    // Holds one of the style values below.
    static constexpr std::int32_t kStyle = fourCC("MMmo");
    static constexpr std::int32_t kBedrockColor = fourCC("MAbc");
    static constexpr std::int32_t kVeinColor = fourCC("MAvc");
    static constexpr std::int32_t kFeatureSize = fourCC("MAfs");
    static constexpr std::int32_t kVeinThickness = fourCC("MAth");
    static constexpr std::int32_t kCoverage = fourCC("MAco");
    static constexpr std::int32_t kRoughness = fourCC("MAro");
    static constexpr std::int32_t kGrain = fourCC("MAga");
    static constexpr std::int32_t kLayerRotation = fourCC("MArt");
    static constexpr std::int32_t kSeamless = fourCC("MAst");
    static constexpr std::int32_t kSeed = fourCC("MArs");
    // The previous version's seamless key.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");

    // Styles.
    static constexpr std::int32_t kVeiny = fourCC("MMst");
    // MarbleSettings::read builds different fields for each style, and the render task picks its
    // drawing method by the same value.
    static constexpr std::int32_t kLayered = fourCC("MMla");
    static constexpr std::int32_t kFractured = fourCC("MMfr");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    MarbleFilter();

    // Answers 1 whatever the code and parameters.
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
