#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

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

    // The render's settings (the defaults without parameters).
    template <class T> static ElectrifySettings read(const RenderContext<T>& context) {
        return context.parameters ? read(*context.parameters, context.wholeImageBounds) : ElectrifySettings();
    }
    static ElectrifySettings read(const ParameterMap& parameters, const Rect& wholeImageBounds);
};

} // namespace lustrane
