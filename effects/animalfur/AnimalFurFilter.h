#pragma once

#include "effects/animalfur/AnimalFurRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/FourCC.h"

namespace lustrane {

class AnimalFurFilter : public Filter {
public:
    static constexpr std::int32_t kCode = fourCC("lufU");
    static const EffectIdentity kIdentity;

    AnimalFurFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    // Hairs rooted inside may end up to one hair length outside, unless the result is a seamless tile.
    Rect outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                            const ParameterMap& parameters) const override;
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override;
    QString shortName() const override;
    RenderPipeline<uchar>* renderPipeline8() override { return &m_pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_pipeline16; }
    // Lets an older setting bring its values under the older keys, with their types.
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    // Derives today's keys from the older ones; the older keys stay for pruning.
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }

private:
    AnimalFurRenderPipeline<uchar> m_pipeline8;
    AnimalFurRenderPipeline<ushort> m_pipeline16;
};

// A size parameter in rendered pixels, in single precision: an adaptive percentage is of
// factor times the diagonal of bounds, a fixed size is full-resolution pixels.
double animalFurSizePixels(const QString& text, const Rect& bounds, double scale, float factor);

// The longest hair, in rendered pixels, that a stored setting can ask for.
constexpr double kMaxHairLength = 10000.0;

// The length of one hair in rendered pixels, 0 .. kMaxHairLength; bounds is the rectangle
// adaptive sizes refer to.
double hairLengthPixels(const ParameterMap& parameters, const Rect& bounds, double scale);

} // namespace lustrane
