#pragma once

#include "image/Pixel.h"
#include "image/math/StableMath.h"
#include "renderkit/shading/LightSource.h"

#include <cmath>

namespace lustrane {

// Lays layer (its colour samples) with opacity alpha over p, samples 0..1: without alpha
// each colour moves towards the layer's by alpha; with alpha the straight "over".
template <class T> inline void layOver(Pixel<T>& p, const Pixel<T>& layer, T alpha) {
    T* c = p.colorSamples();
    const T* s = layer.colorSamples();
    const int n = p.format.colourChannels;
    if (!p.format.hasAlpha) {
        for (int k = 0; k < n; ++k)
            c[k] = c[k] + (s[k] - c[k]) * alpha;
        return;
    }
    // A clear layer changes nothing, which the division below would not keep exactly.
    if (alpha == T(0))
        return;
    T& pa = *p.alphaSample();
    const T w = (T(1) - alpha) * pa;
    const T out = alpha + w;
    if (out > T(0))
        for (int k = 0; k < n; ++k)
            c[k] = (alpha * s[k] + w * c[k]) / out;
    pa = out;
}

// The layer's own alpha is written to alpha first, as the shading helpers do.
template <class T> inline void layOverWithAlpha(Pixel<T>& p, Pixel<T>& layer, T alpha) {
    if (layer.format.hasAlpha)
        *layer.alphaSample() = alpha;
    layOver(p, layer, alpha);
}

// Offset at which glass-like surfaces sample the picture: slope × (1 - a) t ÷ (1 + a q).
inline void refractionOffset(float out[2], float a, float t, float sx, float sy, float q) {
    const float f = (1.0f - a) * t / (1.0f + a * q);
    out[0] = sx * f;
    out[1] = sy * f;
}
inline void refractionOffsetDouble(double out[2], double a, double t, double sx, double sy, double q) {
    const double f = (1.0 - a) * t / (1.0 + a * q);
    out[0] = sx * f;
    out[1] = sy * f;
}

// Light mirrored about the surface normal towards the viewer, r = 2b ÷ (1 + q) - Lz, for
// b = -sx Lx - sy Ly + Lz; false where the surface faces away (b <= 0) or r <= 0.
template <class T> inline bool highlightReflection(T sx, T sy, T q, const LightSource<T>& light, T& r) {
    const T b = -sx * light.lightVector[0] - sy * light.lightVector[1] + light.lightVector[2];
    if (!(b > T(0)))
        return false;
    r = T(2) * b / (q + T(1)) - light.lightVector[2];
    return r > T(0);
}

// Highlight of opacity intensity × r^exponent (unclamped) over p. power, where given, is that
// r^exponent already taken for the same slopes and light.
template <class T>
inline void addSpecularHighlight(Pixel<T>& p, Pixel<T>& highlight, T sx, T sy, T q,
                                 const LightSource<T>& light, const T* power = nullptr) {
    T r;
    if (!highlightReflection(sx, sy, q, light, r))
        return;
    layOverWithAlpha(p, highlight, light.intensity * (power ? *power : T(stablePow(r, light.exponent))));
}
inline void addSpecularHighlightFloat(Pixel<float>& p, Pixel<float>& highlight, float sx, float sy, float q,
                                      const LightSource<float>& light) {
    addSpecularHighlight<float>(p, highlight, sx, sy, q, light);
}

// The r up to which r^exponent stays at or below the foot of addThresholdHighlight's step, so
// that the step is 0 without the power: with a margin far beyond pow's rounding, or 0 where
// there is no such r.
template <class T> T thresholdHighlightFloor(const LightSource<T>& light, T sharpness) {
    const T lo = T(0.72) - (T(1) - sharpness) * T(0.18);
    if (!(light.exponent > T(0)) || !(lo > T(0)) || !(lo < T(1)))
        return T(0);
    return T(stablePow(lo, T(1) / light.exponent)) * T(0.999999);
}

// thresholdHighlightFloor of the exponent and sharpness last asked for on this thread: a render
// asks for one pair, pixel after pixel, and the floor changes no pixel, only where the power is taken.
template <class T> T lastThresholdHighlightFloor(const LightSource<T>& light, T sharpness) {
    thread_local T exponent = T(-1), lastSharpness = T(-1), floor = T(0);
    if (!(light.exponent == exponent && sharpness == lastSharpness)) {
        floor = thresholdHighlightFloor(light, sharpness);
        exponent = light.exponent;
        lastSharpness = sharpness;
    }
    return floor;
}

// Highlight whose opacity is k × intensity × a smoothed step of r^exponent around 0.72;
// sharpness 1 makes the step hard, 0 widens it to 0.54 .. 0.90. floor, from
// thresholdHighlightFloor for the same light and sharpness, saves the power below it; without
// one, the floor of the light's exponent and sharpness last used on the thread does.
template <class T>
inline void addThresholdHighlight(Pixel<T>& p, Pixel<T>& highlight, T sx, T sy, T q,
                                  const LightSource<T>& light, T sharpness, T k, T floor = T(0)) {
    T r;
    if (!highlightReflection(sx, sy, q, light, r))
        return;
    if (!(floor > T(0)))
        floor = lastThresholdHighlightFloor(light, sharpness);
    const T power = r > floor ? T(stablePow(r, light.exponent)) : T(0);
    const T e = (T(1) - sharpness) * T(0.18);
    const T lo = T(0.72) - e;
    const T hi = T(0.72) + e;
    T g;
    if (!(hi > lo))
        g = power > lo ? T(1) : T(0);
    else if (power < lo)
        g = T(0);
    else if (power > hi)
        g = T(1);
    else {
        const T t = (power - lo) / (hi - lo);
        g = t * t * (T(3) - T(2) * t);
    }
    layOverWithAlpha(p, highlight, k * light.intensity * g);
}
inline void addThresholdHighlightFloat(Pixel<float>& p, Pixel<float>& highlight, float sx, float sy, float q,
                                       const LightSource<float>& light, float sharpness, float k) {
    addThresholdHighlight<float>(p, highlight, sx, sy, q, light, sharpness, k);
}

} // namespace lustrane
