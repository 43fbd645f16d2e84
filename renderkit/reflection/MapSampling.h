#pragma once

#include "image/Image.h"
#include "image/Pixel.h"

#include <cmath>

namespace lustrane {

// The first `channels` samples of the four pixels (i or i1, j or j1) mixed with the fractions fx,
// fy, each sum converted to O.
template <class W, class S, class O>
void blendNeighbours(const Image<S>& image, std::int32_t i, std::int32_t j, std::int32_t i1, std::int32_t j1,
                     W fx, W fy, O* out, int channels) {
    const S* p00 = image.pixelPtr(i, j);
    const S* p01 = image.pixelPtr(i, j1);
    const S* p10 = image.pixelPtr(i1, j);
    const S* p11 = image.pixelPtr(i1, j1);
    const W w00 = (W(1) - fx) * (W(1) - fy);
    const W w01 = (W(1) - fx) * fy;
    const W w10 = fx * (W(1) - fy);
    const W w11 = fx * fy;
    for (int c = 0; c < channels; ++c)
        out[c] = static_cast<O>(w00 * W(p00[c]) + w01 * W(p01[c]) + w10 * W(p10[c]) + w11 * W(p11[c]));
}

// Every channel.
template <class W, class S, class O>
void blendNeighbours(const Image<S>& image, std::int32_t i, std::int32_t j, std::int32_t i1, std::int32_t j1,
                     W fx, W fy, O* out) {
    blendNeighbours(image, i, j, i1, j1, fx, fy, out, image.format.totalChannels);
}

// Bilinear samples of 8- and 16-bit images at real points, on the images' own sample
// scale (not rescaled), every channel written to out[0 .. totalChannels - 1]:
// - without alpha the point is clamped to [left, right - 0.01] × [top, bottom - 0.01]
//   and a neighbour past the last column or row repeats it;
// - with alpha nothing is clamped, a neighbour outside the bounds is all zeros, and the
//   colour is weighted by the neighbours' alphas (0 where the mixed alpha is 0).
// An empty image gives zeros.
template <class W, class S> void sampleBilinearSamples(const Image<S>& image, W u, W v, W* out) {
    const PixelFormat& f = image.format;
    const int n = f.totalChannels;
    const Rect& b = image.bounds();
    if (b.isEmpty()) {
        for (int c = 0; c < n; ++c)
            out[c] = W(0);
        return;
    }
    if (!f.hasAlpha) {
        u = std::min(std::max(u, W(b.left)), W(b.right) - W(0.01));
        v = std::min(std::max(v, W(b.top)), W(b.bottom) - W(0.01));
        const std::int32_t i = static_cast<std::int32_t>(std::floor(u));
        const std::int32_t j = static_cast<std::int32_t>(std::floor(v));
        const W fx = u - W(i);
        const W fy = v - W(j);
        const std::int32_t i1 = i + 1 < b.right ? i + 1 : i;
        const std::int32_t j1 = j + 1 < b.bottom ? j + 1 : j;
        blendNeighbours(image, i, j, i1, j1, fx, fy, out);
        return;
    }
    const std::int32_t i = static_cast<std::int32_t>(std::floor(u));
    const std::int32_t j = static_cast<std::int32_t>(std::floor(v));
    const W fx = u - W(i);
    const W fy = v - W(j);
    const W weights[4] = {(W(1) - fx) * (W(1) - fy), (W(1) - fx) * fy, fx * (W(1) - fy), fx * fy};
    const std::int32_t xs[4] = {i, i, i + 1, i + 1};
    const std::int32_t ys[4] = {j, j + 1, j, j + 1};
    const int a = f.alphaIndex();
    const int c0 = f.colourStart();
    // Three colours and alpha last, all four neighbours inside: the common case, unrolled.
    if (f.colourChannels == 3 && c0 == 0 && a == 3 && i >= b.left && j >= b.top && i + 1 < b.right &&
        j + 1 < b.bottom) {
        W al = 0, r = 0, g = 0, bl = 0;
        for (int k = 0; k < 4; ++k) {
            const S* p = image.pixelPtr(xs[k], ys[k]);
            const W pa = W(p[3]);
            al += weights[k] * pa;
            r += weights[k] * pa * W(p[0]);
            g += weights[k] * pa * W(p[1]);
            bl += weights[k] * pa * W(p[2]);
        }
        out[3] = al;
        out[0] = al != W(0) ? r / al : W(0);
        out[1] = al != W(0) ? g / al : W(0);
        out[2] = al != W(0) ? bl / al : W(0);
        return;
    }
    W alpha = 0;
    W colour[Pixel<S>::kMaxSamples] = {};
    for (int k = 0; k < 4; ++k) {
        if (!b.contains(IntPoint{xs[k], ys[k]}))
            continue;
        const S* p = image.pixelPtr(xs[k], ys[k]);
        const W pa = W(p[a]);
        alpha += weights[k] * pa;
        for (int c = 0; c < f.colourChannels; ++c)
            colour[c] += weights[k] * pa * W(p[c0 + c]);
    }
    out[a] = alpha;
    for (int c = 0; c < f.colourChannels; ++c)
        out[c0 + c] = alpha != W(0) ? colour[c] / alpha : W(0);
}

// The same written into a pixel; the image's channels go to the pixel's channels in order.
template <class W, class S> void sampleBilinearToPixel(const Image<S>& image, W u, W v, Pixel<W>& out) {
    W samples[Pixel<S>::kMaxSamples];
    sampleBilinearSamples<W>(image, u, v, samples);
    const int n = std::min(image.format.totalChannels, out.format.totalChannels);
    for (int c = 0; c < n; ++c)
        out.samples[c] = samples[c];
}

inline void sampleBilinearToFloat(const Image<uchar>& image, float u, float v, Pixel<float>& out) {
    sampleBilinearToPixel<float>(image, u, v, out);
}
inline void sampleBilinearToDouble(const Image<uchar>& image, double u, double v, Pixel<double>& out) {
    sampleBilinearToPixel<double>(image, u, v, out);
}
// 16-bit twins (samples 0 .. 32768).
inline void sampleBilinearFloat(const Image<ushort>& image, float u, float v, Pixel<float>& out) {
    sampleBilinearToPixel<float>(image, u, v, out);
}
inline void sampleBilinearOrClearDouble(const Image<ushort>& image, double u, double v, Pixel<double>& out) {
    sampleBilinearToPixel<double>(image, u, v, out);
}

} // namespace lustrane
