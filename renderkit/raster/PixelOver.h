/*
 * Blends one pixel in integers, with divisions that truncate. Without alpha, each colour sample
 * moves towards the top's by topAlpha / full; with alpha, the two colours are averaged by their
 * shares of the resulting alpha, which is stored last.
 */
#pragma once

#include "image/PixelFormat.h"
#include "image/SampleTraits.h"

#include <cstdint>

namespace lustrane {

// "Over" of one straight-alpha pixel onto another of the same format, integer arithmetic with full
// scale 255 or 32768: topAlpha is the top's coverage, bottom is changed in place.
template <class T> inline void compositePixelOver(const T* top, std::int32_t topAlpha, T* bottom, const PixelFormat& f) {
    constexpr std::int32_t full = SampleTraits<T>::full;
    const int c0 = f.colourStart();
    const int n = f.colourChannels;
    if (!f.hasAlpha) {
        if (topAlpha <= 0)
            return;
        if (full == 255 && topAlpha >= full) {
            for (int i = 0; i < n; ++i)
                bottom[c0 + i] = top[c0 + i];
            return;
        }
        for (int i = 0; i < n; ++i) {
            // Signed, since the top may be darker: b = 200, top 100 and topAlpha 128 at full 255
            // give -12800 / 255 = -50, hence 150.
            const std::int32_t b = bottom[c0 + i];
            bottom[c0 + i] = static_cast<T>(b + (std::int32_t(top[c0 + i]) - b) * topAlpha / full);
        }
        return;
    }
    const int ai = f.alphaIndex();
    if (full == 255) {
        if (topAlpha >= full) {
            for (int i = 0; i < n; ++i)
                bottom[c0 + i] = top[c0 + i];
            bottom[ai] = static_cast<T>(full);
            return;
        }
        if (topAlpha <= 0)
            return;
    }
    const std::int32_t keep = std::int32_t(bottom[ai]) * (full - topAlpha) / full;
    const std::int32_t outAlpha = topAlpha + keep;
    // Nothing covers the pixel, and outAlpha is the divisor below. Otherwise, 128 over 128 at full
    // 255 gives keep 63 and outAlpha 191.
    if (outAlpha == 0)
        return;
    for (int i = 0; i < n; ++i)
        bottom[c0 + i] =
            static_cast<T>((std::int64_t(keep) * bottom[c0 + i] + std::int64_t(topAlpha) * top[c0 + i]) / outAlpha);
    bottom[ai] = static_cast<T>(outAlpha);
}

} // namespace lustrane
