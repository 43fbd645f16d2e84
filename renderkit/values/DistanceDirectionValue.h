#pragma once

#include "filter/values/ScaledValue.h"

namespace lustrane {

// A direction in degrees and a distance (a scaled size).
struct DistanceDirectionValue {
    double direction = 0.0;
    ScaledValue distance{ScaledValue::kAdaptive, 1.0};
};

// Motion Trail's value: direction, distance and two shape numbers, in the order of its text.
struct MotionTrailValue {
    double direction = 0.0;
    ScaledValue distance{ScaledValue::kAdaptive, 50.0};
    double third = 0.5;
    double fourth = 0.0;
};

} // namespace lustrane
