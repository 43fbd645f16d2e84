#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/raster/BoltGenerator.h"

namespace lustrane {

// The main arc's width at its start: Arc Thickness % of 4 % of the bolt's
// length, at least 2 pixels; the points measured in bounds (selectionOrImageBounds)
// and kept within one image size of wholeImage.
double lightningArcThickness(const ParameterMap& parameters, const Rect& bounds, const Rect& wholeImage);

// What one Lightning render reads of its parameters, once, on the thread that drives it.
struct LightningSettings {
    Rect bounds; // where the points are measured: the selection's rectangle or the image's
    BoltPoint start;
    BoltPoint end;
    bool taper = true;
    int seed = 0;
    double branching = 0.0;
    double branchSpread = 0.0;
    double jaggedness = 0.0;
    double thickness = 2.0;   // full-size pixels
    double glowWidth = 0.0;   // full-size pixels
    double glowOpacity = 0.0; // 0 … 1
    double flashSize = 0.1;   // 0.1 … 1
    double flashPerspective = 0.0;
    VTColor innerColor;
    VTColor outerColor;

    static LightningSettings read(const ParameterMap& parameters, const Rect& maskRect,
                                  const Rect& imageBounds, const Rect& wholeImageBounds);
    template <class T> static LightningSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.maskRect, context.imageBounds, context.wholeImageBounds);
    }
};

} // namespace lustrane
