#pragma once

#include "effects/backlight/BacklightRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class BacklightFilter : public EffectFilterWith<BacklightRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lubL");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kInPreview = fourCC("BLip");
    static constexpr std::int32_t kExpand = fourCC("BLdc");
    static constexpr std::int32_t kDrawingMode = fourCC("BLmo");
    static constexpr std::int32_t kSlices = fourCC("BLri");
    static constexpr std::int32_t kBlur = fourCC("BLbl");
    static constexpr std::int32_t kStreaks = fourCC("BLda");
    static constexpr std::int32_t kStreakSize = fourCC("BLds");
    static constexpr std::int32_t kSeed = fourCC("BLrs");
    static constexpr std::int32_t kGradient = fourCC("BLge");
    static constexpr std::int32_t kOpacity = fourCC("BLop");

    static constexpr std::int32_t kOutline = fourCC("BLol");
    static constexpr std::int32_t kFill = fourCC("BLso");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyDirection = fourCC("EXdr");
    static constexpr std::int32_t kLegacyDistance = fourCC("EXdk");
    static constexpr std::int32_t kLegacyColorStops = fourCC("GRcs");
    static constexpr std::int32_t kLegacyOpacityStops = fourCC("GRos");
    static constexpr std::int32_t kLegacySmoothness = fourCC("GRsm");

    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    BacklightFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // Covers every pixel the light can reach: the expanded, moved last slice
    // and the blur around both it and the shape.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;

    // The registered default of 'BLge': red through orange to yellow, fading out.
    static QString defaultGradientText();
};

} // namespace lustrane
