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

namespace {
// A size in render pixels: an adaptive value is a percentage of the basis's
// diagonal (with the key's factor), in single precision; a fixed one pixels.
float scaledToPixels(const Rect& basis, float scale, float factor, const ScaledValue& v) {
    if (v.mode != ScaledValue::kAdaptive)
        return static_cast<float>(v.value / static_cast<double>(scale));
    const float w = static_cast<float>(basis.width());
    const float h = static_cast<float>(basis.height());
    return static_cast<float>(v.value) * 0.01f * factor * std::sqrt(w * w + h * h) / scale;
}
} // namespace

float EffectParameterReader::sizeAt(std::int32_t key, const ScaledValueRange& range, float minPixels,
                                    double scale) const {
    const ScaledValue v = getScaledValueParameter(m_map, key, range);
    const float pixels = scaledToPixels(m_sizeBasis, static_cast<float>(scale), parameterScaleFactor(key), v);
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
