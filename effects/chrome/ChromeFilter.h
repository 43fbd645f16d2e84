#pragma once

#include "effects/chrome/ChromeRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"
#include "renderkit/reflection/ReflectionMapValue.h"

namespace lustrane {

class ChromeFilter : public EffectFilterWith<ChromeRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lucR");
    static const EffectIdentity kIdentity;

    // The bevel keys are those of the other bevelled effects.
    static constexpr std::int32_t kWidth = fourCC("Wdth");
    static constexpr std::int32_t kHeight = fourCC("Cntr");
    static constexpr std::int32_t kSmoothness = fourCC("Smth");
    static constexpr std::int32_t kRoundCorners = fourCC("BErc");
    static constexpr std::int32_t kPlacement = fourCC("BEty");
    static constexpr std::int32_t kSurface = fourCC("BEbs");
    static constexpr std::int32_t kBumpDepth = fourCC("BmpA");
    static constexpr std::int32_t kBumpSpacing = fourCC("Spcn");
    static constexpr std::int32_t kLighting = fourCC("BEli");
    static constexpr std::int32_t kTintAmount = fourCC("CHta");
    static constexpr std::int32_t kTintColor = fourCC("CHtc");
    static constexpr std::int32_t kReflectionMap = fourCC("CHrm");
    static constexpr std::int32_t kProfile = fourCC("BEpr");
    static constexpr std::int32_t kSeed = fourCC("CHrs");

    static constexpr std::int32_t kInside = fourCC("beT0");
    static constexpr std::int32_t kOutside = fourCC("beT1");
    static constexpr std::int32_t kNoSurface = fourCC("suR0");
    static constexpr std::int32_t kPits = fourCC("suR1");
    static constexpr std::int32_t kLumps = fourCC("suR2");
    static constexpr std::int32_t kRough = fourCC("suR3");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    static constexpr std::int32_t kLegacySharpness = fourCC("Shrp");
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyInclination = fourCC("INcl");
    static constexpr std::int32_t kLegacyCurveKind = fourCC("BEct");
    static constexpr std::int32_t kLegacyBuiltInProfile = fourCC("BEbt");
    static constexpr std::int32_t kLegacyReflection = fourCC("BErs");
    static constexpr std::int32_t kLegacyReflectionFile = fourCC("CHrf");
    static constexpr std::int32_t kLegacyReflectionStrength = fourCC("BEra");
    static constexpr std::int32_t kLegacyReflectionBlur = kReflectionMapBlurKey;
    static constexpr std::int32_t kLegacyFactoryMap = fourCC("CHfm");
    static constexpr std::int32_t kLegacySmoothness = fourCC("EXfg");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    ChromeFilter();

    // The table's rows and the map blur's size factor.
    void defineParameters() override;

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // Grows only for an outside bevel around a selection: by the width and the
    // reach of the smoothing blur.
    Rect outputRectForInput(const Rect& input, const Rect& image, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The outside bevel's reach past the selection for a width in render pixels.
    static int outsideMargin(float width, double smoothness);
};

} // namespace lustrane
