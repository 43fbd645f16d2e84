/*
 * Paints water onto a tile from a height field and a depth field, both in render pixels. shade
 * clips the rectangle and sends each pixel either to a plain copy of the input or to shadePixel.
 * That method refracts the input, then applies lens shading, tint, the liquid layer and the
 * highlight in that order, and last blends the result into the output. The constructor works out
 * the settings' factors once, and shading changes no member, so separate rectangles can be shaded
 * at once.
 */
#include "effects/waterdrops/WaterDropsShading.h"

#include "effects/frame/PixelHelpers.h"
#include "filter/values/VTColorPixels.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/shading/LightingHelpers.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// NaN (from a wild lighting text) reads as 0, so that no sample conversion sees it.
float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The light no higher than 60 degrees, for the input's colour layout.
LightSource<float> waterLight(const LightingValue& value, const PixelFormat& input) {
    LightingValueFloat light = makeLighting(value);
    light.inclination = std::min(light.inclination, 60.0f);
    return LightSource<float>(light, PixelFormat::make(input.mode, input.colourChannels, input.hasAlpha));
}

// One overload per sample type lets the shadePixel template call a single name; both leave values
// in the image's own sample range, not 0 to 1.
void sampleToFloat(const Image<uchar>& image, float u, float v, Pixel<float>& out) {
    sampleBilinearToFloat(image, u, v, out);
}
void sampleToFloat(const Image<ushort>& image, float u, float v, Pixel<float>& out) {
    sampleBilinearFloat(image, u, v, out);
}

} // namespace

// The input and both fields are kept by reference and must outlive this object. m_bright and
// m_refrA are computed from m_focus and m_refraction, so those must stay declared earlier in the
// class. m_refrA runs from 1 at refraction 0 down to 0.02 at 100.
template <class T>
WaterDropsShading<T>::WaterDropsShading(const WaterDropsSettings& s, const Image<T>& input,
                                        const SingleChannelImage<float>& heights,
                                        const SingleChannelImage<float>& depths, float riseDepth,
                                        bool transparencyIsMask)
    : m_input(input), m_heights(heights), m_depths(depths), m_light(waterLight(s.lighting, input.format)),
      m_transparency(transparencyIsMask), m_I(riseDepth), m_refraction(s.refraction * 0.01f),
      m_opacity(s.opacity * 0.01f), m_tinting(s.tinting * 0.01f), m_focus(s.focus * 0.01f),
      m_rimScale(std::max(2.0f, riseDepth)), m_bright(1 + 0.14999998f * m_focus),
      m_refrA(1 - 0.98f * m_refraction) {
    Pixel<float> liquid(PixelFormat::make(input.format.mode, input.format.colourChannels, false));
    fillPixelFloat(s.liquidColor, liquid);
    for (int c = 0; c < input.format.colourChannels; ++c) {
        m_liquid[c] = liquid.colorSamples()[c];
        m_highlight[c] = m_light.color.colorSamples()[c];
    }
}

template <class T>
void WaterDropsShading<T>::shade(Image<T>& out, const Rect& rect, const AbortTester& abort) const {
    const Rect r = Rect::intersected(rect, Rect::intersected(out.bounds(), m_input.bounds()));
    for (int y = r.top; y < r.bottom; ++y) {
        abort.checkAbort();
        // Water only where the pixel and its four neighbours lie on the height field (off it or
        // at its edge there is none to shade): [wetLeft, wetRight) of the row; the rest is copied.
        const Rect& h = m_heights.bounds();
        const Rect& d = m_depths.bounds();
        // Starting both bounds at r.right makes a row without water one long copy. Otherwise a
        // height field spanning 0 to 10 allows x from 1 to 8, so that x - 1 and x + 1 stay on it.
        int wetLeft = r.right, wetRight = r.right;
        if (y - 1 >= h.top && y + 1 < h.bottom && y >= d.top && y < d.bottom) {
            wetLeft = std::min(std::max({r.left, h.left + 1, d.left}), r.right);
            wetRight = std::max(wetLeft, std::min({r.right, h.right - 1, d.right}));
        }
        for (int x = r.left; x < wetLeft; ++x)
            copyInput(x, y, out.pixelPtr(x, y), out.format);
        // Because the test takes the smaller of height and m_I, a rise depth near zero also leads
        // to a copy, which keeps shadePixel's divisions by it away from zero.
        for (int x = wetLeft; x < wetRight; ++x) {
            T* o = out.pixelPtr(x, y);
            // Where the water is thinner than this there is none to shade.
            if (!(std::min(m_heights.at(x, y), m_I) < 1e-6f))
                shadePixel(x, y, o, out.format);
            else
                copyInput(x, y, o, out.format);
        }
        for (int x = wetRight; x < r.right; ++x)
            copyInput(x, y, out.pixelPtr(x, y), out.format);
    }
}

// An output alpha is left untouched when the input has none. Channels are counted by the output's
// format, so the input needs at least as many.
template <class T> void WaterDropsShading<T>::copyInput(int x, int y, T* o, const PixelFormat& of) const {
    const T* in = m_input.pixelPtr(x, y);
    const PixelFormat& f = m_input.format;
    for (int c = 0; c < of.colourChannels; ++c)
        o[of.colourStart() + c] = in[f.colourStart() + c];
    if (f.hasAlpha && of.hasAlpha)
        o[of.alphaIndex()] = in[f.alphaIndex()];
}

// Blends into what o already holds, so the output must be filled beforehand, and shading a pixel
// twice would apply the water twice. The four neighbours in the height field must exist, as shade
// ensures.
template <class T> void WaterDropsShading<T>::shadePixel(int x, int y, T* o, const PixelFormat& of) const {
    const float full = SampleTraits<T>::full;
    const PixelFormat& f = m_input.format;
    const int nc = f.colourChannels;
    const float I = m_I;
    const float h = std::min(m_heights.at(x, y), I);
    const float dp = m_depths.at(x, y);
    const float sx = (m_heights.at(x + 1, y) - m_heights.at(x - 1, y)) * 0.5f;
    const float sy = (m_heights.at(x, y + 1) - m_heights.at(x, y - 1)) * 0.5f;
    const float q = sx * sx + sy * sy;
    // The picture seen through the water, taken from uphill.
    float offset[2];
    refractionOffset(offset, m_refrA, h, sx, sy, q);
    const float u = x + offset[0], v = y + offset[1];
    Pixel<float> sample(f);
    // A refracted point off the input falls back to the pixel straight below, unrefracted.
    if (m_input.bounds().containsPointFloat(u, v)) {
        sampleToFloat(m_input, u, v, sample);
    } else {
        const T* in = m_input.pixelPtr(x, y);
        for (int c = 0; c < f.totalChannels; ++c)
            sample.samples[c] = in[c];
    }
    Pixel<float> P(PixelFormat::make(f.mode, nc, true));
    float* pc = P.colorSamples();
    for (int c = 0; c < nc; ++c)
        pc[c] = sample.colorSamples()[c] / full;
    *P.alphaSample() = f.hasAlpha ? *sample.alphaSample() / full : 1.0f;
    // Lens shading: by the facing at the rim, a constant brightening inside.
    const float t = std::min(dp, m_rimScale) / m_rimScale;
    // Rises fast from the rim, then levels off: t = 0 gives 0, t = 0.5 gives 0.8 and t = 1 gives
    // 1. The smoothstep after it turns 0.8 into about 0.9. The divisor stays between -4/3 and
    // -1/3, so it can't reach zero.
    const float e = clamp01(0.4444443f / (1 - t - 1.3333333f) + 1.3333333f);
    const float g = clamp01(e * e * (3 - 2 * e));
    const float norm = std::sqrt(sx * sx + sy * sy + 1);
    const float* L = m_light.lightVector;
    const float facing = (-sx * L[0] - sy * L[1] + L[2]) / norm;
    // At focus 0 this is 1 everywhere. At full focus a rim facing the light goes to 0, while the
    // inside reaches 1.15.
    float shadeF = 1 - m_focus * facing;
    shadeF = shadeF + (m_bright - shadeF) * g;
    for (int c = 0; c < nc; ++c)
        pc[c] *= shadeF;
    // Thick water tints the picture and covers it with the liquid.
    const float N = stableExp(-2 * h / I);
    // N falls from 1 at no height to about 0.135 at full height, so even full tinting moves the
    // colour only about 86% of the way to its product with the liquid.
    for (int c = 0; c < nc; ++c) {
        const float m = m_liquid[c] * pc[c];
        pc[c] = m + (pc[c] - m) * (1 - (1 - N) * m_tinting);
    }
    const float k = clamp01(0.140625f / (1 - h / I - 1.125f) + 1.125f);
    // Above 0.6 the layer is lifted towards solid, since 1 - N alone never reaches 1. At opacity
    // 0.8 and full height, 0.69 becomes about 0.85; at 1.0 it is 1 at any height.
    float opacity = (1 - N) * m_opacity;
    if (m_opacity > 0.6f)
        opacity = opacity + (m_opacity - 0.6f) / 0.39999998f * (1 - opacity);
    Pixel<float> liquid(P.format);
    for (int c = 0; c < nc; ++c)
        liquid.colorSamples()[c] = m_liquid[c];
    *liquid.alphaSample() = k * opacity;
    const Pixel<float> under = P;
    compositeOver(P, liquid, under);
    Pixel<float> highlight(P.format);
    for (int c = 0; c < nc; ++c)
        highlight.colorSamples()[c] = m_highlight[c];
    *highlight.alphaSample() = 1;
    // Added after the liquid layer, so that even opaque liquid doesn't hide the highlight.
    addSpecularHighlightFloat(P, highlight, sx, sy, q, m_light);
    // The drop fades in over its outermost pixel and a half.
    const float a = clamp01(dp * 0.6666667f);
    T O[Pixel<T>::kMaxSamples];
    const int oc = of.colourStart(), oa = of.alphaIndex();
    if (of.hasAlpha) {
        for (int c = 0; c < nc; ++c)
            O[c] = static_cast<T>(clamp01(pc[c]) * full);
        const int aO = static_cast<int>(clamp01(*P.alphaSample()) * full);
        const int aOut = o[oa];
        const int alpha = aOut + static_cast<int>((aO - aOut) * double(a));
        if (alpha != 0) {
            // The water's share of the mixed alpha. With a = 0.5 and opaque water, an opaque
            // output pixel gets a weight of 0.5, but an empty one gets 1, so its meaningless
            // colour doesn't bleed in. At alpha 0 the division is skipped and the colour stays.
            const double w = std::min(std::max(double(a) * aO / alpha, 0.0), 1.0);
            for (int c = 0; c < nc; ++c)
                o[oc + c] = static_cast<T>(o[oc + c] + static_cast<int>((O[c] - o[oc + c]) * w));
        }
        o[oa] = static_cast<T>(alpha);
        // With transparency as the mask, water changes colour only, and the input's alpha is put
        // back.
        if (m_transparency && f.hasAlpha)
            o[oa] = m_input.pixelPtr(x, y)[f.alphaIndex()];
    } else {
        // Without an output alpha, the water's alpha and the rim fade merge into one weight for a
        // plain mix.
        const int aO = static_cast<int>(clamp01(*P.alphaSample() * a) * full);
        for (int c = 0; c < nc; ++c) {
            const int cO = static_cast<int>(clamp01(pc[c]) * full);
            o[oc + c] = static_cast<T>(o[oc + c] + (cO - o[oc + c]) * aO / static_cast<int>(full));
        }
    }
}

// The header declares these two extern. Another sample type needs its own line here and its own
// sampleToFloat overload.
template class WaterDropsShading<uchar>;
template class WaterDropsShading<ushort>;

} // namespace lustrane
