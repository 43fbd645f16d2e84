#pragma once

#include "filter/FourCC.h"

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

} // namespace lustrane
