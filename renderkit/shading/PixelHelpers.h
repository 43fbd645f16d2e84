#pragma once

#include "image/Image.h"
#include "image/Pixel.h"

#include <cmath>

namespace lustrane {

// Darkens a pixel towards black in its own colour mode by factor (0..1): gray the first
// sample, RGB the three colours, Lab the lightness, CMYK each ink towards the inks of
// black (from the colour conversion, looked up once), any other mode every colour sample.
void scaleIntensity(Pixel<uchar>& pixel, double factor);
void scaleIntensity(Pixel<ushort>& pixel, double factor);

// Bilinear sample of a mask at a real point, truncated; neighbours outside read the outside
// value, and four equal neighbours return that value exactly.
template <class S>
inline S sampleBilinearTruncated(const SingleChannelImage<S>& mask, float u, float v) {
    const float fu = std::floor(u);
    const float fv = std::floor(v);
    const std::int32_t i = static_cast<std::int32_t>(fu);
    const std::int32_t j = static_cast<std::int32_t>(fv);
    const S p00 = mask.valueAt(IntPoint{i, j});
    const S p01 = mask.valueAt(IntPoint{i, j + 1});
    const S p10 = mask.valueAt(IntPoint{i + 1, j});
    const S p11 = mask.valueAt(IntPoint{i + 1, j + 1});
    if (p00 == p01 && p00 == p10 && p00 == p11)
        return p00;
    const float fx = u - fu;
    const float fy = v - fv;
    return static_cast<S>((1.0f - fx) * (1.0f - fy) * float(p00) + (1.0f - fx) * fy * float(p01) +
                          fx * (1.0f - fy) * float(p10) + fx * fy * float(p11));
}

// Bilinear sample of a mask in double precision, truncated; outside neighbours read the
// outside value.
template <class S>
inline S sampleBilinearMask(const SingleChannelImage<S>& mask, double u, double v) {
    const double fu = std::floor(u);
    const double fv = std::floor(v);
    const std::int32_t i = static_cast<std::int32_t>(fu);
    const std::int32_t j = static_cast<std::int32_t>(fv);
    const double fx = u - fu;
    const double fy = v - fv;
    const double s = (1.0 - fx) * (1.0 - fy) * double(mask.valueAt(IntPoint{i, j})) +
                     (1.0 - fx) * fy * double(mask.valueAt(IntPoint{i, j + 1})) +
                     fx * (1.0 - fy) * double(mask.valueAt(IntPoint{i + 1, j})) +
                     fx * fy * double(mask.valueAt(IntPoint{i + 1, j + 1}));
    return static_cast<S>(s);
}

// Composites a top pixel given as integer samples over an output pixel (full scale F):
// with alpha, w = A (F - t) ÷ F, alpha t + w and colours (w out + t top) ÷ (t + w);
// without alpha each colour moves by (top - out) × t ÷ F.
template <class S>
inline void compositeOverInteger(S* out, const PixelFormat& outFormat, const int* topColour, int topAlpha) {
    constexpr int F = SampleTraits<S>::full;
    S* c = out + outFormat.colourStart();
    const int n = outFormat.colourChannels;
    if (!outFormat.hasAlpha) {
        for (int k = 0; k < n; ++k)
            c[k] = static_cast<S>(int(c[k]) + (topColour[k] - int(c[k])) * topAlpha / F);
        return;
    }
    S& a = out[outFormat.alphaIndex()];
    const int w = int(a) * (F - topAlpha) / F;
    const int oa = topAlpha + w;
    if (oa == 0)
        return;
    for (int k = 0; k < n; ++k)
        c[k] = static_cast<S>((w * int(c[k]) + topColour[k] * topAlpha) / oa);
    a = static_cast<S>(oa);
}

} // namespace lustrane
