/*
 * Converts a colour into the pixel's own mode and stores the result at the pixel's sample depth.
 * Both writers limit a converted component to 255 before storing it.
 */
#include "filter/values/VTColor.h"

#include "filter/values/ColorConversion.h"

#include <algorithm>

namespace lustrane {

namespace {
void convertedComponents(const VTColor& color, int mode, std::uint16_t out[4]) {
    convertColor(color.space, color.components, mode, out);
}
} // namespace

void VTColor::fillPixel8(Pixel<uchar>& pixel) const {
    std::uint16_t converted[4];
    convertedComponents(*this, pixel.format.mode, converted);
    uchar* samples = pixel.colorSamples();
    // The conversion buffer holds four components, so further channels of a wider pixel stay as
    // they were.
    const int n = std::min(pixel.format.colourChannels, 4);
    for (int i = 0; i < n; ++i)
        samples[i] = static_cast<uchar>(std::min<std::uint16_t>(converted[i], 255));
}

void VTColor::fillPixel16(Pixel<ushort>& pixel) const {
    std::uint16_t converted[4];
    convertedComponents(*this, pixel.format.mode, converted);
    ushort* samples = pixel.colorSamples();
    const int n = std::min(pixel.format.colourChannels, 4);
    for (int i = 0; i < n; ++i) {
        const unsigned v = std::min<unsigned>(converted[i], 255);
        // Adding 127 rounds to nearest: 255 gives 32768, 128 gives 16448 and 1 gives 129.
        samples[i] = static_cast<ushort>((v * 32768u + 127u) / 255u);
    }
}

} // namespace lustrane
