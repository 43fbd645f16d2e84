/*
 * Writes the bevel height of each pixel from its signed distance to the contour, negative inside.
 */
#include "effects/extrude/ExtrudeDistanceTransform.h"

namespace lustrane {

template <class T>
void ExtrudeDistanceTransform<T>::setDistance(const IntPoint& pixel, const Point&, double d) {
    // With a ramp of 20, -5 gives 0.25 and 0.5 gives -0.025; from 1 outwards it is 0.
    m_heightField.at(pixel.x, pixel.y) = d < 1.0 ? static_cast<float>(-d / m_rampWidth) : 0.0f;
}

template <class T> void ExtrudeDistanceTransform<T>::setFarInside(const IntPoint& pixel) {
    m_heightField.at(pixel.x, pixel.y) = 1.0f;
}

template <class T> void ExtrudeDistanceTransform<T>::setFarOutside(const IntPoint& pixel) {
    m_heightField.at(pixel.x, pixel.y) = 0.0f;
}

template class ExtrudeDistanceTransform<uchar>;
template class ExtrudeDistanceTransform<ushort>;

} // namespace lustrane
