/*
 * Shows an 8-bit image through the host's display routine. The request's geometry is checked
 * first, then the input is turned into a padded bitmap of blue, green and red, the host draws over
 * that bitmap, and the result is copied back into the input or out to a second buffer with alpha.
 * The input is read in the first and last pass and handed to the host in between, so it must stay
 * mapped for the whole call.
 */
#include "plugin/DisplayCorrection.h"

#include "plugin/PluginHost.h"
#include "plugin/TransferGeometry.h"

#include <algorithm>

namespace lustrane::plugin {

namespace {

std::int32_t hostDisplayMode(std::uint8_t mode) {
    switch (mode) {
    case 2:
        return 4; // CMYK
    case 3:
        return 9; // Lab
    case 4:
        return 1; // grey
    default:
        return 3; // RGB
    }
}

// The request's geometry fits its buffers: an 8-bit image of whole pixels, and the answer's place.
bool fits(const link::msgColorCorrect& m, const PixelRect& r, const link::IPCMemoryBuffer& input,
          const link::IPCMemoryBuffer* output) {
    // An alpha channel needs a place after the colours, so four channels with alpha allow at most
    // three colour channels. The later read at index colourChannels relies on this.
    if (m.bytesPerChannel != 1 || m.channels < 1 || m.bytesPerPixel != m.channels || m.colourChannels < 1 ||
        m.colourChannels > m.channels || (m.hasAlpha && m.colourChannels >= m.channels) || !input.intact() ||
        !fitsBuffer(r, m.bytesPerPixel, m.rowBytes, input.size()))
        return false;
    // The answer's rows are packed without padding, four bytes to a pixel: a width of 5 needs 20
    // bytes a row.
    return !output || (output->intact() && fitsBuffer(r, 4, std::int64_t(r.width()) * 4, output->size()));
}

// Red, green and blue of one input pixel, as plainly as the host would show it without a
// profile: grey repeated, CMYK inverted under its black, Lab as its lightness.
void rgbOf(const std::uint8_t* pixel, std::uint8_t mode, int colourChannels, std::uint8_t* rgb) {
    if (mode == 2 && colourChannels >= 4) {
        // Ink 55 under black 0 gives 200 * 255 / 255 = 200; under black 128 it gives 200 * 127 /
        // 255 = 99.
        for (int c = 0; c < 3; ++c)
            rgb[c] = std::uint8_t((255 - pixel[c]) * (255 - pixel[3]) / 255);
        return;
    }
    const bool single = colourChannels < 3 || mode == 3;
    for (int c = 0; c < 3; ++c)
        rgb[c] = pixel[single ? 0 : c];
}

} // namespace

std::int32_t correctForDisplay(const link::msgColorCorrect& m, const hostapi::FilterRecord& record,
                               link::IPCMemoryBuffer& input, link::IPCMemoryBuffer* output,
                               std::vector<std::uint8_t>& bitmap) {
    const PixelRect r{m.rect.left, m.rect.top, m.rect.right, m.rect.bottom};
    if (!fits(m, r, input, output))
        return -1;
    const std::int32_t w = r.width(), h = r.height();
    DisplayBitmap target;
    target.width = w;
    target.height = h;
    // Rounds the row up to a multiple of 4: a width of 5 takes 15 bytes of colour, and (15 + 3) &
    // ~3 gives 16.
    target.rowBytes = (w * 3 + 3) & ~3;
    bitmap.assign(std::size_t(target.rowBytes) * std::size_t(h), 0);
    target.bits = bitmap.data();
    std::uint8_t* pixels = input.data();
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* in = pixels + std::size_t(y) * std::size_t(m.rowBytes);
        std::uint8_t* out = target.bits + std::size_t(y) * std::size_t(target.rowBytes);
        for (std::int32_t x = 0; x < w; ++x, in += m.bytesPerPixel, out += 3) {
            std::uint8_t rgb[3];
            rgbOf(in, m.mode, m.colourChannels, rgb);
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
    if (record.displayPixels) {
        hostapi::PSPixelMap map{};
        map.bounds = hostapi::VRect{r.top, r.left, r.bottom, r.right};
        map.imageMode = hostDisplayMode(m.mode);
        map.rowBytes = m.rowBytes;
        map.colBytes = m.bytesPerPixel;
        // Channels are interleaved, so the next channel of a pixel lies one byte on and the next
        // pixel colBytes on.
        map.planeBytes = 1;
        map.baseAddr = pixels;
        const hostapi::VRect source = map.bounds;
        // What the host answers is not looked at: the bitmap holds what it drew.
        record.displayPixels(&map, &source, 0, 0, &target);
    }
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* bgr = target.bits + std::size_t(y) * std::size_t(target.rowBytes);
        std::uint8_t* in = pixels + std::size_t(y) * std::size_t(m.rowBytes);
        std::uint8_t* out = output ? output->data() + std::size_t(y) * std::size_t(w) * 4 : nullptr;
        for (std::int32_t x = 0; x < w; ++x, bgr += 3, in += m.bytesPerPixel) {
            if (!out) {
                // One-channel pixels take back red alone, at bgr[2]. An alpha byte lies after the
                // colour channels and keeps its value.
                for (int c = 0; c < std::min<int>(3, m.colourChannels); ++c)
                    in[c] = bgr[2 - c];
                continue;
            }
            std::copy(bgr, bgr + 3, out + x * 4);
            out[x * 4 + 3] = m.hasAlpha ? in[m.colourChannels] : 255;
        }
    }
    return 0;
}

} // namespace lustrane::plugin
