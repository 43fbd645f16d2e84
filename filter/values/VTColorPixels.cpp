/*
 * Writes a colour into pixels of four sample types through one shared template. It converts the
 * colour to the pixel's mode and passes each component to a small function that sets the scale.
 */
#include "filter/values/VTColorPixels.h"

#include "filter/values/ColorConversion.h"

#include <cstdint>

namespace lustrane {

namespace {

template <class T, class F>
void fill(const VTColor& color, Pixel<T>& pixel, F sample) {
    // Zeroed first, so a component the conversion leaves unwritten is stored from 0.
    std::uint16_t converted[4] = {0, 0, 0, 0};
    convertColor(color.space, color.components, pixel.format.mode, converted);
    T* c = pixel.colorSamples();
    const int n = pixel.format.colourChannels < 4 ? pixel.format.colourChannels : 4;
    for (int k = 0; k < n; ++k)
        c[k] = sample(converted[k]);
}

} // namespace

void fillPixel8(const VTColor& color, Pixel<uchar>& pixel) {
    fill(color, pixel, [](std::uint16_t v) { return static_cast<uchar>(v & 0xff); });
}

void fillPixel16(const VTColor& color, Pixel<ushort>& pixel) {
    // The mask wraps instead of clamping: 255 gives 32768, but 256 gives 0.
    fill(color, pixel, [](std::uint16_t v) { return static_cast<ushort>(((v & 0xff) * 32768 + 128) / 255); });
}

void fillPixelFloat(const VTColor& color, Pixel<float>& pixel) {
    fill(color, pixel, [](std::uint16_t v) { return static_cast<float>(v & 0xff) / 255.0f; });
}

void fillPixelDouble(const VTColor& color, Pixel<double>& pixel) {
    fill(color, pixel, [](std::uint16_t v) { return static_cast<double>(v & 0xff) / 255.0; });
}

void fillPixelRawDouble(const VTColor& color, Pixel<double>& pixel) {
    // No mask here, so the sign survives: 65535 is stored as -1.0.
    fill(color, pixel, [](std::uint16_t v) { return static_cast<double>(static_cast<std::int16_t>(v)); });
}

} // namespace lustrane
