/*
 * Turns the distance transform's results into the images the corona reads. setUp prepares a run,
 * and computeFields starts the base class's compute, whose hooks write distances, nearest edge
 * points and, when radiating without turbulence, the largest reach per edge point. A second pass
 * then spreads those reaches over the neighbouring pixels, which is why it has to wait until the
 * distances are done. The images belong to the caller and are held by reference or pointer, so
 * they must outlive this object.
 */
#include "effects/corona/CoronaDistanceTransform.h"

#include "effects/frame/EffectMath.h"
#include "image/ParallelParts.h"
#include "image/SampleTraits.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// value = max(value, v) while other bands' hooks may do the same: a maximum does not depend on
// the order, so every thread count gives the same result.
template <class F> void raiseTo(F& value, F v) {
    F seen;
    __atomic_load(&value, &seen, __ATOMIC_RELAXED);
    // A failed exchange loads the current value into seen, so the test is repeated against what
    // another thread wrote. Raising 0.2 to 0.6 while another thread stores 0.8 ends the loop and
    // leaves 0.8.
    while (seen < v &&
           !__atomic_compare_exchange(&value, &seen, &v, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

} // namespace

// Radiating needs all three extra images; if one is null, the object falls back to the plain ramp.
template <class T>
CoronaDistanceTransform<T>::CoronaDistanceTransform(const SingleChannelImage<T>& mask, bool turbulent,
                                                    bool radiate, SingleChannelImage<float>& distance,
                                                    SingleChannelImage<float>* nearestX,
                                                    SingleChannelImage<float>* nearestY,
                                                    SingleChannelImage<float>* reach)
    : m_mask(mask), m_turbulent(turbulent), m_radiate(radiate && nearestX && nearestY && reach),
      m_distance(distance), m_nearestX(nearestX), m_nearestY(nearestY), m_reach(reach) {}

template <class T>
void CoronaDistanceTransform<T>::setUp(const Rect& imageBounds, double maxDistance, const Rect& rect) {
    m_imageBounds = imageBounds;
    m_deepestInside = 0.0;
    m_centres.reset();
    if (m_radiate && !m_turbulent) {
        // The margin of one pixel lets computeFields read the neighbours of border pixels without
        // a bounds test. It starts at zero because values are only ever raised.
        m_centres = std::make_unique<SingleChannelImage<float>>(m_reach->bounds().inflated(1));
        // In strips over the pool: the fresh pages fault in on every thread at once.
        SingleChannelImage<float>& c = *m_centres;
        const Rect& b = c.bounds();
        ParallelParts::forEachRect(
            b.splitIntoStrips(std::min(4 * ParallelParts::defaultPartCount(), std::max(b.height(), 1))),
            [&](const Rect& strip) { c.fillRect(0.0f, strip); });
    }
    this->initialize(m_mask, maxDistance, rect, SampleTraits<T>::full / 2.0);
}

template <class T>
void CoronaDistanceTransform<T>::computeFields(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    this->compute(abortTester, sink);
    if (!m_centres)
        return;
    // Every reach pixel takes the largest of the edge points within one pixel; a maximum does not
    // depend on the order, so this is what raising the nine pixels around each one gives.
    const Rect& r = m_reach->bounds();
    const SingleChannelImage<float>& c = *m_centres;
    // Strips write their own rows and only read the centres, so no atomic access is needed. What
    // the reach image already holds takes part in the maximum.
    ParallelParts::forEachRect(
        r.splitIntoStrips(std::min(ParallelParts::defaultPartCount(), std::max(r.height(), 1))),
        [&](const Rect& strip) {
            abortTester.checkAbort();
            for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                float* row = m_reach->rowPtr(y);
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    float& out = row[x - r.left];
                    for (std::int32_t v = y - 1; v <= y + 1; ++v) {
                        const float* centres = c.rowPtr(v) - c.bounds().left;
                        for (std::int32_t u = x - 1; u <= x + 1; ++u)
                            if (out < centres[u])
                                out = centres[u];
                    }
                }
            }
        });
}

template <class T> void CoronaDistanceTransform<T>::setDistance(const IntPoint& p, const Point& q, double d) {
    if (!m_distance.bounds().contains(p))
        return;
    const double m = this->maxDistance();
    // A maximum distance of zero would divide by zero, so each pixel then counts as lying on the
    // edge.
    const double t = m > 0.0 ? d / m : 0.0;
    float& out = m_distance.at(p.x, p.y);
    if (!m_radiate) {
        // With a maximum of 40, a pixel 10 outside gets 0.75 in both forms. A pixel 10 inside,
        // where d is negative, gets 1 when turbulent and 0.75 when streaky.
        out = float(m_turbulent ? 1.0 - clampValue(t, 0.0, 1.0) : 1.0 - std::fabs(t));
        return;
    }
    const Rect& b = m_distance.bounds();
    // Stored relative to the distance image's corner: with left = 100, an edge point at 112.5 is
    // kept as 12.5.
    m_nearestX->at(p.x, p.y) = float(q.x - b.left);
    m_nearestY->at(p.x, p.y) = float(q.y - b.top);
    if (d < 0.0)
        raiseTo(m_deepestInside, std::fabs(t));
    out = float(clampValue(t, -1.0, 1.0));
    // Must come before the reach, because setUp makes no centres for the turbulent form.
    if (m_turbulent)
        return;
    const double g = m_imageBounds.contains(p) && m > 0.0 ? std::hypot(p.x - q.x, p.y - q.y) / m : 1.0;
    // Rounds to the nearest pixel, halves upwards, also for negative coordinates: 12.5 gives 13
    // and −1.5 gives −1.
    const std::int32_t qx = static_cast<std::int32_t>(std::floor(q.x + 0.5));
    const std::int32_t qy = static_cast<std::int32_t>(std::floor(q.y + 0.5));
    // An edge point further out reaches no pixel of the reach.
    if (m_centres->bounds().contains(IntPoint{qx, qy}))
        raiseTo(m_centres->at(qx, qy), float(g));
}

// The nearest-point images are not written here. In the plain ramps the value continues what
// setDistance gives deep inside: 1 for turbulent, 0 for streaky.
template <class T> void CoronaDistanceTransform<T>::setFarInside(const IntPoint& p) {
    if (m_distance.bounds().contains(p))
        m_distance.at(p.x, p.y) = m_turbulent || m_radiate ? 1.0f : 0.0f;
}

// When not radiating nothing is written, so these pixels keep the value the image came with.
template <class T> void CoronaDistanceTransform<T>::setFarOutside(const IntPoint& p) {
    if (m_radiate && m_distance.bounds().contains(p))
        m_distance.at(p.x, p.y) = 1.0f;
}

template class CoronaDistanceTransform<uchar>;
template class CoronaDistanceTransform<ushort>;

} // namespace lustrane
