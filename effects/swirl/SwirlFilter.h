/*
 * Declares the Swirl filter on top of EffectFilterWith, which ties it to SwirlRenderPipeline,
 * together with the four-character codes that its table and SwirlSettings share.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/swirl/SwirlRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class SwirlFilter : public EffectFilterWith<SwirlRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusL");
    static const EffectIdentity kIdentity;

    // Settings are stored under these codes, so changing one would lose the stored values unless
    // kOlderKeys maps the old code to the new.
    static constexpr std::int32_t kColorSource = fourCC("SWcs");
    static constexpr std::int32_t kPattern = fourCC("SWmo");
    static constexpr std::int32_t kFeatureSize = fourCC("SWws");
    static constexpr std::int32_t kSmearLength = fourCC("SWsl");
    static constexpr std::int32_t kTwist = fourCC("SWtw");
    static constexpr std::int32_t kStreakDetail = fourCC("SWde");
    static constexpr std::int32_t kSeamless = fourCC("SWst");
    static constexpr std::int32_t kSeed = fourCC("SWrs");

    // Swirl patterns.
    static constexpr std::int32_t kRandom = fourCC("SWra");
    // SwirlSettings compares the pattern with this code to switch seamless tiling off.
    static constexpr std::int32_t kImageFeatures = fourCC("SWig");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");
    // fourCC takes four characters, hence the two trailing spaces.
    static constexpr std::int32_t kLegacyFillMode = fourCC("Fl  ");
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    SwirlFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
