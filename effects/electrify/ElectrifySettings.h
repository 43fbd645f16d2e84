#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"

namespace lustrane {

// What one Electrify render reads of its parameters, in full-size pixels
// against the whole image, whatever the render scale.
struct ElectrifySettings {
    double spacing = 1.0;
    double length = 0.0;
    double thickness = 2.0;
    double glowRadius = 0.0;
    double glowOpacity = 0.0;
    double branching = 0.0;
    double branchSpread = 0.0;
    double jaggedness = 0.0;
    bool radiate = false;
    int seed = 0;
    VTColor innerColor;
    VTColor outerColor;

    static ElectrifySettings read(const ParameterMap& parameters, const Rect& wholeImageBounds);
};

} // namespace lustrane
