#pragma once

#include "image/Image.h"
#include "image/distance/DistanceTransform.h"

#include <cstdint>

namespace lustrane {

// Distances from the shape's edge as the glow reads them: 0 at the edge, 1
// at the maximum distance and beyond, and 0 on the side the glow does not
// reach (outside for an inside glow, inside for an outside glow).
template <class T> class GlowDistanceTransform : public DistanceTransform<T, double> {
public:
    using Point = typename DistanceTransform<T, double>::Point;

    // distanceImage must cover the target rectangle of initialize.
    GlowDistanceTransform(const SingleChannelImage<T>& mask, bool insideOnly, std::int32_t glowType,
                          SingleChannelImage<float>& distanceImage);
    ~GlowDistanceTransform() override = default;

    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint& pixel) override;
    void setFarOutside(const IntPoint& pixel) override;

    const SingleChannelImage<T>& mask() const { return m_mask; }

private:
    void write(const IntPoint& pixel, float value) {
        if (m_distanceImage.bounds().contains(pixel))
            m_distanceImage.at(pixel.x, pixel.y) = value;
    }

    const SingleChannelImage<T>& m_mask;
    bool m_insideOnly;
    std::int32_t m_glowType;
    SingleChannelImage<float>& m_distanceImage;
};

extern template class GlowDistanceTransform<uchar>;
extern template class GlowDistanceTransform<ushort>;

} // namespace lustrane
