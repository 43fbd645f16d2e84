/*
 * Works out where strands are rooted over the whole masked shape and keeps the roots so that a
 * task can quickly fetch or count those near it. The constructor blurs a copy of the mask, scans
 * the shape for root pixels beside a run of random draws, joins the two in row-major order, then
 * shuffles the roots and sorts them into horizontal bands. The queries are const and read only
 * what the constructor stored: one merges the bands back into painting order, the other reads a
 * table of summed counts. The same seed and settings give the same roots however many threads
 * scan.
 */
#include "effects/animalfur/AnimalFurRootSet.h"

#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/ProbabilityField.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/SelectionMask.h"
#include "image/ParallelParts.h"
#include "image/RandomGenerator.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lustrane {

namespace {

// A pixel accepted as a root by the parallel scan, before its random draws are joined to it.
struct Candidate {
    int x;
    int y;
    double e; // how much the root lies on the shape's edge, 0..1
};

// What a root draws of the random generators, in the roots' order.
struct RootDraw {
    double jitter;
    double edge; // the edge choice's uniform draw
    bool speckled;
};

} // namespace

template <class T>
AnimalFurRootSet<T>::AnimalFurRootSet(const RenderContext<T>& cx, const AnimalFurSettings& settings,
                                      ProgressUpdateSink* sink, double from, double to) {
    constexpr double full = SampleTraits<T>::full;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);

    m_mask = makeSelectionMask(cx.scaledMask, cx.scaledMaskRect);
    const Rect bounds = m_mask->bounds();
    // One pixel larger than the mask on each side, so the scan can read the neighbours of a border
    // pixel without a bounds test.
    m_edges = std::make_unique<SingleChannelImage<T>>(bounds.inflated(1));
    m_edges->outsideValue = T(0);
    copyFromOrFill(*m_edges, *m_mask, T(0));
    m_length = settings.hairLength;
    // The gradient at which a root counts as wholly on the edge. It falls as the length grows
    // because the blur below widens with the length. With a full of 255 and a length of 57 it is
    // 2.55, so a gradient of 1.275 gives an e of 0.5.
    m_edgeSlope = full * 0.57 / m_length;
    // A single zero means no bands. If the constructor returns early, rootsIn() finds nothing to
    // walk and rootsNear() finds no table.
    m_bandStart.assign(1, 0);
    // A hair length of 0 (only from stored settings) grows no strand.
    if (!(m_length > 0.0) || bounds.isEmpty())
        return;

    const double mid = from + (to - from) * 0.5;
    // Only the copy is blurred; m_mask stays sharp, since it decides which pixels may carry a
    // root.
    throwOnRenderResult(recursiveGaussianBlur(*m_edges, 0.2 * 3.0 * m_length, abort, false, sink, from, mid));

    const int seed = settings.seed;
    const ProbabilityField field(settings.rootProbability, seed, settings.seamless, cx.maskRect.width(),
                                 cx.maskRect.height());

    // Each root takes a jitter, a speckle and an edge draw from two generators in the roots'
    // row-major order, whatever the roots are: the draws are made beside the parallel scan, as many
    // as the shape's bounds are likely to grow (never waiting for the scan), and the rest after it.
    RandomGenerator colours(offsetSeed(seed, 53)), edgeChoice(offsetSeed(seed, 239));
    const double deviation = settings.speckle;
    std::vector<RootDraw> draws;
    // Continues where the last call stopped and does nothing when enough draws exist. The order of
    // the calls on colours is part of the result: swapping jitter and speckle would change the fur
    // for a given seed.
    const auto drawUpTo = [&](std::size_t count) {
        draws.reserve(count);
        while (draws.size() < count) {
            if (draws.size() % 4096 == 0)
                abort.checkAbort();
            RootDraw d;
            d.jitter = colours.gaussian(0.0, deviation);
            d.speckled = colours.chance(0.1);
            d.edge = edgeChoice.uniform();
            draws.push_back(d);
        }
    };
    const double area = double(bounds.width()) * double(bounds.height());
    const double likely = area * field.yesCount() / double(ProbabilityField::kTableSize);
    // Slightly more than the expected number, but never more than one per pixel. For 1,000,000
    // pixels and a tenth of the table set, likely is 100,000 and 102,064 draws are made. Surplus
    // draws are left unused.
    const auto ahead = static_cast<std::size_t>(std::min(area, likely * 1.02 + 64.0));

    // The scan runs in parallel strips, the draws beside them as a part of their own below the
    // strips.
    const RectList strips = bounds.splitIntoStrips(std::max(1, ParallelParts::defaultPartCount() * 4));
    // A one-pixel marker, not an area to scan. Its top is the bottom of the bounds, which no strip
    // starts at, so the lambda can tell it from the strips.
    const Rect drawPart(bounds.left, bounds.bottom, bounds.left + 1, bounds.bottom + 1);
    RectList parts{drawPart};
    parts.insert(parts.end(), strips.begin(), strips.end());
    std::vector<std::vector<Candidate>> found(strips.size());
    const SingleChannelImage<T>& mask = *m_mask;
    const SingleChannelImage<T>& edges = *m_edges;
    const double slope = m_edgeSlope;
    ParallelParts::forEachRect(parts, [&](const Rect& strip) {
        if (strip.top == drawPart.top && strip.left == drawPart.left) {
            drawUpTo(ahead);
            return;
        }
        // The strip's index, found by its top. Each strip fills its own list, so no lock is
        // needed, and joining the lists in strip order restores row-major order whichever strip
        // finishes first.
        const auto at = std::lower_bound(strips.begin(), strips.end(), strip,
                                         [](const Rect& a, const Rect& b) { return a.top < b.top; });
        std::vector<Candidate>& list = found[static_cast<std::size_t>(at - strips.begin())];
        for (int y = strip.top; y < strip.bottom; ++y) {
            abort.checkAbort();
            const T* m = mask.rowPtr(y) + (strip.left - bounds.left);
            const T* up = edges.pixelPtr(strip.left, y - 1);
            const T* row = edges.pixelPtr(strip.left, y);
            const T* down = edges.pixelPtr(strip.left, y + 1);
            for (int x = strip.left; x < strip.right; ++x, ++m, ++up, ++row, ++down) {
                // Any selection above zero can carry a root, however faint.
                if (!field.contains(x, y) || !(*m > 0))
                    continue;
                const double gx = double(row[1]) - double(row[-1]);
                const double gy = double(*down) - double(*up);
                // Differences of 3 across and 4 down give a gradient of 5; with a slope of 10, e
                // is 0.5.
                list.push_back({x, y, clampValue(std::sqrt(gx * gx + gy * gy) / slope, 0.0, 1.0)});
            }
        }
    });

    std::size_t total = 0;
    for (const auto& list : found)
        total += list.size();
    drawUpTo(total);
    StrandRootList all;
    all.reserve(total);
    for (auto& list : found) {
        for (const Candidate& c : list) {
            // The number of roots so far is this root's row-major place, so it must be read before
            // the push below.
            const RootDraw& d = draws[all.size()];
            StrandRoot root;
            root.x = c.x;
            root.y = c.y;
            root.jitter = d.jitter;
            root.speckled = d.speckled;
            // As edgeChoice.chance(c.e) draws it.
            root.edgeStrand = d.edge < c.e;
            all.push_back(root);
        }
        // Swapping with an empty vector releases the memory at once, which clear() would not.
        std::vector<Candidate>().swap(list);
    }
    std::vector<RootDraw>().swap(draws);
    abort.checkAbort();
    // Painting order: the shuffled list's root i is all[order[i]]. Each goes straight to its band,
    // which keeps the roots in painting order.
    const std::vector<std::uint32_t> order = shuffledStrandOrder(all.size(), seed);

    const std::size_t bands = static_cast<std::size_t>((bounds.height() + kBandRows - 1) / kBandRows);
    // A counting sort. Counts go one slot late so that the running sum turns them into starts:
    // bands of 3, 0 and 2 roots give 0, 3, 3, 5. Band b then spans m_bandStart[b] up to
    // m_bandStart[b + 1].
    m_bandStart.assign(bands + 1, 0);
    std::vector<std::uint32_t> bandOf(all.size());
    for (std::size_t j = 0; j < all.size(); ++j) {
        bandOf[j] = static_cast<std::uint32_t>((all[j].y - bounds.top) / kBandRows);
        ++m_bandStart[bandOf[j] + 1];
    }
    for (std::size_t b = 0; b < bands; ++b)
        m_bandStart[b + 1] += m_bandStart[b];
    std::vector<std::size_t> next(m_bandStart.begin(), m_bandStart.end() - 1);
    m_roots.resize(all.size());
    m_order.resize(all.size());
    // Going through i in rising order leaves each band sorted by painting place. rootsIn() relies
    // on this for its merge, and m_order keeps the place for it.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::uint32_t j = order[i];
        const std::size_t at = next[bandOf[j]]++;
        m_roots[at] = all[j];
        m_order[at] = static_cast<std::uint32_t>(i);
    }
    countRoots();
    if (sink)
        sink->update(to);
}

// Replaces out with the roots inside any of the rectangles, in painting order. A root in several
// rectangles comes once, and two calls that share roots list them in the same relative order, so
// strands overlap alike in neighbouring parts.
template <class T> void AnimalFurRootSet<T>::rootsIn(const RectList& rects, StrandRootList& out) const {
    out.clear();
    const std::size_t bands = m_bandStart.size() - 1;
    if (bands == 0)
        return;
    // The rectangles within the mask, and the bands any of them meets, each band once.
    RectList within;
    std::vector<bool> met(bands, false);
    const int top = m_mask->bounds().top;
    for (const Rect& rect : rects) {
        const Rect r = Rect::intersected(rect, m_mask->bounds());
        if (r.isEmpty())
            continue;
        within.push_back(r);
        // The bottom is exclusive, so the last band is that of the row before it; otherwise a
        // rectangle ending on a band's border would also mark the next band.
        const std::size_t first = static_cast<std::size_t>((r.top - top) / kBandRows);
        const std::size_t last =
            std::min(bands - 1, static_cast<std::size_t>((r.bottom - 1 - top) / kBandRows));
        std::fill(met.begin() + std::ptrdiff_t(first), met.begin() + std::ptrdiff_t(last) + 1, true);
    }
    if (within.empty())
        return;
    // Each band lists its roots in painting order, so the picks of a band are one sorted run and
    // the runs only need merging, a pair of neighbours at a time.
    using Pick = std::pair<std::uint32_t, std::uint32_t>; // place in the order, index in m_roots
    std::vector<Pick> picked, merged;
    // Borders between runs in picked: n runs have n + 1 borders. A band without picks adds none.
    std::vector<std::size_t> runs{0};
    for (std::size_t b = 0; b < bands; ++b) {
        if (!met[b])
            continue;
        for (std::size_t i = m_bandStart[b]; i < m_bandStart[b + 1]; ++i) {
            const StrandRoot& root = m_roots[i];
            const IntPoint at{root.x, root.y};
            if (std::any_of(within.begin(), within.end(), [&](const Rect& r) { return r.contains(at); }))
                picked.emplace_back(m_order[i], static_cast<std::uint32_t>(i));
        }
        if (picked.size() > runs.back())
            runs.push_back(picked.size());
    }
    // Borders 0, 3, 5, 9 become 0, 5, 9 and then 0, 9. An odd last run is merged with an empty
    // range, which copies it over; without that it would be lost when the buffers swap.
    while (runs.size() > 2) {
        merged.resize(picked.size());
        std::vector<std::size_t> joined{0};
        for (std::size_t j = 0; j + 1 < runs.size(); j += 2) {
            const std::size_t end = j + 2 < runs.size() ? runs[j + 2] : runs[j + 1];
            std::merge(picked.begin() + std::ptrdiff_t(runs[j]), picked.begin() + std::ptrdiff_t(runs[j + 1]),
                       picked.begin() + std::ptrdiff_t(runs[j + 1]), picked.begin() + std::ptrdiff_t(end),
                       merged.begin() + std::ptrdiff_t(runs[j]));
            joined.push_back(end);
        }
        picked.swap(merged);
        runs.swap(joined);
    }
    out.reserve(picked.size());
    for (const Pick& pick : picked)
        out.push_back(m_roots[pick.second]);
}

// Builds a summed table: an entry holds the number of roots in all cells above and to the left of
// it. The extra first row and column stay zero, so queries at the border need no special case.
template <class T> void AnimalFurRootSet<T>::countRoots() {
    const Rect bounds = m_mask->bounds();
    m_countColumns = (bounds.width() + kCountCell - 1) / kCountCell;
    m_countRows = (bounds.height() + kCountCell - 1) / kCountCell;
    const std::size_t stride = std::size_t(m_countColumns) + 1;
    m_countSums.assign(stride * (std::size_t(m_countRows) + 1), 0);
    for (const StrandRoot& r : m_roots)
        ++m_countSums[(std::size_t((r.y - bounds.top) / kCountCell) + 1) * stride +
                      std::size_t((r.x - bounds.left) / kCountCell) + 1];
    // Works in place, so it must go row by row from the left: the entries to the left and above
    // have to be sums already. Cells 1, 2 over 3, 4 end in 4 + 4 + 3 - 1 = 10.
    for (std::size_t y = 1; y <= std::size_t(m_countRows); ++y)
        for (std::size_t x = 1; x < stride; ++x)
            m_countSums[y * stride + x] += m_countSums[y * stride + x - 1] +
                                           m_countSums[(y - 1) * stride + x] -
                                           m_countSums[(y - 1) * stride + x - 1];
}

// Counts by whole cells in constant time, so the result may exceed the true number of roots in
// rect but never falls below it. Use it to estimate work, not to size an exact list.
template <class T> std::size_t AnimalFurRootSet<T>::rootsNear(const Rect& rect) const {
    if (m_countSums.empty() || rect.isEmpty())
        return 0;
    const Rect bounds = m_mask->bounds();
    // The cells rect meets, as a half-open range of cell columns and rows.
    const auto cell = [](int offset, int limit, bool end) {
        // The start rounds down and the end rounds up. With cells of 16, offsets 20 to 40 give
        // cells 1 up to 3, which cover 16 to 48.
        const int c =
            end ? (std::max(offset, 0) + kCountCell - 1) / kCountCell : std::max(offset, 0) / kCountCell;
        return static_cast<std::size_t>(std::min(c, limit));
    };
    const std::size_t x0 = cell(rect.left - bounds.left, m_countColumns, false);
    const std::size_t x1 = cell(rect.right - bounds.left, m_countColumns, true);
    const std::size_t y0 = cell(rect.top - bounds.top, m_countRows, false);
    const std::size_t y1 = cell(rect.bottom - bounds.top, m_countRows, true);
    // A rectangle wholly beside the mask is clamped to an empty range.
    if (x0 >= x1 || y0 >= y1)
        return 0;
    const std::size_t stride = std::size_t(m_countColumns) + 1;
    return m_countSums[y1 * stride + x1] - m_countSums[y0 * stride + x1] - m_countSums[y1 * stride + x0] +
           m_countSums[y0 * stride + x0];
}

// Overlapping rectangles count their shared roots more than once, unlike rootsIn().
template <class T> std::size_t AnimalFurRootSet<T>::rootsNear(const RectList& rects) const {
    std::size_t n = 0;
    for (const Rect& r : rects)
        n += rootsNear(r);
    return n;
}

template class AnimalFurRootSet<uchar>;
template class AnimalFurRootSet<ushort>;

} // namespace lustrane
