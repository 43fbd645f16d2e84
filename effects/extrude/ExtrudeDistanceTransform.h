#pragma once

#include "image/distance/DistanceTransform.h"

namespace lustrane {

// The side faces' bevel: 0 outside the shape, rising linearly from 0 on the
// contour to 1 at the ramp width inside, 1 deeper in; just outside the
// contour it dips slightly below 0.
template <class T> class ExtrudeDistanceTransform : public DistanceTransform<T, double> {
public:
    using Point = typename DistanceTransform<T, double>::Point;

    ExtrudeDistanceTransform(SingleChannelImage<float>& heightField, double rampWidth)
        : m_heightField(heightField), m_rampWidth(rampWidth) {}

    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint& pixel) override;
    void setFarOutside(const IntPoint& pixel) override;

private:
    SingleChannelImage<float>& m_heightField;
    double m_rampWidth;
};

extern template class ExtrudeDistanceTransform<uchar>;
extern template class ExtrudeDistanceTransform<ushort>;

} // namespace lustrane
