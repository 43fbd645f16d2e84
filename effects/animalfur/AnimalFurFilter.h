#pragma once

#include "effects/animalfur/AnimalFurRenderPipeline.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class AnimalFurFilter : public EffectFilterWith<AnimalFurRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lufU");
    static const EffectIdentity kIdentity;
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    AnimalFurFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // Hairs rooted inside may end up to one hair length outside, unless the result is a seamless tile.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QString shortName() const override;
    // Lets an older setting bring its values under the older keys, with their types.
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    // Derives today's keys from the older ones; the older keys stay for pruning.
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
};

// The longest hair, in rendered pixels, that a stored setting can ask for.
constexpr double kMaxHairLength = 10000.0;

// The length of one hair in rendered pixels, 0 .. kMaxHairLength; bounds is the rectangle
// adaptive sizes refer to.
double hairLengthPixels(const ParameterMap& parameters, const Rect& bounds, double scale);

} // namespace lustrane
