#pragma once

#include "filter/values/ColorGradient.h"
#include "image/Pixel.h"
#include "image/PixelFormat.h"

#include <cstdint>
#include <map>

namespace lustrane {

// A gradient prepared for one pixel layout: colours converted into the
// layout's colour mode once, then sampled per pixel by a render task.
class ColorGradientEvaluator {
public:
    explicit ColorGradientEvaluator(const PixelFormat& format);

    void assign(const ColorGradient& gradient);
    // The opacity stops squeezed into the first 98 % and faded to 0 at 1.0.
    void assignWithFadeOut(const ColorGradient& gradient);

    // Before the first stop the first stop's value; with no stops black and 0.
    VTColor colorAt(std::int32_t location) const;
    std::int32_t opacityAt(std::int32_t location) const;

    void pixel8(std::int32_t location, Pixel<uchar>& pixel) const;
    void pixel16(std::int32_t location, Pixel<ushort>& pixel) const;
    // The one of the two that fits the pixel's type, for code written once for both.
    void pixel(std::int32_t location, Pixel<uchar>& p) const { pixel8(location, p); }
    void pixel(std::int32_t location, Pixel<ushort>& p) const { pixel16(location, p); }

    const std::map<std::int32_t, GradientColorStop>& colorStops() const { return m_colorStops; }
    const std::map<std::int32_t, GradientOpacityStop>& opacityStops() const { return m_opacityStops; }
    std::int32_t smoothness() const { return m_smoothness; }

private:
    void assignColors(const ColorGradient& gradient);
    // The blend position 0..65536 between stops at a and b for x, a < x < b.
    std::int64_t blendPosition(std::int64_t x, std::int64_t a, std::int64_t b, std::int64_t midpoint) const;

    PixelFormat m_format;
    std::map<std::int32_t, GradientColorStop> m_colorStops;
    std::map<std::int32_t, GradientOpacityStop> m_opacityStops;
    std::int32_t m_smoothness = 0;
};

} // namespace lustrane
