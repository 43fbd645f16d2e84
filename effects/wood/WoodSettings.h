#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <cstdint>

namespace lustrane {

// What one Wood render reads of its parameters, inside the ranges of the filter's table. Read once
// per render on the driver's thread, then shared by its tasks. Lengths are in full-size pixels.
struct WoodSettings {
    double ringThickness = 1.0;
    int cutOffset = 0;
    VTColor pulpColor;
    VTColor barkColor;
    int variationAmount = 0;
    int variationRoughness = 0;
    int contrast = 0;
    int orientation = 0; // degrees
    bool seamless = false;
    std::int32_t seed = 0;
    int knotCount = 0;
    double knotSize = 1.0;
    int grainSize = 1;
    double grainAspect = 1.0;
    int grainDensity = 0;
    int grainOpacity = 0;
    bool panels = false;
    double boardAcross = 1.0; // along the board grid's first axis ('WObl')
    double boardAlong = 1.0;  // along its second axis ('WObw')
    int seamDarkening = 0;
    int boardVariation = 0;

    static WoodSettings read(const ParameterMap& parameters, const Rect& sizeBasis);
    // The same, from one render's context.
    template <class T> static WoodSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds);
    }
};

} // namespace lustrane
