#pragma once

#include "image/Pixel.h"
#include "image/math/StableMath.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingHelpers.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// Shadow and highlight helpers that shade a height field's slope (sx, sy: height change per pixel
// along x and y, image coordinates) under a light source built once per task. The facing term
// b = -sx Lx - sy Ly + Lz is positive where the surface faces the light; d = b / √(1 + q) is the
// cosine between normal and light; r = 2b / (1 + q) - Lz says how much light reflects towards
// the viewer. Colours are pixels with samples 0..1; the shadow and highlight pixels get their
// alpha written before each use.

template <class T> inline T lightFacing(T sx, T sy, const LightSource<T>& light) {
    return -sx * light.lightVector[0] - sy * light.lightVector[1] + light.lightVector[2];
}

// Shadow by facing, no highlight: the ambient share, then the facing-dependent share (unclamped).
inline void applyDiffuseShadow(Pixel<double>& colour, Pixel<double>& shadow, double ambient, double sx,
                               double sy, const double* q, const LightSource<double>& light,
                               double strength) {
    const double b = lightFacing(sx, sy, light);
    if (b > 0.0) {
        layOverWithAlpha(colour, shadow, (1.0 - ambient) * strength);
        layOverWithAlpha(colour, shadow, strength * (1.0 - b / std::sqrt(*q + 1.0)));
    } else {
        layOverWithAlpha(colour, shadow, strength);
    }
}

// Shadow by facing with clamped opacity; returns the facing term b (the surface is lit where b > 0).
template <class T>
inline T applyClampedShadow(Pixel<T>& colour, Pixel<T>& shadow, T ambient, T sx, T sy, const T* q,
                            const LightSource<T>& light, T strength) {
    const T b = lightFacing(sx, sy, light);
    if (!(b > T(0))) {
        layOverWithAlpha(colour, shadow, strength);
        return b;
    }
    layOverWithAlpha(colour, shadow, (T(1) - ambient) * strength);
    layOverWithAlpha(colour, shadow,
                     std::min(std::max(strength * (T(1) - b / std::sqrt(*q + T(1))), T(0)), T(1)));
    return b;
}

// The layers of applyShadowAndHighlightT, which depend on the slope, ambient and strength
// alone, so that a caller may keep them for pixels that repeat those: the shadow with
// alpha[0], again with alpha[1] when count > 1, then the highlight with alpha[2] when
// count > 2.
template <class T> struct ShadowAndHighlightSteps {
    int count = 0;
    T alpha[3] = {};
};

template <class T>
inline ShadowAndHighlightSteps<T> shadowAndHighlightSteps(T ambient, T sx, T sy, T q,
                                                          const LightSource<T>& light, T strength) {
    ShadowAndHighlightSteps<T> s;
    s.count = 1;
    const T b = lightFacing(sx, sy, light);
    if (!(b > T(0))) {
        s.alpha[0] = strength;
        return s;
    }
    s.count = 2;
    s.alpha[0] = (T(1) - ambient) * strength;
    s.alpha[1] = std::min(std::max(strength * (T(1) - b / std::sqrt(q + T(1))), T(0)), T(1));
    const T r = T(2) * b / (T(1) + q) - light.lightVector[2];
    if (!(r > T(0)))
        return s;
    const T power = T(stablePow(r, light.exponent));
    s.count = 3;
    s.alpha[2] = std::min(std::max(strength * light.intensity * power, T(0)), T(1));
    return s;
}

template <class T>
inline void applyShadowAndHighlightSteps(Pixel<T>& colour, Pixel<T>& highlight, Pixel<T>& shadow,
                                         const ShadowAndHighlightSteps<T>& s) {
    layOverWithAlpha(colour, shadow, s.alpha[0]);
    if (s.count > 1)
        layOverWithAlpha(colour, shadow, s.alpha[1]);
    if (s.count > 2)
        layOverWithAlpha(colour, highlight, s.alpha[2]);
}

// Shadow by facing with clamped opacity, then a highlight of opacity k × intensity × r^exponent.
template <class T>
inline void applyShadowAndHighlightT(Pixel<T>& colour, Pixel<T>& highlight, Pixel<T>& shadow, T ambient, T sx,
                                     T sy, const T* q, const LightSource<T>& light, T strength) {
    applyShadowAndHighlightSteps(colour, highlight, shadow,
                                 shadowAndHighlightSteps(ambient, sx, sy, *q, light, strength));
}

inline void applyShadowAndHighlight(Pixel<double>& colour, Pixel<double>& highlight, Pixel<double>& shadow,
                                    double ambient, double sx, double sy, const double* q,
                                    const LightSource<double>& light, double strength) {
    applyShadowAndHighlightT(colour, highlight, shadow, ambient, sx, sy, q, light, strength);
}

inline void applyShadowAndHighlightFloat(Pixel<float>& colour, Pixel<float>& highlight, Pixel<float>& shadow,
                                         float ambient, float sx, float sy, const float* q,
                                         const LightSource<float>& light, float strength) {
    applyShadowAndHighlightT(colour, highlight, shadow, ambient, sx, sy, q, light, strength);
}

// Shadow, then the colour scaled by diffuse plus highlight (no clamp).
// power, where given, receives r^exponent when the highlight takes it, for a caller that needs the
// same power again (addSpecularHighlight of the same slopes and light).
inline void applyLambertShading(Pixel<double>& colour, Pixel<double>& shadow, double ambient, double sx,
                                double sy, const double lightVector[3], const double* brightness,
                                const double* exponent, double strength, double* power = nullptr) {
    const double b = -sx * lightVector[0] - sy * lightVector[1] + lightVector[2];
    if (!(b > 0.0)) {
        layOverWithAlpha(colour, shadow, strength);
        return;
    }
    layOverWithAlpha(colour, shadow, (1.0 - ambient) * strength);
    const double q = sx * sx + sy * sy;
    const double d = b / std::sqrt(1.0 + q);
    const double r = 2.0 * b / (1.0 + q) - lightVector[2];
    double specular = 0.0;
    if (r > 0.0) {
        const double p = stablePow(r, *exponent);
        if (power)
            *power = p;
        specular = *brightness * p;
    }
    double* c = colour.colorSamples();
    for (int k = 0; k < colour.format.colourChannels; ++k)
        c[k] *= d + specular;
}

// One pixel of the lighting control's sphere: the colour scaled by diffuse, plus the light's
// colour as highlight; the unlit half turns black and the alpha is never touched.
inline void shadeLightingBall(Pixel<uchar>& ball, double sx, double sy, const LightSource<double>& light) {
    uchar* c = ball.colorSamples();
    const int n = ball.format.colourChannels;
    const double b = lightFacing(sx, sy, light);
    if (!(b > 0.0)) {
        for (int k = 0; k < n; ++k)
            c[k] = 0;
        return;
    }
    const double q = sx * sx + sy * sy;
    const double d = b / std::sqrt(1.0 + q);
    auto store = [](double v) { return uchar(std::min(std::max(v + 0.5, 0.0), 255.0)); };
    for (int k = 0; k < n; ++k)
        c[k] = store(c[k] * d);
    const double r = 2.0 * b / (1.0 + q) - light.lightVector[2];
    if (!(r > 0.0))
        return;
    const double power = stablePow(r, light.exponent) * light.intensity;
    const double* lightColour = light.color.colorSamples();
    const int m = std::min(n, light.color.format.colourChannels);
    for (int k = 0; k < m; ++k) {
        const double h = double(int(std::min(std::max(power * lightColour[k], 0.0), 1.0) * 255.0));
        c[k] = store(c[k] + h);
    }
}

} // namespace lustrane
