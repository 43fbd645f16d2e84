#pragma once

#include "image/Color3.h"

namespace lustrane {

// (h, s, v) in 0 .. 1 to (r, g, b). A hue of exactly 1 is read as 0; for a hue outside 0 .. 1
// that falls outside the six sectors (and for NaN) the colour is returned unchanged.
Color3 hsvToRgb(const Color3& hsv);

// (r, g, b) in 0 .. 1 to (h, s, v) with h in [0, 1); greys get h = 0 and black s = 0.
Color3 rgbToHsv(const Color3& rgb);

// sRGB in 0 .. 1 to L*a*b* over the D50-adapted matrix. X and Z are not divided by the white
// point, so white comes out as (100, -6.04, 12.41); labToSrgb undoes exactly that.
Color3 srgbToLab(const Color3& rgb);
Color3 labToSrgb(const Color3& lab);

// Ink amounts in 0 .. 1 to (r, g, b), with black added to each ink and the sum clamped.
Color3 cmykToRgb(double c, double m, double y, double k);

} // namespace lustrane
