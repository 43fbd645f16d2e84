#pragma once

#include "filter/values/VTColor.h"
#include "image/Pixel.h"

#include <type_traits>

namespace lustrane {

// Per-pixel operations of the effect tasks on Pixel values (which may be
// views into an image). Colour channel j of a pixel is its sample
// j + colourStart(); the alpha sample sits at alphaIndex().

// out = top over bottom (top has alpha; out has alpha when bottom has). out may
// be top or bottom itself: every sample is read before it is written. Without
// bottom alpha, out's alpha is not written; a result alpha of 0 leaves out's
// colour as it was.
void compositeOver(Pixel<uchar>& out, const Pixel<uchar>& top, const Pixel<uchar>& bottom);
void compositeOver(Pixel<ushort>& out, const Pixel<ushort>& top, const Pixel<ushort>& bottom);
// Normalised samples (alpha 1 is opaque).
void compositeOver(Pixel<float>& out, const Pixel<float>& top, const Pixel<float>& bottom);

// For the first colourChannels samples: v = v·o + (v − v·o)·amount (amount 1 keeps v).
void multiplyBlend(Pixel<float>& pixel, const Pixel<float>& other, double amount);
void multiplyBlend(Pixel<double>& pixel, const Pixel<double>& other, double amount);

// out = a moved towards b by t (t outside 0..1 extrapolates); out may be a. Without alpha each
// colour sample is a + trunc((b − a) × t). With alpha, α = a.alpha + trunc((b.alpha − a.alpha) × t)
// in the sample type; α 0 writes only the alpha, else the colours move by clamp(t × b.alpha / α, 0, 1).
void mixPixels8(double t, const Pixel<uchar>& a, const Pixel<uchar>& b, Pixel<uchar>& out);
void mixPixels16(double t, const Pixel<ushort>& a, const Pixel<ushort>& b, Pixel<ushort>& out);
template <class T> void mixPixels(double t, const Pixel<T>& a, const Pixel<T>& b, Pixel<T>& out) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit pixels");
    if constexpr (std::is_same<T, uchar>::value)
        mixPixels8(t, a, b, out);
    else
        mixPixels16(t, a, b, out);
}
// For every colour sample of out: a + (b − a) × t; the pixels carry no alpha.
void mixPixelsDouble(double t, const Pixel<double>& a, const Pixel<double>& b, Pixel<double>& out);

// Every sample clamped to 0..1, scaled to 255 or 32768 and truncated.
void toUChar(const Pixel<float>& pixel, Pixel<uchar>& out);
void toUShort(const Pixel<float>& pixel, Pixel<ushort>& out);
void toUChar(const Pixel<double>& pixel, Pixel<uchar>& out);
void toUShort(const Pixel<double>& pixel, Pixel<ushort>& out);
// toUChar or toUShort by the output's sample type, for code templated over it.
template <class W, class T> void toSamplePixel(const Pixel<W>& pixel, Pixel<T>& out) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit pixels");
    if constexpr (std::is_same<T, uchar>::value)
        toUChar(pixel, out);
    else
        toUShort(pixel, out);
}

// Colour samples by position, then alpha when both have one; formats untouched.
template <class T> void copySamples(Pixel<T>& pixel, const Pixel<T>& other) {
    const int n = pixel.format.colourChannels;
    T* d = pixel.colorSamples();
    const T* s = other.colorSamples();
    for (int i = 0; i < n; ++i)
        d[i] = s[i];
    if (pixel.format.hasAlpha && other.format.hasAlpha)
        *pixel.alphaSample() = *other.alphaSample();
}

// Colour samples only; alpha is left as it is.
template <class T> void copyColorSamples(Pixel<T>& pixel, const Pixel<T>& other) {
    const int n = pixel.format.colourChannels;
    T* d = pixel.colorSamples();
    const T* s = other.colorSamples();
    for (int i = 0; i < n; ++i)
        d[i] = s[i];
}

// format with an alpha channel, kept or added after the colours.
inline PixelFormat withAlphaLast(const PixelFormat& format) {
    PixelFormat f = format;
    f.hasAlpha = true;
    f.alphaLast = 1;
    return f.normalized();
}

// Every sample divided by count.
inline void divideBy(Pixel<double>& pixel, const int& count) {
    for (int i = 0; i < pixel.format.totalChannels; ++i)
        pixel.samples[i] /= count;
}

// A pixel of the colour's own space and component count, no alpha, holding
// the components unscaled (RGB gives 0..255).
Pixel<double> colorToPixelDouble(const VTColor& color);

} // namespace lustrane
