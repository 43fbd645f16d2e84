#pragma once

#include "image/Pixel.h"

#include <cstdint>

namespace lustrane {

// A colour of one colour space with four 16-bit components in 8-bit ranges
// (hue 0..359). Spaces: 0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 Gray.
struct VTColor {
    enum Space : std::int32_t { RGB = 0, HSB = 1, CMYK = 2, Lab = 3, Gray = 4 };

    std::int32_t space = RGB;
    std::uint16_t components[4] = {192, 192, 192, 0};

    VTColor() = default;
    VTColor(std::int32_t colorSpace, std::uint16_t c0, std::uint16_t c1, std::uint16_t c2, std::uint16_t c3)
        : space(colorSpace), components{c0, c1, c2, c3} {}

    static VTColor fromRgb(int r, int g, int b) {
        return VTColor(RGB, static_cast<std::uint16_t>(r & 0xff), static_cast<std::uint16_t>(g & 0xff),
                       static_cast<std::uint16_t>(b & 0xff), 0);
    }

    // The RGB colour of a QColor's red, green and blue. A template over the colour type keeps this
    // folder free of Qt's Gui module; anything with red(), green() and blue() will do.
    template <class QColorType> static VTColor fromQColor(const QColorType& color) {
        return fromRgb(color.red(), color.green(), color.blue());
    }

    int componentCount() const { return space == CMYK ? 4 : space == Gray ? 1 : 3; }

    // Writes the colour, converted into the pixel's colour mode through the
    // host, into the pixel's colour samples; alpha is left alone.
    void fillPixel8(Pixel<uchar>& pixel) const;
    // The same with each 8-bit component scaled to the 16-bit full scale 32768.
    void fillPixel16(Pixel<ushort>& pixel) const;
    // fillPixel8 or fillPixel16 by the pixel's sample type.
    template <class T> void fillPixel(Pixel<T>& pixel) const {
        static_assert(sizeof(T) <= 2, "8- or 16-bit pixels");
        if constexpr (sizeof(T) == 1)
            fillPixel8(pixel);
        else
            fillPixel16(pixel);
    }

    friend bool operator==(const VTColor& a, const VTColor& b) {
        return a.space == b.space && a.components[0] == b.components[0] &&
               a.components[1] == b.components[1] && a.components[2] == b.components[2] &&
               a.components[3] == b.components[3];
    }
    friend bool operator!=(const VTColor& a, const VTColor& b) { return !(a == b); }
};

} // namespace lustrane
