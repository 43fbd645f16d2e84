/*
 * Samples a gradient at a 16.16 location: it finds the stops on either side, turns the distance
 * between them into a blend position shaped by midpoint and smoothness, and mixes their values.
 * One of the assign methods must run first; it converts the stop colours to the target mode, so
 * colorAt needs no conversion per pixel. Sampling changes no member. Colour and opacity have
 * separate stops and are looked up independently.
 */
#include "filter/values/ColorGradientEvaluator.h"

#include "filter/values/ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// Division rounding toward minus infinity.
std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
    // C++ division truncates toward zero, which would round falling and rising blends differently.
    // Here -1 / 65536 gives -1, not 0.
    std::int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}
} // namespace

ColorGradientEvaluator::ColorGradientEvaluator(const PixelFormat& format) : m_format(format.normalized()) {}

void ColorGradientEvaluator::assignColors(const ColorGradient& gradient) {
    m_colorStops.clear();
    for (const auto& entry : gradient.colorStops()) {
        GradientColorStop stop = entry.second;
        std::uint16_t converted[4];
        convertColor(stop.color.space, stop.color.components, m_format.mode, converted);
        stop.color = VTColor(m_format.mode, converted[0], converted[1], converted[2], converted[3]);
        m_colorStops[entry.first] = stop;
    }
    m_smoothness = gradient.smoothness;
}

void ColorGradientEvaluator::assign(const ColorGradient& gradient) {
    assignColors(gradient);
    m_opacityStops = gradient.opacityStops();
}

void ColorGradientEvaluator::assignWithFadeOut(const ColorGradient& gradient) {
    assignColors(gradient);
    m_opacityStops.clear();
    for (const auto& entry : gradient.opacityStops()) {
        // 64225 / 65536 is about 0.98, so 65536 moves to 64225 and 32768 to 32112. Close stops can
        // land on one location, as 0 and 1 both do on 0; the later one then wins.
        const auto location =
            static_cast<std::int32_t>(floorDiv(64225 * static_cast<std::int64_t>(entry.first), 65536));
        GradientOpacityStop stop = entry.second;
        // The stop's own location must match its new key, because opacityAt reads the left stop's
        // field but the right stop's key.
        stop.location = location;
        m_opacityStops[location] = stop;
    }
    m_opacityStops[65536] = GradientOpacityStop{65536, 0, 32768};
}

// Computes a linear position h and a curved position t, then mixes them by smoothness: 0 gives h,
// 65536 gives t. Halfway to a centred midpoint (x = 16384 between 0 and 65536), h is 16384, t is
// 10240, and a smoothness of 32768 gives 13312.
std::int64_t ColorGradientEvaluator::blendPosition(std::int64_t x, std::int64_t a, std::int64_t b,
                                                   std::int64_t midpoint) const {
    const std::int64_t c = a + floorDiv(midpoint * (b - a), 65536);
    std::int64_t h;
    // With a < x < b neither divisor can be zero: x < c implies c > a, and otherwise c <= x < b.
    if (x < c) {
        const std::int64_t q1 = ((x - a) * 65536) / (c - a);
        h = floorDiv(32768 * q1, 65536);
    } else {
        const std::int64_t q2 = ((x - c) * 65536) / (b - c);
        h = 32768 + floorDiv(32768 * q2, 65536);
    }

    const double m = static_cast<double>(midpoint) / 65536.0;
    const double u = static_cast<double>(((x - a) * 65536) / (b - a)) / 65536.0;
    double y;
    // The curve below divides by 0.5 - m, so a centred midpoint takes the straight line instead.
    if (std::abs(0.5 - m) < 0.00001) {
        y = u;
    } else {
        // This hyperbola runs through (0, 0), (m, 0.5) and (1, 1). For m = 0.25, k is 1.5 and u =
        // 0.25 gives 0.5.
        const double k = (1.0 - m) * 0.5 / (0.5 - m);
        y = (k - 1.0) * k / (1.0 - u - k) + k;
        if (!(y >= 0.0)) // also catches NaN
            y = 0.0;
        else if (y > 1.0)
            y = 1.0;
    }
    // Flattens the slope to zero at both stops.
    const double s = y * y * (3.0 - 2.0 * y);
    const auto t = static_cast<std::int64_t>(std::floor(s * 65536.0 + 0.5));
    return h + floorDiv(static_cast<std::int64_t>(m_smoothness) * (t - h), 65536);
}

VTColor ColorGradientEvaluator::colorAt(std::int32_t location) const {
    if (m_colorStops.empty())
        return VTColor(m_format.mode, 0, 0, 0, 0);
    auto right = m_colorStops.upper_bound(location);
    if (right == m_colorStops.begin())
        return right->second.color;
    const GradientColorStop& left = std::prev(right)->second;
    // An exact hit must return here, since blendPosition needs a < x. Past the last stop the
    // colour holds, whereas opacity fades.
    if (left.location == location || right == m_colorStops.end())
        return left.color;
    const std::int64_t v = blendPosition(location, left.location, right->first, left.midpoint);
    VTColor result = left.color;
    for (int i = 0; i < 4; ++i) {
        const std::int64_t lc = left.color.components[i];
        const std::int64_t rc = right->second.color.components[i];
        // A falling component makes rc - lc negative: 32768 to 0 at v = 16384 gives 24576.
        result.components[i] = static_cast<std::uint16_t>(floorDiv(lc * 65536 + (rc - lc) * v, 65536));
    }
    return result;
}

std::int32_t ColorGradientEvaluator::opacityAt(std::int32_t location) const {
    if (m_opacityStops.empty())
        return 0;
    auto right = m_opacityStops.upper_bound(location);
    if (right == m_opacityStops.begin())
        return right->second.opacity;
    const GradientOpacityStop& left = std::prev(right)->second;
    if (left.location == location)
        return left.opacity;
    // After the last stop the opacity fades to 0 at 1.0.
    const std::int64_t b = right == m_opacityStops.end() ? 65536 : right->first;
    const std::int64_t rightOpacity = right == m_opacityStops.end() ? 0 : right->second.opacity;
    // Reached when the last stop and the location both lie at or beyond 1.0; it keeps x < b for
    // the blend.
    if (location >= b)
        return static_cast<std::int32_t>(rightOpacity);
    const std::int64_t v = blendPosition(location, left.location, b, left.midpoint);
    return static_cast<std::int32_t>(left.opacity + floorDiv((rightOpacity - left.opacity) * v, 65536));
}

void ColorGradientEvaluator::pixel8(std::int32_t location, Pixel<uchar>& pixel) const {
    colorAt(location).fillPixel8(pixel);
    if (pixel.format.hasAlpha) {
        // Rounds to nearest: opacity 32768 gives 128 and 65536 gives 255. The clamp catches
        // opacities outside 0..65536.
        const std::int64_t opacity = opacityAt(location);
        *pixel.alphaSample() =
            static_cast<uchar>(std::clamp<std::int64_t>(floorDiv(opacity * 255 + 32768, 65536), 0, 255));
    }
}

// Alpha in 16-bit pixels runs 0..32768, hence the halving.
void ColorGradientEvaluator::pixel16(std::int32_t location, Pixel<ushort>& pixel) const {
    colorAt(location).fillPixel16(pixel);
    if (pixel.format.hasAlpha)
        *pixel.alphaSample() = static_cast<ushort>(std::clamp(opacityAt(location) / 2, 0, 32768));
}

} // namespace lustrane
