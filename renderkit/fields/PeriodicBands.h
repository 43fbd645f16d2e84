#pragma once

#include "image/geometry/Rect.h"
#include "image/math/StableMath.h"

#include <cmath>

namespace lustrane {

// Band profiles of stripes that repeat with a period: the position is wrapped into one period
// (wrapCoordinate) and turned into a coverage, 1 inside the band, 0 outside, fractions on the
// soft edges. Two-edged bands expect a <= b <= c <= d within the period.

// 0 before lo, 1 after hi, a smoothstep between.
inline double smoothRise(double lo, double hi, double g) {
    if (lo > g)
        return 0.0;
    if (g > hi)
        return 1.0;
    const double t = (g - lo) / (hi - lo);
    return t * t * (3.0 - 2.0 * t);
}

// 0 before lo, 1 from hi on, a straight ramp between.
inline double linearRise(double lo, double hi, double g) {
    if (lo > g)
        return 0.0;
    if (g >= hi)
        return 1.0;
    return (g - lo) / (hi - lo);
}

// Rises smoothly from a to b, falls smoothly from c to d.
inline double smoothBand(double a, double b, double c, double d, double period, double x) {
    const double g = wrapCoordinate(x, period);
    return smoothRise(a, b, g) - smoothRise(c, d, g);
}

// 1 for a <= g <= b - 1: the integer positions a .. b - 1 of integer edges.
inline double boxBand(double a, double b, double period, double x) {
    const double g = wrapCoordinate(x, period);
    return a <= g && g <= b - 1.0 ? 1.0 : 0.0;
}

// A rounded ridge: cos(|g - centre| / half) over [a, b), about cos 1 at its edges, 0 outside;
// g already wrapped into the period.
inline double roundBandWrapped(double a, double b, double g) {
    if (!(a <= g && g < b))
        return 0.0;
    const double centre = (a + b - 1.0) / 2.0;
    const double half = (b - a) / 2.0;
    const double off = g - centre;
    return stableCos((off < 0 ? -off : off) / half);
}

inline double roundBand(double a, double b, double period, double x) {
    return roundBandWrapped(a, b, wrapCoordinate(x, period));
}

// Rises straight from a to b, falls straight from c to d; g already wrapped into the period.
inline double linearBandWrapped(double a, double b, double c, double d, double g) {
    return linearRise(a, b, g) - linearRise(c, d, g);
}

inline double linearBand(double a, double b, double c, double d, double period, double x) {
    return linearBandWrapped(a, b, c, d, wrapCoordinate(x, period));
}

} // namespace lustrane
