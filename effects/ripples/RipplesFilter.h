/*
 * Names the Ripples filter's parameter keys and generator codes and ties the filter to its render
 * pipeline through the base class template. The keys are shared: the table, the migration rules
 * and the height field code all refer to these constants. Values under the older map keys reach
 * the current ones through kOlderKeys.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/ripples/RipplesRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class RipplesFilter : public EffectFilterWith<RipplesRenderPipeline> {
public:
    // fourCC packs the four characters into one 32-bit integer, so codes compare as plain numbers
    // and are case-sensitive.
    static constexpr std::int32_t kCode = fourCC("lurI");
    static const EffectIdentity kIdentity;

    // Settings are looked up by these codes. Changing one orphans the values stored under it
    // unless kOlderKeys gains a rule for the old code.
    static constexpr std::int32_t kGenerator = fourCC("RIpm");
    static constexpr std::int32_t kRaindrops = fourCC("RInr");
    static constexpr std::int32_t kWavelength = fourCC("RIfs");
    static constexpr std::int32_t kTime = fourCC("RIti");
    static constexpr std::int32_t kWaveAmplitude = fourCC("RIla");
    static constexpr std::int32_t kWaveWavelength = fourCC("RIls");
    static constexpr std::int32_t kRefraction = fourCC("RIre");
    static constexpr std::int32_t kDrawOutside = fourCC("RIdo");
    static constexpr std::int32_t kSeed = fourCC("RIra");
    static constexpr std::int32_t kLighting = fourCC("RIli");
    static constexpr std::int32_t kReflectionMap = fourCC("RIrm");

    // Ripple generators.
    static constexpr std::int32_t kRaindropRipples = fourCC("RIpu");
    // Draws outside the selection even when kDrawOutside is off.
    static constexpr std::int32_t kSelectionEdge = fourCC("RIps");
    static constexpr std::int32_t kNoRipples = fourCC("RIpn");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    // This key and the four after it together describe one reflection map, now held as a single
    // text under kReflectionMap.
    static constexpr std::int32_t kLegacyMapUsed = fourCC("RIru");
    static constexpr std::int32_t kLegacyMapFile = fourCC("RIrf");
    static constexpr std::int32_t kLegacyMapStrength = fourCC("RIrs");
    static constexpr std::int32_t kLegacyMapBlur = fourCC("RIrb");
    static constexpr std::int32_t kLegacyFactoryMap = fourCC("RIfr");

    // Declared without a size; the constructor passes the array on where its definition, and so
    // its length, is visible.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    RipplesFilter();

    // The table's rows and the map blur's size factor.
    void defineParameters() override;

    Rect outputRectForInput(const Rect& input, const Rect& wholeImageBounds, double scale,
                            const ParameterMap& parameters) const override;
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
