#pragma once

#include "filter/values/VTColor.h"
#include "image/Pixel.h"

#include <type_traits>

namespace lustrane {

// Writes a colour into a pixel's colour samples, converted (through the colour
// conversion hook) into the pixel's colour mode; the alpha sample is never touched.
// Each keeps the low 8 bits of every converted component v and writes:
void fillPixel8(const VTColor& color, Pixel<uchar>& pixel);       // v
void fillPixel16(const VTColor& color, Pixel<ushort>& pixel);     // (v × 32768 + 128) ÷ 255
void fillPixelFloat(const VTColor& color, Pixel<float>& pixel);   // v ÷ 255
void fillPixelDouble(const VTColor& color, Pixel<double>& pixel); // v ÷ 255
// The converted components as signed 16-bit values, unscaled (0 .. 255 for in-range colours).
void fillPixelRawDouble(const VTColor& color, Pixel<double>& pixel);
// fillPixel8 or fillPixel16 by the pixel's sample type, for code templated over it.
template <class T> void fillPixel(const VTColor& color, Pixel<T>& pixel) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit pixels");
    if constexpr (std::is_same<T, uchar>::value)
        fillPixel8(color, pixel);
    else
        fillPixel16(color, pixel);
}

} // namespace lustrane
