/*
 * Darkens one pixel in integer arithmetic: both overloads share a template that turns the factor
 * into a fraction of full scale and picks the samples by colour mode. CMYK moves towards a cached
 * black, the other modes towards 0.
 */
#include "renderkit/shading/PixelHelpers.h"

#include "filter/values/ColorConversion.h"

#include <mutex>

namespace lustrane {

namespace {

// The inks of black in the host's CMYK convention, converted once per process.
const std::uint16_t* blackInCmyk() {
    static std::uint16_t inks[4] = {0, 0, 0, 0};
    static std::once_flag once;
    // Concurrent first callers wait here until the table is filled; later it is only read.
    std::call_once(once, [] {
        const std::uint16_t black[4] = {0, 0, 0, 0};
        convertColor(0, black, 2, inks);
        for (std::uint16_t& v : inks)
            v &= 0xff;
    });
    return inks;
}

template <class S>
void scale(Pixel<S>& pixel, double factor) {
    constexpr int F = SampleTraits<S>::full;
    // For 8 bits, factor 0.5 gives k = 128, and a sample of 200 becomes 128 * 200 / 255 = 100.
    const int k = static_cast<int>(std::floor(factor * F + 0.5));
    S* c = pixel.colorSamples();
    auto darken = [&](int i) { c[i] = static_cast<S>(k * int(c[i]) / F); };
    switch (pixel.format.mode) {
    case PixelFormat::kModeGray:
    case PixelFormat::kModeLab:
        darken(0);
        break;
    case PixelFormat::kModeRGB:
        for (int i = 0; i < 3 && i < pixel.format.colourChannels; ++i)
            darken(i);
        break;
    case PixelFormat::kModeCMYK: {
        const std::uint16_t* black = blackInCmyk();
        for (int i = 0; i < 4 && i < pixel.format.colourChannels; ++i) {
            const int b = F == 255 ? int(black[i]) : (int(black[i]) * F + 128) / 255;
            // k = 0 gives black's ink, k = F leaves the sample unchanged.
            c[i] = static_cast<S>(b + (int(c[i]) - b) * k / F);
        }
        break;
    }
    default:
        for (int i = 0; i < pixel.format.colourChannels; ++i)
            darken(i);
        break;
    }
}

} // namespace

void scaleIntensity(Pixel<uchar>& pixel, double factor) {
    scale(pixel, factor);
}

void scaleIntensity(Pixel<ushort>& pixel, double factor) {
    scale(pixel, factor);
}

} // namespace lustrane
