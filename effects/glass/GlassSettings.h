#pragma once

#include "filter/values/VTColor.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/shading/GlassShading.h"
#include "renderkit/shading/LightSource.h"

#include <memory>

namespace lustrane {

// What one Glass render reads of its parameters, and the glass surface that
// follows from the whole shape: its heights, its coverage and both shadow
// maps, made once a render on the driving thread and shared by every task.
template <class T> struct GlassSettings {
    // Null when the render was stopped while they were made: the tasks then
    // see the abort themselves.
    std::shared_ptr<const SingleChannelImage<T>> coverage;
    std::shared_ptr<const SingleChannelImage<float>> heights;
    GlassShadowMaps shadows;
    float maxHeight = 1.0f;
    LightSource<float> light;
    Rect glassRect; // where the reflection is drawn
    VTColor glassColor;
    float refraction = 0.0f;
    float opacity = 0.0f;
    float tinting = 0.0f;
    float innerShadow = 0.0f;
    float reflectionStrength = 0.0f;
    float dropShadow = 0.0f;
    float shadowSpread = 1.0f; // blur and distance of the shadows, in render pixels
    float shadowGlow = 0.0f;
    bool transparencyIsShape = false;

    bool ready() const { return coverage && heights && shadows.dropShadow && shadows.innerShadow; }

    static GlassSettings read(const RenderContext<T>& context);
};

extern template struct GlassSettings<uchar>;
extern template struct GlassSettings<ushort>;

} // namespace lustrane
