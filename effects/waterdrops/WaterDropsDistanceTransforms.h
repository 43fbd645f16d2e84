#pragma once

#include "image/Image.h"
#include "image/distance/DistanceTransform.h"

namespace lustrane {

// How far each pixel lies inside the area where a drop's centre may go, in whole pixels rounded
// half up: 0 outside, at most the maximum distance rounded. The distances are held in 16 bits at
// both depths, so that the 8-bit layout places the same large drops as the 16-bit one.
template <class T> class WaterDropsMarqueeDistanceTransform : public DistanceTransform<T, float> {
public:
    using Point = typename DistanceTransform<T, float>::Point;
    static constexpr double kFull = 32768.0;

    explicit WaterDropsMarqueeDistanceTransform(SingleChannelImage<ushort>& distances)
        : m_distances(&distances) {}

    void setDistance(const IntPoint& pixel, const Point& nearest, float signedDistance) override;
    void setFarInside(const IntPoint& pixel) override;
    void setFarOutside(const IntPoint& pixel) override;

private:
    SingleChannelImage<ushort>* m_distances;
};

// The water's surface over drops and clumps: a quarter circle from 0 at the rim to 1 at the rise
// depth (the maximum distance) and beyond, with the depth below the rim in pixels. The rim lies
// rimOffset pixels outside the mask's contour.
template <class T> class WaterDropsShapeDistanceTransform : public DistanceTransform<T, float> {
public:
    using Point = typename DistanceTransform<T, float>::Point;

    WaterDropsShapeDistanceTransform(SingleChannelImage<float>& heights, SingleChannelImage<float>& depths,
                                     float rimOffset)
        : m_heights(&heights), m_depths(&depths), m_rimOffset(rimOffset) {}

    void setDistance(const IntPoint& pixel, const Point& nearest, float signedDistance) override;
    void setFarInside(const IntPoint& pixel) override;
    void setFarOutside(const IntPoint& pixel) override;

private:
    SingleChannelImage<float>* m_heights;
    SingleChannelImage<float>* m_depths;
    float m_rimOffset;
};

extern template class WaterDropsMarqueeDistanceTransform<uchar>;
extern template class WaterDropsMarqueeDistanceTransform<ushort>;
extern template class WaterDropsShapeDistanceTransform<uchar>;
extern template class WaterDropsShapeDistanceTransform<ushort>;

} // namespace lustrane
