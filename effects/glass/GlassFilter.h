/*
 * Ties the Glass effect's keys, tables and output geometry to GlassRenderPipeline, which the base
 * class template receives as its argument. The class adds no data members of its own: the keys and
 * tables are static, and what the methods compute depends on their arguments alone.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/glass/GlassRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"
#include "renderkit/reflection/ReflectionMapValue.h"

namespace lustrane {

class GlassFilter : public EffectFilterWith<GlassRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lugS");
    static const EffectIdentity kIdentity;

    // These codes identify the values in a ParameterMap, so a setting stored under one is found
    // only while the code stays the same. Renaming a constant is harmless; changing its four
    // characters is not.
    static constexpr std::int32_t kWidth = fourCC("Wdth");
    static constexpr std::int32_t kSmoothness = fourCC("Smth");
    static constexpr std::int32_t kRoundCorners = fourCC("BErc");
    static constexpr std::int32_t kPlacement = fourCC("BEty");
    static constexpr std::int32_t kGlassColor = fourCC("GSfc");
    static constexpr std::int32_t kOpacity = fourCC("Opct");
    static constexpr std::int32_t kTinting = fourCC("GSta");
    static constexpr std::int32_t kRefraction = fourCC("GSre");
    // The trailing blank belongs to the code, which needs four characters.
    static constexpr std::int32_t kInnerShadow = fourCC("Fcs ");
    static constexpr std::int32_t kDropShadow = fourCC("GSso");
    static constexpr std::int32_t kShadowOffset = fourCC("GSsf");
    static constexpr std::int32_t kShadowGlow = fourCC("GLsg");
    static constexpr std::int32_t kLighting = fourCC("GLli");
    // GlassRenderPipeline spells this code out for its ReflectionMapStore, since this header
    // includes that one and not the reverse. The two must stay equal: the set-up stage files the
    // map under the store's key, and the render task asks for it by this one.
    static constexpr std::int32_t kReflectionMap = fourCC("GLrm");
    static constexpr std::int32_t kProfile = fourCC("BEpr");

    // Values of kPlacement, not keys.
    static constexpr std::int32_t kInside = fourCC("beT0");
    static constexpr std::int32_t kOutside = fourCC("beT1");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    static constexpr std::int32_t kLegacySharpness = fourCC("Shrp");
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyInclination = fourCC("INcl");
    static constexpr std::int32_t kLegacyColor = fourCC("Clr ");
    static constexpr std::int32_t kLegacyCurvePoints = fourCC("BEcc");
    static constexpr std::int32_t kLegacyCurveKind = fourCC("BEct");
    static constexpr std::int32_t kLegacyBuiltInProfile = fourCC("BEbt");
    // This key and the four after it together describe one reflection map; kOlderReflection passes
    // them on for conversion.
    static constexpr std::int32_t kLegacyReflection = fourCC("BErs");
    static constexpr std::int32_t kLegacyReflectionFile = fourCC("BErf");
    static constexpr std::int32_t kLegacyReflectionStrength = fourCC("BEra");
    static constexpr std::int32_t kLegacyReflectionBlur = kReflectionMapBlurKey;
    static constexpr std::int32_t kLegacyFactoryMap = fourCC("GLfm");

    // Declared without a length, so the number of rows is known only where GlassFilter.cpp defines
    // the table; the constructor that uses it is defined there too.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    GlassFilter();

    // The table's rows and the map blur's size factor.
    void defineParameters() override;

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The shape, an outside bevel around it and the drop shadow's reach.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // How far the drop shadow of an offset of d pixels reaches past the glass.
    static int dropShadowMargin(double d);
};

} // namespace lustrane
