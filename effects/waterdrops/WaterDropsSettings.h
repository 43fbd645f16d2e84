#pragma once

#include "effects/waterdrops/WaterDropsLayout.h"
#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

// What one Water Drops render reads of its parameters, brought into the ranges of the filter's
// table. Read once per render, then shared by its tasks.
struct WaterDropsSettings {
    WaterDropsLayoutSettings layout;
    int refraction = 0; // 0 … 100
    int opacity = 0;
    int tinting = 0;
    int focus = 0;
    VTColor liquidColor;
    LightingValue lighting;

    // sizeBasis: the rectangle whose diagonal adaptive sizes refer to.
    static WaterDropsSettings read(const ParameterMap& parameters, const Rect& sizeBasis);
    template <class T> static WaterDropsSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds);
    }

    // The depth over which a drop's surface rises from its rim, in render pixels.
    float riseDepth(double scale) const {
        return static_cast<float>(float(layout.dropSize * 0.5f) * 0.5f / float(scale));
    }
};

} // namespace lustrane
