/*
 * Ties the bevel's settings to the pipeline that draws them. The four-character codes are the
 * shared vocabulary: the tables are built from them, and the methods look values up by them.
 * Drawing itself is left to BevelRenderPipeline, which runs a shape stage and then a render stage.
 */
#pragma once

#include "effects/bevel/BevelRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

// The pipeline is passed as a template, not as a finished type, so the base can instantiate it for
// a pixel type.
class BevelFilter : public EffectFilterWith<BevelRenderPipeline> {
public:
    // Used by both kIdentity and the constructor, which keeps the two in agreement.
    static constexpr std::int32_t kCode = fourCC("lubV");
    static const EffectIdentity kIdentity;

    // The characters, not the constant's name, identify a stored value. Changing them would orphan
    // existing settings unless kOlderKeys gains a conversion.
    static constexpr std::int32_t kWidth = fourCC("Wdth");
    static constexpr std::int32_t kHeight = fourCC("Cntr");
    static constexpr std::int32_t kSmoothness = fourCC("Smth");
    static constexpr std::int32_t kRoundCorners = fourCC("BErc");
    static constexpr std::int32_t kPlacement = fourCC("BEty");
    static constexpr std::int32_t kDarken = fourCC("Drkn");
    static constexpr std::int32_t kShadeInterior = fourCC("BEfi");
    static constexpr std::int32_t kSurface = fourCC("BEbs");
    static constexpr std::int32_t kBumpDepth = fourCC("BmpA");
    static constexpr std::int32_t kBumpSpacing = fourCC("Spcn");
    static constexpr std::int32_t kLighting = fourCC("BEli");
    static constexpr std::int32_t kShadowColor = fourCC("sdwC");
    static constexpr std::int32_t kProfile = fourCC("BEpr");
    static constexpr std::int32_t kSeed = fourCC("BErS");

    // Values of the two choice parameters, compared as plain integers.
    static constexpr std::int32_t kInside = fourCC("beT0");
    static constexpr std::int32_t kOutside = fourCC("beT1");
    static constexpr std::int32_t kNoSurface = fourCC("suR0");
    static constexpr std::int32_t kPits = fourCC("suR1");
    static constexpr std::int32_t kLumps = fourCC("suR2");
    static constexpr std::int32_t kRough = fourCC("suR3");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    // The two trailing spaces pad the key to four characters and are part of it.
    static constexpr std::int32_t kLegacyFill = fourCC("Fl  ");

    // Declared without a bound, so code that needs the number of rows has to follow the definition
    // in BevelFilter.cpp, as the constructor does.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    BevelFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // Grows only for an outside bevel around a selection: by the width and the
    // reach of the smoothing blur.
    Rect outputRectForInput(const Rect& input, const Rect& image, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
