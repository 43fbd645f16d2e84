/*
 * Converts single colours between RGB, HSV, L*a*b* and CMYK, with no state kept between calls. The
 * Lab pair goes through linear light and XYZ: srgbToLab decodes the sRGB curve, applies a matrix
 * and then labF, while labToSrgb takes the inverse steps in reverse order. The two directions
 * share their constants and use paired helpers, so a change to one needs the matching change in
 * the other.
 */
#include "image/ColorMath.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

constexpr double kLinearJoin = 0.0031308;
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.3;

double clamp01(double v) {
    return std::min(std::max(v, 0.0), 1.0);
}

double srgbToLinear(double c) {
    // The join is given in linear light; scaled by 12.92 it becomes about 0.04045, the same point
    // on the encoded side.
    return c < 12.92 * kLinearJoin ? c / 12.92 : stablePow((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double c) {
    // Negative values, which the matrix in labToSrgb can produce, take the linear branch, so the
    // power never gets a negative base.
    return c < kLinearJoin ? 12.92 * c : 1.055 * stablePow(c, 1.0 / 2.4) - 0.055;
}

double labF(double t) {
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labFInverse(double f) {
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116.0 * f - 16.0) / kKappa;
}

} // namespace

Color3 hsvToRgb(const Color3& hsv) {
    const double h = hsv.x == 1.0 ? 0.0 : hsv.x;
    const double s = hsv.y;
    const double v = hsv.z;
    const double x = 6.0 * h;
    // Sectors come from the truncated integer part; checking first keeps NaN and huge hues from
    // reaching the conversion to int.
    if (!(x > -1.0 && x < 6.0))
        return hsv;
    const int i = static_cast<int>(x);
    // Hue 0.25 with s = v = 1 gives x = 1.5, i = 1 and f = 0.5, hence (0.5, 1, 0).
    const double f = x - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

Color3 rgbToHsv(const Color3& rgb) {
    const double r = rgb.x, g = rgb.y, b = rgb.z;
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    const double d = max - min;
    const double s = max > 1e-7 ? d / max : 0.0;
    double h = 0.0;
    if (d >= 1e-7) {
        if (r == max)
            h = (g - b) / d;
        else if (g == max)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        h /= 6.0;
        // Reds that lean to blue come out negative: (1, 0, 0.5) gives −0.5 / 6, which wraps to
        // about 0.917.
        if (h < 0.0)
            h += 1.0;
    }
    return {h, s, max};
}

Color3 srgbToLab(const Color3& rgb) {
    const double r = srgbToLinear(rgb.x);
    const double g = srgbToLinear(rgb.y);
    const double b = srgbToLinear(rgb.z);
    const double X = clamp01(0.4360747 * r + 0.3850649 * g + 0.1430804 * b);
    const double Y = clamp01(0.2225045 * r + 0.7168786 * g + 0.0606169 * b);
    const double Z = clamp01(0.0139322 * r + 0.0971045 * g + 0.7141733 * b);
    const double fx = labF(X), fy = labF(Y), fz = labF(Z);
    const double L = std::min(std::max(116.0 * fy - 16.0, 0.0), 100.0);
    return {L, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Color3 labToSrgb(const Color3& lab) {
    const double L = lab.x;
    // The product is about 8, the L at which Y reaches kEpsilon, so this line and the next change
    // branch at the same lightness.
    const double Y = L > kKappa * kEpsilon ? stablePow((L + 16.0) / 116.0, 3.0) : L / kKappa;
    const double fy = Y > kEpsilon ? (L + 16.0) / 116.0 : (kKappa * Y + 16.0) / 116.0;
    const double fx = lab.y / 500.0 + fy;
    const double fz = fy - lab.z / 200.0;
    const double X = clamp01(labFInverse(fx));
    const double Yc = clamp01(Y);
    const double Z = clamp01(labFInverse(fz));
    const double r = 3.1338561 * X - 1.6168667 * Yc - 0.4906146 * Z;
    const double g = -0.9787684 * X + 1.9161415 * Yc + 0.0334540 * Z;
    const double b = 0.0719453 * X - 0.2289914 * Yc + 1.4052427 * Z;
    return {clamp01(linearToSrgb(r)), clamp01(linearToSrgb(g)), clamp01(linearToSrgb(b))};
}

Color3 cmykToRgb(double c, double m, double y, double k) {
    // c = 0.5 with k = 0.2 gives 0.5 · 0.8 + 0.2 = 0.6 ink, so red is 0.4.
    return {1.0 - clamp01(c * (1.0 - k) + k), 1.0 - clamp01(m * (1.0 - k) + k),
            1.0 - clamp01(y * (1.0 - k) + k)};
}

} // namespace lustrane
