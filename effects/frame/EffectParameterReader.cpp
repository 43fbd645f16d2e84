/*
 * Reads typed values out of a parameter map and limits them to what the parameter rows allow. The
 * numeric getters look up the key's row with findParameterSpec, fetch the stored value and clamp
 * it to the row's range; without a row there are no limits beyond those of the result type. Sizes
 * go further: the clamped ScaledValue is converted to pixels with the size basis and a scale, then
 * raised to a minimum. Overloads taking a range use the caller's limits instead of the row's. Rows
 * can be found only once a filter has defined its parameters, so that must come first.
 */
#include "effects/frame/EffectParameterReader.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectFilter.h"
#include "filter/values/VTColorText.h"
#include "render/ParameterScaleFactor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lustrane {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// No row means no limits in either mode.
ScaledValueRange sizeRangeOf(const ParameterSpec* row) {
    if (!row)
        return ScaledValueRange{-kInfinity, kInfinity, -kInfinity, kInfinity};
    return ScaledValueRange{row->range.low, row->range.high, row->range.fixedLow, row->range.fixedHigh};
}

ValueRange numberRangeOf(const ParameterSpec* row) {
    return row ? ValueRange{row->range.low, row->range.high} : ValueRange{};
}

// The row's range, then what an int holds. NaN reads as the low end, as
// clampToRange does, or as 0 when that is unbounded.
int clampInteger(double value, const ParameterSpec* row) {
    // Converting a double outside int's range is undefined, so this clamp must precede the cast:
    // 1e12 in an unbounded row becomes 2147483647.
    const ValueRange ints{double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())};
    return static_cast<int>(ints.clamp(numberRangeOf(row).clamp(value)));
}
} // namespace

// A scale that is NaN, infinite, zero or negative is replaced by 1.0, so m_scale is finite and
// positive.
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
    // NaN compares false with everything, so it needs its own test; with minPixels 1, both NaN and
    // 0.3 give 1.
    return std::isnan(pixels) || pixels < minPixels ? minPixels : pixels;
}

int EffectParameterReader::integer(std::int32_t key) const {
    // Rounding can step past a fractional limit, which is why clampInteger applies the range
    // again: with a high end of 2.5, a stored 2.7 is clamped to 2.5, rounded to 3, clamped back to
    // 2.5 and cut to 2.
    const ParameterSpec* row = findParameterSpec(key);
    const auto it = m_map.constFind(key);
    // A stored number is brought into range first, then rounded half up as QVariant rounds.
    if (it != m_map.constEnd() && (it->userType() == QMetaType::Double || it->userType() == QMetaType::Float))
        return clampInteger(std::floor(numberRangeOf(row).clamp(it->toDouble()) + 0.5), row);
    return clampInteger(getIntParameter(m_map, key), row);
}

double EffectParameterReader::number(std::int32_t key) const {
    const ParameterSpec* row = findParameterSpec(key);
    const double value = getDoubleParameter(m_map, key);
    return row ? numberRangeOf(row).clamp(value) : value;
}

std::int32_t EffectParameterReader::choice(std::int32_t key) const {
    const ParameterSpec* row = findParameterSpec(key);
    const std::int32_t value = getIntParameter(m_map, key);
    // A missing row or an empty list leaves nothing to check against, so the code passes
    // unchanged.
    if (!row || row->choiceList.count == 0 || row->choiceList.contains(value))
        return value;
    return row->choiceList.fallback;
}

ScaledValue EffectParameterReader::scaledValue(std::int32_t key) const {
    const ParameterSpec* row = findParameterSpec(key);
    // Without a row the stored text is parsed and returned unclamped.
    if (!row)
        return parseScaledValue(text(key));
    return getScaledValueParameter(m_map, key, sizeRangeOf(row));
}

float EffectParameterReader::sizeAt(std::int32_t key, double scale) const {
    const ParameterSpec* row = findParameterSpec(key);
    // Without a row the factor comes from parameterScaleFactor and the minimum is 0, which still
    // turns NaN and negative results into 0.
    const float factor = row ? row->sizeFactor : parameterScaleFactor(key);
    const float minPixels = row ? row->minimumPixels : 0.0f;
    const float pixels =
        scaledValueToPixels(m_sizeBasis, static_cast<float>(scale), factor, scaledValue(key));
    return std::isnan(pixels) || pixels < minPixels ? minPixels : pixels;
}

float EffectParameterReader::size(std::int32_t key) const {
    return sizeAt(key, m_scale);
}

float EffectParameterReader::fullSize(std::int32_t key) const {
    // Passing 1.0 in place of m_scale keeps the result independent of the render's scale.
    return sizeAt(key, 1.0);
}

DistanceDirectionValue EffectParameterReader::distanceDirection(std::int32_t key) const {
    return distanceDirection(key, sizeRangeOf(findParameterSpec(key)));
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
    // The text reader lets "nan" and "inf" through as directions, so they are replaced here before
    // a caller computes with the angle.
    if (!std::isfinite(v.direction))
        v.direction = 0.0;
    // The mode stored with the distance selects which pair of ends applies; clamping changes the
    // number but not the mode.
    const double low = v.distance.mode == ScaledValue::kFixed ? range.fixedLow : range.adaptiveLow;
    const double high = v.distance.mode == ScaledValue::kFixed ? range.fixedHigh : range.adaptiveHigh;
    v.distance.value = clampToRange(v.distance.value, low, high);
    return v;
}

LayerFillValue EffectParameterReader::layerFill(std::int32_t key, bool secondColorUsed) const {
    // No row is consulted, since layerFillFromString itself restricts the mode and clamps the
    // colours.
    return layerFillFromString(text(key), secondColorUsed);
}

} // namespace lustrane
