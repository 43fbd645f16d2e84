#pragma once

#include "image/geometry/Vector2.h"
#include "image/math/StableMath.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace lustrane {

// Small conversions the render tasks of every effect share. Their rounding is
// part of the rendered result, so each says exactly how it rounds.

// low when x < low, otherwise the smaller of x and high (low wins when low > high).
template <class T> T clampValue(const T& x, const T& low, const T& high) {
    if (x < low)
        return low;
    return high < x ? high : x;
}

inline int clampInt(const int& v, const int& low, const int& high) {
    return clampValue(v, low, high);
}

// 0 when x < 0, else the smaller of 1 and x; NaN gives NaN.
inline double clamp01(const double& x) {
    if (x < 0.0)
        return 0.0;
    return 1.0 < x ? 1.0 : x;
}

inline int ceilToInt(double x) {
    return static_cast<int>(std::ceil(x));
}
// floor(x) for x within the int range, truncated and stepped down: baseline x86-64 has no
// rounding instruction, and the per-pixel samplers call this.
inline int floorToInt(double x) {
    const int i = static_cast<int>(x);
    return static_cast<double>(i) > x ? i - 1 : i;
}
// Half up: floor(x + 0.5).
inline int roundToInt(double x) {
    return static_cast<int>(std::floor(x + 0.5));
}
// 16.16 fixed point, half up.
inline void toFixed16(double x, int& out) {
    out = static_cast<int>(std::floor(x * 65536.0 + 0.5));
}

inline int minUChar(const uchar& a, const uchar& b) {
    return a < b ? a : b;
}
inline int minUShort(const ushort& a, const ushort& b) {
    return a < b ? a : b;
}

// 0 below edge0, 1 above edge1, the cubic t²(3 − 2t) between.
inline double smoothStep(double edge0, double edge1, double x) {
    if (x < edge0)
        return 0.0;
    if (x > edge1)
        return 1.0;
    const double t = (x - edge0) / (edge1 - edge0);
    return t * t * (3.0 - 2.0 * t);
}

// x clamped to 0..1 and scaled to the sample range, truncated (0.999 gives 254).
inline uchar toByteValue(double x) {
    return static_cast<uchar>(clampValue(x, 0.0, 1.0) * 255.0);
}
inline ushort toUShortValue(double x) {
    return static_cast<ushort>(clampValue(x, 0.0, 1.0) * 32768.0);
}
// toByteValue or toUShortValue, by T's sample range.
template <class T> T toSampleValue(double x) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return toByteValue(x);
    else
        return toUShortValue(x);
}

// Screen direction of an angle in radians: y grows downward, so positive
// angles turn counter-clockwise on screen. The same bits on every processor: a
// strand's direction comes from here, and a last bit can move a pixel.
inline Vector2<double> polarToVector(double length, double angle) {
    double sine, cosine;
    stableSinCos(angle, sine, cosine);
    return Vector2<double>(length * cosine, -length * sine);
}

// The bell 1 − 2a² (a < ½), 2(1 − a)² (½ ≤ a < 1), 0 beyond, a = |x|.
double smoothFalloff(double x);
// The same bell with its half-height point moved from ½ to 1 − midpoint.
double smoothFalloffBiased(double x, double midpoint);

// The degree factor the effects use everywhere (nine decimals, not π/180).
constexpr double kDegreesToRadians = 0.017453292;

} // namespace lustrane
