#include "effects/frame/EffectParameterReader.h"

#include "effects/frame/CompoundValueText.h"
#include "filter/VTColorText.h"
#include "render/ParameterScaleFactor.h"

#include <cmath>

namespace lustrane {

EffectParameterReader::EffectParameterReader(const ParameterMap& map, const Rect& sizeBasis, double scale)
    : m_map(map), m_sizeBasis(sizeBasis), m_scale(std::isfinite(scale) && scale > 0.0 ? scale : 1.0) {}

VTColor EffectParameterReader::color(std::int32_t key) const {
    VTColor c;
    colorFromString(c, text(key));
    return c;
}

float EffectParameterReader::sizeAt(std::int32_t key, const ScaledValueRange& range, float minPixels,
                                    double scale) const {
    const ScaledValue v = getScaledValueParameter(m_map, key, range);
    const float pixels =
        scaledValueToPixels(m_sizeBasis, static_cast<float>(scale), parameterScaleFactor(key), v);
    return std::isnan(pixels) || pixels < minPixels ? minPixels : pixels;
}

float EffectParameterReader::size(std::int32_t key, const ScaledValueRange& range, float minPixels) const {
    return sizeAt(key, range, minPixels, m_scale);
}

float EffectParameterReader::fullSize(std::int32_t key, const ScaledValueRange& range,
                                      float minPixels) const {
    return sizeAt(key, range, minPixels, 1.0);
}

DistanceDirectionValue EffectParameterReader::distanceDirection(std::int32_t key,
                                                                const ScaledValueRange& range) const {
    DistanceDirectionValue v = distanceDirectionFromString(text(key));
    if (!std::isfinite(v.direction))
        v.direction = 0.0;
    const double low = v.distance.mode == ScaledValue::kFixed ? range.fixedLow : range.adaptiveLow;
    const double high = v.distance.mode == ScaledValue::kFixed ? range.fixedHigh : range.adaptiveHigh;
    v.distance.value = clampToRange(v.distance.value, low, high);
    return v;
}

LayerFillValue EffectParameterReader::layerFill(std::int32_t key, bool secondColorUsed) const {
    return layerFillFromString(text(key), secondColorUsed);
}

} // namespace lustrane
