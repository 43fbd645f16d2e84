#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

// Euclidean distance from every pixel of a target rectangle to the sub-pixel
// iso-contour of a one-channel mask, out to a maximum distance. Results go to
// the three hooks that a subclass implements; the base writes no output.
//
// T is the mask's sample type (uchar, ushort, float), U the distance type
// (float, double). Distances are exact point-to-segment distances to the
// marching-squares segments of the contour. An exact transform over columns,
// then rows, finds each pixel's nearest corner of a crossing cell; the
// segments of the cells about that corner, and those its neighbours chose,
// give the pixel's nearest segment. Every column and every row is a part of
// its own, so the work spreads over all threads whatever the distance, and its
// cost follows the window around the target, never its pixels times the distance.
template <class T, class U> class DistanceTransform {
public:
    using Point = Vector2<U>;

    DistanceTransform() = default;
    virtual ~DistanceTransform() = default;

    DistanceTransform(const DistanceTransform&) = delete;
    DistanceTransform& operator=(const DistanceTransform&) = delete;

    // A pixel reached within maxDistance: negative distance on the inside.
    virtual void setDistance(const IntPoint& pixel, const Point& nearest, U signedDistance) = 0;
    virtual void setFarInside(const IntPoint& pixel) = 0;
    virtual void setFarOutside(const IntPoint& pixel) = 0;

    // Copies the window of the mask that the target needs; the mask is not
    // read afterwards. Throws BadAllocation.
    void initialize(const SingleChannelImage<T>& mask, U maxDistance, const Rect& targetRect, U threshold);
    // Calls exactly one hook for every pixel of the target rectangle, every
    // setDistance before the first far hook. The sink must not be null.
    // Passes RenderAbortException through; hooks already called keep their
    // effect and no far hook has been called. Throws BadAllocation.
    void compute(const AbortTester& abortTester, ProgressUpdateSink* sink);

    // Lets compute run its bands on the thread pool, calling the hooks from
    // several threads at once, though never for the same pixel twice. Only for
    // hooks that write per-pixel output; off by default.
    void setConcurrentHooks(bool concurrent) { m_concurrentHooks = concurrent; }
    bool concurrentHooks() const { return m_concurrentHooks; }

    // Lets compute take its bands in an order spread over the target, not top
    // to bottom: for a subclass that may end compute as soon as some distance
    // turns up anywhere. No hook value depends on the order.
    void setSpreadBands(bool spread) { m_spreadBands = spread; }

    U maxDistance() const { return m_maxDistance; }
    U threshold() const { return m_threshold; }
    const Rect& targetRect() const { return m_targetRect; }

    // Working memory of the passes, kept from one compute for the next of the
    // transforms that share it, so that a later compute faults in fewer fresh
    // pages. Transforms may compute at once with the same store.
    struct ScratchStore;
    static std::shared_ptr<ScratchStore> makeScratchStore();
    void setScratchStore(std::shared_ptr<ScratchStore> store) { m_scratchStore = std::move(store); }

    // For tests and diagnostics.
    const Rect& stateRect() const { return m_stateRect; }
    const SingleChannelImage<T>* maskCopy() const { return m_maskCopy.get(); }
    // The strips of targetRect whose rows compute reports one strip at a time,
    // top to bottom. They depend on the target only, and no pixel's result
    // depends on its strip, so every thread count gives the same hook values.
    RectList bands() const;

protected:
    U m_maxDistance = 0;
    U m_threshold = 0;
    bool m_initialised = false;
    Rect m_targetRect;

private:
    struct Run;
    struct Passes;
    void farBand(const Rect& band, Run& run);

    Rect m_maskBounds;
    Rect m_stateRect;
    std::unique_ptr<SingleChannelImage<T>> m_maskCopy;
    bool m_concurrentHooks = false;
    bool m_spreadBands = false;
    std::shared_ptr<ScratchStore> m_scratchStore;
};

extern template class DistanceTransform<uchar, float>;
extern template class DistanceTransform<ushort, float>;
extern template class DistanceTransform<uchar, double>;
extern template class DistanceTransform<ushort, double>;
extern template class DistanceTransform<float, double>;

} // namespace lustrane
