#include "image/distance/DistanceTransform.h"

#include "image/BadAllocation.h"
#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/edges/ContourIterator.h"
#include "image/geometry/IndexRanges.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>

namespace lustrane {

namespace {

constexpr std::int32_t kNoSite = -1;
// Bands are at least this tall, and 1.5 × the window margin unless that leaves
// fewer than kFewestBands: taller bands repeat less of the margin, shorter
// ones spread better over the threads. Neither depends on the thread count.
constexpr std::int32_t kMinBandRows = 256;
constexpr std::int64_t kFewestBands = 8;
constexpr std::int32_t kAbortRows = 64;
constexpr std::int32_t kFarRows = 64;
constexpr std::int64_t kUnitsPerContourRow = 1024;
constexpr std::size_t kParallelCopyBytes = std::size_t(4) << 20;
// The forward pass packs its rows into blocks of this many entries (or one
// row, if wider): a block once reserved never moves what it holds.
constexpr std::size_t kPackBlockEntries = std::size_t(1) << 20;

// The contour walk's threshold: the integer part for integer samples.
template <class T, class U> T walkThreshold(U threshold) {
    if constexpr (std::is_integral_v<T>) {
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

// ⌈maxDistance⌉ pixels around the target; never further than any image is large.
template <class U> std::int32_t windowMargin(U maxDistance) {
    const double d = static_cast<double>(maxDistance);
    if (!(d > 0))
        return 0;
    return static_cast<std::int32_t>(std::min(std::ceil(d), double(1 << 24)));
}

template <class F> auto withBadAllocation(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const BadAllocation&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

// One marching-squares segment from P1 to P2, with the unit direction from
// P2 towards P1 and the length; a segment shorter than 1e-10 acts as the
// point P2 (length 0, direction (1, 0)).
template <class U> struct Segment {
    U x1, y1, x2, y2;
    U ex, ey, length;
};

template <class U> Segment<U> makeSegment(const U* p) {
    Segment<U> s{p[0], p[1], p[2], p[3], U(1), U(0), U(0)};
    const double ddx = static_cast<double>(s.x1) - static_cast<double>(s.x2);
    const double ddy = static_cast<double>(s.y1) - static_cast<double>(s.y2);
    const U len = static_cast<U>(std::sqrt(ddx * ddx + ddy * ddy));
    if (!(len < U(1e-10))) {
        s.ex = (s.x1 - s.x2) / len;
        s.ey = (s.y1 - s.y2) / len;
        s.length = len;
    }
    return s;
}

// The passes call these for every pixel and neighbour: always inlined.
#define LUSTRANE_HOT inline __attribute__((always_inline))
#define LUSTRANE_HOT_LAMBDA __attribute__((always_inline))

// For ranking candidates only: branch-free, no square root.
template <class U> LUSTRANE_HOT U distanceSquared(U px, U py, const Segment<U>& s) {
    U u = (px - s.x2) * s.ex + (py - s.y2) * s.ey;
    u = u < U(0) ? U(0) : (u > s.length ? s.length : u);
    const U dx = px - (s.x2 + u * s.ex), dy = py - (s.y2 + u * s.ey);
    return dx * dx + dy * dy;
}

// The reported nearest point and distance.
template <class U> U nearestPoint(U px, U py, const Segment<U>& s, Vector2<U>& nearest) {
    const U u = (px - s.x2) * s.ex + (py - s.y2) * s.ey;
    if (u <= 0)
        nearest = Vector2<U>(s.x2, s.y2);
    else if ((px - s.x1) * s.ex + (py - s.y1) * s.ey >= 0)
        nearest = Vector2<U>(s.x1, s.y1);
    else
        nearest = Vector2<U>(s.x2 + u * s.ex, s.y2 + u * s.ey);
    const U dx = px - nearest.x, dy = py - nearest.y;
    return std::sqrt(dx * dx + dy * dy);
}

double share(std::int64_t done, std::int64_t total) {
    return total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 1.0;
}

// The window, state and contour rectangles of one band.
struct BandRects {
    Rect state;
    Rect contour;
};

BandRects bandRects(const Rect& band, std::int32_t margin, const Rect& maskBounds, const Rect& copyBounds) {
    const Rect work = Rect::intersected(band.inflated(margin), maskBounds);
    BandRects r;
    r.state = Rect::united(work, band);
    r.contour = Rect::intersected(r.state.inflated(1), copyBounds);
    return r;
}

// A run of grid columns [begin, end) of one row.
struct Span {
    std::int32_t begin, end;
};
using SpanList = std::vector<Span>;

// Empty sites closer than this do not split a row's spans: a span costs more
// than a few columns of skipped sites.
constexpr std::int32_t kSpanGap = 8;

void appendSpan(SpanList& out, std::int32_t begin, std::int32_t end) {
    if (!out.empty() && begin <= out.back().end)
        out.back().end = std::max(out.back().end, end);
    else
        out.push_back({begin, end});
}

// Appends the sorted union of two sorted span lists, each widened by its own
// amount on both sides and clipped to [0, limit).
void uniteSpans(const Span* a, std::size_t na, std::int32_t growA, const Span* b, std::size_t nb,
                std::int32_t growB, std::int32_t limit, SpanList& out) {
    const std::size_t first = out.size();
    std::size_t ia = 0, ib = 0;
    while (ia < na || ib < nb) {
        const bool takeA = ib == nb || (ia < na && a[ia].begin - growA <= b[ib].begin - growB);
        const Span s = takeA ? a[ia++] : b[ib++];
        const std::int32_t grow = takeA ? growA : growB;
        const std::int32_t begin = std::max(s.begin - grow, 0), end = std::min(s.end + grow, limit);
        if (begin >= end)
            continue;
        if (out.size() > first && begin <= out.back().end)
            out.back().end = std::max(out.back().end, end);
        else
            out.push_back({begin, end});
    }
}

void shiftSpans(const SpanList& in, std::int32_t by, SpanList& out) {
    out.clear();
    for (const Span& s : in)
        out.push_back({s.begin + by, s.end + by});
}

// Calls visit for every index of [lo, hi) in one of the sorted spans, and for
// every index after a visited one that has a site, each once and in increasing
// order; every index skipped is one that a full sweep would leave as it is.
// visit tells whether its index has a site afterwards; those indices go to
// sites as sorted spans, split only where kSpanGap or more lie between.
template <class Visit>
void sweepRight(const SpanList& spans, std::int32_t lo, std::int32_t hi, Visit&& visit, SpanList& sites) {
    sites.clear();
    std::int32_t i = lo;
    bool open = false;
    Span run{0, 0};
    auto step = [&]() LUSTRANE_HOT_LAMBDA {
        const bool has = visit(i);
        if (has) {
            if (open && i - run.end < kSpanGap) {
                run.end = i + 1;
            } else {
                if (open)
                    sites.push_back(run);
                run = {i, i + 1};
                open = true;
            }
        }
        ++i;
        return has;
    };
    for (const Span& s : spans) {
        const std::int32_t b = std::max({s.begin, lo, i}), e = std::min(s.end, hi);
        if (b >= e)
            continue;
        i = b;
        bool carry = false;
        while (i < e)
            carry = step();
        while (carry && i < hi)
            carry = step();
    }
    if (open)
        sites.push_back(run);
}

// The same in decreasing order: an index with a site asks for a visit of the one before it.
template <class Visit>
void sweepLeft(const SpanList& spans, std::int32_t lo, std::int32_t hi, Visit&& visit, SpanList& sites) {
    sites.clear();
    std::int32_t i = hi - 1;
    bool open = false;
    Span run{0, 0};
    auto step = [&]() LUSTRANE_HOT_LAMBDA {
        const bool has = visit(i);
        if (has) {
            if (open && run.begin - i <= kSpanGap) {
                run.begin = i;
            } else {
                if (open)
                    sites.push_back(run);
                run = {i, i + 1};
                open = true;
            }
        }
        --i;
        return has;
    };
    for (std::size_t k = spans.size(); k-- > 0;) {
        const std::int32_t top = std::min({spans[k].end - 1, hi - 1, i}),
                           bottom = std::max(spans[k].begin, lo);
        if (top < bottom)
            continue;
        i = top;
        bool carry = false;
        while (i >= bottom)
            carry = step();
        while (carry && i >= lo)
            carry = step();
    }
    if (open)
        sites.push_back(run);
    std::reverse(sites.begin(), sites.end());
}

} // namespace

// What the bands of one compute share: the reached marks of the target and
// the progress counters, which rise whatever order the bands run in.
template <class T, class U> struct DistanceTransform<T, U>::Run {
    Run(const AbortTester& tester, ProgressUpdateSink* sink, ScratchStore* keep)
        : abortTester(tester), progress(sink), store(keep) {}
    ~Run();

    void reportWork() {
        progress.report(0.3 * share(contourDone.load(std::memory_order_relaxed), contourTotal) +
                        0.3 * share(passDone.load(std::memory_order_relaxed), passTotal));
    }
    void reportFar() {
        progress.report(0.6 + 0.4 * share(farDone.load(std::memory_order_relaxed), farTotal));
    }

    // Working memory of finished bands, kept for the next band so that each
    // thread touches fresh memory once per compute, not once per band.
    struct Scratch {
        std::vector<std::int32_t> rows; // the passes' rows of sites
        std::vector<Segment<U>> segments;
        std::vector<IntPoint> cells; // of the segments, in walk order
        std::vector<U> rowDistance;
        std::vector<U> lastDistance;          // see SitePull
        SpanList forward;                     // every row's spans after the forward pass
        std::vector<std::size_t> forwardRows; // where each row's spans begin in forward
        // The sites along those spans, packed a row at a time, a row whole
        // within one block. Their distances are measured again rather than
        // kept: fresh pages for them cost more than the measure.
        struct PackBlock {
            std::vector<std::int32_t> sites;
        };
        struct PackedAt {
            std::size_t block, offset;
        };
        std::vector<PackBlock> packBlocks;
        std::size_t packBlock = 0;           // the block being filled
        std::size_t packedCount = 0;         // the entries packed in this band
        std::size_t packLimit = 0;           // and the most it can pack
        std::vector<PackedAt> forwardPacked; // where each row begins
        PackedAt packRoom(std::size_t n);    // a place for a row of n entries
        SpanList below, here, want, tight;
        std::size_t touched = 0; // the most sites packed at once
    };
    std::unique_ptr<Scratch> takeScratch();
    std::unique_ptr<Scratch> takeOwnSpare() {
        std::lock_guard<std::mutex> lock(scratchMutex);
        if (spare.empty())
            return nullptr;
        std::unique_ptr<Scratch> s = std::move(spare.back());
        spare.pop_back();
        return s;
    }
    void giveBack(std::unique_ptr<Scratch> s) {
        std::lock_guard<std::mutex> lock(scratchMutex);
        spare.push_back(std::move(s));
    }

    const AbortTester& abortTester;
    ParallelProgress progress;
    ScratchStore* store;
    std::mutex scratchMutex;
    std::vector<std::unique_ptr<Scratch>> spare;
    // One bit per target pixel, each row in whole words, written by the band that owns the row.
    std::vector<std::uint64_t> reached;
    std::size_t reachedWords = 0;
    std::int64_t contourTotal = 0;
    std::int64_t passTotal = 0;
    std::int64_t farTotal = 0;
    std::atomic<std::int64_t> contourDone{0};
    std::atomic<std::int64_t> passDone{0};
    std::atomic<std::int64_t> farDone{0};
};

// A row goes to the block being filled if it fits, else to the next one, which
// is reserved whole before anything goes in, so that no block ever moves.
template <class T, class U>
typename DistanceTransform<T, U>::Run::Scratch::PackedAt
DistanceTransform<T, U>::Run::Scratch::packRoom(std::size_t n) {
    if (n == 0)
        return PackedAt{packBlock, 0};
    // A small band reserves no more than it can use.
    const std::size_t left = packLimit > packedCount ? packLimit - packedCount : 0;
    const std::size_t room = std::max(n, std::min(left, kPackBlockEntries));
    for (;; ++packBlock) {
        if (packBlock == packBlocks.size())
            packBlocks.emplace_back();
        PackBlock& b = packBlocks[packBlock];
        if (b.sites.empty() && b.sites.capacity() < room)
            b.sites.reserve(room);
        if (b.sites.size() + n <= b.sites.capacity())
            break;
    }
    packedCount += n;
    return PackedAt{packBlock, packBlocks[packBlock].sites.size()};
}

template <class T, class U> struct DistanceTransform<T, U>::ScratchStore {
    std::mutex mutex;
    std::vector<std::unique_ptr<typename Run::Scratch>> spare; // the most touched last
};

template <class T, class U>
std::shared_ptr<typename DistanceTransform<T, U>::ScratchStore> DistanceTransform<T, U>::makeScratchStore() {
    return std::make_shared<ScratchStore>();
}

// A band takes the compute's own spare first, then the store's most touched
// one: the first bands taken tend to be the busiest.
template <class T, class U>
std::unique_ptr<typename DistanceTransform<T, U>::Run::Scratch> DistanceTransform<T, U>::Run::takeScratch() {
    if (std::unique_ptr<Scratch> s = takeOwnSpare())
        return s;
    if (store) {
        std::lock_guard<std::mutex> lock(store->mutex);
        if (!store->spare.empty()) {
            std::unique_ptr<Scratch> s = std::move(store->spare.back());
            store->spare.pop_back();
            return s;
        }
    }
    return std::make_unique<Scratch>();
}

template <class T, class U> DistanceTransform<T, U>::Run::~Run() {
    if (!store)
        return;
    try {
        std::lock_guard<std::mutex> lock(store->mutex);
        for (auto& s : spare)
            store->spare.push_back(std::move(s));
        std::stable_sort(store->spare.begin(), store->spare.end(),
                         [](const auto& a, const auto& b) { return a->touched < b->touched; });
    } catch (...) {
        // Only the reuse is lost.
    }
}

template <class T, class U>
void DistanceTransform<T, U>::initialize(const SingleChannelImage<T>& mask, U maxDistance,
                                         const Rect& targetRect, U threshold) {
    m_maxDistance = maxDistance;
    m_targetRect = targetRect;
    m_threshold = threshold;
    m_maskBounds = mask.bounds();
    const std::int32_t m = windowMargin(maxDistance);

    const Rect work = Rect::intersected(targetRect.inflated(m), mask.bounds());
    m_stateRect = Rect::united(work, targetRect);
    const Rect copyRect = work.inflated(1);

    withBadAllocation([&] {
        // The mask counts as 0 beyond its own rectangle, so a shape that
        // touches the mask's edge gets a contour along that edge.
        m_maskCopy = std::make_unique<SingleChannelImage<T>>(copyRect);
        m_maskCopy->outsideValue = 0;
        const Rect inside = Rect::intersected(copyRect, mask.bounds());
        if (inside.isEmpty()) {
            m_maskCopy->fill(T(0));
            return;
        }
        for (const Rect& r : subtractRect(copyRect, inside))
            m_maskCopy->fillRect(T(0), r);
        const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(inside.width());
        auto copyRows = [&](std::int32_t top, std::int32_t bottom) {
            for (std::int32_t y = top; y < bottom; ++y)
                std::memcpy(m_maskCopy->pixelPtr(inside.left, y), mask.pixelPtr(inside.left, y), bytes);
        };
        // A large window is copied on all cores: its fresh pages cost more than the copy.
        if (bytes * static_cast<std::size_t>(inside.height()) < kParallelCopyBytes) {
            copyRows(inside.top, inside.bottom);
            return;
        }
        ParallelParts::forEachRect(
            splitIndexRange(inside.top, inside.bottom, ParallelParts::defaultPartCount()),
            [&](const Rect& rows) { copyRows(rows.left, rows.right); });
    });
    m_initialised = true;
}

template <class T, class U> RectList DistanceTransform<T, U>::bands() const {
    const Rect& t = m_targetRect;
    if (t.isEmpty())
        return {};
    const std::int64_t margin = windowMargin(m_maxDistance);
    const std::int64_t h = t.height();
    const std::int64_t rows =
        std::max<std::int64_t>(kMinBandRows, std::min(3 * margin / 2, h / kFewestBands));
    const std::int64_t n = std::max<std::int64_t>(1, h / rows);
    RectList out;
    out.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        out.emplace_back(t.left, static_cast<std::int32_t>(t.top + h * i / n), t.right,
                         static_cast<std::int32_t>(t.top + h * (i + 1) / n));
    return out;
}

namespace {

// Counts a band's contour walk into the compute's progress.
template <class Run> class ContourProgress final : public ProgressUpdateSink {
public:
    ContourProgress(Run& r, std::int64_t units) : m_run(r), m_units(units) {}
    void update(double fraction) override {
        const auto units = static_cast<std::int64_t>(std::clamp(fraction, 0.0, 1.0) * double(m_units));
        if (units <= m_done)
            return;
        m_run.contourDone.fetch_add(units - m_done, std::memory_order_relaxed);
        m_done = units;
        m_run.reportWork();
    }
    void finish() { update(1.0); }

private:
    Run& m_run;
    std::int64_t m_units;
    std::int64_t m_done = 0;
};

// The crossing cells of the contour within a rectangle and their segments, in walk order.
template <class T, class U>
void collectContour(const SingleChannelImage<T>& copy, U threshold, const Rect& contour,
                    ProgressUpdateSink* sink, std::vector<Segment<U>>& segments,
                    std::vector<IntPoint>& cells) {
    ContourIterator<T> it(copy);
    it.threshold = walkThreshold<T>(threshold);
    const U t = threshold;
    for (it.startInRect(contour, sink, 0.0, 1.0); it.isValid(); it.advanceToCrossing()) {
        const std::int32_t x = it.x(), y = it.y();
        const T s00 = it.sample(0), s10 = it.sample(1), s01 = it.sample(2), s11 = it.sample(3);
        const bool i00 = it.flag(0) != 0, i10 = it.flag(1) != 0, i01 = it.flag(2) != 0, i11 = it.flag(3) != 0;
        const U fx = static_cast<U>(x), fy = static_cast<U>(y);
        U p[8];
        int n = 0;
        auto add = [&](U px, U py) {
            p[n++] = px;
            p[n++] = py;
        };
        if (i00 != i10)
            add(fx + (t - static_cast<U>(s00)) / sampleDifference<T, U>(s00, s10), fy);
        if (i01 != i11)
            add(fx + (t - static_cast<U>(s01)) / sampleDifference<T, U>(s01, s11), fy + 1);
        if (i00 != i01)
            add(fx, fy + (t - static_cast<U>(s00)) / sampleDifference<T, U>(s00, s01));
        if (i10 != i11)
            add(fx + 1, fy + (t - static_cast<U>(s10)) / sampleDifference<T, U>(s10, s11));
        // A saddle cell joins its top and bottom crossings; a crossing
        // cell always has at least two.
        segments.push_back(makeSegment(p));
        cells.push_back(IntPoint{x, y});
    }
}

// The site search of one row's pixels. The passes hold it as a local copy of
// what it reads, which the stores into the rows cannot be taken to change.
template <class U> struct SitePull {
    const Segment<U>* seg;
    U* distance; // the squared distance of every pixel's site of the row, and of nothing else
    // What pull measured for its candidate d, the neighbour on the side that
    // the next sweep along the row comes from, so that pullFrom need not
    // measure that site again at the same pixel.
    U* lastDistance;
    std::int32_t left;
    U reachSquared;
    U inf;

    LUSTRANE_HOT void take(std::int32_t candidate, U d, std::int32_t& best, U& bestDistance) const {
        if (candidate != kNoSite && d < bestDistance && d <= reachSquared) {
            best = candidate;
            bestDistance = d;
        }
    }
    // The best of the pixel's own site and four neighbours' sites, each
    // distinct one measured once, the first of equals kept in the order own,
    // a, b, c, d: one rejected stays rejected, as the best distance only
    // falls. a is the site the sweep has just settled, so it is weighed last:
    // the others do not wait for it, and mostly it is the best of them
    // already and needs no measure. Tells whether the pixel has a site.
    LUSTRANE_HOT bool pull(std::int32_t* cur, std::int32_t i, std::int32_t a, std::int32_t b, std::int32_t c,
                           std::int32_t d, U py) const {
        const std::int32_t own = cur[i];
        if ((own & a & b & c & d) == kNoSite)
            return false;
        const U px = static_cast<U>(left + i);
        auto measure = [&](std::int32_t s) LUSTRANE_HOT_LAMBDA {
            return s == kNoSite ? inf : distanceSquared(px, py, seg[s]);
        };
        const U ownDistance = measure(own);
        std::int32_t best = own;
        U bestDistance = ownDistance;
        const U db = b == own ? ownDistance : measure(b);
        take(b, db, best, bestDistance);
        const U dc = c == b ? db : c == own ? ownDistance : measure(c);
        take(c, dc, best, bestDistance);
        const U dd = d == c ? dc : d == b ? db : d == own ? ownDistance : measure(d);
        take(d, dd, best, bestDistance);
        lastDistance[i] = dd;
        // a next to an equal own site or b changes nothing. Otherwise a comes
        // before b, c and d: it takes a tie from them, not from the own site.
        if (a != kNoSite && a != best && a != own && a != b) {
            const U da = a == c ? dc : a == d ? dd : measure(a);
            if (da <= reachSquared && (da < bestDistance || (da == bestDistance && best != own))) {
                best = a;
                bestDistance = da;
            }
        }
        cur[i] = best;
        distance[i] = bestDistance;
        return best != kNoSite;
    }
    // The same from the one neighbour a of a pass along the row; last is the
    // candidate d of the pixel's pull in this row's first sweep.
    LUSTRANE_HOT bool pullFrom(std::int32_t* cur, std::int32_t i, std::int32_t a, std::int32_t last,
                               U py) const {
        std::int32_t best = cur[i];
        if (a == kNoSite || a == best)
            return best != kNoSite;
        U bestDistance = best == kNoSite ? inf : distance[i];
        const U da = a == last ? lastDistance[i] : distanceSquared(static_cast<U>(left + i), py, seg[a]);
        take(a, da, best, bestDistance);
        cur[i] = best;
        distance[i] = bestDistance;
        return best != kNoSite;
    }
};

void clearSpans(std::int32_t* row, const Span* spans, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
        std::fill(row + spans[k].begin, row + spans[k].end, kNoSite);
}

} // namespace

// One band's raster passes over its state rows, with the sites the contour offers.
template <class T, class U> struct DistanceTransform<T, U>::BandPass {
    DistanceTransform& transform;
    const Rect& band;
    Run& run;
    typename Run::Scratch& scratch;
    const BandRects& rects;
    std::int32_t w, h;
    // Sites are segment indices. The passes keep two rows of them at a time,
    // padded by one pixel without a site at each end, plus a row that never
    // has any, so that they need no edge tests; the forward pass leaves its
    // rows packed along their spans for the backward pass.
    std::ptrdiff_t stride;
    std::int32_t* noSites;
    std::int32_t* rowA;
    std::int32_t* rowB;
    U reachSquared;

    void prepareScratch();
    void forwardPass();
    void backwardPass();
    void reportRow(std::int32_t y, const std::int32_t* cur);
    SitePull<U> sitePull() const {
        return SitePull<U>{scratch.segments.data(),
                           scratch.rowDistance.data(),
                           scratch.lastDistance.data(),
                           rects.state.left,
                           reachSquared,
                           std::numeric_limits<U>::infinity()};
    }
};

template <class T, class U> void DistanceTransform<T, U>::BandPass::prepareScratch() {
    withBadAllocation([&] {
        scratch.segments.clear();
        scratch.cells.clear();
        scratch.rows.assign(static_cast<std::size_t>(stride) * 3, kNoSite);
        scratch.rowDistance.assign(static_cast<std::size_t>(w), U(0));
        scratch.lastDistance.assign(static_cast<std::size_t>(w), U(0));
        scratch.forward.clear();
        scratch.forwardRows.assign(static_cast<std::size_t>(h) + 1, 0);
        for (auto& block : scratch.packBlocks)
            block.sites.clear();
        scratch.packBlock = 0;
        scratch.packedCount = 0;
        // Each row the backward pass reads packs at most its width.
        const auto packedRows = static_cast<std::size_t>(std::max(h - (band.top - rects.state.top), 0));
        scratch.packLimit = packedRows * static_cast<std::size_t>(w);
        scratch.forwardPacked.assign(static_cast<std::size_t>(h), {0, 0});
    });
    noSites = scratch.rows.data() + 1;
    rowA = noSites + stride;
    rowB = rowA + stride;
}

// Phase 2, forward: from the row above and the left, then from the right.
template <class T, class U> void DistanceTransform<T, U>::BandPass::forwardPass() {
    const std::vector<Segment<U>>& segments = scratch.segments;
    const std::vector<IntPoint>& cells = scratch.cells;
    const Segment<U>* const seg = segments.data();
    const std::int32_t left = rects.state.left;
    const std::int32_t w = this->w, h = this->h;
    const U reachSquared = this->reachSquared;
    const SitePull<U> sites = sitePull();
    SpanList& here = scratch.here;
    SpanList& want = scratch.want;
    SpanList& tight = scratch.tight;
    SpanList& forward = scratch.forward;
    std::vector<std::size_t>& forwardRows = scratch.forwardRows;
    auto& forwardPacked = scratch.forwardPacked;
    const std::int32_t firstBandRow = band.top - rects.state.top;
    std::size_t cell = 0;
    std::int32_t* up = noSites;
    std::int32_t* cur = rowA;
    for (std::int32_t j = 0; j < h; ++j) {
        if (j % kAbortRows == 0)
            run.abortTester.checkAbort();
        const std::int32_t y = rects.state.top + j;
        const U py = static_cast<U>(y);

        // The corners that phase 1 offers: bottom ones of the cells of the
        // row above, then top ones of the cells at y, as the walk met them.
        while (cell < cells.size() && cells[cell].y < y - 1)
            ++cell;
        std::size_t mid = cell;
        while (mid < cells.size() && cells[mid].y == y - 1)
            ++mid;
        std::size_t end = mid;
        while (end < cells.size() && cells[end].y == y)
            ++end;
        auto offer = [&](std::int32_t i, std::size_t index) {
            if (i < 0 || i >= w)
                return;
            const U fx = static_cast<U>(left + i);
            const U d = distanceSquared(fx, py, seg[index]);
            if (d > reachSquared)
                return;
            // A tie keeps the earlier candidate.
            std::int32_t& s = cur[i];
            if (s == kNoSite || d < distanceSquared(fx, py, seg[s]))
                s = static_cast<std::int32_t>(index);
        };
        for (std::size_t k = cell; k < end; ++k) {
            const std::int32_t i = cells[k].x - left;
            offer(i, k);
            offer(i + 1, k);
        }
        here.clear();
        for (std::size_t a = cell, b = mid; a < mid || b < end;) {
            const bool takeA = b == end || (a < mid && cells[a].x <= cells[b].x);
            const std::int32_t x = (takeA ? cells[a++] : cells[b++]).x - left;
            const std::int32_t from = std::max(x, 0), to = std::min(x + 2, w);
            if (from < to)
                appendSpan(here, from, to);
        }
        const std::size_t above = j > 0 ? forwardRows[static_cast<std::size_t>(j) - 1] : 0;
        const std::size_t aboveCount = j > 0 ? forward.size() - above : 0;
        want.clear();
        uniteSpans(here.data(), here.size(), 0, forward.data() + above, aboveCount, 1, w, want);
        sweepRight(
            want, 0, w,
            [&](std::int32_t i) LUSTRANE_HOT_LAMBDA {
                return sites.pull(cur, i, cur[i - 1], up[i - 1], up[i], up[i + 1], py);
            },
            tight);
        shiftSpans(tight, -1, want);
        sweepLeft(
            want, 0, w - 1,
            [&](std::int32_t i)
                LUSTRANE_HOT_LAMBDA { return sites.pullFrom(cur, i, cur[i + 1], up[i + 1], py); },
            here);
        const std::size_t first = forward.size();
        forwardRows[static_cast<std::size_t>(j)] = first;
        uniteSpans(tight.data(), tight.size(), 0, here.data(), here.size(), 0, w, forward);
        // The rows the backward pass goes over keep their sites.
        if (j >= firstBandRow) {
            std::size_t n = 0;
            for (std::size_t k = first; k < forward.size(); ++k)
                n += static_cast<std::size_t>(forward[k].end - forward[k].begin);
            const typename Run::Scratch::PackedAt at = scratch.packRoom(n);
            forwardPacked[static_cast<std::size_t>(j)] = at;
            for (std::size_t k = first; k < forward.size(); ++k) {
                auto& block = scratch.packBlocks[at.block];
                block.sites.insert(block.sites.end(), cur + forward[k].begin, cur + forward[k].end);
            }
        }
        // The row above has passed on what it had.
        if (j > 0)
            clearSpans(up, forward.data() + above, aboveCount);
        up = cur;
        cur = cur == rowA ? rowB : rowA;
        run.passDone.fetch_add(1, std::memory_order_relaxed);
        run.reportWork();
    }
    forwardRows[static_cast<std::size_t>(h)] = forward.size();
    scratch.touched = std::max(scratch.touched, scratch.packedCount);
    if (h > 0)
        clearSpans(up, forward.data() + forwardRows[static_cast<std::size_t>(h) - 1],
                   forward.size() - forwardRows[static_cast<std::size_t>(h) - 1]);
}

// Phase 2, backward: from the row below and the right, then from the
// left. A row is final once done, so its target pixels are reported then;
// the rows above the band could only change rows above them.
template <class T, class U> void DistanceTransform<T, U>::BandPass::backwardPass() {
    const std::int32_t w = this->w, h = this->h;
    const SitePull<U> sites = sitePull();
    SpanList& below = scratch.below; // the spans of the row last finished
    SpanList& here = scratch.here;
    SpanList& want = scratch.want;
    SpanList& tight = scratch.tight;
    const SpanList& forward = scratch.forward;
    const std::vector<std::size_t>& forwardRows = scratch.forwardRows;
    const auto& forwardPacked = scratch.forwardPacked;
    const std::int32_t firstBandRow = band.top - rects.state.top;
    std::int32_t* down = noSites;
    std::int32_t* cur = rowA;
    below.clear();
    for (std::int32_t j = h - 1; j >= firstBandRow; --j) {
        if ((h - 1 - j) % kAbortRows == 0)
            run.abortTester.checkAbort();
        const std::int32_t y = rects.state.top + j;
        const U py = static_cast<U>(y);
        const std::size_t own = forwardRows[static_cast<std::size_t>(j)];
        const std::size_t ownCount = forwardRows[static_cast<std::size_t>(j) + 1] - own;
        const typename Run::Scratch::PackedAt at = forwardPacked[static_cast<std::size_t>(j)];
        for (std::size_t k = own, packed = at.offset; k < own + ownCount; ++k) {
            const auto& block = scratch.packBlocks[at.block];
            const Span& sp = forward[k];
            const auto n = static_cast<std::size_t>(sp.end - sp.begin);
            std::copy_n(block.sites.data() + packed, n, cur + sp.begin);
            packed += n;
        }
        want.clear();
        uniteSpans(forward.data() + own, ownCount, 0, below.data(), below.size(), 1, w, want);
        sweepLeft(
            want, 0, w,
            [&](std::int32_t i) LUSTRANE_HOT_LAMBDA {
                return sites.pull(cur, i, cur[i + 1], down[i + 1], down[i], down[i - 1], py);
            },
            tight);
        shiftSpans(tight, 1, want);
        sweepRight(
            want, 1, w,
            [&](std::int32_t i)
                LUSTRANE_HOT_LAMBDA { return sites.pullFrom(cur, i, cur[i - 1], down[i - 1], py); },
            here);
        // The row below has passed on what it had.
        if (down != noSites)
            clearSpans(down, below.data(), below.size());
        below.clear();
        uniteSpans(tight.data(), tight.size(), 0, here.data(), here.size(), 0, w, below);
        run.passDone.fetch_add(1, std::memory_order_relaxed);
        run.reportWork();

        if (y >= band.top && y < band.bottom)
            reportRow(y, cur);
        down = cur;
        cur = cur == rowA ? rowB : rowA;
    }
}

// Hands the hooks the final distances of one row of the band, along the spans
// of pixels that have a site, and marks those pixels reached.
template <class T, class U>
void DistanceTransform<T, U>::BandPass::reportRow(std::int32_t y, const std::int32_t* cur) {
    const SingleChannelImage<T>& copy = *transform.m_maskCopy;
    const Rect& copyBounds = copy.bounds();
    const Rect& target = transform.m_targetRect;
    const T walk = walkThreshold<T>(transform.m_threshold);
    const U maxDistance = transform.m_maxDistance;
    const Segment<U>* const seg = scratch.segments.data();
    const std::int32_t left = rects.state.left;
    const U py = static_cast<U>(y);
    const bool rowInCopy = y >= copyBounds.top && y < copyBounds.bottom;
    const T* copyRow = rowInCopy ? copy.rowPtr(y) : nullptr;
    std::uint64_t* reached = run.reached.data() + static_cast<std::size_t>(y - target.top) * run.reachedWords;
    const std::int32_t bandFrom = band.left - left, bandTo = band.right - left;
    for (const Span& sp : scratch.below)
        for (std::int32_t i = std::max(sp.begin, bandFrom); i < std::min(sp.end, bandTo); ++i) {
            const std::int32_t site = cur[i];
            if (site == kNoSite)
                continue;
            const std::int32_t x = left + i;
            Point nearest;
            const U length = nearestPoint(static_cast<U>(x), py, seg[site], nearest);
            if (length > maxDistance)
                continue;
            // The pixel's own side, as the contour walk tests it.
            T v = 0;
            if (rowInCopy && x >= copyBounds.left && x < copyBounds.right)
                v = copyRow[x - copyBounds.left];
            transform.setDistance(IntPoint{x, y}, nearest, walk < v ? -length : length);
            const auto bit = static_cast<std::size_t>(x - target.left);
            reached[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
}

// The raster passes visit only the spans of each row that hold sites or can
// receive one from a neighbour; every other pixel would stay without a site,
// so the cost follows the pixels near the contour, not the window.
template <class T, class U> void DistanceTransform<T, U>::computeBand(const Rect& band, Run& run) {
    const std::int32_t margin = windowMargin(m_maxDistance);
    const SingleChannelImage<T>& copy = *m_maskCopy;
    const BandRects rects = bandRects(band, margin, m_maskBounds, copy.bounds());
    struct Lease {
        Run& run;
        std::unique_ptr<typename Run::Scratch> scratch;
        ~Lease() {
            try {
                run.giveBack(std::move(scratch));
            } catch (...) {
                // Only the reuse is lost.
            }
        }
    } lease{run, withBadAllocation([&] { return run.takeScratch(); })};

    // Candidates further than this still pass on their segment, so that a
    // path of near-nearest pixels never breaks just short of the maximum.
    const bool reachesAny = m_maxDistance >= U(0);
    const U reach = reachesAny ? m_maxDistance + U(2) : U(0);
    const std::int32_t w = rects.state.width(), h = rects.state.height();
    BandPass pass{*this,   band,    run,     *lease.scratch, rects, w, h, static_cast<std::ptrdiff_t>(w) + 2,
                  nullptr, nullptr, nullptr, reach * reach};
    pass.prepareScratch();

    // Phase 1: the crossing cells and their segments, in walk order; each
    // offers its segment to its four corners when the forward pass reaches them.
    ContourProgress<Run> contourProgress(run, static_cast<std::int64_t>(std::max(rects.contour.height(), 1)) *
                                                  kUnitsPerContourRow);
    if (reachesAny)
        withBadAllocation([&] {
            collectContour(copy, m_threshold, rects.contour, &contourProgress, pass.scratch.segments,
                           pass.scratch.cells);
        });
    contourProgress.finish();

    withBadAllocation([&] {
        pass.forwardPass();
        pass.backwardPass();
    });
}

template <class T, class U> void DistanceTransform<T, U>::farBand(const Rect& band, Run& run) {
    const SingleChannelImage<T>& copy = *m_maskCopy;
    const Rect& copyBounds = copy.bounds();
    const Rect& target = m_targetRect;
    const U threshold = m_threshold;
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
        run.reportFar();
        run.abortTester.checkAbort();
        const std::uint64_t* reached =
            run.reached.data() + static_cast<std::size_t>(y - target.top) * run.reachedWords;
        const bool rowInCopy = y >= copyBounds.top && y < copyBounds.bottom;
        const T* copyRow = rowInCopy ? copy.rowPtr(y) : nullptr;
        const std::int32_t copyLeft = copyBounds.left;
        // The columns whose samples the copy holds; 0 elsewhere.
        const std::int32_t inFrom = rowInCopy ? std::max(band.left, copyBounds.left) : band.right;
        const std::int32_t inTo = rowInCopy ? std::min(band.right, copyBounds.right) : band.right;
        auto far = [&](std::int32_t x, T v) {
            const IntPoint pixel{x, y};
            if (static_cast<U>(v) >= threshold)
                setFarInside(pixel);
            else
                setFarOutside(pixel);
        };
        for (std::int32_t x = band.left; x < band.right;) {
            // One word of marks at a time; most words have none set.
            const auto bit = static_cast<std::size_t>(x - target.left);
            const std::uint64_t word = reached[bit / 64] >> (bit % 64);
            const std::int32_t end =
                std::min<std::int32_t>(band.right, x + static_cast<std::int32_t>(64 - bit % 64));
            if (word == 0 && x >= inFrom && end <= inTo) {
                for (; x < end; ++x)
                    far(x, copyRow[x - copyLeft]);
                continue;
            }
            for (std::uint64_t marks = word; x < end; ++x, marks >>= 1)
                if (!(marks & 1))
                    far(x, x >= inFrom && x < inTo ? copyRow[x - copyLeft] : T(0));
        }
        run.farDone.fetch_add(1, std::memory_order_relaxed);
    }
}

template <class T, class U>
void DistanceTransform<T, U>::compute(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    Run run(abortTester, sink, m_scratchStore.get());
    const RectList bandList = bands();
    const std::int32_t margin = windowMargin(m_maxDistance);
    for (const Rect& band : bandList) {
        const BandRects r = bandRects(band, margin, m_maskBounds, m_maskCopy->bounds());
        run.contourTotal += static_cast<std::int64_t>(std::max(r.contour.height(), 1)) * kUnitsPerContourRow;
        run.passTotal += static_cast<std::int64_t>(r.state.height()) + (r.state.bottom - band.top);
        run.farTotal += band.height();
    }
    withBadAllocation([&] {
        if (m_targetRect.isEmpty())
            return;
        run.reachedWords = (static_cast<std::size_t>(m_targetRect.width()) + 63) / 64;
        run.reached.assign(run.reachedWords * static_cast<std::size_t>(m_targetRect.height()), 0);
    });

    // Every setDistance comes before the first far hook, on one thread or many.
    auto forEachBand = [&](const ParallelParts::PartFunction& fn) {
        if (m_concurrentHooks) {
            ParallelParts::forEachRect(bandList, fn);
        } else {
            for (const Rect& band : bandList)
                fn(band);
        }
    };
    forEachBand([&](const Rect& band) { computeBand(band, run); });
    if (!m_concurrentHooks) {
        forEachBand([&](const Rect& band) { farBand(band, run); });
        return;
    }
    // The far pass repeats no margin, so it can take thinner strips, which
    // share out better over the threads.
    const RectList strips = withBadAllocation([&] {
        RectList out;
        for (const Rect& band : bandList)
            for (std::int64_t top = band.top; top < band.bottom; top += kFarRows)
                out.emplace_back(
                    band.left, static_cast<std::int32_t>(top), band.right,
                    static_cast<std::int32_t>(std::min<std::int64_t>(band.bottom, top + kFarRows)));
        return out;
    });
    ParallelParts::forEachRect(strips, [&](const Rect& strip) { farBand(strip, run); });
}

template class DistanceTransform<uchar, float>;
template class DistanceTransform<ushort, float>;
template class DistanceTransform<uchar, double>;
template class DistanceTransform<ushort, double>;
template class DistanceTransform<float, double>;

} // namespace lustrane
