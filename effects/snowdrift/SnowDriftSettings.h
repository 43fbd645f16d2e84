#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

namespace lustrane {

// What one Snow Drift render reads of its parameters, read once per render.
struct SnowDriftSettings {
    // The stored drift height's number: no snow unless it is above 0.
    double heightValue = 0.0;
    // The drift height in render pixels and at full size, before the runs limit it.
    double height = 0.0;
    double heightFull = 0.0;
    double headroom = 0.0;

    int clumping = 0;
    int roughness = 0;
    int droop = 0;
    bool fromBottom = false;
    int dustAll = 0;
    int dustBright = 0;
    int brightThreshold = 0;
    int seed = 0;
    int lightDirection = 0;
    int shadowStrength = 0;
    VTColor shadowColor;

    bool drifts() const { return heightValue > 0.0; }
    bool dusts() const { return dustAll > 0 || dustBright > 0; }
    // k: the shading strength.
    double strength() const { return shadowStrength / 120.0; }

    static SnowDriftSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    template <class T> static SnowDriftSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }
};

} // namespace lustrane
