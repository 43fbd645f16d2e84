#pragma once

#include "filter/values/BevelCurve.h"
#include "filter/values/VTColor.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/LightingValue.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// What one Chrome render reads of its parameters, and the bevel width that
// follows from the shape's thickness: measured once a render, on the whole
// shape, and shared by every task.
template <class T> struct ChromeSettings {
    std::shared_ptr<SingleChannelImage<T>> shape; // the selection, or all of the image
    // The shape as the height maps read it (widened, corners rounded, edge smoothed), made
    // once a render; null when each task makes its own.
    std::shared_ptr<const SingleChannelImage<ushort>> prepared;
    // The edge distances over every tile of the render, measured once: final, their top blended
    // or blurred and read in place, without a surface (finalDistances); else before the top's
    // blend, for each tile's own height map to copy.
    std::shared_ptr<const SingleChannelImage<float>> distances;
    bool finalDistances = true;
    // How far past its part a task's heights reach, for the slopes and the reflection.
    static constexpr int kHeightReach = 4;
    std::int32_t placement = 0; // 'beT0' for a whole-image render
    float width = 1.5f;         // render pixels, at least 1.5
    float cornerRadius = 0.0f;
    float height = 0.5f;
    float edgeSmoothing = 0.0f;
    float topSmoothing = 0.0f;
    BevelCurveRecord profile;
    std::int32_t surface = 0;
    float bumpSpacing = 1.0f; // full-size pixels
    float bumpDepth = 0.0f;
    std::int32_t seed = 0;
    LightingValue lighting;
    VTColor tint;
    double keep = 1.0; // of the colour against the tint: 1 − Tint Amount
    Rect clip;         // where the reflection is drawn
    double scale = 1.0;

    static ChromeSettings read(const RenderContext<T>& context);
    // The same, making the shape's large images in the pipeline's spares.
    static ChromeSettings read(const RenderContext<T>& context, const BevelShapeSpares& spares);
};

extern template struct ChromeSettings<uchar>;
extern template struct ChromeSettings<ushort>;

} // namespace lustrane
