/*
 * Copies a clipped rectangle of mask samples, converting between 8 bits and a 16-bit scale whose
 * full value is 32768, not 65535.
 */
#include "render/MaskSamples.h"

#include "image/SampleTraits.h"

namespace lustrane {

VTResult copyMaskSamples(const VTImageBuffer& source, VTImageBuffer& destination, const Rect& rect) {
    const Rect r = rect.intersected(source.bounds).intersected(destination.bounds);
    if (r.isEmpty())
        return kResultDone;
    // Buffers of equal pixel size are copied unconverted whatever their channel count; the
    // one-channel rule below concerns conversions only.
    if (source.pixelBytes == destination.pixelBytes) {
        destination.copyRectFrom(r, source);
        return kResultDone;
    }
    if (source.channels != 1 || destination.channels != 1)
        return kResultFailed;
    const std::int32_t w = r.width();
    if (source.elementSize == 1 && destination.elementSize == 2) {
        // 255 becomes (8355840 + 128) / 255 = 32768 and 128 becomes 16448, the division cutting
        // off the fraction.
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            const uchar* s = source.pixelAddress(r.left, y);
            auto* d = reinterpret_cast<ushort*>(destination.pixelAddress(r.left, y));
            for (std::int32_t x = 0; x < w; ++x)
                d[x] = static_cast<ushort>((s[x] * 32768 + 128) / 255);
        }
        return kResultDone;
    }
    if (source.elementSize == 2 && destination.elementSize == 1) {
        // Adding half of 32768 before the shift rounds to nearest: 32768 gives 255 and 16448 gives
        // 128 again. Samples are expected to end at 32768, as 33000 would give 257, too large for
        // a uchar.
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            const auto* s = reinterpret_cast<const ushort*>(source.pixelAddress(r.left, y));
            uchar* d = destination.pixelAddress(r.left, y);
            for (std::int32_t x = 0; x < w; ++x)
                d[x] = static_cast<uchar>((s[x] * 255 + 0x4000) >> 15);
        }
        return kResultDone;
    }
    return kResultFailed;
}

} // namespace lustrane
