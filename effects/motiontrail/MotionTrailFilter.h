/*
 * Declares the filter class that ties the Motion Trail render pipeline to its parameter keys and
 * settings conversion. The keys are shared: the parameter table is built on them, and
 * buildMotionTrailPath reads the trail, taper and side compression through them.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/motiontrail/MotionTrailRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class MotionTrailFilter : public EffectFilterWith<MotionTrailRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lumT");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kInPreview = fourCC("MTip");
    static constexpr std::int32_t kTaper = fourCC("MTta");
    static constexpr std::int32_t kCompressSides = fourCC("MTco");
    static constexpr std::int32_t kOpacity = fourCC("MTop");
    static constexpr std::int32_t kMaskSelection = fourCC("MTma");

    // Keys of older settings, read only to build 'MTip'.
    static constexpr std::int32_t kLegacyDirection = fourCC("MTdr");
    static constexpr std::int32_t kLegacyLength = fourCC("MTds");
    static constexpr std::int32_t kLegacyBendPosition = fourCC("MTmo");
    static constexpr std::int32_t kLegacyBendOffset = fourCC("MTmc");

    // The array's size is left open here and is known only after its definition in
    // MotionTrailFilter.cpp, where the constructor passes it on.
    static const ParameterSpec kParameters[];

    MotionTrailFilter();

    bool requiresShape() const override { return true; }
    // Gives the same mode whatever the code and parameters.
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // The shape's rectangle under every copy of the trail, with the blur's reach.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
    // Values read under the older keys affect the trail only once fixUpParameters has run
    // afterwards.
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;

    // The registered 'MTip': 60 degrees, 20 % of the diagonal, bent nowhere.
    static QString defaultTrailText();
};

} // namespace lustrane
