#pragma once

#include <cstdint>

namespace lustrane {

// What a pixel is: colour mode, colour samples and where the alpha sample sits.
// A plain record, copied by value; field order is {mode, colourChannels,
// hasAlpha, straightAlpha, alphaLast, totalChannels}.
struct PixelFormat {
    static constexpr std::int32_t kModeRGB = 0;
    static constexpr std::int32_t kModeCMYK = 2;
    static constexpr std::int32_t kModeLab = 3;
    static constexpr std::int32_t kModeGray = 4;
    static constexpr std::int32_t kModeDuotone = 500;
    // One-channel images: matches every mode.
    static constexpr std::int32_t kModeAny = 666;

    std::int32_t mode = kModeRGB;
    std::int32_t colourChannels = 3;
    bool hasAlpha = false;
    std::int32_t straightAlpha = 1;
    std::int32_t alphaLast = 1;
    std::int32_t totalChannels = 3;

    // A format as built throughout the system: straight alpha, stored last.
    static constexpr PixelFormat make(std::int32_t mode, std::int32_t colourChannels, bool hasAlpha) {
        return PixelFormat{mode, colourChannels, hasAlpha, 1, 1, colourChannels + (hasAlpha ? 1 : 0)};
    }
    static constexpr PixelFormat rgb(bool hasAlpha = false) { return make(kModeRGB, 3, hasAlpha); }
    static constexpr PixelFormat singleChannel() { return PixelFormat{kModeAny, 1, false, 1, 1, 1}; }

    // The same format with totalChannels recomputed from colourChannels and hasAlpha.
    constexpr PixelFormat normalized() const {
        PixelFormat f = *this;
        f.totalChannels = colourChannels + (hasAlpha ? 1 : 0);
        return f;
    }

    // Index of the first colour sample within a pixel.
    constexpr std::int32_t colourStart() const { return hasAlpha && !alphaLast ? 1 : 0; }
    // Index of the alpha sample (meaningful only when hasAlpha).
    constexpr std::int32_t alphaIndex() const { return alphaLast ? colourChannels : 0; }

    // Equal modes (or either 666), equal colour counts and alpha flags, and equal
    // alpha kind when both have alpha. The alpha position is not compared.
    static constexpr bool isCompatible(const PixelFormat& a, const PixelFormat& b) {
        return (a.mode == b.mode || a.mode == kModeAny || b.mode == kModeAny) &&
               a.colourChannels == b.colourChannels && a.hasAlpha == b.hasAlpha &&
               (!a.hasAlpha || a.straightAlpha == b.straightAlpha);
    }

    constexpr bool operator==(const PixelFormat& o) const {
        return mode == o.mode && colourChannels == o.colourChannels && hasAlpha == o.hasAlpha &&
               straightAlpha == o.straightAlpha && alphaLast == o.alphaLast &&
               totalChannels == o.totalChannels;
    }
    constexpr bool operator!=(const PixelFormat& o) const { return !(*this == o); }
};

} // namespace lustrane
