#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/shadow/ShadowRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class ShadowFilter : public EffectFilterWith<ShadowRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lusH");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kInPreview = fourCC("SHip");
    static constexpr std::int32_t kOpacity = fourCC("sdwO");
    static constexpr std::int32_t kOverallBlur = fourCC("PSob");
    static constexpr std::int32_t kPerspectiveBlur = fourCC("PSpb");
    static constexpr std::int32_t kFadeOut = fourCC("PSfo");
    static constexpr std::int32_t kColor = fourCC("PSsc");
    static constexpr std::int32_t kReflectSelectionColor = fourCC("PSrs");

    // Keys of older settings.
    static constexpr std::int32_t kLegacyColor = fourCC("sdwC");
    static constexpr std::int32_t kLegacyMode = fourCC("PSmo");
    static constexpr std::int32_t kLegacyOffsets[8] = {fourCC("SHpa"), fourCC("SHpb"), fourCC("SHpc"),
                                                       fourCC("SHpd"), fourCC("SHpe"), fourCC("SHpf"),
                                                       fourCC("SHpg"), fourCC("SHph")};
    static constexpr std::int32_t kLegacyFractions[8] = {fourCC("Sppa"), fourCC("Sppb"), fourCC("Sppc"),
                                                         fourCC("Sppd"), fourCC("Sppe"), fourCC("Sppf"),
                                                         fourCC("Sppg"), fourCC("Spph")};

    // The in-preview control's own keys and its mode switch's values.
    static constexpr std::int32_t kOffsetDirection = fourCC("PScd");
    static constexpr std::int32_t kDropShadowMode = fourCC("sddr");
    static constexpr std::int32_t kPerspectiveShadowMode = fourCC("sdps");

    static const ParameterSpec kParameters[];

    ShadowFilter();

    bool requiresShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The shape and its shadow's quadrilateral with three blur extents around it; an empty shape
    // has no placement and answers itself.
    Rect outputRectForInput(const Rect& input, const Rect& wholeImage, double inverseScale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
};

// The longest blur of the shadow in render pixels: the overall blur, plus the perspective blur
// outside drop-shadow mode. sizeBasis: the rectangle adaptive sizes refer to; inverseScale:
// full-size pixels per render pixel.
double shadowMaxBlur(const ParameterMap& parameters, const Rect& sizeBasis, double inverseScale);

} // namespace lustrane
