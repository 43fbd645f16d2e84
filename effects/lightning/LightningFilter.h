/*
 * Declares the Lightning filter and the keys under which its parameters are stored. The base
 * template binds it to LightningRenderPipeline, while the settings reader uses these same
 * constants to fetch each value, so table and render agree on every key.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/lightning/LightningRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class LightningFilter : public EffectFilterWith<LightningRenderPipeline> {
public:
    // Identifies the filter itself; both kIdentity and the constructor use it.
    static constexpr std::int32_t kCode = fourCC("luLi");
    static const EffectIdentity kIdentity;

    // These codes are what stored settings are looked up by. Changing one orphans the values saved
    // under it unless kOlderKeys gains a matching rename. The code of kPoints is also spelled out
    // in LightningPointsValue.cpp, so those two must change together.
    static constexpr std::int32_t kPoints = fourCC("LIip");
    static constexpr std::int32_t kTaper = fourCC("LItm");
    static constexpr std::int32_t kThickness = fourCC("LIth");
    static constexpr std::int32_t kJaggedness = fourCC("LIja");
    static constexpr std::int32_t kBranching = fourCC("LIbr");
    static constexpr std::int32_t kBranchSpread = fourCC("LIbs");
    static constexpr std::int32_t kSeed = fourCC("LIrs");
    static constexpr std::int32_t kFlashSize = fourCC("LIfs");
    static constexpr std::int32_t kFlashPerspective = fourCC("LIfp");
    static constexpr std::int32_t kGlowWidth = fourCC("LIgw");
    static constexpr std::int32_t kGlowOpacity = fourCC("LIop");
    static constexpr std::int32_t kInnerColor = fourCC("LIic");
    static constexpr std::int32_t kOuterColor = fourCC("LIoc");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    LightningFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The bolt may cross the whole image, selected or not.
    Rect outputRectForInput(const Rect& input, const Rect& wholeImage, double inverseScale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The registered default of 'LIip'.
    static QString defaultPointsText();
};

} // namespace lustrane
