#pragma once

#include "effects/animalfur/AnimalFurPatternSettings.h"

namespace lustrane {

// The coat parameters limited to what a coat can draw in bounded time: a preset may bring a
// spacing of 0, of a billion pixels or not a number, and percentages far outside 0..100.
// Every value the parameter controls offer passes unchanged.
struct AnimalFurCoatSettings {
    // The spacing is kept between the smallest the controls offer (10 fixed pixels, or 5 % of the
    // adaptive basis, whichever is smaller, but at least one pixel) and the larger of 1000 pixels and
    // the diagonals of sizeBasis and area; size and variation are kept to 0..100.
    static AnimalFurPatternSettings read(const ParameterMap& parameters, const Rect& sizeBasis,
                                         const Rect& area);

    static double limitSpacing(double spacing, const Rect& sizeBasis, const Rect& area);

    // The parameters with "Pattern Variation" replaced, for perturbers that read it themselves.
    static ParameterMap withVariation(const ParameterMap& parameters, int variation);
};

} // namespace lustrane
