/*
 * Reads the coat's pattern settings and brings them into drawable ranges. read takes the raw
 * values from AnimalFurPatternSettings::read, then limits spacing, size and variation; seed and
 * tile flag pass through as read.
 */
#include "effects/animalfur/AnimalFurCoatSettings.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "render/ParameterScaleFactor.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
double diagonal(const Rect& r) {
    const double w = std::max(0, r.right - r.left);
    const double h = std::max(0, r.bottom - r.top);
    return std::sqrt(w * w + h * h);
}
} // namespace

double AnimalFurCoatSettings::limitSpacing(double spacing, const Rect& sizeBasis, const Rect& area) {
    // The lower of the two control ends counts. An adaptive end of 4 pixels gives 3.996, one of 50
    // gives 9.99 from the fixed end.
    const double smallestAdaptive =
        0.05 * parameterScaleFactor(animalfur::PatternSpacing) * diagonal(sizeBasis);
    // A hair below the control's end, so float rounding of a legal value never moves it.
    const double lowest = std::max(1.0, 0.999 * std::min(10.0, smallestAdaptive));
    // Never below 1000, while lowest never exceeds 9.99, so the two bounds cannot cross. An
    // infinite spacing ends up here.
    const double highest = std::max({1000.0, diagonal(sizeBasis), diagonal(area)});
    if (!(spacing >= lowest)) // also not a number
        return lowest;
    return std::min(spacing, highest);
}

AnimalFurPatternSettings AnimalFurCoatSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                                     const Rect& area) {
    AnimalFurPatternSettings s = AnimalFurPatternSettings::read(parameters, sizeBasis);
    s.spacing = limitSpacing(s.spacing, sizeBasis, area);
    s.size = std::clamp(s.size, 0, 100);
    s.variation = std::clamp(s.variation, 0, 100);
    return s;
}

ParameterMap AnimalFurCoatSettings::withVariation(const ParameterMap& parameters, int variation) {
    ParameterMap result = parameters;
    result.insert(animalfur::PatternVariation, variation);
    return result;
}

} // namespace lustrane
