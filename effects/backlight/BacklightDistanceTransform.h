#pragma once

#include "image/distance/DistanceTransform.h"

namespace lustrane {

// Draws the shape's outline into the light image: a band of full strength
// from width − 1.5 pixels inside the edge to 0.5 pixels outside it, fading
// over one pixel on each side. Pixels the transform does not reach stay as
// they are.
template <class T> class BacklightDistanceTransform : public DistanceTransform<T, double> {
public:
    using Point = typename DistanceTransform<T, double>::Point;

    BacklightDistanceTransform(SingleChannelImage<ushort>& target, double width, float strength)
        : m_target(target), m_width(width), m_strength(strength) {}

    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint&) override {}
    void setFarOutside(const IntPoint&) override {}

    static constexpr double kMaxDistance = 10.0;
    static constexpr double kEdge = 1.0;

private:
    SingleChannelImage<ushort>& m_target;
    double m_width;
    float m_strength;
};

extern template class BacklightDistanceTransform<uchar>;
extern template class BacklightDistanceTransform<ushort>;

} // namespace lustrane
