#pragma once

#include "effects/frame/PixelHelpers.h"
#include "image/Pixel.h"
#include "image/SampleTraits.h"
#include "render/RenderContext.h"

#include <cmath>

namespace lustrane {

// Lays the pixel of an effect drawn around the shape (its alpha as drawn) onto
// target, the output's pixel at (x, y). With the layer's transparency as the
// shape, masking puts the effect behind the layer's own pixels; with a
// selection, masking weakens the effect by how far (x, y) is selected (the
// whole image counts as selected without a mask).
template <class T>
void compositeAroundShape(const RenderContext<T>& context, bool maskSelection, Pixel<T>& effect,
                          Pixel<T>& target, int x, int y) {
    constexpr int full = SampleTraits<T>::full;
    if (context.transparencyIsMask) {
        if (maskSelection)
            compositeOver(target, target, effect);
        else
            compositeOver(target, effect, target);
        return;
    }
    if (maskSelection) {
        int m = -1;
        if (const SingleChannelImage<T>* mask = context.scaledMask)
            m = mask->bounds().contains(IntPoint{x, y}) ? mask->at(x, y) : -1;
        else if (context.scaledImageBounds.contains(IntPoint{x, y}))
            m = full;
        if (m >= 0) {
            T& a = *effect.alphaSample();
            a = static_cast<T>(std::floor(double(a) * (full - m) / full));
        }
    }
    compositeOver(target, effect, target);
}

} // namespace lustrane
