#pragma once

#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/AnimalFurPatternSettings.h"
#include "filter/ParameterMap.h"
#include "image/Rect.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// The filter accepts coat parameters from presets and scripts unchanged; the coats
// bring them into the range they can draw in bounded time and memory. Values the
// controls offer pass through untouched.
struct AnimalFurCoatLimits {
    // Below this a coat would need millions of marks (or divide by a zero spacing).
    static constexpr double kMinSpacing = 2.0;
    // The largest fixed spacing the control offers, rounded up.
    static constexpr double kMaxFixedSpacing = 1000.0;

    // area: the rectangle the coat is generated over, full resolution. A coat with a
    // spacing beyond its diagonal holds one mark at most, so larger spacings only cost.
    static double spacing(double spacing, const Rect& area) {
        const double w = area.right - area.left, h = area.bottom - area.top;
        const double largest = std::max(kMaxFixedSpacing, std::sqrt(w * w + h * h));
        if (!(spacing >= kMinSpacing)) // also NaN
            return kMinSpacing;
        return std::min(spacing, largest);
    }

    static int percent(int value) { return std::clamp(value, 0, 100); }

    static AnimalFurPatternSettings clamped(AnimalFurPatternSettings s, const Rect& area) {
        s.spacing = spacing(s.spacing, area);
        s.size = percent(s.size);
        s.variation = percent(s.variation);
        return s;
    }

    // The parameters with "Pattern Variation" replaced, for perturbers that read it themselves.
    static ParameterMap withVariation(const ParameterMap& parameters, int variation) {
        ParameterMap result = parameters;
        result.insert(animalfur::PatternVariation, variation);
        return result;
    }
};

} // namespace lustrane
