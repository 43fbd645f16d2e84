#pragma once

#include "filter/values/FourCC.h"
#include "image/geometry/Rect.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// A size parameter: a number and the unit it is meant in, 'FSad' (percent of a
// reference length, so the effect scales with the image) or 'FSfx' (full-size pixels).
struct ScaledValue {
    static constexpr std::int32_t kAdaptive = fourCC("FSad");
    static constexpr std::int32_t kFixed = fourCC("FSfx");

    std::int32_t mode = kAdaptive;
    double value = 50.0;

    ScaledValue() = default;
    ScaledValue(std::int32_t mode_, double value_) : mode(mode_), value(value_) {}

    // "<value> <mode>": the value in 'g' notation with six significant digits, the mode as a decimal int.
    QString toString() const;

    friend bool operator==(const ScaledValue& a, const ScaledValue& b) {
        return a.mode == b.mode && a.value == b.value;
    }
};

// Exactly two blank-separated fields give value and mode (an unreadable number reads 0,
// a mode other than the two keys becomes 'FSad'); anything else gives 50 'FSad'.
ScaledValue parseScaledValue(const QString& text);

// Sizes in rendered pixels. factor is the parameter's size factor (1 without one), scale the
// reduction of the render (1 at full size). An adaptive percentage is of the diagonal of
// bounds, which is taken in single precision; any mode other than 'FSad' counts as pixels.
float scaledValueToPixels(const Rect& bounds, float scale, float factor, const ScaledValue& value);
float percentToPixels(const Rect& bounds, float scale, float factor, double percent);
// The inverse of percentToPixels; 50 for empty bounds.
float pixelsToPercent(const Rect& bounds, float scale, float factor, double pixels);
// A percentage of a given length (a width or a height rather than a diagonal).
float percentOfLengthToPixels(float length, float scale, float factor, double percent);

} // namespace lustrane
