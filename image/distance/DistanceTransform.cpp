#include "image/distance/DistanceTransform.h"

#include "image/BadAllocation.h"
#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/edges/ContourIterator.h"
#include "image/geometry/IndexRanges.h"
#include "image/simd/CpuLevel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <new>
#include <type_traits>

#include <immintrin.h>

namespace lustrane {

namespace {

constexpr std::int32_t kNoSite = -1;
// The rows of one part of the row pass, and the columns of one part of the
// column pass; neither depends on the thread count.
constexpr std::int32_t kStripRows = 32;
constexpr std::int32_t kColumnBlock = 256;
constexpr std::int32_t kContourStripRows = 256;
constexpr std::int32_t kFarRows = 64;
constexpr std::int64_t kUnitsPerContourRow = 1024;
constexpr std::size_t kParallelCopyBytes = std::size_t(4) << 20;
// Less work than this runs on the calling thread alone.
constexpr std::int64_t kParallelPixels = std::int64_t(1) << 16;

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

// The segments of one cell's neighbourhood, four at a time; a short last pack
// repeats its last segment, which changes no choice.
struct SegmentPack {
    double x2[4], y2[4], ex[4], ey[4], length[4], cell[4];
};

// Lanes take (d, cell) where it comes before (best, bestCell): the nearer, of equals the earlier cell.
__attribute__((target("avx2"), always_inline)) inline void keepBetter(__m256d& best, __m256d& bestCell, __m256d d,
                                                                    __m256d cell) {
    const __m256d better = _mm256_or_pd(
        _mm256_cmp_pd(d, best, _CMP_LT_OQ),
        _mm256_and_pd(_mm256_cmp_pd(d, best, _CMP_EQ_OQ), _mm256_cmp_pd(cell, bestCell, _CMP_LT_OQ)));
    best = _mm256_blendv_pd(best, d, better);
    bestCell = _mm256_blendv_pd(bestCell, cell, better);
}

// Keeps (distance, site) or takes the nearest of the segments of the packs to
// pixel (px, py), by distance and then by cell: distanceSquared's very
// operations, four segments at a time.
__attribute__((target("avx2"), always_inline)) inline void bestOfPacks(double px, double py, const SegmentPack* p,
                                                                      const SegmentPack* end, std::int32_t& site,
                                                                      double& distance) {
    const __m256d x = _mm256_set1_pd(px), y = _mm256_set1_pd(py), zero = _mm256_setzero_pd();
    __m256d best = _mm256_set1_pd(distance);
    __m256d bestCell = _mm256_set1_pd(static_cast<double>(site));
    for (; p < end; ++p) {
        const __m256d x2 = _mm256_loadu_pd(p->x2), y2 = _mm256_loadu_pd(p->y2);
        const __m256d ex = _mm256_loadu_pd(p->ex), ey = _mm256_loadu_pd(p->ey);
        __m256d u = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(x, x2), ex), _mm256_mul_pd(_mm256_sub_pd(y, y2), ey));
        u = _mm256_min_pd(_mm256_max_pd(u, zero), _mm256_loadu_pd(p->length));
        const __m256d dx = _mm256_sub_pd(x, _mm256_add_pd(x2, _mm256_mul_pd(u, ex)));
        const __m256d dy = _mm256_sub_pd(y, _mm256_add_pd(y2, _mm256_mul_pd(u, ey)));
        const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        keepBetter(best, bestCell, d, _mm256_loadu_pd(p->cell));
    }
    // The best of the four lanes, by the same order.
    keepBetter(best, bestCell, _mm256_permute_pd(best, 5), _mm256_permute_pd(bestCell, 5));
    keepBetter(best, bestCell, _mm256_permute2f128_pd(best, best, 1), _mm256_permute2f128_pd(bestCell, bestCell, 1));
    site = static_cast<std::int32_t>(_mm_cvtsd_f64(_mm256_castpd256_pd128(bestCell)));
    distance = _mm_cvtsd_f64(_mm256_castpd256_pd128(best));
}

// The float transform's packs: eight segments at a time, the cells as integers.
struct SegmentPack8 {
    float x2[8], y2[8], ex[8], ey[8], length[8];
    std::int32_t cell[8];
};

// keepBetter for eight float lanes.
__attribute__((target("avx2"), always_inline)) inline void keepBetter8(__m256& best, __m256i& bestCell, __m256 d,
                                                                     __m256i cell) {
    const __m256 nearer = _mm256_cmp_ps(d, best, _CMP_LT_OQ);
    const __m256 equal = _mm256_cmp_ps(d, best, _CMP_EQ_OQ);
    const __m256 earlier = _mm256_castsi256_ps(_mm256_cmpgt_epi32(bestCell, cell));
    const __m256 better = _mm256_or_ps(nearer, _mm256_and_ps(equal, earlier));
    best = _mm256_blendv_ps(best, d, better);
    bestCell = _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(bestCell), _mm256_castsi256_ps(cell), better));
}

// bestOfPacks for float distances: distanceSquared's very operations, eight segments at a time.
__attribute__((target("avx2"), always_inline)) inline void bestOfPacks8(float px, float py, const SegmentPack8* p,
                                                                       const SegmentPack8* end, std::int32_t& site,
                                                                       float& distance) {
    const __m256 x = _mm256_set1_ps(px), y = _mm256_set1_ps(py), zero = _mm256_setzero_ps();
    __m256 best = _mm256_set1_ps(distance);
    __m256i bestCell = _mm256_set1_epi32(site);
    for (; p < end; ++p) {
        const __m256 x2 = _mm256_loadu_ps(p->x2), y2 = _mm256_loadu_ps(p->y2);
        const __m256 ex = _mm256_loadu_ps(p->ex), ey = _mm256_loadu_ps(p->ey);
        __m256 u = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(x, x2), ex), _mm256_mul_ps(_mm256_sub_ps(y, y2), ey));
        u = _mm256_min_ps(_mm256_max_ps(u, zero), _mm256_loadu_ps(p->length));
        const __m256 dx = _mm256_sub_ps(x, _mm256_add_ps(x2, _mm256_mul_ps(u, ex)));
        const __m256 dy = _mm256_sub_ps(y, _mm256_add_ps(y2, _mm256_mul_ps(u, ey)));
        const __m256 d = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        keepBetter8(best, bestCell, d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p->cell)));
    }
    // The best of the eight lanes, by the same order.
    keepBetter8(best, bestCell, _mm256_permute_ps(best, 0xb1),
                _mm256_castps_si256(_mm256_permute_ps(_mm256_castsi256_ps(bestCell), 0xb1)));
    keepBetter8(best, bestCell, _mm256_permute_ps(best, 0x4e),
                _mm256_castps_si256(_mm256_permute_ps(_mm256_castsi256_ps(bestCell), 0x4e)));
    keepBetter8(best, bestCell, _mm256_permute2f128_ps(best, best, 1), _mm256_permute2f128_si256(bestCell, bestCell, 1));
    site = _mm256_cvtsi256_si32(bestCell);
    distance = _mm256_cvtss_f32(best);
}

// Three rows of choices about a row of pixels, with the cells' coordinates,
// and the coordinates of the cells of each pixel's own nearest ends (far off
// for none).
struct ChoiceRows {
    const std::int32_t* cell[3];
    const std::int32_t* x[3];
    const std::int32_t* y[3];
    const std::int32_t* endX[2];
    const std::int32_t* endY[2];
};

// Lanes where a and b lie at most one apart.
__attribute__((target("avx2"), always_inline)) inline __m256i withinOne(__m256i a, __m256i b) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(2), _mm256_abs_epi32(_mm256_sub_epi32(a, b)));
}

// Whether the eight cells from p on are all none: beyond a small reach most
// pixels have none, and runs of them are passed over eight at a time.
static_assert(kNoSite == -1, "all bits set, so that none survives an and");
LUSTRANE_HOT bool noneOf8(const std::int32_t* p) {
    std::int32_t all = kNoSite;
    for (int k = 0; k < 8; ++k)
        all &= p[k];
    return all == kNoSite;
}

// The coordinates of the eight cells from cell on, far for none.
__attribute__((target("avx2"))) void coordinatesOf8(const std::int32_t* cell, const std::int32_t* cx,
                                                    const std::int32_t* cy, std::int32_t far, std::int32_t* x,
                                                    std::int32_t* y) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cell));
    const __m256i some =
        _mm256_xor_si256(_mm256_cmpeq_epi32(c, _mm256_set1_epi32(kNoSite)), _mm256_set1_epi32(-1));
    const __m256i none = _mm256_set1_epi32(far);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), _mm256_mask_i32gather_epi32(none, cx, c, some, 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_mask_i32gather_epi32(none, cy, c, some, 4));
}

// Whether the pixels i … i + 7 and their neighbours all chose none, as
// beyond a small reach mostly: then each keeps its own choice, none.
__attribute__((target("avx2"))) bool noneAbout8(const ChoiceRows& rows, std::size_t i) {
    const __m256i none = _mm256_set1_epi32(kNoSite);
    __m256i all = _mm256_set1_epi32(-1);
    for (int r = 0; r < 3; ++r)
        for (const std::size_t k : {i - 1, i + 1}) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.cell[r] + k));
            all = _mm256_and_si256(all, _mm256_cmpeq_epi32(c, none));
        }
    return _mm256_movemask_ps(_mm256_castsi256_ps(all)) == 0xff;
}

// For each of the pixels i … i + 7, a bit for each neighbour (rows above, at
// and below, left to right, the pixel itself left out) that chose a cell other
// than none, the pixel's own choice, or one about the pixel's own nearest
// ends, whose segments its own choice weighed already. Gives whether any has one.
__attribute__((target("avx2"))) bool unsettledOf8(const ChoiceRows& rows, std::size_t i, std::uint8_t* bits) {
    const __m256i none = _mm256_set1_epi32(kNoSite);
    const __m256i site = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.cell[1] + i));
    __m256i ends[4];
    for (int e = 0; e < 2; ++e) {
        ends[2 * e] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.endX[e] + i));
        ends[2 * e + 1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.endY[e] + i));
    }
    int masks[8];
    int any = 0, o = 0;
    for (int r = 0; r < 3; ++r)
        for (std::size_t k = i - 1; k <= i + 1; ++k) {
            if (r == 1 && k == i)
                continue;
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.cell[r] + k));
            const __m256i cx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.x[r] + k));
            const __m256i cy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.y[r] + k));
            const __m256i lost = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi32(c, none), _mm256_cmpeq_epi32(c, site)),
                _mm256_or_si256(_mm256_and_si256(withinOne(cx, ends[0]), withinOne(cy, ends[1])),
                                _mm256_and_si256(withinOne(cx, ends[2]), withinOne(cy, ends[3]))));
            masks[o] = ~_mm256_movemask_ps(_mm256_castsi256_ps(lost)) & 0xff;
            any |= masks[o++];
        }
    if (any == 0)
        return false;
    for (int j = 0; j < 8; ++j) {
        int b = 0;
        for (int n = 0; n < 8; ++n)
            b |= (masks[n] >> j & 1) << n;
        bits[j] = static_cast<std::uint8_t>(b);
    }
    return true;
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

// Each cell's neighbourhood in groups of Lanes segments, the groups of cell c from packStart[c];
// a short group repeats its last segment, which cannot change a choice.
template <std::uint32_t Lanes, class Segments, class Pack>
void fillPacks(const Segments& segments, const std::vector<std::int32_t>& about,
               const std::vector<std::uint32_t>& aboutStart, std::vector<std::uint32_t>& packStart,
               std::vector<Pack>& packs) {
    const std::size_t n = segments.size();
    packStart.assign(n + 1, 0);
    packs.clear();
    packs.reserve(about.size() * 2 / Lanes + n);
    for (std::size_t c = 0; c < n; ++c) {
        const std::uint32_t b = aboutStart[c], e = aboutStart[c + 1];
        for (std::uint32_t at = b; at < e; at += Lanes) {
            Pack p;
            for (std::uint32_t j = 0; j < Lanes; ++j) {
                const std::int32_t k = about[std::min(at + j, e - 1)];
                const auto& s = segments[static_cast<std::size_t>(k)];
                p.x2[j] = s.x2;
                p.y2[j] = s.y2;
                p.ex[j] = s.ex;
                p.ey[j] = s.ey;
                p.length[j] = s.length;
                p.cell[j] = k;
            }
            packs.push_back(p);
        }
        packStart[c + 1] = static_cast<std::uint32_t>(packs.size());
    }
}

} // namespace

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
    RectList out;
    if (t.isEmpty())
        return out;
    for (std::int64_t top = t.top; top < t.bottom; top += kStripRows)
        out.emplace_back(t.left, static_cast<std::int32_t>(top), t.right,
                         static_cast<std::int32_t>(std::min<std::int64_t>(t.bottom, top + kStripRows)));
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

// The crossing cells of a rectangle in walk order, each row's cells found
// through where the row begins.
template <class U> struct CellRows {
    std::vector<Segment<U>> segments;
    std::vector<std::int32_t> cellX;
    std::vector<std::size_t> rowStart; // rows top … bottom, one more entry than rows
    std::int32_t top = 0, bottom = 0;

    // The cells of row y whose x lies in [from, to].
    std::pair<std::size_t, std::size_t> cellsOf(std::int32_t y, std::int32_t from, std::int32_t to) const {
        if (y < top || y >= bottom)
            return {0, 0};
        const auto row = static_cast<std::size_t>(y - top);
        const auto b = cellX.begin() + static_cast<std::ptrdiff_t>(rowStart[row]);
        const auto e = cellX.begin() + static_cast<std::ptrdiff_t>(rowStart[row + 1]);
        const auto first = std::lower_bound(b, e, from);
        const auto last = std::upper_bound(first, e, to);
        return {static_cast<std::size_t>(first - cellX.begin()), static_cast<std::size_t>(last - cellX.begin())};
    }
};

// Runs fn over parts, on all threads when allowed and worth it.
void forEachOf(const RectList& parts, bool parallel, const ParallelParts::PartFunction& fn) {
    if (parallel && parts.size() > 1) {
        ParallelParts::forEachRect(parts, fn);
        return;
    }
    for (const Rect& part : parts)
        fn(part);
}

// The parts in bit-reversed order of their index: every prefix spreads over all of them.
RectList spreadOut(const RectList& parts) {
    std::size_t span = 1;
    int bits = 0;
    while (span < parts.size()) {
        span <<= 1;
        ++bits;
    }
    RectList out;
    out.reserve(parts.size());
    for (std::size_t k = 0; k < span; ++k) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((k >> b) & 1) << (bits - 1 - b);
        if (r < parts.size())
            out.push_back(parts[r]);
    }
    return out;
}

RectList rowStrips(const Rect& r, std::int32_t rows) {
    RectList out;
    for (std::int64_t top = r.top; top < r.bottom; top += rows)
        out.emplace_back(r.left, static_cast<std::int32_t>(top), r.right,
                         static_cast<std::int32_t>(std::min<std::int64_t>(r.bottom, top + rows)));
    return out;
}

} // namespace

// What the parts of one compute share: the reached marks of the target and
// the progress counters, which rise whatever order the parts run in.
template <class T, class U> struct DistanceTransform<T, U>::Run {
    Run(const AbortTester& tester, ProgressUpdateSink* sink) : abortTester(tester), progress(sink) {}

    void reportWork() {
        progress.report(0.3 * share(contourDone.load(std::memory_order_relaxed), contourTotal) +
                        0.3 * share(passDone.load(std::memory_order_relaxed), passTotal));
    }
    void reportFar() {
        progress.report(0.6 + 0.4 * share(farDone.load(std::memory_order_relaxed), farTotal));
    }

    const AbortTester& abortTester;
    ParallelProgress progress;
    bool parallel = false;
    // One bit per target pixel, each row in whole words, written by the strip that owns the row.
    std::vector<std::uint64_t> reached;
    std::size_t reachedWords = 0;
    std::int64_t contourTotal = 0;
    std::int64_t passTotal = 0;
    std::int64_t farTotal = 0;
    std::atomic<std::int64_t> contourDone{0};
    std::atomic<std::int64_t> passDone{0};
    std::atomic<std::int64_t> farDone{0};
};

template <class T, class U> struct DistanceTransform<T, U>::ScratchStore {
    std::mutex mutex;
    std::vector<std::vector<std::int32_t>> spare; // column pass results, the largest last
};

template <class T, class U>
std::shared_ptr<typename DistanceTransform<T, U>::ScratchStore> DistanceTransform<T, U>::makeScratchStore() {
    return std::make_shared<ScratchStore>();
}

// Contour points on the lines of the pixel grid, by line: the crossings on
// vertical lines (x whole, by column, positions along y) or on horizontal ones
// (y whole, by row, positions along x), each with its cell.
template <class U> struct SiteLines {
    std::int32_t first = 0;         // the first line's coordinate
    std::vector<std::size_t> start; // where each line's sites begin, one more entry than lines
    std::vector<U> position;        // sorted along each line
    std::vector<std::int32_t> cell;
    std::int32_t count() const { return static_cast<std::int32_t>(start.size()) - 1; }
};

// Sorts (line, position, cell) triples into lines [first, first + n).
template <class U>
void buildLines(SiteLines<U>& lines, std::int32_t first, std::int32_t n,
                const std::vector<std::pair<std::int32_t, std::pair<U, std::int32_t>>>& sites) {
    lines.first = first;
    lines.start.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const auto& site : sites)
        ++lines.start[static_cast<std::size_t>(site.first - first) + 1];
    std::partial_sum(lines.start.begin(), lines.start.end(), lines.start.begin());
    std::vector<std::size_t> fill(lines.start.begin(), lines.start.end() - 1);
    lines.position.resize(sites.size());
    lines.cell.resize(sites.size());
    for (const auto& site : sites) {
        const std::size_t k = fill[static_cast<std::size_t>(site.first - first)]++;
        lines.position[k] = site.second.first;
        lines.cell[k] = site.second.second;
    }
    for (std::int32_t l = 0; l < n; ++l) {
        const std::size_t b = lines.start[static_cast<std::size_t>(l)], e = lines.start[static_cast<std::size_t>(l) + 1];
        if (e - b < 2 || std::is_sorted(lines.position.begin() + static_cast<std::ptrdiff_t>(b),
                                        lines.position.begin() + static_cast<std::ptrdiff_t>(e)))
            continue;
        std::vector<std::pair<U, std::int32_t>> line;
        for (std::size_t k = b; k < e; ++k)
            line.emplace_back(lines.position[k], lines.cell[k]);
        std::sort(line.begin(), line.end());
        for (std::size_t k = b; k < e; ++k) {
            lines.position[k] = line[k - b].first;
            lines.cell[k] = line[k - b].second;
        }
    }
}

// An exact transform to the sites of some lines, across them: for every pixel
// of a run of lanes crossing the lines, the site nearest to it. A lane is a
// pixel row for sites on columns, a pixel column for sites on rows. Each
// line's nearest site to the lane, then the lower envelope of their
// parabolas along the lane.
template <class U> class LaneSweep {
public:
    LaneSweep(const SiteLines<U>& lines, U reach) : m_lines(lines), m_reach(static_cast<double>(reach)) {
        const auto n = static_cast<std::size_t>(std::max(lines.count(), 0));
        m_next.resize(n);
        m_hull.resize(n);
        m_wake.assign(n, std::numeric_limits<double>::lowest());
    }
    // Lanes must come in increasing order after the first.
    void start(std::int32_t lane) {
        for (std::int32_t l = 0; l < m_lines.count(); ++l) {
            const auto b = m_lines.position.begin() + static_cast<std::ptrdiff_t>(m_lines.start[std::size_t(l)]);
            const auto e = m_lines.position.begin() + static_cast<std::ptrdiff_t>(m_lines.start[std::size_t(l) + 1]);
            m_next[std::size_t(l)] = static_cast<std::size_t>(std::lower_bound(b, e, static_cast<U>(lane)) -
                                                             m_lines.position.begin());
        }
        std::fill(m_wake.begin(), m_wake.end(), std::numeric_limits<double>::lowest());
    }
    // The cell of the nearest site of every pixel from..to-1 along the lane, or kNoSite beyond the reach.
    void nearest(std::int32_t lane, std::int32_t from, std::int32_t to, std::int32_t* out);

private:
    // One parabola of the lower envelope: its line, where it starts to lead,
    // its squared distance across the lanes, and its site's cell.
    struct Parabola {
        double v, z, f;
        std::int32_t site;
    };
    const SiteLines<U>& m_lines;
    double m_reach;
    std::vector<std::size_t> m_next; // per line: the first site at or after the lane
    std::vector<Parabola> m_hull;    // room for every line
    // Per line: a lane before which none of its sites is within the reach.
    std::vector<double> m_wake;
    void fillReached(std::size_t n, std::int32_t from, std::int32_t to, std::int32_t* out) const;
};

template <class U>
void LaneSweep<U>::nearest(std::int32_t lane, std::int32_t from, std::int32_t to, std::int32_t* out) {
    const U at = static_cast<U>(lane);
    const std::size_t* const start = m_lines.start.data();
    const U* const position = m_lines.position.data();
    const std::int32_t* const cell = m_lines.cell.data();
    std::size_t* const next = m_next.data();
    Parabola* const hull = m_hull.data();
    std::size_t n = 0;
    const std::int32_t lines = m_lines.count();
    double* const wake = m_wake.data();
    const double lanePosition = static_cast<double>(at);
    for (std::int32_t l = 0; l < lines; ++l) {
        if (lanePosition < wake[l])
            continue;
        const std::size_t b = start[l], e = start[l + 1];
        std::size_t k = next[l];
        while (k < e && position[k] < at)
            ++k;
        next[l] = k;
        // The nearer of the sites either side; of equals the one before.
        double g = std::numeric_limits<double>::infinity();
        std::int32_t site = kNoSite;
        if (k > b) {
            g = static_cast<double>(at) - static_cast<double>(position[k - 1]);
            site = cell[k - 1];
        }
        if (k < e && static_cast<double>(position[k]) - static_cast<double>(at) < g) {
            g = static_cast<double>(position[k]) - static_cast<double>(at);
            site = cell[k];
        }
        if (!(g <= m_reach)) {
            // The site behind only draws away; the one ahead comes within the
            // reach no sooner than this lane (a lane early, for the rounding).
            wake[l] = k < e ? std::floor(static_cast<double>(position[k]) - m_reach) - 1.0
                            : std::numeric_limits<double>::infinity();
            continue;
        }
        const double q = m_lines.first + l, fq = g * g;
        double s = -std::numeric_limits<double>::infinity();
        while (n > 0) {
            const Parabola& last = hull[n - 1];
            s = ((fq + q * q) - (last.f + last.v * last.v)) / (2.0 * (q - last.v));
            if (s > last.z)
                break;
            --n;
            s = -std::numeric_limits<double>::infinity();
        }
        hull[n++] = Parabola{q, s, fq, site};
    }
    fillReached(n, from, to, out);
}

// The first whole pixel at or after z, z first held within from..to (whole).
inline std::int32_t ceilWithin(double z, double from, double to) {
    const double c = std::min(to, std::max(from, z));
    const auto t = static_cast<std::int32_t>(c);
    return t < c ? t + 1 : t;
}

// Writes the lane's pixels from the n parabolas of the envelope: each
// parabola's site where it leads and lies within the reach, else kNoSite.
// Over a long lead only the pixels about the parabola's line are weighed, a
// pixel early and late for the rounding; the others lie beyond the reach.
template <class U>
void LaneSweep<U>::fillReached(std::size_t n, std::int32_t from, std::int32_t to, std::int32_t* out) const {
    std::fill(out, out + (to - from), kNoSite);
    const double reachSquared = m_reach * m_reach;
    const Parabola* const hull = m_hull.data();
    const auto lowest = static_cast<double>(from), highest = static_cast<double>(to);
    // Most parabolas lead a pixel or two: bounding the pixels by the reach pays only over a longer lead.
    constexpr std::int32_t kShortLead = 8;
    // The pixels p that parabola k leads: hull[k].z <= p < hull[k + 1].z, within from..to.
    std::int32_t lead = from;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t lo = lead;
        lead = k + 1 < n ? ceilWithin(hull[k + 1].z, lowest, highest) : to;
        std::int32_t first = lo, last = std::max(lead, lo);
        if (last - first > kShortLead) {
            const double half = std::sqrt(std::max(reachSquared - hull[k].f, 0.0));
            // lowest and highest first: without a reach, a line without sites gives NaN bounds.
            first = std::max(first,
                             static_cast<std::int32_t>(std::max(lowest, std::floor(hull[k].v - half) - 1.0)));
            last = std::min(last,
                            static_cast<std::int32_t>(std::min(highest, std::ceil(hull[k].v + half) + 2.0)));
        }
        for (std::int32_t p = first; p < last; ++p) {
            const double d = p - hull[k].v;
            if (d * d + hull[k].f <= reachSquared)
                out[p - from] = hull[k].site;
        }
    }
}

// The passes of one compute. Every segment's ends lie on the lines of the
// pixel grid; two exact transforms, one to the ends on vertical lines and one
// to those on horizontal lines, give each pixel its nearest segment end. The
// segments of the cells about those ends, then those the pixel's neighbours
// chose, give its nearest segment.
template <class T, class U> struct DistanceTransform<T, U>::Passes {
    Passes(DistanceTransform& t, Run& r) : transform(t), run(r) {}

    DistanceTransform& transform;
    Run& run;
    Rect contourRect; // the cells walked
    Rect computed;    // the pixels that choose a segment: the target and a ring about it
    U maxDistance = 0;
    U reach = 0; // no segment nearer than this lies beyond a site this far
    CellRows<U> cells;
    std::vector<std::int32_t> cellY;
    SiteLines<U> onColumns, onRows;
    std::vector<std::int32_t> rowSites; // per computed pixel: the cell of its nearest end on a row

    void collect();
    void makeSites();
    void rowSitePass(const Rect& columns);
    // A cell's neighbourhood, read in place from about.
    struct Neighbourhood {
        std::int32_t around = kNoSite - 1;
        int count = 0;
        const std::int32_t* cells = nullptr;
    };
    std::vector<std::uint32_t> aboutStart; // per cell, where its neighbourhood begins in about
    std::vector<std::int32_t> about;
    void findNeighbourhoods();
    // The neighbourhoods again as packs of segments, for the vector path.
    std::vector<SegmentPack> packs;
    std::vector<SegmentPack8> floatPacks;
    std::vector<std::uint32_t> packStart; // per cell, where its packs begin
    bool packed = false;
    void makePacks();
    void chooseRowPacked(std::int32_t y, const std::int32_t* onColumn, const std::int32_t* onRow,
                         std::int32_t* site, U* distance) const;
    // Per cell, the box of the cells about it.
    struct Box {
        double left, right, top, bottom;
    };
    std::vector<Box> boxes;
    void cellsAbout(std::int32_t around, Neighbourhood& out) const;
    void refine(std::int32_t x, std::int32_t y, const std::int32_t* cells, int count, std::int32_t& site,
                U& distance) const;
    void strip(const Rect& rows);
    // One row of the strip: the choices of the rows above, at and below it, and
    // the row's own distances and nearest ends.
    struct Row {
        const std::int32_t *up, *own, *down;
        const U* ownDistance;
        const std::int32_t *ownColumn, *ownRow;
    };
    std::int32_t bestOfNeighbours(const Row& row, std::size_t i, std::int32_t y) const;
    std::int32_t bestOfUnsettled(const Row& row, std::size_t i, std::int32_t y, unsigned bits) const;
    void chooseRow(std::int32_t y, LaneSweep<U>& sweep, std::int32_t* onColumn, std::int32_t* site, U* distance);
    void reportRow(std::int32_t y, const std::int32_t* site);
};

// The contour walk in strips of rows, on all threads; the strips' cells joined in walk order.
template <class T, class U> void DistanceTransform<T, U>::Passes::collect() {
    const SingleChannelImage<T>& copy = *transform.m_maskCopy;
    const RectList strips = rowStrips(contourRect, kContourStripRows);
    std::vector<std::vector<Segment<U>>> segments(strips.size());
    std::vector<std::vector<IntPoint>> at(strips.size());
    forEachOf(strips, run.parallel, [&](const Rect& strip) {
        const auto k = static_cast<std::size_t>((strip.top - contourRect.top) / kContourStripRows);
        ContourProgress<Run> progress(run, static_cast<std::int64_t>(strip.height()) * kUnitsPerContourRow);
        withBadAllocation(
            [&] { collectContour(copy, transform.m_threshold, strip, &progress, segments[k], at[k]); });
        progress.finish();
    });
    // The walk starts a row early at the copy's top edge.
    cells.top = contourRect.top - 1;
    cells.bottom = contourRect.bottom;
    withBadAllocation([&] {
        cells.rowStart.assign(static_cast<std::size_t>(cells.bottom - cells.top) + 1, 0);
        for (std::size_t k = 0; k < strips.size(); ++k) {
            cells.segments.insert(cells.segments.end(), segments[k].begin(), segments[k].end());
            for (const IntPoint& p : at[k]) {
                cells.cellX.push_back(p.x);
                cellY.push_back(p.y);
                ++cells.rowStart[static_cast<std::size_t>(p.y - cells.top) + 1];
            }
        }
        std::partial_sum(cells.rowStart.begin(), cells.rowStart.end(), cells.rowStart.begin());
        makeSites();
        findNeighbourhoods();
        makePacks();
    });
}

// Each segment's two ends, on the lines they lie on.
template <class T, class U> void DistanceTransform<T, U>::Passes::makeSites() {
    std::vector<std::pair<std::int32_t, std::pair<U, std::int32_t>>> columnSites, rowSiteList;
    columnSites.reserve(cells.segments.size() * 2);
    rowSiteList.reserve(cells.segments.size() * 2);
    for (std::size_t k = 0; k < cells.segments.size(); ++k) {
        const Segment<U>& s = cells.segments[k];
        const U top = static_cast<U>(cellY[k]);
        const auto cell = static_cast<std::int32_t>(k);
        for (const auto& [x, y] : {std::pair<U, U>{s.x1, s.y1}, std::pair<U, U>{s.x2, s.y2}}) {
            // An end on a cell's top or bottom lies on a row, else on its left or right on a column.
            if (y == top || y == top + 1)
                rowSiteList.push_back({static_cast<std::int32_t>(y), {x, cell}});
            else
                columnSites.push_back({static_cast<std::int32_t>(std::lround(static_cast<double>(x))), {y, cell}});
        }
    }
    const Rect lines = contourRect.inflated(2);
    buildLines(onColumns, lines.left, lines.width(), columnSites);
    buildLines(onRows, lines.top, lines.height(), rowSiteList);
}

// The nearest end on a row of every computed pixel, a strip of columns at a time.
template <class T, class U> void DistanceTransform<T, U>::Passes::rowSitePass(const Rect& columns) {
    run.abortTester.checkAbort();
    LaneSweep<U> sweep(onRows, reach);
    // A few columns' lanes at a time, written out row by row: whole cache
    // lines, rather than one value per row and page for every column.
    constexpr std::int32_t kLanes = 16;
    const auto height = static_cast<std::size_t>(computed.height());
    std::vector<std::int32_t> lanes;
    withBadAllocation([&] { lanes.resize(height * kLanes); });
    const auto stride = static_cast<std::size_t>(computed.width());
    sweep.start(columns.left);
    for (std::int32_t x0 = columns.left; x0 < columns.right; x0 += kLanes) {
        const std::int32_t n = std::min(kLanes, columns.right - x0);
        for (std::int32_t k = 0; k < n; ++k)
            sweep.nearest(x0 + k, computed.top, computed.bottom, lanes.data() + std::size_t(k) * height);
        std::int32_t* out = rowSites.data() + static_cast<std::size_t>(x0 - computed.left);
        for (std::size_t j = 0; j < height; ++j, out += stride)
            for (std::int32_t k = 0; k < n; ++k)
                out[k] = lanes[std::size_t(k) * height + j];
    }
    run.passDone.fetch_add(1, std::memory_order_relaxed);
    run.reportWork();
}

// The cells about the cell around: its own and its eight neighbours. Neighbouring
// pixels mostly share their nearest end, so the last list is kept.
template <class T, class U>
void DistanceTransform<T, U>::Passes::cellsAbout(std::int32_t around, Neighbourhood& out) const {
    if (around == out.around)
        return;
    out.around = around;
    out.count = 0;
    if (around == kNoSite)
        return;
    const auto a = static_cast<std::size_t>(around);
    out.cells = about.data() + aboutStart[a];
    out.count = static_cast<int>(aboutStart[a + 1] - aboutStart[a]);
}

// Every cell's neighbourhood, once.
template <class T, class U> void DistanceTransform<T, U>::Passes::findNeighbourhoods() {
    const std::size_t n = cells.segments.size();
    aboutStart.assign(n + 1, 0);
    about.clear();
    about.reserve(n * 4);
    for (std::size_t c = 0; c < n; ++c) {
        const std::int32_t cx = cells.cellX[c], cy = cellY[c];
        for (std::int32_t row = cy - 1; row <= cy + 1; ++row) {
            const auto [b, e] = cells.cellsOf(row, cx - 1, cx + 1);
            for (std::size_t k = b; k < e; ++k)
                about.push_back(static_cast<std::int32_t>(k));
        }
        aboutStart[c + 1] = static_cast<std::uint32_t>(about.size());
    }
}

template <class T, class U> void DistanceTransform<T, U>::Passes::makePacks() {
    if (!simd::allows(simd::CpuLevel::Avx2))
        return;
    if constexpr (std::is_same_v<U, double>) {
        const std::size_t n = cells.segments.size();
        boxes.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            const double x = cells.cellX[c], y = cellY[c];
            boxes[c] = Box{x - 1 - 1e-3, x + 2 + 1e-3, y - 1 - 1e-3, y + 2 + 1e-3};
        }
        fillPacks<4>(cells.segments, about, aboutStart, packStart, packs);
    } else {
        fillPacks<8>(cells.segments, about, aboutStart, packStart, floatPacks);
    }
    packed = true;
}

// chooseRow's choices from the packs: the same segments weighed, so the same
// choices. The neighbourhood of the nearest end on a row is passed over where
// no segment of its cells can come as near as the choice so far.
template <class T, class U>
__attribute__((target("avx2"))) void
DistanceTransform<T, U>::Passes::chooseRowPacked(std::int32_t y, const std::int32_t* onColumn, const std::int32_t* onRow,
                                                 std::int32_t* site, U* distance) const {
    if constexpr (std::is_same_v<U, double>) {
        const auto w = static_cast<std::size_t>(computed.width());
        const double py = static_cast<double>(y);
        const SegmentPack* const p = packs.data();
        for (std::size_t i = 0; i < w; ++i) {
            if (i + 8 <= w && noneOf8(onColumn + i) && noneOf8(onRow + i)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(site + i), _mm256_set1_epi32(kNoSite));
                const __m256d far = _mm256_set1_pd(std::numeric_limits<double>::infinity());
                _mm256_storeu_pd(distance + i, far);
                _mm256_storeu_pd(distance + i + 4, far);
                i += 7;
                continue;
            }
            const double px = static_cast<double>(computed.left + static_cast<std::int32_t>(i));
            std::int32_t first = onColumn[i], second = onRow[i] == first ? kNoSite : onRow[i];
            if (first == kNoSite)
                std::swap(first, second);
            site[i] = kNoSite;
            distance[i] = std::numeric_limits<U>::infinity();
            if (first == kNoSite)
                continue;
            bestOfPacks(px, py, p + packStart[first], p + packStart[first + 1], site[i], distance[i]);
            if (second == kNoSite)
                continue;
            // The box holds every segment of the cells, grown a little; a relative
            // margin far above the rounding of either distance.
            const Box& b = boxes[std::size_t(second)];
            const double dx = std::max(std::max(b.left - px, px - b.right), 0.0);
            const double dy = std::max(std::max(b.top - py, py - b.bottom), 0.0);
            if (!(dx * dx + dy * dy > distance[i] * (1.0 + 1e-9)))
                bestOfPacks(px, py, p + packStart[second], p + packStart[second + 1], site[i], distance[i]);
        }
    } else {
        // No box test here: float rounding outgrows its margin on large images.
        // The cells both neighbourhoods share are weighed twice, which changes no choice.
        const auto w = static_cast<std::size_t>(computed.width());
        const float py = static_cast<float>(y);
        const SegmentPack8* const p = floatPacks.data();
        for (std::size_t i = 0; i < w; ++i) {
            if (i + 8 <= w && noneOf8(onColumn + i) && noneOf8(onRow + i)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(site + i), _mm256_set1_epi32(kNoSite));
                _mm256_storeu_ps(distance + i, _mm256_set1_ps(std::numeric_limits<float>::infinity()));
                i += 7;
                continue;
            }
            const float px = static_cast<float>(computed.left + static_cast<std::int32_t>(i));
            std::int32_t first = onColumn[i], second = onRow[i] == first ? kNoSite : onRow[i];
            if (first == kNoSite)
                std::swap(first, second);
            site[i] = kNoSite;
            distance[i] = std::numeric_limits<U>::infinity();
            if (first == kNoSite)
                continue;
            bestOfPacks8(px, py, p + packStart[first], p + packStart[first + 1], site[i], distance[i]);
            if (second != kNoSite)
                bestOfPacks8(px, py, p + packStart[second], p + packStart[second + 1], site[i], distance[i]);
        }
    }
}

// The best segment for pixel (x, y) of a neighbourhood's cells. Of equals, the
// cell the walk met first.
template <class T, class U>
LUSTRANE_HOT void DistanceTransform<T, U>::Passes::refine(std::int32_t x, std::int32_t y, const std::int32_t* about,
                                                          int count, std::int32_t& site, U& distance) const {
    const U px = static_cast<U>(x), py = static_cast<U>(y);
    const Segment<U>* seg = cells.segments.data();
    std::int32_t s = site;
    U best = distance;
    // Without branches: which candidate wins is as good as random.
    for (int j = 0; j < count; ++j) {
        const std::int32_t k = about[j];
        const U d = distanceSquared(px, py, seg[k]);
        const bool better = d < best || (d == best && k < s);
        s = better ? k : s;
        best = better ? d : best;
    }
    site = s;
    distance = best;
}

// Every computed pixel's choice in row y from its nearest ends on a column and
// on a row: the cells about either, each measured once.
template <class T, class U>
void DistanceTransform<T, U>::Passes::chooseRow(std::int32_t y, LaneSweep<U>& sweep, std::int32_t* onColumn,
                                                std::int32_t* site, U* distance) {
    const auto w = static_cast<std::size_t>(computed.width());
    if (y < computed.top || y >= computed.bottom) {
        std::fill_n(site, w, kNoSite);
        return;
    }
    sweep.nearest(y, computed.left, computed.right, onColumn);
    const std::int32_t* onRow = rowSites.data() + static_cast<std::size_t>(y - computed.top) * w;
    if (packed) {
        chooseRowPacked(y, onColumn, onRow, site, distance);
        return;
    }
    Neighbourhood byColumn, byRow;
    // The cells about the nearest end on a row that are not about the one on a column.
    std::int32_t extra[9];
    int extraCount = 0;
    std::int32_t lastColumn = kNoSite - 1, lastRow = kNoSite - 1;
    for (std::size_t i = 0; i < w; ++i) {
        site[i] = kNoSite;
        distance[i] = std::numeric_limits<U>::infinity();
        if (onColumn[i] != lastColumn || onRow[i] != lastRow) {
            lastColumn = onColumn[i];
            lastRow = onRow[i];
            cellsAbout(lastColumn, byColumn);
            cellsAbout(lastRow, byRow);
            extraCount = 0;
            for (int j = 0; j < byRow.count; ++j) {
                const std::int32_t c = byRow.cells[j];
                bool shared = false;
                for (int k = 0; k < byColumn.count; ++k)
                    shared |= byColumn.cells[k] == c;
                if (!shared)
                    extra[extraCount++] = c;
            }
        }
        const std::int32_t x = computed.left + static_cast<std::int32_t>(i);
        refine(x, y, byColumn.cells, byColumn.count, site[i], distance[i]);
        refine(x, y, extra, extraCount, site[i], distance[i]);
    }
}

// The rows of one strip: each pixel takes the best of its own choice and its
// eight neighbours', then its row goes to the hooks.
template <class T, class U> void DistanceTransform<T, U>::Passes::strip(const Rect& rows) {
    const auto w = static_cast<std::size_t>(computed.width());
    std::vector<std::int32_t> sites, siteX, siteY, endX, endY;
    std::vector<U> distances;
    std::vector<std::int32_t> best, onColumn;
    const bool screen = simd::allows(simd::CpuLevel::Avx2);
    withBadAllocation([&] {
        sites.assign(3 * w, kNoSite);
        distances.assign(3 * w, U(0));
        best.assign(w, kNoSite);
        onColumn.assign(3 * w, kNoSite);
        if (screen) {
            siteX.assign(3 * w, 0);
            siteY.assign(3 * w, 0);
            endX.assign(2 * w, 0);
            endY.assign(2 * w, 0);
        }
    });
    LaneSweep<U> sweep(onColumns, reach);
    sweep.start(rows.top - 1);
    auto slot = [&](std::int32_t y) { return static_cast<std::size_t>((y - rows.top + 3) % 3) * w; };
    const std::int32_t* const cx = cells.cellX.data();
    const std::int32_t* const cy = cellY.data();
    // Far off for no cell, so that nothing is about it.
    constexpr std::int32_t kFar = std::int32_t(1) << 29;
    // For the screen only, so where its lanes are allowed.
    auto coordinates = [&](const std::int32_t* cell, std::int32_t* x, std::int32_t* y) {
        std::size_t i = 0;
        for (; i + 8 <= w; i += 8)
            coordinatesOf8(cell + i, cx, cy, kFar, x + i, y + i);
        for (; i < w; ++i) {
            const std::int32_t c = cell[i];
            x[i] = c == kNoSite ? kFar : cx[c];
            y[i] = c == kNoSite ? kFar : cy[c];
        }
    };
    auto choose = [&](std::int32_t y) {
        chooseRow(y, sweep, onColumn.data() + slot(y), sites.data() + slot(y), distances.data() + slot(y));
        if (screen)
            coordinates(sites.data() + slot(y), siteX.data() + slot(y), siteY.data() + slot(y));
    };
    choose(rows.top - 1);
    choose(rows.top);
    for (std::int32_t y = rows.top; y < rows.bottom; ++y) {
        run.abortTester.checkAbort();
        choose(y + 1);
        Row row{sites.data() + slot(y - 1), sites.data() + slot(y), sites.data() + slot(y + 1),
                distances.data() + slot(y), onColumn.data() + slot(y),
                rowSites.data() + static_cast<std::size_t>(y - computed.top) * w};
        std::size_t i = 1;
        if (screen) {
            coordinates(row.ownColumn, endX.data(), endY.data());
            coordinates(row.ownRow, endX.data() + w, endY.data() + w);
            const ChoiceRows around{{row.up, row.own, row.down},
                                    {siteX.data() + slot(y - 1), siteX.data() + slot(y), siteX.data() + slot(y + 1)},
                                    {siteY.data() + slot(y - 1), siteY.data() + slot(y), siteY.data() + slot(y + 1)},
                                    {endX.data(), endX.data() + w},
                                    {endY.data(), endY.data() + w}};
            // Mostly every neighbour's choice lost to the pixel's own already.
            std::uint8_t bits[8];
            for (; i + 9 <= w; i += 8) {
                if (noneAbout8(around, i)) {
                    std::copy_n(row.own + i, 8, best.data() + i);
                    continue;
                }
                const bool unsettled = unsettledOf8(around, i, bits);
                for (std::size_t j = 0; j < 8; ++j)
                    best[i + j] = unsettled && bits[j] ? bestOfUnsettled(row, i + j, y, bits[j]) : row.own[i + j];
            }
        }
        for (; i + 1 < w; ++i)
            best[i] = bestOfNeighbours(row, i, y);
        reportRow(y, best.data());
        run.passDone.fetch_add(1, std::memory_order_relaxed);
        run.reportWork();
    }
}

// The pixel's own choice, or a neighbour's that is nearer.
template <class T, class U>
std::int32_t DistanceTransform<T, U>::Passes::bestOfNeighbours(const Row& row, std::size_t i, std::int32_t y) const {
    const std::int32_t* const cx = cells.cellX.data();
    const std::int32_t* const cy = cellY.data();
    // Whether cell c is about the cell around, which the pixel's own choice weighed already.
    auto about = [&](std::int32_t c, std::int32_t around) {
        return around != kNoSite && std::abs(cx[c] - cx[around]) <= 1 && std::abs(cy[c] - cy[around]) <= 1;
    };
    const std::int32_t *up = row.up, *own = row.own, *down = row.down;
    std::int32_t site = own[i];
    // Mostly all nine agree.
    if (up[i - 1] == site && up[i] == site && up[i + 1] == site && own[i - 1] == site && own[i + 1] == site &&
        down[i - 1] == site && down[i] == site && down[i + 1] == site)
        return site;
    U d = site == kNoSite ? std::numeric_limits<U>::infinity() : row.ownDistance[i];
    // The neighbours' choices, each once: rows and columns often repeat
    // one. Those about the pixel's own nearest ends lost to its choice.
    std::int32_t others[8];
    int count = 0;
    for (const std::int32_t* r : {up, own, down})
        for (std::size_t k = i - 1; k <= i + 1; ++k) {
            const std::int32_t c = r[k];
            bool seen = c == kNoSite || c == site;
            for (int j = 0; j < count; ++j)
                seen |= others[j] == c;
            if (!seen && !about(c, row.ownColumn[i]) && !about(c, row.ownRow[i]))
                others[count++] = c;
        }
    refine(computed.left + static_cast<std::int32_t>(i), y, others, count, site, d);
    return site;
}

// bestOfNeighbours over the neighbours of bits only, in the order unsettledOf8 gives them.
template <class T, class U>
std::int32_t DistanceTransform<T, U>::Passes::bestOfUnsettled(const Row& row, std::size_t i, std::int32_t y,
                                                              unsigned bits) const {
    const std::int32_t* const at[8] = {row.up + i - 1, row.up + i,       row.up + i + 1,   row.own + i - 1,
                                       row.own + i + 1, row.down + i - 1, row.down + i,     row.down + i + 1};
    std::int32_t site = row.own[i];
    U d = site == kNoSite ? std::numeric_limits<U>::infinity() : row.ownDistance[i];
    std::int32_t others[8];
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        if (!(bits >> n & 1))
            continue;
        const std::int32_t c = *at[n];
        bool seen = false;
        for (int j = 0; j < count; ++j)
            seen |= others[j] == c;
        if (!seen)
            others[count++] = c;
    }
    refine(computed.left + static_cast<std::int32_t>(i), y, others, count, site, d);
    return site;
}

// Hands the hooks the distances of one row of the target and marks those
// pixels reached; site holds each computed pixel's segment.
template <class T, class U>
void DistanceTransform<T, U>::Passes::reportRow(std::int32_t y, const std::int32_t* site) {
    const SingleChannelImage<T>& copy = *transform.m_maskCopy;
    const Rect& copyBounds = copy.bounds();
    const Rect& target = transform.m_targetRect;
    const T walk = walkThreshold<T>(transform.m_threshold);
    const Segment<U>* const seg = cells.segments.data();
    const U py = static_cast<U>(y);
    const bool rowInCopy = y >= copyBounds.top && y < copyBounds.bottom;
    const T* copyRow = rowInCopy ? copy.rowPtr(y) : nullptr;
    std::uint64_t* reached = run.reached.data() + static_cast<std::size_t>(y - target.top) * run.reachedWords;
    for (std::int32_t x = target.left; x < target.right; ++x) {
        if (x + 8 <= target.right && noneOf8(site + (x - computed.left))) {
            x += 7;
            continue;
        }
        const std::int32_t s = site[x - computed.left];
        if (s == kNoSite)
            continue;
        Point nearest;
        const U length = nearestPoint(static_cast<U>(x), py, seg[s], nearest);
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
    Run run(abortTester, sink);
    if (m_targetRect.isEmpty())
        return;
    const SingleChannelImage<T>& copy = *m_maskCopy;
    Passes passes(*this, run);
    passes.maxDistance = m_maxDistance;
    // A segment lies within half its length, under 0.71, of its nearer end.
    passes.reach = m_maxDistance + U(1);
    // The pixels beside the target choose too, for the target's own choice.
    passes.computed = m_targetRect.inflated(1);
    passes.contourRect = Rect::intersected(m_stateRect.inflated(1), copy.bounds());
    const bool reachesAny = m_maxDistance >= U(0) && !passes.contourRect.isEmpty();
    run.parallel = m_concurrentHooks &&
                   static_cast<std::int64_t>(m_stateRect.width()) * m_stateRect.height() >= kParallelPixels;
    const Rect& computed = passes.computed;
    RectList columnStrips;
    for (std::int64_t left = computed.left; left < computed.right; left += kColumnBlock)
        columnStrips.emplace_back(static_cast<std::int32_t>(left), computed.top,
                                  static_cast<std::int32_t>(std::min<std::int64_t>(computed.right, left + kColumnBlock)),
                                  computed.bottom);
    const RectList strips = m_spreadBands ? spreadOut(bands()) : bands();
    run.contourTotal = static_cast<std::int64_t>(std::max(passes.contourRect.height(), 1)) * kUnitsPerContourRow;
    run.passTotal = static_cast<std::int64_t>(columnStrips.size()) + m_targetRect.height();
    run.farTotal = m_targetRect.height();
    std::shared_ptr<ScratchStore> store = m_scratchStore;
    withBadAllocation([&] {
        run.reachedWords = (static_cast<std::size_t>(m_targetRect.width()) + 63) / 64;
        run.reached.assign(run.reachedWords * static_cast<std::size_t>(m_targetRect.height()), 0);
        if (store) {
            std::lock_guard<std::mutex> lock(store->mutex);
            if (!store->spare.empty()) {
                passes.rowSites = std::move(store->spare.back());
                store->spare.pop_back();
            }
        }
        if (reachesAny)
            passes.rowSites.resize(static_cast<std::size_t>(computed.height()) * static_cast<std::size_t>(computed.width()));
    });
    struct GiveBack {
        ScratchStore* store;
        std::vector<std::int32_t>& rows;
        ~GiveBack() {
            if (!store)
                return;
            try {
                std::lock_guard<std::mutex> lock(store->mutex);
                store->spare.push_back(std::move(rows));
                std::sort(store->spare.begin(), store->spare.end(),
                          [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
            } catch (...) {
                // Only the reuse is lost.
            }
        }
    } giveBack{store.get(), passes.rowSites};

    // Every setDistance comes before the first far hook, on one thread or many.
    if (reachesAny) {
        passes.collect();
        forEachOf(columnStrips, run.parallel, [&](const Rect& columns) { passes.rowSitePass(columns); });
        forEachOf(strips, run.parallel, [&](const Rect& rows) { passes.strip(rows); });
    }
    // The far pass takes thin strips, which share out well over the threads.
    forEachOf(rowStrips(m_targetRect, kFarRows), run.parallel, [&](const Rect& rows) { farBand(rows, run); });
}

template class DistanceTransform<uchar, float>;
template class DistanceTransform<ushort, float>;
template class DistanceTransform<uchar, double>;
template class DistanceTransform<ushort, double>;
template class DistanceTransform<float, double>;

} // namespace lustrane
