#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

namespace lustrane {

// What one Smoke render reads of its parameters, read once on the driving
// thread, and the sizes and factors that follow from them.
struct SmokeSettings {
    bool billowing = false;
    int direction = 84;
    int seed = 1;
    int expansion = 0; // percent of the column length, -10 … 100
    int roughness = 0;
    int opacity = 0;
    bool layered = true;
    bool startFromBottom = false;
    bool maskSelection = true;

    double length = 0.0;     // L, render pixels
    double lengthFull = 0.0; // L1, full-size pixels
    double puff = 0.0;       // P
    double puffFull = 0.0;   // P1
    double halfWidth = 0.0;  // E, render pixels
    double halfWidthFull = 0.0;
    double waver = 0.0;      // W
    double baseMargin = 0.0; // B
    double soot = 0.0;
    double opacityFactor = 0.0;
    double lightStrength = 0.0;
    double lightX = 0.0, lightY = 0.0; // the light's direction in the smoke frame
    VTColor smokeColor;
    VTColor lightColor;

    // A column length or puff of 0 pixels leaves nothing to draw.
    bool draws() const { return length > 0.0 && puff > 0.0 && lengthFull > 0.0 && puffFull > 0.0; }
    int layers() const { return layered ? 2 : 1; }

    template <class T> static SmokeSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }
    static SmokeSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
};

} // namespace lustrane
