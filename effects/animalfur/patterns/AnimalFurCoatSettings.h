#pragma once

#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/values/VTColor.h"
#include "render/RenderContext.h"

#include <cstdint>
#include <limits>

namespace lustrane {

// The coat parameters limited to what a coat can draw in bounded time: a preset may bring a
// spacing of 0, of a billion pixels or not a number, and percentages far outside 0..100.
// Every value the parameter controls offer passes unchanged.
struct AnimalFurCoatSettings {
    // The spacing is kept between the smallest the controls offer (10 fixed pixels, or 5 % of the
    // adaptive basis, whichever is smaller, but at least one pixel) and the larger of 1000 pixels and
    // the diagonals of sizeBasis and area; size and variation are kept to 0..100.
    static AnimalFurPatternSettings limited(AnimalFurPatternSettings settings, const Rect& sizeBasis,
                                            const Rect& area);
    // The settings read and limited.
    static AnimalFurPatternSettings read(const ParameterMap& parameters, const Rect& sizeBasis,
                                         const Rect& area);

    static double limitSpacing(double spacing, const Rect& sizeBasis, const Rect& area);
};

// What the coat of one render reads of its parameters, read once and handed to every draw of it.
struct AnimalFurCoatParameters {
    std::int32_t type = 0;             // "Pattern Type", as stored
    AnimalFurPatternSettings settings; // limited as AnimalFurCoatSettings::read does
    double renderSpacing = 0.0;        // the spacing in rendered pixels
    VTColor base;
    VTColor spot;

    // area: the selection's rectangle at full size.
    static AnimalFurCoatParameters read(const EffectParameterReader& reader, const Rect& area);
    template <class T> static AnimalFurCoatParameters read(const RenderContext<T>& context) {
        return read(EffectParameterReader(context), context.maskRect);
    }
};

} // namespace lustrane
