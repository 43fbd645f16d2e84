#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/ScaledValue.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// Readers of a render's parameter map. None inserts a key: a missing key or a
// value that does not convert gives the empty text, 0.0, 0 or false.
QString getStringParameter(const ParameterMap& map, std::int32_t key);
double getDoubleParameter(const ParameterMap& map, std::int32_t key);
int getIntParameter(const ParameterMap& map, std::int32_t key);
bool getBoolParameter(const ParameterMap& map, std::int32_t key);

// Readers that bring the value into the parameter's range. Presets and hosts
// can hand over any number; a size of 0 or a negative count would make a task
// divide by zero or loop without end, so the frame clamps here, once, instead
// of every effect guarding its own loops. Not-a-number reads as low.
int getIntParameterInRange(const ParameterMap& map, std::int32_t key, int low, int high);
double getDoubleParameterInRange(const ParameterMap& map, std::int32_t key, double low, double high);

// The ranges of a size parameter, per unit.
struct ScaledValueRange {
    double adaptiveLow;  // percent
    double adaptiveHigh; // percent
    double fixedLow;     // full-size pixels
    double fixedHigh;    // full-size pixels
};

// A size parameter read with parseScaledValue, its value clamped to the range of its unit.
ScaledValue getScaledValueParameter(const ParameterMap& map, std::int32_t key, const ScaledValueRange& range);

// A number brought into [low, high]; NaN gives low.
double clampToRange(double value, double low, double high);

} // namespace lustrane
