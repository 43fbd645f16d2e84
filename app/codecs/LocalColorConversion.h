#pragma once

#include <cstdint>

namespace lustrane {

// The standalone host's own colour conversions between the colour record's spaces (0 RGB,
// 1 HSB, 2 CMYK, 3 Lab, 4 Gray; components in 8-bit ranges, hue 0..359). Lab goes through
// LittleCMS (sRGB and a D50 Lab profile); the others are closed formulas. Each writes all
// four components and is safe on render threads. False for a space code outside 0..4.
bool localColorToRgb(int space, const std::uint16_t* in, std::uint16_t* rgb);
bool localColorFromRgb(int space, const std::uint16_t* rgb, std::uint16_t* out);

} // namespace lustrane
