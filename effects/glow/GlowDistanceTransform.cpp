/*
 * Maps the signed pixel distances handed over by the base distance transform to the glow's 0 to 1
 * scale and stores them in the caller's float image; pixels outside that image are dropped.
 */
#include "effects/glow/GlowDistanceTransform.h"

#include "effects/glow/GlowFilter.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T>
GlowDistanceTransform<T>::GlowDistanceTransform(const SingleChannelImage<T>& mask, bool insideOnly,
                                                std::int32_t glowType,
                                                SingleChannelImage<float>& distanceImage)
    : m_mask(mask), m_insideOnly(insideOnly), m_glowType(glowType), m_distanceImage(distanceImage) {}

template <class T> void GlowDistanceTransform<T>::setDistance(const IntPoint& p, const Point&, double d) {
    // A positive distance lies outside the shape, a negative one inside. Inside-only takes
    // precedence over the stored glow type.
    const bool outsideGlow = !m_insideOnly && m_glowType == GlowFilter::kOutsideGlow;
    if ((m_insideOnly && d > 0.0) || (outsideGlow && d < 0.0)) {
        write(p, 0.0f);
        return;
    }
    // On a side the glow reaches, with a maximum of 20, a distance of -5 gives 0.25 and one of 30
    // is capped at 1.
    const double q = std::fabs(d) / this->maxDistance();
    // A NaN quotient (no reach at all) reads as the edge, as a negative one would.
    write(p, static_cast<float>(q >= 0.0 ? std::min(1.0, q) : 0.0));
}

template <class T> void GlowDistanceTransform<T>::setFarInside(const IntPoint& p) {
    write(p, !m_insideOnly && m_glowType == GlowFilter::kOutsideGlow ? 0.0f : 1.0f);
}

template <class T> void GlowDistanceTransform<T>::setFarOutside(const IntPoint& p) {
    write(p, m_insideOnly ? 0.0f : 1.0f);
}

template class GlowDistanceTransform<uchar>;
template class GlowDistanceTransform<ushort>;

} // namespace lustrane
