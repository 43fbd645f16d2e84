#pragma once

#include "effects/frame/NewLayerPreference.h"
#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// The glow's lengths for one size basis and scale, shared by the filter's
// output rectangle and the render so that the render never reaches further
// than the rectangle it asked for.
struct GlowLengths {
    double radius = 0.0;    // render pixels
    double sigma = 0.0;     // the softening blur; 0 for none
    int blurMargin = 0;     // how far the blur reads beyond a pixel
    double lumpFull = 0.0;  // one distortion lump at full size (the noise divides by the scale)
    double amplitude = 0.0; // the largest distortion, render pixels

    static GlowLengths read(const ParameterMap& parameters, const Rect& bounds, double scale);
    // How far the glow reaches beyond the shape's rectangle.
    int outputGrowth() const;
};

// What one Glow render reads of its parameters, its context and the
// preferences, once, on the thread that drives it.
struct GlowSettings {
    GlowLengths lengths;
    std::int32_t type = 0;
    // The glow runs inward only: an inside glow, or a shape as large as the image.
    bool insideOnly = false;
    // The glow is taken out of the shape.
    bool cutOut = false;
    double opacityFactor = 1.0; // 0.3 … 1.0 of the gradient's opacity
    int seed = 0;
    QString gradient;

    // newLayerPreference: "Output On New Layer" (outputOnNewLayerPreference()).
    static GlowSettings read(const ParameterMap& parameters, const Rect& wholeImageBounds, double scale,
                             const Rect& scaledMaskRect, const Rect& scaledImageBounds, bool nonFinal,
                             bool laminor, int newLayerPreference);
    template <class T> static GlowSettings read(const RenderContext<T>& context, int newLayerPreference) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale,
                    context.scaledMaskRect, context.scaledImageBounds, context.nonFinal, context.laminor,
                    newLayerPreference);
    }
    // The render's settings with the preference as it stands.
    template <class T> static GlowSettings read(const RenderContext<T>& context) {
        return read(context, outputOnNewLayerPreference());
    }
};

} // namespace lustrane
