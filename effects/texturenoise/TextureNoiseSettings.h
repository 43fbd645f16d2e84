#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/values/LayerFillValue.h"

#include <cstdint>

namespace lustrane {

// What one Texture Noise render reads of its parameters, inside the ranges of the filter's table.
// Read once per render on the driver's thread, then shared by its tasks.
struct TextureNoiseSettings {
    // Strengths, 0 … 100.
    int hue = 0;
    int saturation = 0;
    int brightness = 0;
    int opacity = 0;
    // One of the six texture codes; an unknown one reads as the smooth fractal.
    std::int32_t texture = 0;
    // One feature in full-size pixels (the fields divide by the scale themselves), ×3 for cells.
    double featureWidth = 1.0;
    double featureHeight = 1.0;
    double octaveRatio = 0.5;
    bool seamless = false;
    std::int32_t seed = 0;
    // Radians; a seamless texture turns only by whole half turns, so that it still repeats.
    double angle = 0.0;
    // −1 turns the texture over.
    double sign = 1.0;
    // Noise over the picture's own pixels, else over the fill colour.
    bool overInput = true;
    LayerFillValue colorSource;

    static TextureNoiseSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    // The same, from one render's context.
    template <class T> static TextureNoiseSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    bool isCellTexture() const;
    // The field seeds: the seed plus 0 … 3, wrapping instead of overflowing.
    std::int32_t fieldSeed(int field) const;
};

// 'TNdi' in radians, whole half turns only when seamless (halves rounded up).
double textureNoiseAngle(int degrees, bool seamless);

} // namespace lustrane
