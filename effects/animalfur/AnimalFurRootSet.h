#pragma once

#include "effects/animalfur/AnimalFurSettings.h"
#include "effects/animalfur/StrandRoot.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

// What the fur of one render needs of the whole shape: the mask, its blurred copy (the edge
// map, one pixel larger on every side) and every strand root in the order strands are painted.
// Depends on the mask and parameters alone, never on a tile or part, so one set serves every
// task of a render; it is only read once built.
template <class T> class AnimalFurRootSet {
public:
    // Walks the whole mask; progress from..to goes to sink (may be null). Throws
    // RenderAbortException and std::bad_alloc.
    AnimalFurRootSet(const RenderContext<T>& context, const AnimalFurSettings& settings,
                     ProgressUpdateSink* sink, double from, double to);
    AnimalFurRootSet(const AnimalFurRootSet&) = delete;
    AnimalFurRootSet& operator=(const AnimalFurRootSet&) = delete;

    const SingleChannelImage<T>& mask() const { return *m_mask; }
    const SingleChannelImage<T>& edges() const { return *m_edges; }
    // Hair length in rendered pixels, and the edge-map slope at which a root counts as fully
    // on the edge.
    double hairLength() const { return m_length; }
    double edgeSlope() const { return m_edgeSlope; }
    std::size_t rootCount() const { return m_roots.size(); }

    // Every root inside one of rects (disjoint), in painting order.
    void rootsIn(const RectList& rects, StrandRootList& out) const;
    void rootsIn(const Rect& rect, StrandRootList& out) const { rootsIn(RectList{rect}, out); }
    // About how many roots lie in rect, counted by whole cells of a coarse grid: never fewer as
    // rect grows. For sharing out the work, not for drawing.
    std::size_t rootsNear(const Rect& rect) const;
    std::size_t rootsNear(const RectList& rects) const;

private:
    static constexpr int kBandRows = 64;
    static constexpr int kCountCell = 16;

    void countRoots();

    std::shared_ptr<SingleChannelImage<T>> m_mask;
    std::unique_ptr<SingleChannelImage<T>> m_edges;
    double m_length = 0.0;
    double m_edgeSlope = 0.0;
    // Roots grouped by bands of kBandRows rows from the mask's top, each band in painting order;
    // m_order holds each root's place in that order.
    std::vector<StrandRoot> m_roots;
    std::vector<std::uint32_t> m_order;
    std::vector<std::size_t> m_bandStart; // one more than there are bands
    // Roots per kCountCell square from the mask's corner, summed from the top left: (columns + 1)
    // × (rows + 1) entries with a zero first row and column.
    std::vector<std::uint32_t> m_countSums;
    int m_countColumns = 0;
    int m_countRows = 0;
};

extern template class AnimalFurRootSet<uchar>;
extern template class AnimalFurRootSet<ushort>;

} // namespace lustrane
