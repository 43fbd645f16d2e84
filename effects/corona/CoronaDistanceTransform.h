#pragma once

#include "image/Image.h"
#include "image/distance/DistanceTransform.h"
#include "image/geometry/Rect.h"

#include <memory>

namespace lustrane {

// Distances to the edge of a mask in the form the corona reads: radiating
// from the selection, the normalised signed distance with the nearest edge
// point and each edge point's reach; otherwise a ramp that is 1 at the edge
// (streaky) or inside (turbulent) and 0 from the maximum distance outwards.
template <class T> class CoronaDistanceTransform : public DistanceTransform<T, double> {
public:
    using Point = typename DistanceTransform<T, double>::Point;

    // nearestX, nearestY and reach may be null when not radiating. The hooks may run concurrently
    // (setConcurrentHooks): each writes its own pixel, and the reach and the deepest distance
    // only ever grow.
    CoronaDistanceTransform(const SingleChannelImage<T>& mask, bool turbulent, bool radiate,
                            SingleChannelImage<float>& distance, SingleChannelImage<float>* nearestX,
                            SingleChannelImage<float>* nearestY, SingleChannelImage<float>* reach);

    // imageBounds: the picture at render scale, beyond which a pixel reaches fully.
    void setUp(const Rect& imageBounds, double maxDistance, const Rect& rect);
    // compute, then the reach: each edge point's largest reach over the pixels around it.
    void computeFields(const AbortTester& abortTester, ProgressUpdateSink* sink);

    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint& pixel) override;
    void setFarOutside(const IntPoint& pixel) override;

    // The largest normalised distance inside the mask that the transform reached.
    double deepestInside() const { return m_deepestInside; }

private:
    const SingleChannelImage<T>& m_mask;
    bool m_turbulent;
    bool m_radiate;
    SingleChannelImage<float>& m_distance;
    SingleChannelImage<float>* m_nearestX;
    SingleChannelImage<float>* m_nearestY;
    SingleChannelImage<float>* m_reach;
    Rect m_imageBounds;
    double m_deepestInside = 0.0;
    // The largest reach of the pixels nearest to each edge point (rounded), over the reach's
    // bounds and one pixel around; spread over the reach once the distances are done, so that a
    // pixel raises one value, not nine.
    std::unique_ptr<SingleChannelImage<float>> m_centres;
};

extern template class CoronaDistanceTransform<uchar>;
extern template class CoronaDistanceTransform<ushort>;

} // namespace lustrane
