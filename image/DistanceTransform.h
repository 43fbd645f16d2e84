#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/Rect.h"
#include "image/Vector2.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

// One pending or free entry of the distance transform's node pool. Nodes are
// referred to by index, so the pool may grow while one of them is being spread.
template <class U> struct DistanceNode {
    static constexpr std::uint8_t kDirectionMask = 0x07;
    static constexpr std::uint8_t kInside = 0x08;
    static constexpr std::uint8_t kFinished = 0x10;

    std::int32_t x = 0;
    std::int32_t y = 0;
    U segment[4] = {0, 0, 0, 0}; // x1, y1, x2, y2
    U nearest[2] = {0, 0};
    U distance = 0;
    std::int32_t next = -1;
    std::uint8_t flags = 0;
};

// Euclidean distance from every pixel of a target rectangle to the sub-pixel
// iso-contour of a one-channel mask, out to a maximum distance. Results go to
// the three hooks that a subclass implements; the base writes no output.
//
// T is the mask's sample type (uchar, ushort, float), U the distance type
// (float, double). Distances are exact point-to-segment distances to the
// marching-squares segments of the contour, carried outward in waves of unit
// radius: the cost follows the pixels of the window around the target, not
// the pixels times the distance.
template <class T, class U> class DistanceTransform {
public:
    using Point = Vector2<U>;
    using Node = DistanceNode<U>;

    // nodeMap entries that are not node indices.
    static constexpr std::int32_t kUnvisited = -1;
    static constexpr std::int32_t kDone = -2;
    static constexpr std::int32_t kNoNode = -1;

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
    // Calls exactly one hook for every pixel of the target rectangle. The sink
    // must not be null. Passes RenderAbortException through.
    void compute(const AbortTester& abortTester, ProgressUpdateSink* sink);

    U maxDistance() const { return m_maxDistance; }
    U threshold() const { return m_threshold; }
    const Rect& targetRect() const { return m_targetRect; }

    // For tests and diagnostics.
    const Rect& stateRect() const { return m_stateRect; }
    std::int32_t capacity() const { return m_capacity; }
    const SingleChannelImage<T>* maskCopy() const { return m_maskCopy.get(); }

protected:
    U m_maxDistance = 0;
    U m_threshold = 0;
    bool m_initialised = false;
    Rect m_targetRect;

private:
    void contourPhase(ProgressUpdateSink* sink);
    void propagationPhase(const AbortTester& abortTester, ProgressUpdateSink* sink);
    void farPhase(const AbortTester& abortTester, ProgressUpdateSink* sink);
    void addCandidate(std::int32_t px, std::int32_t py, const U* segment, int direction, bool inside);
    std::int32_t& mapEntry(std::int32_t px, std::int32_t py) {
        return m_mapData[static_cast<std::ptrdiff_t>(py - m_stateRect.top) * m_mapStride +
                         (px - m_stateRect.left)];
    }
    void growPool();

    Rect m_stateRect;
    std::unique_ptr<SingleChannelImage<T>> m_maskCopy;
    std::unique_ptr<SingleChannelImage<std::int32_t>> m_nodeMap;
    std::vector<Node> m_nodeTable;
    // Pending nodes in list order: newest first, then the older ones in
    // their order. Kept as arrays so that the walks can fetch ahead.
    std::vector<std::int32_t> m_pending;
    std::vector<std::int32_t> m_created; // in creation order since the last wave
    std::vector<std::int32_t> m_kept;
    std::int32_t m_freeList = kNoNode;
    std::int32_t m_capacity = 0;
    std::int64_t m_statePixels = 0;
    std::int32_t* m_mapData = nullptr;
    std::ptrdiff_t m_mapStride = 0;
    std::vector<std::int32_t> m_finished; // nodes finished in the current wave, in list order
};

extern template class DistanceTransform<uchar, float>;
extern template class DistanceTransform<ushort, float>;
extern template class DistanceTransform<uchar, double>;
extern template class DistanceTransform<ushort, double>;
extern template class DistanceTransform<float, double>;

} // namespace lustrane
