/*
 * Does the per-pixel arithmetic for compositing, mixing, multiplying and converting samples in
 * 8-bit, 16-bit and floating-point form. Full scale is 255 for uchar, 32768 for ushort and 1.0 for
 * normalised floating-point pixels, and integer colours are truncated rather than rounded. Channel
 * counts come from the pixel being written, or in the sample conversions from the source, so the
 * other pixels must hold at least as many samples.
 */
#include "effects/frame/PixelHelpers.h"

#include "image/PixelOperations.h"

#include <cmath>
#include <cstdint>

namespace lustrane {

void compositeOver(Pixel<uchar>& out, const Pixel<uchar>& top, const Pixel<uchar>& bottom) {
    const int c = out.format.colourChannels;
    const int at = *top.alphaSample();
    const uchar* t = top.colorSamples();
    const uchar* b = bottom.colorSamples();
    uchar* o = out.colorSamples();
    if (bottom.format.hasAlpha) {
        const int ab = *bottom.alphaSample();
        // Opaque and fully clear tops skip the table and the division, which leaves at between 1
        // and 254 for the last branch.
        if (at == 255) {
            for (int j = 0; j < c; ++j)
                o[j] = t[j];
            *out.alphaSample() = 255;
        } else if (at == 0) {
            *out.alphaSample() = static_cast<uchar>(ab);
            if (ab > 0)
                for (int j = 0; j < c; ++j)
                    o[j] = b[j];
        } else {
            // The table row for at gives, per bottom alpha, the bottom's weight and the resulting
            // alpha; the colour is the weighted sum divided by that alpha.
            const OverEntry e = compositeOverRow(at)[ab];
            for (int j = 0; j < c; ++j)
                o[j] = static_cast<uchar>((e.weight * b[j] + t[j] * at) / e.alpha);
            *out.alphaSample() = e.alpha;
        }
        return;
    }
    if (at == 255) {
        for (int j = 0; j < c; ++j)
            o[j] = t[j];
    } else if (at == 0) {
        for (int j = 0; j < c; ++j)
            o[j] = b[j];
    } else {
        // Integer division truncates towards zero, so the step never passes t: from 10 to 20 at
        // 128 it is 1280 / 255 = 5, giving 15.
        for (int j = 0; j < c; ++j)
            o[j] = static_cast<uchar>(b[j] + (t[j] - b[j]) * at / 255);
    }
}

void compositeOver(Pixel<ushort>& out, const Pixel<ushort>& top, const Pixel<ushort>& bottom) {
    const int c = out.format.colourChannels;
    const int ta = *top.alphaSample();
    const ushort* t = top.colorSamples();
    const ushort* b = bottom.colorSamples();
    ushort* o = out.colorSamples();
    if (!bottom.format.hasAlpha) {
        for (int i = 0; i < c; ++i)
            o[i] = static_cast<ushort>(b[i] + (t[i] - b[i]) * ta / 32768);
        return;
    }
    const int ba = *bottom.alphaSample();
    // The bottom counts only through what the top leaves open. With both alphas at 16384, da is
    // 8192 and sum 24576, so a top of 32768 over 0 gives 21845.
    const ushort da = static_cast<ushort>(ba * (32768 - ta) / 32768);
    const ushort sum = static_cast<ushort>(ta + da);
    // When both alphas are 0 there is no colour to weigh, and the division would be by zero.
    if (sum > 0)
        for (int i = 0; i < c; ++i)
            o[i] = static_cast<ushort>((std::int64_t(b[i]) * da + std::int64_t(t[i]) * ta) / sum);
    *out.alphaSample() = sum;
}

void compositeOver(Pixel<float>& out, const Pixel<float>& top, const Pixel<float>& bottom) {
    const int c = out.format.colourChannels;
    const float aT = *top.alphaSample();
    const float* t = top.colorSamples();
    const float* b = bottom.colorSamples();
    float* o = out.colorSamples();
    if (!bottom.format.hasAlpha) {
        for (int i = 0; i < c; ++i)
            o[i] = b[i] + (t[i] - b[i]) * aT;
        return;
    }
    const float aB = *bottom.alphaSample();
    // Serves as the bottom's colour weight and as its share of the alpha: 0.5 over 0.5 gives 0.25
    // and a sum of 0.75.
    const float w = (1.0f - aT) * aB;
    const float sum = aT + w;
    if (sum > 0.0f)
        for (int i = 0; i < c; ++i)
            o[i] = (aT * t[i] + w * b[i]) / sum;
    *out.alphaSample() = sum;
}

namespace {
template <class T> void mixPixelsT(double t, const Pixel<T>& a, const Pixel<T>& b, Pixel<T>& out) {
    const int n = out.format.colourChannels;
    const T* ca = a.colorSamples();
    const T* cb = b.colorSamples();
    T* co = out.colorSamples();
    double u = t;
    if (out.format.hasAlpha) {
        const int aa = *a.alphaSample();
        const int ba = *b.alphaSample();
        const T alpha = static_cast<T>(aa + static_cast<int>((ba - aa) * t));
        *out.alphaSample() = alpha;
        if (alpha == 0)
            return;
        // Weights b by its share of the mixed alpha, so a clear pixel lends no colour. Alphas 100
        // and 200 at t 0.5 give 150 and u about 0.67; alphas 0 and 255 truncate to 127, which puts
        // u at 1.004, hence the clamp.
        u = t * ba / alpha;
        u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    }
    for (int i = 0; i < n; ++i)
        co[i] = static_cast<T>(ca[i] + static_cast<int>((cb[i] - ca[i]) * u));
}
} // namespace

void mixPixels8(double t, const Pixel<uchar>& a, const Pixel<uchar>& b, Pixel<uchar>& out) {
    mixPixelsT(t, a, b, out);
}

void mixPixels16(double t, const Pixel<ushort>& a, const Pixel<ushort>& b, Pixel<ushort>& out) {
    mixPixelsT(t, a, b, out);
}

void mixPixelsDouble(double t, const Pixel<double>& a, const Pixel<double>& b, Pixel<double>& out) {
    const double* ca = a.colorSamples();
    const double* cb = b.colorSamples();
    double* co = out.colorSamples();
    for (int i = 0; i < out.format.colourChannels; ++i)
        co[i] = ca[i] + (cb[i] - ca[i]) * t;
}

void multiplyBlend(Pixel<float>& pixel, const Pixel<float>& other, double amount) {
    for (int i = 0; i < pixel.format.colourChannels; ++i) {
        // Samples are indexed from 0, so the colours must come first in both pixels. With v 0.8,
        // other 0.5 and amount 0.25, p is 0.4 and the result 0.5.
        const float v = pixel.samples[i];
        const float p = v * other.samples[i];
        const float d = static_cast<float>(static_cast<double>(v - p) * amount);
        pixel.samples[i] = p + d;
    }
}

void multiplyBlend(Pixel<double>& pixel, const Pixel<double>& other, double amount) {
    for (int i = 0; i < pixel.format.colourChannels; ++i) {
        const double v = pixel.samples[i];
        const double p = v * other.samples[i];
        pixel.samples[i] = p + (v - p) * amount;
    }
}

namespace {
template <class F, class Out> void convertSamples(const Pixel<F>& pixel, Pixel<Out>& out, F full) {
    for (int i = 0; i < pixel.format.totalChannels; ++i) {
        F v = pixel.samples[i];
        // Clamping first keeps the scaled value within the output type's range; 0.5 then becomes
        // 127 or 16384.
        v = v < F(0) ? F(0) : (F(1) < v ? F(1) : v);
        out.samples[i] = static_cast<Out>(v * full);
    }
}

} // namespace

void toUChar(const Pixel<float>& pixel, Pixel<uchar>& out) {
    convertSamples(pixel, out, 255.0f);
}
void toUShort(const Pixel<float>& pixel, Pixel<ushort>& out) {
    convertSamples(pixel, out, 32768.0f);
}
void toUChar(const Pixel<double>& pixel, Pixel<uchar>& out) {
    convertSamples(pixel, out, 255.0);
}
void toUShort(const Pixel<double>& pixel, Pixel<ushort>& out) {
    convertSamples(pixel, out, 32768.0);
}

Pixel<double> colorToPixelDouble(const VTColor& color) {
    const int n = color.componentCount();
    Pixel<double> p(PixelFormat::make(color.space, n, false));
    // The cast reads the 16-bit pattern 0xFFFF as -1, so components keep a sign.
    for (int i = 0; i < n; ++i)
        p.samples[i] = static_cast<double>(static_cast<std::int16_t>(color.components[i]));
    return p;
}

} // namespace lustrane
