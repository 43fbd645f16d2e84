#pragma once

#include "filter/values/VTColor.h"
#include "image/Pixel.h"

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

} // namespace lustrane
