/*
 * Declares the Extrude filter, tying its parameter keys and tables to ExtrudeRenderPipeline
 * through the base class. The keys are compile-time constants that the tables in the source and
 * the code reading the parameters share. Older keys are kept beside today's so that saved settings
 * can still be converted.
 */
#pragma once

#include "effects/extrude/ExtrudeRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class ExtrudeFilter : public EffectFilterWith<ExtrudeRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lueX");
    static const EffectIdentity kIdentity;

    // If one of these keys changes, older settings need an entry in kOlderKeys to reach it, as
    // kLightDirection has for kLegacyDirection.
    static constexpr std::int32_t kInPreview = fourCC("EXip");
    static constexpr std::int32_t kTaper = fourCC("EXta");
    static constexpr std::int32_t kSmoothness = fourCC("EXsm");
    static constexpr std::int32_t kSideColor = fourCC("EXlf");
    static constexpr std::int32_t kLightDirection = fourCC("EXld");
    static constexpr std::int32_t kHighlightBrightness = fourCC("EXhb");
    static constexpr std::int32_t kHighlightColor = fourCC("EXhc");
    static constexpr std::int32_t kShadowing = fourCC("EXsh");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyDirection = fourCC("Drct");
    static constexpr std::int32_t kLegacyBrightness = fourCC("Brgh");
    static constexpr std::int32_t kLegacyHighlightColor = fourCC("hglC");
    // The two trailing spaces are part of the code. This key and the three after it have no rename
    // in kOlderKeys.
    static constexpr std::int32_t kLegacyFillMode = fourCC("Fl  ");
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");
    static constexpr std::int32_t kLegacyExtrudeDirection = fourCC("EXdr");
    static constexpr std::int32_t kLegacyExtrudeDistance = fourCC("EXdk");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    // Defined in the source, where the sizes of both tables are known; here they are declared
    // without one.
    ExtrudeFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The shape, the back face moved and shrunk by the taper, and the smoothing around both.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
