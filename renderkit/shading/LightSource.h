#pragma once

#include "image/Pixel.h"
#include "image/PixelFormat.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

// A lighting value prepared once per render task for one pixel layout.
template <class T>
struct LightSource {
    // Highlight colour in the image's layout and colour mode, samples 0..1.
    Pixel<T> color;
    // Unit vector towards the light: (cos d cos e, -sin d cos e, sin e).
    T lightVector[3] = {0, 0, 1};
    // Specular exponent, 3 (size 100) .. 203 (size 0).
    T exponent = 3;
    // brightness ÷ 100.
    T intensity = 0;

    LightSource() = default;
    LightSource(const LightingValue& value, const PixelFormat& layout);
    LightSource(const LightingValueFloat& value, const PixelFormat& layout);
};

extern template struct LightSource<double>;
extern template struct LightSource<float>;

} // namespace lustrane
