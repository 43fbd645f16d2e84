#pragma once

#include "image/Image.h"
#include "image/Pixel.h"

#include <cstdint>

namespace lustrane {

// Bilinear samples at points in 16.16 fixed point (the pixel in the high 16 bits, the fraction
// in the low 16), in integer arithmetic throughout.

// Every channel of image at (x, y), the point first clamped so that it names a pixel inside (50
// units short of the right and bottom edges); neighbours past the last column or row repeat it.
void sampleBilinearFixed(const Image<ushort>& image, std::int32_t x, std::int32_t y, Pixel<ushort>& out);

// The sample of mask at (x, y), unclamped: neighbours outside the bounds read the outside value.
// Where all four neighbours agree their value comes back unchanged.
ushort sampleBilinearFixed(const SingleChannelImage<ushort>& mask, std::int32_t x, std::int32_t y);

} // namespace lustrane
