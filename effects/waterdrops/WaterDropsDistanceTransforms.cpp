/*
 * Stores what a distance transform reports for each pixel, as whole distances for placing drops or
 * as surface height and depth for shaping them. Signed distances are negative inside the contour,
 * so both classes flip the sign to get a depth.
 */
#include "effects/waterdrops/WaterDropsDistanceTransforms.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// The cast truncates, so the added half does the rounding: 12.4 gives 12 and 12.5 gives 13.
// Clamping first keeps the value within what a ushort can hold.
ushort roundedDistance(double v, double full) {
    return static_cast<ushort>(std::min(std::max(v + 0.5, 0.0), full));
}

} // namespace

template <class T>
void WaterDropsMarqueeDistanceTransform<T>::setDistance(const IntPoint& pixel, const Point&, float d) {
    if (d > 0) {
        setFarOutside(pixel);
        return;
    }
    m_distances->at(pixel.x, pixel.y) = roundedDistance(-double(d), kFull);
}

template <class T> void WaterDropsMarqueeDistanceTransform<T>::setFarInside(const IntPoint& pixel) {
    m_distances->at(pixel.x, pixel.y) = roundedDistance(this->m_maxDistance, kFull);
}

template <class T> void WaterDropsMarqueeDistanceTransform<T>::setFarOutside(const IntPoint& pixel) {
    m_distances->at(pixel.x, pixel.y) = 0;
}

template <class T>
void WaterDropsShapeDistanceTransform<T>::setDistance(const IntPoint& pixel, const Point&, float d) {
    // With a rim offset of 2, a pixel 1.5 outside the contour is still water, 0.5 deep, while one
    // 3 outside is dry.
    if (d - m_rimOffset > 0) {
        setFarOutside(pixel);
        return;
    }
    const float depth = m_rimOffset - d;
    const float k = std::min(std::max(depth / this->m_maxDistance, 0.0f), 1.0f);
    // A quarter circle, steep at the rim and level at the top: k = 0 gives 0, 0.5 gives about 0.87
    // and 1 gives 1.
    const float h = std::sqrt(1.0f - (k - 1.0f) * (k - 1.0f));
    m_heights->at(pixel.x, pixel.y) = std::min(std::max(h, 0.0f), 1.0f);
    m_depths->at(pixel.x, pixel.y) = depth;
}

template <class T> void WaterDropsShapeDistanceTransform<T>::setFarInside(const IntPoint& pixel) {
    m_heights->at(pixel.x, pixel.y) = 1.0f;
    m_depths->at(pixel.x, pixel.y) = this->m_maxDistance;
}

template <class T> void WaterDropsShapeDistanceTransform<T>::setFarOutside(const IntPoint& pixel) {
    m_heights->at(pixel.x, pixel.y) = 0.0f;
    m_depths->at(pixel.x, pixel.y) = 0.0f;
}

template class WaterDropsMarqueeDistanceTransform<uchar>;
template class WaterDropsMarqueeDistanceTransform<ushort>;
template class WaterDropsShapeDistanceTransform<uchar>;
template class WaterDropsShapeDistanceTransform<ushort>;

} // namespace lustrane
