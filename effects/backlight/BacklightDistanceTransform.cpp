/*
 * Turns each signed distance, negative inside the shape, into the light of a band along the
 * outline, as the difference of two ramps one pixel wide.
 */
#include "effects/backlight/BacklightDistanceTransform.h"

#include <algorithm>

namespace lustrane {

namespace {

double ramp(double d, double low, double high) {
    if (d < low)
        return 0.0;
    if (d >= high)
        return 1.0;
    return (d - low) / (high - low);
}

} // namespace

template <class T>
void BacklightDistanceTransform<T>::setDistance(const IntPoint& pixel, const Point&, double d) {
    // With width 3 and strength 1, d = −2 gives inner 0.5 and outer 0, so half light, stored as
    // 16384 of 32768.
    const double inner = ramp(d, (kEdge - m_width) - 0.5, (kEdge - m_width) + 0.5);
    const double outer = ramp(d, kEdge - 0.5, kEdge + 0.5);
    const float r = static_cast<float>(inner - outer);
    if (r > 0.0f && m_target.bounds().contains(pixel))
        m_target.at(pixel.x, pixel.y) =
            static_cast<ushort>(std::min(std::max(r * m_strength, 0.0f), 1.0f) * 32768.0f);
}

template class BacklightDistanceTransform<uchar>;
template class BacklightDistanceTransform<ushort>;

} // namespace lustrane
