#pragma once

#include "effects/shadow/ShadowValue.h"
#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

namespace lustrane {

// What one Shadow render reads of its parameters, in render pixels, and the
// rectangles and corners that follow for the shape.
struct ShadowSettings {
    Rect shape;               // the shape's rectangle S at the render scale
    Rect blurRect;            // S grown by the blur extent: the shadow image's area J
    double overallBlur = 0.0; // pixels
    double perspectiveBlur = 0.0;
    double sigma = 0.0;   // of the uniform blur: 0.4 × the overall blur
    double extent = 0.0;  // shadowMaxBlur
    double opacity = 0.0; // 0 … 1
    double fade = 0.0;    // 0 … 1
    VTColor color;
    ShadowValue placement;
    double corners[4][2] = {};
    bool reflect = false;      // the selection's own colours, in perspective mode
    bool variableBlur = false; // the blur grows toward the shadow's far end

    // shape: S; sizeBasis: the full-size rectangle adaptive sizes refer to; inverseScale:
    // full-size pixels per render pixel.
    static ShadowSettings read(const ParameterMap& parameters, const Rect& shape, const Rect& sizeBasis,
                               double inverseScale);
    template <class T> static ShadowSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.scaledMaskRect, context.maskRect, context.inverseScale);
    }
};

} // namespace lustrane
