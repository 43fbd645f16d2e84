#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/shading/LightingValue.h"

#include <cstdint>

namespace lustrane {

// What one Bevel render reads of its parameters, brought into the panel's
// ranges. The width stays as typed: an adaptive width needs the shape's
// measures (bevelGeometry), which need measureLimit first.
struct BevelSettings {
    Rect shape;                 // the render's rectangle in render pixels
    double scale = 1.0;         // full-size pixels per render pixel
    std::int32_t placement = 0; // 'beT0' for a whole-image render; anything but 'beT0' bevels outside
    ScaledValue width;          // 'Wdth' as parsed
    float measureLimit = 0.0f;  // of the shape measures in render pixels; 0 for a width in pixels
    int roundCorners = 0;       // 0 … 100, percent of the largest radius
    double smoothness = 0.0;    // 0 … 100
    float height = 0.5f;        // 0 … 1
    BevelCurveRecord profile;
    std::int32_t surface = 0;
    float bumpSpacing = 1.0f; // full-size pixels, at least 1
    float bumpDepth = 0.0f;   // 0 … 100
    int seed = 0;
    LightingValue lighting;
    VTColor shadowColor;
    bool shadeInterior = true;
    float darken = 0.0f; // 0 … 1

    // shape: the rectangle the render starts from; image: the image at the
    // render scale (a shape of its size has no outside); sizeBasis: the
    // rectangle whose diagonal adaptive sizes refer to; scale: full-size
    // pixels per render pixel.
    static BevelSettings read(const ParameterMap& parameters, const Rect& shape, const Rect& image,
                              const Rect& sizeBasis, double scale);
    template <class T> static BevelSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.scaledMaskRect, context.scaledImageBounds,
                    context.wholeImageBounds, context.inverseScale);
    }
};

} // namespace lustrane
