#pragma once

// What the files of the pattern rasteriser share, private to this folder: the rounding of box
// corners, and the lines, coverage, "over", prefetching and vector lanes of the segment quads' walks.

#include "image/Image.h"
#include "image/Pixel.h"
#include "image/SampleTraits.h"
#include "renderkit/raster/PatternRasterizer.h"
#include "renderkit/raster/PixelOver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace lustrane {
namespace LustraneRasterize {
namespace detail {

// Internal linkage: each file of walks keeps its own copy, and the compiler weighs their inlining
// within that file alone.
namespace {

inline int ceilInt(double v) {
    return static_cast<int>(std::ceil(v));
}
inline int floorInt(double v) {
    return static_cast<int>(std::floor(v));
}

// floor and ceil of a value well inside the int range.
inline int floorNear(double v) {
    const int i = static_cast<int>(v);
    return i - (i > v);
}
inline int ceilNear(double v) {
    const int i = static_cast<int>(v);
    return i + (i < v);
}

// A line kept as the numbers of its inside test s(p) = (x − ox)·dy − (y − oy)·dx, evaluated in
// exactly that order so that the row-by-row form gives the same doubles as Line2D.
struct QuadLine {
    double ox, oy, dx, dy;
    double inverseDy; // for narrowing only; 0 when the line is nearly horizontal

    static QuadLine through(const Point& a, const Point& b) {
        const double vx = b.x - a.x, vy = b.y - a.y;
        const double len = std::sqrt(vx * vx + vy * vy);
        if (len < 1e-10)
            return {a.x, a.y, 1.0, 0.0, 0.0};
        const double dy = vy / len;
        // Nearly horizontal lines would give an ill-conditioned column bound: they narrow nothing.
        return {a.x, a.y, vx / len, dy, std::fabs(dy) >= 1e-3 ? 1.0 / dy : 0.0};
    }
    QuadLine reversed() const { return {ox, oy, -dx, -dy, -inverseDy}; }
    // The row term (y − oy)·dx.
    double rowTerm(double y) const { return (y - oy) * dx; }
    double at(double x, double row) const { return (x - ox) * dy - row; }
    // Narrows [lo, hi] to the columns where s(x) ≥ 0 can hold. The computed s is monotonic in x and
    // the bound is off by far less than spare (rounding of coordinates and of 1 / dy, at most 1000).
    void narrow(double row, double spare, double& lo, double& hi) const {
        const double b = ox + row * inverseDy;
        if (inverseDy > 0.0) {
            if (b - spare > lo)
                lo = b - spare;
        } else if (inverseDy < 0.0) {
            if (b + spare < hi)
                hi = b + spare;
        }
    }
};

// The four lines of ribbon quad k (vertices k − 1 and k). The near rung is the previous far rung
// (through the same two points) reversed, so a pixel on a shared rung goes to exactly one quad;
// previousFar is null where that rung was not built.
struct QuadLines {
    QuadLine nearRung, rightRail, farRung, leftRail;

    static QuadLines of(std::size_t k, const Point& L0, const Point& R0, const Point& R1, const Point& L1,
                        const QuadLine* previousFar) {
        QuadLine nearRung{};
        if (k == 1 || !(L0 == L0) || !(R0 == R0)) // a NaN point is never shared
            nearRung = QuadLine::through(L0, R0);
        else
            nearRung = (previousFar ? *previousFar : QuadLine::through(R0, L0)).reversed();
        return {nearRung, QuadLine::through(R0, R1), QuadLine::through(R1, L1), QuadLine::through(L1, L0)};
    }
};

// n / d for n < 2^16 and 0 < d < 256 as a multiply and shift: the error of the rounded-up
// reciprocal stays under 2^-16, less than the gap to the next integer.
struct ByteDivisors {
    std::uint64_t m[256] = {};
    constexpr ByteDivisors() {
        for (std::uint64_t d = 1; d < 256; ++d)
            m[d] = (std::uint64_t(1) << 32) / d + 1;
    }
    std::int32_t divide(std::int32_t n, std::int32_t d) const {
        return static_cast<std::int32_t>((std::uint64_t(n) * m[d]) >> 32);
    }
};
constexpr ByteDivisors kByteDivisors;

// "Over" onto a pixel with alpha; the same integers as compositePixelOver (8-bit samples and
// alphas keep every quotient in the reciprocal table's range).
template <class T, int N> inline void overWithAlpha(const T* top, std::int32_t a, T* bottom, int c0, int ai) {
    constexpr std::int32_t full = SampleTraits<T>::full;
    if (full == 255) {
        if (a >= full) {
            for (int i = 0; i < N; ++i)
                bottom[c0 + i] = top[c0 + i];
            bottom[ai] = static_cast<T>(full);
            return;
        }
        if (a <= 0)
            return;
    }
    const std::int32_t keep = std::int32_t(bottom[ai]) * (full - a) / full;
    const std::int32_t outAlpha = a + keep;
    if (outAlpha == 0)
        return;
    if constexpr (sizeof(T) == 1) {
        for (int i = 0; i < N; ++i)
            bottom[c0 + i] =
                static_cast<T>(kByteDivisors.divide(keep * bottom[c0 + i] + a * top[c0 + i], outAlpha));
    } else {
        // Both weights are at most full, so the sum fits 32 bits unless a sample lies beyond full.
        for (int i = 0; i < N; ++i) {
            const std::uint64_t sum = std::uint64_t(keep) * bottom[c0 + i] + std::uint64_t(a) * top[c0 + i];
            bottom[c0 + i] = static_cast<T>(sum >> 32 ? sum / std::uint64_t(outAlpha)
                                                      : std::uint32_t(sum) / std::uint32_t(outAlpha));
        }
    }
    bottom[ai] = static_cast<T>(outAlpha);
}

// The alpha of a pixel at rail distance r > 0 from a soft edge of the given width.
struct EdgeCoverage {
    double edgeWidth;
    // A finite, positive edge width takes the division-free coverage.
    bool plainEdge;
    double inverseEdge;
    // A width that is not positive draws a hard edge: a negative one gives coverage 1 by itself,
    // zero or NaN would otherwise turn 0 / 0 into an alpha.
    bool hardEdge;

    explicit EdgeCoverage(double width)
        : edgeWidth(width), plainEdge(width > 0.0 && width < 1e300),
          inverseEdge(plainEdge ? 1.0 / width : 0.0), hardEdge(!(width > 0.0)) {}

    template <class T> std::int32_t alphaAt(double r, double alpha, std::int32_t solidAlpha) const {
        constexpr double full = SampleTraits<T>::full;
        if (hardEdge || (r >= edgeWidth && plainEdge))
            return solidAlpha; // coverage edgeWidth / edgeWidth is exactly 1
        // The reciprocal's product differs from the quotient by a few ulps: only a value within 1e-9
        // of an integer could truncate differently, and it takes the division.
        const double v = alpha * (r * inverseEdge) + 0.5;
        const auto t = static_cast<std::int32_t>(v);
        const double f = v - t;
        if (plainEdge && f > 1e-9 && f < 1.0 - 1e-9 && v < full + 1.0)
            return std::min<std::int32_t>(t, std::int32_t(full));
        return static_cast<std::int32_t>(
            std::clamp(alpha * (std::min(r, edgeWidth) / edgeWidth) + 0.5, 0.0, full));
    }
    // The same alpha, always by the division: fewer steps where a divide is cheap.
    template <class T> std::int32_t alphaByDivision(double r, double alpha, std::int32_t solidAlpha) const {
        constexpr double full = SampleTraits<T>::full;
        if (hardEdge)
            return solidAlpha;
        return static_cast<std::int32_t>(
            std::clamp(alpha * (std::min(r, edgeWidth) / edgeWidth) + 0.5, 0.0, full));
    }
};

// One quad's box and the slack of its column bounds; false when no pixel of the box can be drawn.
// The box runs from the floor of the minima to one past the ceiling of the maxima: a pixel lying
// exactly on the box's maximum can still be on the near rung and must then be this quad's.
template <bool wrap>
bool quadBox(const Point& L0, const Point& R0, const Point& L1, const Point& R1, const Rect& clip, Rect& box,
             double& spare) {
    const double minX = std::min(std::min(L0.x, R0.x), std::min(L1.x, R1.x));
    const double maxX = std::max(std::max(L0.x, R0.x), std::max(L1.x, R1.x));
    const double minY = std::min(std::min(L0.y, R0.y), std::min(L1.y, R1.y));
    const double maxY = std::max(std::max(L0.y, R0.y), std::max(L1.y, R1.y));
    // A NaN corner fails every pixel test of its two lines; where it reaches the box, skip early.
    if (!(minX <= maxX && minY <= maxY))
        return false;
    if (wrap) {
        box = Rect(floorInt(minX), floorInt(minY), ceilInt(maxX) + 1, ceilInt(maxY) + 1);
    } else {
        // Quads wholly outside the clip are the common case for strands crossing a part's margin.
        if (!(minX < clip.right && maxX > clip.left - 1 && minY < clip.bottom && maxY > clip.top - 1))
            return false;
        // Clamped to the clip, the corners convert without a library call.
        box = Rect(std::max(clip.left, floorNear(std::max(minX, clip.left - 1.0))),
                   std::max(clip.top, floorNear(std::max(minY, clip.top - 1.0))),
                   std::min(clip.right, ceilNear(std::min(maxX, double(clip.right))) + 1),
                   std::min(clip.bottom, ceilNear(std::min(maxY, double(clip.bottom))) + 1));
    }
    if (box.isEmpty())
        return false;
    spare = 1e-6 + 1e-12 * (std::fabs(minX) + std::fabs(maxX)) + 1e-9 * (maxX - minX + maxY - minY + 2.0);
    return true;
}

// Whether a section's colour can change a pixel. Every coverage of an alpha of 0 is 0, and "over"
// with 0 keeps the pixel in every walk, so the quads drawn in such a colour (a strand's faded tip,
// a transparent source) are skipped whole.
template <class T> inline bool sectionPaints(const RibbonSection<T>& section) {
    const Pixel<T>& c = section.colour;
    return !c.format.hasAlpha || *c.alphaSample() != T(0);
}

// The quads of one ribbon in order: each quad's box within the clip and its lines. A drawn
// quad's far rung becomes the next quad's near rung.
template <bool wrap, class T> class RibbonQuadWalk {
public:
    RibbonQuadWalk(const std::vector<RibbonSection<T>>& ribbon, const Rect& clip)
        : m_ribbon(ribbon), m_clip(clip) {}

    // Quad k (vertices k − 1 and k), visited for k = 1, 2, … in turn; false where it draws nothing.
    bool quad(std::size_t k, Rect& box, double& spare, QuadLines& lines) {
        const Point L0 = m_ribbon[k - 1].left, R0 = m_ribbon[k - 1].right;
        const Point R1 = m_ribbon[k].right, L1 = m_ribbon[k].left;
        const bool farWasBuilt = m_haveFar;
        m_haveFar = false;
        if (!quadBox<wrap>(L0, R0, L1, R1, m_clip, box, spare))
            return false;
        lines = QuadLines::of(k, L0, R0, R1, L1, farWasBuilt ? &m_previousFar : nullptr);
        m_previousFar = lines.farRung;
        m_haveFar = true;
        return true;
    }

private:
    const std::vector<RibbonSection<T>>& m_ribbon;
    const Rect& m_clip;
    QuadLine m_previousFar{};
    bool m_haveFar = false; // m_previousFar is built only when a quad is drawn
};

// A section's colour in the destination's layout, with its alpha.
template <class T> struct SectionPaint {
    T top[Pixel<T>::kMaxSamples] = {};
    double alpha;
    std::int32_t solidAlpha;

    SectionPaint(const Pixel<T>& colour, const PixelFormat& f) {
        constexpr double full = SampleTraits<T>::full;
        alpha = colour.format.hasAlpha ? double(*colour.alphaSample()) : full;
        solidAlpha = static_cast<std::int32_t>(std::clamp(alpha * 1.0 + 0.5, 0.0, full));
        const int n = std::min(f.colourChannels, colour.format.colourChannels);
        for (int i = 0; i < n; ++i)
            top[f.colourStart() + i] = colour.colorSamples()[i];
    }
};

template <class T, int N>
inline void compositeOne(const SectionPaint<T>& paint, std::int32_t a, T* pixel, const PixelFormat& f, int c0,
                         int ai) {
    if constexpr (N > 0)
        overWithAlpha<T, N>(paint.top, a, pixel, c0, ai);
    else
        compositePixelOver(paint.top, a, pixel, f);
}

// The compiler deems a prefetch free of effects and drops a function made only of them; as an
// instruction with effects it stays.
inline void prefetchLine(const char* p) {
    asm volatile("prefetcht0 %0" : : "m"(*p));
}

// A strand's pixels lie far apart in the layer and each quad reaches a row or two the quads before
// it did not: the rows of quad j are fetched while earlier quads are drawn. Quads are fetched in
// order, and of the rows the quad before reached only the columns it did not.
template <class T> class QuadPrefetch {
public:
    QuadPrefetch(const Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon)
        : m_destination(destination), m_ribbon(ribbon), m_size(ribbon.size()), m_clip(destination.bounds()),
          m_clipLow(_mm_setr_pd(m_clip.left, m_clip.top)),
          m_clipHigh(_mm_setr_pd(m_clip.right - 1.0, m_clip.bottom - 1.0)),
          m_pixelBytes(std::ptrdiff_t(destination.pixelStride) * std::ptrdiff_t(sizeof(T))) {}

    // The first quads, before quad 1 is drawn.
    __attribute__((always_inline)) void start() {
        for (std::size_t j = 1; j <= kAhead; j += 2)
            quadPair(j);
    }
    // While quad k is drawn: quads k + kAhead and the one after, at every other quad.
    __attribute__((always_inline)) void ahead(std::size_t k) {
        if (k % 2 == 1)
            quadPair(k + kAhead);
    }

private:
    // How many quads ahead of the one drawn the fetches run; even, so that pairs tile the quads.
    static constexpr std::size_t kAhead = 8;

    __attribute__((always_inline)) void quad(std::size_t j) {
        if (j >= m_size)
            return;
        // Corners as (x, y) pairs; a NaN that reaches the minimum or maximum skips the quad.
        const __m128d a = _mm_loadu_pd(&m_ribbon[j - 1].left.x), b = _mm_loadu_pd(&m_ribbon[j - 1].right.x);
        const __m128d c = _mm_loadu_pd(&m_ribbon[j].left.x), d = _mm_loadu_pd(&m_ribbon[j].right.x);
        fetch(_mm_min_pd(_mm_min_pd(a, b), _mm_min_pd(c, d)), _mm_max_pd(_mm_max_pd(a, b), _mm_max_pd(c, d)));
    }

    // Quads j and j + 1 at once: their boxes overlap all but a row or column.
    __attribute__((always_inline)) void quadPair(std::size_t j) {
        if (j + 1 >= m_size) {
            quad(j);
            return;
        }
        const __m128d a = _mm_loadu_pd(&m_ribbon[j - 1].left.x), b = _mm_loadu_pd(&m_ribbon[j - 1].right.x);
        const __m128d c = _mm_loadu_pd(&m_ribbon[j].left.x), d = _mm_loadu_pd(&m_ribbon[j].right.x);
        const __m128d e = _mm_loadu_pd(&m_ribbon[j + 1].left.x), f = _mm_loadu_pd(&m_ribbon[j + 1].right.x);
        fetch(_mm_min_pd(_mm_min_pd(_mm_min_pd(a, b), _mm_min_pd(c, d)), _mm_min_pd(e, f)),
              _mm_max_pd(_mm_max_pd(_mm_max_pd(a, b), _mm_max_pd(c, d)), _mm_max_pd(e, f)));
    }

    // The box from lowest to highest corner.
    __attribute__((always_inline)) void fetch(__m128d lowest, __m128d highest) {
        const __m128d low = _mm_max_pd(lowest, m_clipLow), high = _mm_min_pd(highest, m_clipHigh);
        if (_mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(lowest, highest), _mm_cmple_pd(low, high))) != 3)
            return;
        // Truncation keeps a clamped corner inside the clip.
        alignas(16) std::int32_t corners[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(corners), _mm_cvttpd_epi32(low));
        _mm_store_si128(reinterpret_cast<__m128i*>(corners + 4), _mm_cvttpd_epi32(high));
        const int x0 = corners[0], y0 = corners[1], x1 = corners[4], y1 = corners[5];
        const int shared0 = std::max(y0, m_y0), shared1 = std::min(y1, m_y1);
        if (shared0 > shared1) {
            rows(y0, y1, x0, x1);
        } else {
            rows(y0, shared0 - 1, x0, x1);
            rows(shared1 + 1, y1, x0, x1);
            if (x0 < m_x0)
                rows(shared0, shared1, x0, std::min(x1, m_x0 - 1));
            if (x1 > m_x1)
                rows(shared0, shared1, std::max(x0, m_x1 + 1), x1);
        }
        m_x0 = x0;
        m_x1 = x1;
        m_y0 = y0;
        m_y1 = y1;
    }

    // Columns x0 … x1 of rows y0 … y1.
    void rows(int y0, int y1, int x0, int x1) const {
        const std::ptrdiff_t bytes = std::ptrdiff_t(x1 - x0) * m_pixelBytes;
        for (int y = y0; y <= y1; ++y) {
            const char* first = reinterpret_cast<const char*>(m_destination.rowPtr(y)) +
                                std::ptrdiff_t(x0 - m_clip.left) * m_pixelBytes;
            for (std::ptrdiff_t o = 0; o < bytes; o += 64)
                prefetchLine(first + o);
            prefetchLine(first + bytes);
        }
    }

    const Image<T>& m_destination;
    const std::vector<RibbonSection<T>>& m_ribbon;
    const std::size_t m_size;
    const Rect m_clip;
    const __m128d m_clipLow, m_clipHigh;
    const std::ptrdiff_t m_pixelBytes;
    int m_x0 = 0, m_x1 = -1, m_y0 = 0, m_y1 = -1; // what the quad before fetched
};

// "Over" of an 8-bit colour with alpha onto a four-sample pixel, the integers of overWithAlpha: the
// weighted sums come from one multiply-add of interleaved samples, the quotients from the rounded-up
// reciprocal.
struct RgbAlphaOver8 {
    __m128i top;          // the colour samples, alpha 0
    std::uint32_t opaque; // the colour with alpha 255
    int ai;
    double alpha; // the section's alpha
    std::int32_t solidAlpha;
};

inline RgbAlphaOver8 rgbAlphaOver8(const Pixel<uchar>& colour, const PixelFormat& f) {
    const int c0 = f.colourStart(), ai = f.alphaIndex();
    const PixelFormat& cf = colour.format;
    std::uint32_t packed = 0, alpha = 255;
    if (cf.hasAlpha && cf.colourChannels == 3 && (cf.alphaLast != 0) == (ai != 0)) {
        // The layer's own layout: one word.
        std::memcpy(&packed, colour.samples, 4);
        alpha = (packed >> (8 * ai)) & 0xffu;
        packed &= ~(0xffu << (8 * ai));
    } else {
        // Built as a word: bytes written one by one and read back whole would stall on the store.
        const int n = std::min(f.colourChannels, cf.colourChannels);
        for (int i = 0; i < n; ++i)
            packed |= std::uint32_t(colour.colorSamples()[i]) << (8 * (c0 + i));
        if (cf.hasAlpha)
            alpha = *colour.alphaSample();
    }
    RgbAlphaOver8 o;
    o.opaque = packed | (0xffu << (8 * ai));
    o.top = _mm_set1_epi32(static_cast<std::int32_t>(packed));
    o.ai = ai;
    o.alpha = double(alpha);
    o.solidAlpha = static_cast<std::int32_t>(alpha); // an integer alpha rounds to itself
    return o;
}

// One line's numbers in every lane, for four rows at a time.
struct LineLanes {
    __m256d ox, oy, dx, dy;
    double inverseDy;
};

// The row term of a line in four rows, and the line's narrowing of their column ranges as
// QuadLine::narrow gives it (a NaN bound drops out: max and min return their second operand).
__attribute__((target("avx2"), always_inline)) inline __m256d
narrowRows(const LineLanes& l, __m256d rows, __m256d spare, __m256d& lo, __m256d& hi) {
    const __m256d rowTerms = _mm256_mul_pd(_mm256_sub_pd(rows, l.oy), l.dx);
    if (l.inverseDy > 0.0)
        lo = _mm256_max_pd(
            _mm256_sub_pd(_mm256_add_pd(l.ox, _mm256_mul_pd(rowTerms, _mm256_set1_pd(l.inverseDy))), spare),
            lo);
    else if (l.inverseDy < 0.0)
        hi = _mm256_min_pd(
            _mm256_add_pd(_mm256_add_pd(l.ox, _mm256_mul_pd(rowTerms, _mm256_set1_pd(l.inverseDy))), spare),
            hi);
    return rowTerms;
}

__attribute__((target("avx2"), always_inline)) inline __m256d lineAt(const LineLanes& l, __m256d px,
                                                                     __m256d rowTerms) {
    return _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(px, l.ox), l.dy), rowTerms);
}

// quadBox<false> with the corners as (x, y) pairs. Which corner a NaN min or max keeps only decides
// whether a quad that cannot draw a pixel is skipped here or by its tests.
__attribute__((target("avx2"), always_inline)) inline bool quadBoxInClip(const Point& L0, const Point& R0,
                                                                         const Point& L1, const Point& R1,
                                                                         const Rect& clip, Rect& box,
                                                                         double& spare) {
    const __m128d l0 = _mm_loadu_pd(&L0.x), r0 = _mm_loadu_pd(&R0.x);
    const __m128d l1 = _mm_loadu_pd(&L1.x), r1 = _mm_loadu_pd(&R1.x);
    const __m128d lowest = _mm_min_pd(_mm_min_pd(l0, r0), _mm_min_pd(l1, r1));
    const __m128d highest = _mm_max_pd(_mm_max_pd(l0, r0), _mm_max_pd(l1, r1));
    // lowest ≤ highest in both, below the clip's far edges and above one before its near edges.
    const __m128d clipLow = _mm_setr_pd(clip.left - 1.0, clip.top - 1.0);
    const __m128d clipHigh = _mm_setr_pd(double(clip.right), double(clip.bottom));
    const __m128d inside =
        _mm_and_pd(_mm_and_pd(_mm_cmple_pd(lowest, highest), _mm_cmplt_pd(lowest, clipHigh)),
                   _mm_cmpgt_pd(highest, clipLow));
    if (_mm_movemask_pd(inside) != 3)
        return false;
    const __m128i low = _mm_cvtpd_epi32(_mm_floor_pd(_mm_max_pd(lowest, clipLow)));
    const __m128i high = _mm_cvtpd_epi32(_mm_ceil_pd(_mm_min_pd(highest, clipHigh)));
    alignas(16) std::int32_t corners[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(corners), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(corners + 4), high);
    box = Rect(std::max(clip.left, corners[0]), std::max(clip.top, corners[1]),
               std::min(clip.right, corners[4] + 1), std::min(clip.bottom, corners[5] + 1));
    if (box.isEmpty())
        return false;
    const double minX = _mm_cvtsd_f64(lowest), maxX = _mm_cvtsd_f64(highest);
    const double minY = _mm_cvtsd_f64(_mm_unpackhi_pd(lowest, lowest));
    const double maxY = _mm_cvtsd_f64(_mm_unpackhi_pd(highest, highest));
    spare = 1e-6 + 1e-12 * (std::fabs(minX) + std::fabs(maxX)) + 1e-9 * (maxX - minX + maxY - minY + 2.0);
    return true;
}

// The four lines of a quad as QuadLine::through builds them, one per lane: the near rung (through
// L0 and R0 for a first or unshared rung, else the reversal of the one through R0 and L0, which is
// the previous quad's far rung), the far rung and both rails.
struct QuadLanes {
    LineLanes nearRung, farRung, leftRail, rightRail;
};

// Lane i of each of a line's numbers, in every lane.
template <int i>
__attribute__((target("avx2"), always_inline)) inline LineLanes laneOf(__m256d ox, __m256d oy, __m256d dx,
                                                                       __m256d dy, const double* inverseDy) {
    constexpr int pick = i | (i << 2) | (i << 4) | (i << 6);
    return {_mm256_permute4x64_pd(ox, pick), _mm256_permute4x64_pd(oy, pick), _mm256_permute4x64_pd(dx, pick),
            _mm256_permute4x64_pd(dy, pick), inverseDy[i]};
}

// The four lines of a quad with a line in each lane: origins, unit directions and the inverse
// of each direction's y (0 where the line is too flat to bound a row).
struct QuadVectors {
    __m256d ox, oy, dx, dy, inverseDy;
};

__attribute__((target("avx2"), always_inline)) inline QuadVectors
quadVectors(const Point& L0, const Point& R0, const Point& L1, const Point& R1, bool sharedNear) {
    const Point& a0 = sharedNear ? R0 : L0;
    const Point& b0 = sharedNear ? L0 : R0;
    const __m256d ax = _mm256_setr_pd(a0.x, R1.x, L1.x, R0.x), ay = _mm256_setr_pd(a0.y, R1.y, L1.y, R0.y);
    const __m256d bx = _mm256_setr_pd(b0.x, L1.x, L0.x, R1.x), by = _mm256_setr_pd(b0.y, L1.y, L0.y, R1.y);
    const __m256d vx = _mm256_sub_pd(bx, ax), vy = _mm256_sub_pd(by, ay);
    const __m256d len = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_mul_pd(vy, vy)));
    const __m256d tiny = _mm256_cmp_pd(len, _mm256_set1_pd(1e-10), _CMP_LT_OQ);
    __m256d dx = _mm256_blendv_pd(_mm256_div_pd(vx, len), _mm256_set1_pd(1.0), tiny);
    __m256d dy = _mm256_andnot_pd(tiny, _mm256_div_pd(vy, len));
    const __m256d steep =
        _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), dy), _mm256_set1_pd(1e-3), _CMP_GE_OQ);
    __m256d inverseDy = _mm256_and_pd(_mm256_andnot_pd(tiny, steep), _mm256_div_pd(_mm256_set1_pd(1.0), dy));
    if (sharedNear) {
        const __m256d flip = _mm256_setr_pd(-0.0, 0.0, 0.0, 0.0);
        dx = _mm256_xor_pd(dx, flip);
        dy = _mm256_xor_pd(dy, flip);
        inverseDy = _mm256_xor_pd(inverseDy, flip);
    }
    return {ax, ay, dx, dy, inverseDy};
}

__attribute__((target("avx2"), always_inline)) inline QuadLanes lanesOf(const QuadVectors& v) {
    alignas(32) double inverses[4];
    _mm256_store_pd(inverses, v.inverseDy);
    return {laneOf<0>(v.ox, v.oy, v.dx, v.dy, inverses), laneOf<1>(v.ox, v.oy, v.dx, v.dy, inverses),
            laneOf<2>(v.ox, v.oy, v.dx, v.dy, inverses), laneOf<3>(v.ox, v.oy, v.dx, v.dy, inverses)};
}

// Quad k of a ribbon drawn without wrapping (vertices k − 1 and k): its box within the clip and its
// lines; false where it draws nothing.
template <class T>
__attribute__((target("avx2"), always_inline)) inline bool
clippedQuad(const std::vector<RibbonSection<T>>& ribbon, std::size_t k, const Rect& clip, Rect& box,
            double& spare, QuadVectors& lines) {
    const Point L0 = ribbon[k - 1].left, R0 = ribbon[k - 1].right;
    const Point R1 = ribbon[k].right, L1 = ribbon[k].left;
    if (!quadBoxInClip(L0, R0, L1, R1, clip, box, spare))
        return false;
    const bool sharedNear = k > 1 && L0 == L0 && R0 == R0; // a NaN point is never shared
    lines = quadVectors(L0, R0, L1, R1, sharedNear);
    return true;
}

template <class T>
__attribute__((target("avx2"), always_inline)) inline bool
clippedQuad(const std::vector<RibbonSection<T>>& ribbon, std::size_t k, const Rect& clip, Rect& box,
            double& spare, QuadLanes& lines) {
    QuadVectors v;
    if (!clippedQuad(ribbon, k, clip, box, spare, v))
        return false;
    lines = lanesOf(v);
    return true;
}

// Whether pixels at signed distances s from a quad's lines lie inside it: near rung s ≥ 0, the far
// rung and both rails s > 0; NaN fails every test.
__attribute__((target("avx2"), always_inline)) inline __m256d insideQuad(__m256d sNear, __m256d sFar,
                                                                         __m256d sLeft, __m256d sRight) {
    const __m256d zero = _mm256_setzero_pd();
    __m256d pass =
        _mm256_and_pd(_mm256_cmp_pd(sNear, zero, _CMP_GE_OQ), _mm256_cmp_pd(sFar, zero, _CMP_GT_OQ));
    pass = _mm256_and_pd(pass, _mm256_cmp_pd(sLeft, zero, _CMP_GT_OQ));
    return _mm256_and_pd(pass, _mm256_cmp_pd(sRight, zero, _CMP_GT_OQ));
}

// A soft edge's alpha of pixels inside a quad, before truncation: std::min(left, right) of the rail
// distances, then the scalar coverage's steps.
__attribute__((target("avx2"), always_inline)) inline __m256d
softEdgeAlphas(__m256d sLeft, __m256d sRight, __m256d alpha, __m256d edgeWidth, double full) {
    const __m256d r = _mm256_min_pd(sRight, sLeft);
    const __m256d v = _mm256_add_pd(
        _mm256_mul_pd(alpha, _mm256_div_pd(_mm256_min_pd(r, edgeWidth), edgeWidth)), _mm256_set1_pd(0.5));
    return _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(full));
}

} // namespace

// The vector walks, made in SegmentQuadVectorRows.cpp and SegmentQuadLists.cpp for the layouts
// that segmentQuads draws with them. Without wrapping, four rows of a quad in the lanes:
template <class T, int N>
__attribute__((target("avx2"))) void segmentQuadsRowBlocksAvx2(Image<T>& destination,
                                                               const std::vector<RibbonSection<T>>& ribbon,
                                                               double edgeWidth);
// Quad k (vertices k − 1 and k) alone, as segmentQuadsRowBlocksAvx2 draws it:
template <class T, int N>
__attribute__((target("avx2"))) void ribbonQuadRowBlocksAvx2(Image<T>& destination,
                                                             const std::vector<RibbonSection<T>>& ribbon,
                                                             std::size_t k, double edgeWidth);
// Wrapped, a quad's four lines in the lanes:
template <class T, int N, bool wrap>
__attribute__((target("avx2"))) void segmentQuadsRowsAvx2(Image<T>& destination,
                                                          const std::vector<RibbonSection<T>>& ribbon,
                                                          double edgeWidth, const Rect& tile);
// On an 8-bit or 16-bit RGBA layer with alpha at index alphaAt (0 or 3), without wrapping, listed a
// chunk of quads at a time:
template <class T, int alphaAt>
__attribute__((target("avx2"))) void segmentQuadsListedAvx2(Image<T>& destination,
                                                            const std::vector<RibbonSection<T>>& ribbon,
                                                            double edgeWidth);

} // namespace detail
} // namespace LustraneRasterize
} // namespace lustrane
