/*
 * Turns the parameter map into the values one render works with, reading sizes through
 * EffectParameterReader and deriving the rectangle and corners from them.
 */
#include "effects/shadow/ShadowSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/shadow/ShadowFilter.h"

#include <cmath>

namespace lustrane {

ShadowSettings ShadowSettings::read(const ParameterMap& parameters, const Rect& shape, const Rect& sizeBasis,
                                    double inverseScale) {
    using F = ShadowFilter;
    const EffectParameterReader reader(parameters, sizeBasis, static_cast<float>(inverseScale));
    ShadowSettings s;
    s.shape = shape;
    s.overallBlur = reader.size(F::kOverallBlur);
    s.perspectiveBlur = reader.size(F::kPerspectiveBlur);
    s.sigma = 0.4 * s.overallBlur;
    s.extent = shadowMaxBlur(parameters, sizeBasis, inverseScale);
    s.opacity = reader.integer(F::kOpacity) * 0.01;
    s.fade = reader.integer(F::kFadeOut) * 0.01;
    s.color = reader.color(F::kColor);
    // The placement must be read before reflect and variableBlur, since both depend on its mode.
    s.placement = ShadowValue(reader.text(F::kInPreview));
    s.reflect = reader.flag(F::kReflectSelectionColor) && !s.placement.dropShadow;
    s.variableBlur = !s.placement.dropShadow && s.perspectiveBlur != 0.0;
    // Rounded up so that J holds the whole blur: an extent of 12.3 grows the shape by 13 pixels on
    // each side.
    s.blurRect = shape.inflated(static_cast<std::int32_t>(std::ceil(s.extent)));
    s.placement.cornerPoints(shape, sizeBasis, inverseScale, s.corners);
    return s;
}

} // namespace lustrane
