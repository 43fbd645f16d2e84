/*
 * Measures signed distances from pixels to a mask's contour by growing a front outward from it.
 * initialize copies the needed window of the mask and resets the node map and pool; compute then
 * seeds nodes along the contour, spreads them in waves of growing radius, and classifies the
 * pixels that no wave reached. The node map ties the phases together: an entry is unvisited, the
 * index of a pending node, or done. Since compute leaves its marks in that map, each run needs a
 * fresh initialize before it.
 */
#include "image/DistanceTransform.h"

#include "image/BadAllocation.h"
#include "image/ContourIterator.h"
#include "image/ProgressRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace lustrane {

namespace {

// Neighbour offsets by direction code: N, NE, E, SE, S, SW, W, NW.
constexpr std::int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// y grows downward, so north is y − 1.
constexpr std::int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The three directions a node spreads to, by its own direction code.
constexpr int kSpread[8][3] = {{0, 1, 7}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
                               {3, 4, 5}, {4, 5, 6}, {5, 6, 7}, {0, 6, 7}};
// Start directions for the corners of a contour cell, each pointing away from the cell.
constexpr int kNW = 7, kNE = 1, kSW = 5, kSE = 3;

// The contour walk's threshold: the integer part for integer samples.
template <class T, class U> T walkThreshold(U threshold) {
    if constexpr (std::is_integral_v<T>) {
        // Clamping comes before the cast because converting an out-of-range floating value to an
        // integer type is undefined. For uchar, 127.5 becomes 127 and 300 becomes 255.
        const double t = std::clamp(static_cast<double>(threshold), 0.0,
                                    static_cast<double>(std::numeric_limits<T>::max()));
        return static_cast<T>(t);
    } else {
        return static_cast<T>(threshold);
    }
}

// b − a of two corner samples: in integers for integer masks, in float for float.
template <class T, class U> U sampleDifference(T a, T b) {
    if constexpr (std::is_integral_v<T>)
        return static_cast<U>(static_cast<int>(b) - static_cast<int>(a));
    else
        return static_cast<U>(b - a);
}

// Runs f and turns any std::bad_alloc, such as one from a growing vector, into BadAllocation. The
// first handler lets an existing BadAllocation through as it is; other exceptions,
// RenderAbortException among them, are not caught.
template <class F> auto withBadAllocation(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const BadAllocation&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

} // namespace

template <class T, class U>
void DistanceTransform<T, U>::initialize(const SingleChannelImage<T>& mask, U maxDistance,
                                         const Rect& targetRect, U threshold) {
    m_maxDistance = maxDistance;
    m_targetRect = targetRect;
    m_threshold = threshold;
    // The window never needs to reach further than any image is large.
    const double reach = std::clamp(std::ceil(static_cast<double>(maxDistance)), 0.0, double(1 << 24));
    // Rounding up keeps contour pieces near the limit in the window: a distance of 2.5 reaches 3
    // pixels. The upper clamp also keeps the value within int32.
    const auto m = static_cast<std::int32_t>(reach);

    const Rect work = Rect::intersected(targetRect.inflated(m), mask.bounds());
    // The target is added back because it may stick out of the mask, and farPhase reads a map
    // entry for every target pixel.
    m_stateRect = Rect::united(work, targetRect);
    // One extra pixel on each side gives the contour cells at the window's edge all four of their
    // corners.
    const Rect copyRect = work.inflated(1);

    withBadAllocation([&] {
        m_nodeMap = std::make_unique<SingleChannelImage<std::int32_t>>(m_stateRect);
        m_nodeMap->fill(kUnvisited);
        // An empty rectangle has no row to point at. The pointer then stays null, and the bounds
        // test in addCandidate rejects every pixel before it is used.
        m_mapData = m_stateRect.isEmpty() ? nullptr : m_nodeMap->rowPtr(m_stateRect.top);
        m_mapStride = m_nodeMap->rowStride;
        m_statePixels =
            m_stateRect.isEmpty() ? 0 : static_cast<std::int64_t>(m_stateRect.width()) * m_stateRect.height();

        // The mask counts as 0 beyond its own rectangle, so a shape that
        // touches the mask's edge gets a contour along that edge.
        m_maskCopy = std::make_unique<SingleChannelImage<T>>(copyRect);
        m_maskCopy->outsideValue = 0;
        m_maskCopy->fill(T(0));
        const Rect inside = Rect::intersected(copyRect, mask.bounds());
        if (!inside.isEmpty()) {
            const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(inside.width());
            for (std::int32_t y = inside.top; y < inside.bottom; ++y)
                std::memcpy(m_maskCopy->pixelPtr(inside.left, y), mask.pixelPtr(inside.left, y), bytes);
        }

        const std::int64_t copyArea =
            copyRect.isEmpty() ? 0 : static_cast<std::int64_t>(copyRect.width()) * copyRect.height();
        // The pool starts at a hundredth of the copied area: 400 × 300 pixels give 1200 nodes.
        // growPool enlarges it when the front is longer.
        m_capacity = static_cast<std::int32_t>(std::max<std::int64_t>(10, copyArea / 100));
        m_nodeTable.assign(static_cast<std::size_t>(m_capacity), Node());
    });
    // All nodes start out free, chained through next in index order.
    for (std::int32_t i = 0; i < m_capacity; ++i)
        m_nodeTable[i].next = i + 1 < m_capacity ? i + 1 : kNoNode;
    m_freeList = m_capacity > 0 ? 0 : kNoNode;
    m_pending.clear();
    m_created.clear();
    m_initialised = true;
}

// Called by addCandidate when the free list is empty. The resize may move the table, so a Node
// reference taken before this call must not be used after it.
template <class T, class U> void DistanceTransform<T, U>::growPool() {
    std::int64_t wanted = std::min<std::int64_t>(2 * static_cast<std::int64_t>(m_capacity), m_statePixels);
    // The pending nodes never outnumber the state rectangle's pixels, so this
    // only guards against a broken invariant.
    if (wanted <= m_capacity)
        wanted = 2 * static_cast<std::int64_t>(m_capacity) + 1;
    wanted = std::min<std::int64_t>(wanted, std::numeric_limits<std::int32_t>::max());
    const auto newCapacity = static_cast<std::int32_t>(wanted);
    // Nodes keep their indices, so every reference stays valid.
    withBadAllocation([&] { m_nodeTable.resize(static_cast<std::size_t>(newCapacity)); });
    // Chains the new nodes and hangs whatever was left of the old free list behind the last one.
    for (std::int32_t i = m_capacity; i < newCapacity; ++i)
        m_nodeTable[i].next = i + 1 < newCapacity ? i + 1 : m_freeList;
    m_freeList = m_capacity;
    m_capacity = newCapacity;
}

// Offers a contour segment to the pixel (px, py). The offer is dropped if the pixel lies outside
// the state rectangle, is done, is too far from the segment or already has one at least as near;
// otherwise the pixel's node is created or overwritten. An overwritten node keeps its place in the
// pending list.
template <class T, class U>
void DistanceTransform<T, U>::addCandidate(std::int32_t px, std::int32_t py, const U* segment, int direction,
                                           bool inside) {
    // The unsigned cast tests both sides at once: one pixel left of the rectangle gives −1, which
    // becomes 4294967295 and fails against the width.
    if (static_cast<std::uint32_t>(px - m_stateRect.left) >=
            static_cast<std::uint32_t>(m_stateRect.width()) ||
        static_cast<std::uint32_t>(py - m_stateRect.top) >= static_cast<std::uint32_t>(m_stateRect.height()))
        return;
    std::int32_t& entry = mapEntry(px, py);
    if (entry == kDone)
        return;

    const U x1 = segment[0], y1 = segment[1], x2 = segment[2], y2 = segment[3];
    const double ddx = static_cast<double>(x1) - static_cast<double>(x2);
    const double ddy = static_cast<double>(y1) - static_cast<double>(y2);
    const U len = static_cast<U>(std::sqrt(ddx * ddx + ddy * ddy));
    U ex = 1, ey = 0;
    // A degenerate segment acts as a point.
    if (!(len < U(1e-10))) {
        // The unit vector points from the second end to the first, so u is the distance along the
        // segment measured from (x2, y2).
        ex = (x1 - x2) / len;
        ey = (y1 - y2) / len;
    }
    const U fx = static_cast<U>(px), fy = static_cast<U>(py);
    // For a segment from (4, 0) to (0, 0), pixel (1, 3) has u = 1, nearest point (1, 0) and
    // distance 3. Pixel (6, 0) lies past the first end, so it takes (4, 0) and distance 2.
    const U u = (fx - x2) * ex + (fy - y2) * ey;
    U nx, ny;
    if (u <= 0) {
        nx = x2;
        ny = y2;
    } else if ((fx - x1) * ex + (fy - y1) * ey >= 0) {
        nx = x1;
        ny = y1;
    } else {
        nx = x2 + u * ex;
        ny = y2 + u * ey;
    }
    const U dxn = fx - nx, dyn = fy - ny;
    const U dist = std::sqrt(dxn * dxn + dyn * dyn);
    // No node is made here, so a pixel that gets no nearer offer stays unvisited and is left to
    // farPhase.
    if (dist > m_maxDistance)
        return;

    std::int32_t index = entry;
    if (index == kUnvisited) {
        if (m_freeList == kNoNode)
            growPool();
        // Takes the head of the free list. This must follow growPool, which replaces the head.
        index = m_freeList;
        Node& node = m_nodeTable[index];
        m_freeList = node.next;
        node.next = kNoNode;
        m_created.push_back(index);
        entry = index;
        // The side is set once, when the node is created; later offers that win change only its
        // direction bits.
        node.flags = inside ? Node::kInside : 0;
    } else if (!(dist < m_nodeTable[index].distance)) {
        return; // a tie keeps the earlier candidate
    }
    Node& node = m_nodeTable[index];
    node.x = px;
    node.y = py;
    node.segment[0] = x1;
    node.segment[1] = y1;
    node.segment[2] = x2;
    node.segment[3] = y2;
    node.nearest[0] = nx;
    node.nearest[1] = ny;
    node.distance = dist;
    node.flags = static_cast<std::uint8_t>((node.flags & ~Node::kDirectionMask) | direction);
}

// Seeds the first nodes. Each cell that the contour crosses yields one segment, which is offered
// to the cell's four corner pixels.
template <class T, class U> void DistanceTransform<T, U>::contourPhase(ProgressUpdateSink* sink) {
    const Rect contourRect = Rect::intersected(m_stateRect.inflated(1), m_maskCopy->bounds());
    ContourIterator<T> it(*m_maskCopy);
    it.threshold = walkThreshold<T>(m_threshold);
    const U t = m_threshold;
    for (it.startInRect(contourRect, sink, 0.0, 1.0); it.isValid(); it.advanceToCrossing()) {
        const std::int32_t x = it.x(), y = it.y();
        const T s00 = it.sample(0), s10 = it.sample(1), s01 = it.sample(2), s11 = it.sample(3);
        const bool i00 = it.flag(0) != 0, i10 = it.flag(1) != 0, i01 = it.flag(2) != 0, i11 = it.flag(3) != 0;
        const U fx = static_cast<U>(x), fy = static_cast<U>(y);

        // Room for four crossings, as a saddle cell has one on each edge. addCandidate reads only
        // the first two points, so the order of the tests below decides which crossings are
        // joined.
        U seg[8];
        int n = 0;
        auto add = [&](U px, U py) {
            seg[n++] = px;
            seg[n++] = py;
        };
        // Linear interpolation along the top edge: with t = 128, samples 100 and 200 at x = 10
        // cross at 10 + 28 / 100 = 10.28. When the samples fall instead, numerator and divisor are
        // both negative and the fraction stays positive.
        if (i00 != i10)
            add(fx + (t - static_cast<U>(s00)) / sampleDifference<T, U>(s00, s10), fy);
        if (i01 != i11)
            add(fx + (t - static_cast<U>(s01)) / sampleDifference<T, U>(s01, s11), fy + 1);
        if (i00 != i01)
            add(fx, fy + (t - static_cast<U>(s00)) / sampleDifference<T, U>(s00, s01));
        if (i10 != i11)
            add(fx + 1, fy + (t - static_cast<U>(s10)) / sampleDifference<T, U>(s10, s11));
        // A saddle cell joins its top and bottom crossings; a crossing cell
        // always has at least two.
        addCandidate(x, y, seg, kNW, i00);
        // The top right corner starts towards NE, so it will later spread to N, NE and E.
        addCandidate(x + 1, y, seg, kNE, i10);
        addCandidate(x, y + 1, seg, kSW, i01);
        addCandidate(x + 1, y + 1, seg, kSE, i11);
    }
}

// Each wave first finishes the nodes nearer than r, then spreads them. Marking the whole wave done
// before any spreading keeps its pixels from getting new offers from one another. The loop ends
// because addCandidate refuses distances above the maximum, so r passes every pending node in
// time.
template <class T, class U>
void DistanceTransform<T, U>::propagationPhase(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    const Rect& target = m_targetRect;
    U r = 1;
    // Nodes pushed in front of the list come newest first.
    m_pending.assign(m_created.rbegin(), m_created.rend());
    m_created.clear();
    while (!m_pending.empty()) {
        // r − 1 is the radius already completed: r = 3 with a maximum of 10 reports 0.2. The test
        // avoids dividing by a maximum of 0.
        const double fraction =
            m_maxDistance > 0
                ? std::clamp(static_cast<double>(r - 1) / static_cast<double>(m_maxDistance), 0.0, 1.0)
                : 1.0;
        sink->update(fraction);
        abortTester.checkAbort();

        // Finish every node below the radius, in list order; the others keep
        // their order in the list.
        m_finished.clear();
        m_kept.clear();
        const std::size_t pendingCount = m_pending.size();
        for (std::size_t k = 0; k < pendingCount; ++k) {
            if (k + 8 < pendingCount)
                __builtin_prefetch(&m_nodeTable[m_pending[k + 8]]);
            const std::int32_t i = m_pending[k];
            Node& node = m_nodeTable[i];
            // In the first wave r is 1, so a node at 0.4 finishes while one at 1.2 waits for the
            // second wave and may still receive a nearer segment.
            if (node.distance < r) {
                node.flags |= Node::kFinished;
                mapEntry(node.x, node.y) = kDone;
                m_finished.push_back(i);
                // Nodes outside the target only carry segments towards it and are not reported.
                if (target.contains(IntPoint{node.x, node.y})) {
                    const IntPoint pixel{node.x, node.y};
                    const Point nearest(node.nearest[0], node.nearest[1]);
                    const U d = (node.flags & Node::kInside) ? -node.distance : node.distance;
                    setDistance(pixel, nearest, d);
                }
            } else {
                m_kept.push_back(i);
            }
        }

        // Spread the finished nodes; new nodes go in front of the kept ones.
        // Everything needed is copied out first: offers may grow the pool.
        const std::size_t finishedCount = m_finished.size();
        for (std::size_t f = 0; f < finishedCount; ++f) {
            const std::int32_t i = m_finished[f];
            // The front is memory-bound: fetch the node map around a node a few
            // steps ahead while this one spreads.
            if (f + 8 < finishedCount) {
                const Node& ahead = m_nodeTable[m_finished[f + 8]];
                if (m_stateRect.contains(IntPoint{ahead.x, ahead.y})) {
                    __builtin_prefetch(&mapEntry(ahead.x, ahead.y));
                    if (ahead.y > m_stateRect.top)
                        __builtin_prefetch(&mapEntry(ahead.x, ahead.y - 1));
                    if (ahead.y + 1 < m_stateRect.bottom)
                        __builtin_prefetch(&mapEntry(ahead.x, ahead.y + 1));
                }
            }
            // The segment is copied because addCandidate takes a pointer to it, and growing the
            // pool could move the node it came from.
            U segment[4];
            std::memcpy(segment, m_nodeTable[i].segment, sizeof segment);
            const std::int32_t x = m_nodeTable[i].x, y = m_nodeTable[i].y;
            const std::uint8_t flags = m_nodeTable[i].flags;
            const bool inside = (flags & Node::kInside) != 0;
            const int* to = kSpread[flags & Node::kDirectionMask];
            for (int k = 0; k < 3; ++k) {
                const int d = to[k];
                // The neighbour is measured against the same contour segment, not by adding a step
                // to this node's distance, so no error builds up along the way. A neighbour first
                // reached here also takes over this node's side.
                addCandidate(x + kDx[d], y + kDy[d], segment, d, inside);
            }
            // The node goes back to the pool once its offers are made; the done mark in the map
            // outlives it. The pool therefore holds only the current front, not every pixel
            // visited.
            m_nodeTable[i].next = m_freeList;
            m_freeList = i;
        }
        // If a and then b were created and c was kept, the new list is b, a, c. As ties keep the
        // earlier offer, this order can decide which of two equally near points is reported.
        m_pending.assign(m_created.rbegin(), m_created.rend());
        m_pending.insert(m_pending.end(), m_kept.begin(), m_kept.end());
        m_created.clear();
        r = r + 1;
    }
}

template <class T, class U>
void DistanceTransform<T, U>::farPhase(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    const Rect& target = m_targetRect;
    // An empty target has no first row for mapEntry to address.
    if (target.isEmpty())
        return;
    const SingleChannelImage<T>& copy = *m_maskCopy;
    const Rect& copyBounds = copy.bounds();
    const double rows = static_cast<double>(target.height());
    for (std::int32_t y = target.top; y < target.bottom; ++y) {
        sink->update(static_cast<double>(y - target.top) / rows);
        abortTester.checkAbort();
        // The target lies within the state rectangle, so its row can be read from one pointer.
        const std::int32_t* entries = &mapEntry(target.left, y);
        const bool rowInCopy = y >= copyBounds.top && y < copyBounds.bottom;
        const T* copyRow = rowInCopy ? copy.rowPtr(y) : nullptr;
        for (std::int32_t x = target.left; x < target.right; ++x) {
            // No node is pending after the waves, so any other entry means done, and setDistance
            // has already been called for that pixel.
            if (entries[x - target.left] != kUnvisited)
                continue;
            // Pixels outside the copied window count as 0, like the border of the copy itself.
            T v = 0;
            if (rowInCopy && x >= copyBounds.left && x < copyBounds.right)
                v = copyRow[x - copyBounds.left];
            const IntPoint pixel{x, y};
            // The comparison uses the full threshold, not the integer one of the contour walk:
            // with 127.5, a sample of 128 is inside and 127 is outside. A sample equal to the
            // threshold is inside.
            if (static_cast<U>(v) >= m_threshold)
                setFarInside(pixel);
            else
                setFarOutside(pixel);
        }
    }
}

template <class T, class U>
void DistanceTransform<T, U>::compute(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    ProgressRange contourRange(sink, 0.0, 0.3);
    ProgressRange propagationRange(sink, 0.3, 0.6);
    ProgressRange farRange(sink, 0.6, 1.0);
    // setDistance runs within this wrapper, so a std::bad_alloc thrown by a subclass there arrives
    // as BadAllocation. The far hooks run outside it, and their exceptions pass unchanged.
    withBadAllocation([&] {
        contourPhase(&contourRange);
        propagationPhase(abortTester, &propagationRange);
    });
    farPhase(abortTester, &farRange);
}

// The template bodies exist only in this source, so these lines must match the extern declarations
// in the header. A new pair of types needs an entry in both places.
template class DistanceTransform<uchar, float>;
template class DistanceTransform<ushort, float>;
template class DistanceTransform<uchar, double>;
template class DistanceTransform<ushort, double>;
template class DistanceTransform<float, double>;

} // namespace lustrane
