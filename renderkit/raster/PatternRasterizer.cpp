#include "renderkit/raster/PatternRasterizer.h"

#include "renderkit/raster/Line2D.h"
#include "renderkit/raster/PixelOver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include <immintrin.h>

namespace lustrane {
namespace LustraneRasterize {

namespace {

int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }
int floorInt(double v) { return static_cast<int>(std::floor(v)); }

// floor and ceil of a value well inside the int range.
int floorNear(double v) {
    const int i = static_cast<int>(v);
    return i - (i > v);
}
int ceilNear(double v) {
    const int i = static_cast<int>(v);
    return i + (i < v);
}

Line2D reversed(Line2D line) {
    line.reverse();
    return line;
}

// Calls f(x, y, X, Y) for every pixel of box to be drawn, each row y cut to the columns
// lo <= x < hi that span(y, lo, hi) leaves: (x, y) where the shape is evaluated, (X, Y) where it
// is drawn.
template <class S, class F>
void visitSpans(Rect box, const Rect& clip, bool wrap, const Rect& tile, S&& span, F&& f) {
    if (!wrap) {
        box.intersect(clip);
        if (box.isEmpty())
            return;
        for (int y = box.top; y < box.bottom; ++y) {
            int lo = box.left, hi = box.right;
            span(y, lo, hi);
            for (int x = lo; x < hi; ++x)
                f(x, y, x, y);
        }
        return;
    }
    if (box.isEmpty() || tile.isEmpty())
        return;
    const int tw = tile.width(), th = tile.height();
    for (int y = box.top; y < box.bottom; ++y) {
        const int Y = tile.top + positiveModulo(y - tile.top, th);
        if (Y < clip.top || Y >= clip.bottom)
            continue;
        int lo = box.left, hi = box.right;
        span(y, lo, hi);
        if (lo >= hi)
            continue;
        int X = tile.left + positiveModulo(lo - tile.left, tw);
        for (int x = lo; x < hi; ++x) {
            if (X >= clip.left && X < clip.right)
                f(x, y, X, Y);
            if (++X == tile.right)
                X = tile.left;
        }
    }
}

// visitSpans over whole rows.
template <class F> void visit(const Rect& box, const Rect& clip, bool wrap, const Rect& tile, F&& f) {
    visitSpans(
        box, clip, wrap, tile, [](int, int&, int&) {}, std::forward<F>(f));
}

// Narrows [lo, hi) to the columns within a pixel of where a linear function a - b·x of the column
// is above 0; a bound that is not a finite number leaves the span as it is.
void keepAbove(double a, double b, int& lo, int& hi) {
    constexpr double kFlat = 1e-6; // below this slope the bound says little and rounds badly
    if (b > kFlat) {
        const double v = a / b; // a - b·x > 0 for x < v
        if (v < hi - 2.0)
            hi = v < lo ? lo : static_cast<int>(std::floor(v)) + 2;
    } else if (b < -kFlat) {
        const double v = a / b; // for x > v
        if (v > lo + 1.0)
            lo = v > hi ? hi : static_cast<int>(std::floor(v)) - 1;
    }
}

// Whether every coordinate is a finite number of moderate size, for which the narrowed spans'
// one-pixel margin dwarfs any rounding.
bool moderate(double v) {
    return std::fabs(v) < 1e7;
}

Rect polygonBox(const Polygon& polygon, double grow) {
    DoubleRect r;
    const Point first = polygon.front().end();
    r.left = r.right = first.x;
    r.top = r.bottom = first.y;
    for (const PolygonEdge& e : polygon)
        r.include(DoublePoint{e.end().x, e.end().y});
    r.inflate(grow);
    return Rect(ceilInt(r.left), ceilInt(r.top), ceilInt(r.right), ceilInt(r.bottom));
}

double negatedSignedDistance(const PolygonEdge& e, double x, double y) {
    return (y - e.origin.y) * e.direction.x - (x - e.origin.x) * e.direction.y;
}

// The quads of a ribbon: fn(x, y, X, Y, r, k) for every pixel between the rungs of quad k (sections
// k − 1 and k), r being the smaller rail distance. The near rung reuses the previous far rung reversed
// whenever the two are the same points, so a pixel on a shared rung goes to exactly one quad.
template <class Section, class F>
void ribbonQuads(const Rect& clip, const std::vector<Section>& ribbon, bool wrap, bool wrapPoints,
                 const Rect& tile, F&& fn) {
    if (ribbon.size() < 2)
        return;
    Line2D previousFar;
    Point previousL1, previousR1;
    bool havePrevious = false;
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        const Point L0 = ribbon[k - 1].left;
        Point R0 = ribbon[k - 1].right, R1 = ribbon[k].right, L1 = ribbon[k].left;
        if (wrap && wrapPoints) {
            auto nearest = [&](const Point& p) {
                const DoublePoint q = tile.nearestWrappedPoint({L0.x, L0.y}, {p.x, p.y});
                return Point(q.x, q.y);
            };
            R0 = nearest(R0);
            R1 = nearest(R1);
            L1 = nearest(L1);
        }
        const Line2D nearRung = havePrevious && previousL1 == L0 && previousR1 == R0 ? reversed(previousFar)
                                                                                      : Line2D::throughPoints(L0, R0);
        const Line2D rightRail = Line2D::throughPoints(R0, R1);
        const Line2D farRung = Line2D::throughPoints(R1, L1);
        const Line2D leftRail = Line2D::throughPoints(L1, L0);
        Rect box = boundingRectOfQuad(L0, R0, L1, R1);
        // Inclusive of the far edges: a pixel lying exactly on the box's maximum can still be on the
        // near rung and must then be this quad's.
        box.right += 1;
        box.bottom += 1;
        // Each line's distance (x − ox)·dy − (y − oy)·dx as Line2D forms it, the second product once
        // per row.
        struct RowLine {
            double ox, oy, dx, dy, row;
            explicit RowLine(const Line2D& l)
                : ox(l.origin.x), oy(l.origin.y), dx(l.direction.x), dy(l.direction.y) {}
            double at(double x) const { return (x - ox) * dy - row; }
        };
        RowLine nearLine(nearRung), farLine(farRung), leftLine(leftRail), rightLine(rightRail);
        // Rows are cut to within a pixel of where both rungs hold; no pixel outside that passes them.
        const bool narrow = moderate(nearLine.ox) && moderate(nearLine.oy) && moderate(farLine.ox) &&
                            moderate(farLine.oy) && moderate(nearLine.dx) && moderate(nearLine.dy) &&
                            moderate(farLine.dx) && moderate(farLine.dy);
        visitSpans(
            box, clip, wrap, tile,
            [&](int y, int& lo, int& hi) {
                const double py = y;
                for (RowLine* l : {&nearLine, &farLine, &leftLine, &rightLine})
                    l->row = (py - l->oy) * l->dx;
                if (!narrow)
                    return;
                // (x − ox)·dy − row >= 0 is a − b·x > 0 with a = −(row + ox·dy), b = −dy, to a pixel.
                keepAbove(-(nearLine.row + nearLine.ox * nearLine.dy), -nearLine.dy, lo, hi);
                keepAbove(-(farLine.row + farLine.ox * farLine.dy), -farLine.dy, lo, hi);
            },
            [&](int x, int y, int X, int Y) {
                const double px = x;
                if (!(nearLine.at(px) >= 0.0) || !(farLine.at(px) > 0.0))
                    return;
                fn(x, y, X, Y, std::min(leftLine.at(px), rightLine.at(px)), k);
            });
        previousFar = farRung;
        previousL1 = L1;
        previousR1 = R1;
        havePrevious = true;
    }
}

template <class T>
void perturbedQuads(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<T>>& ribbon,
                    double edgeWidth, bool wrap, const Rect& tile) {
    ribbonQuads(clip, ribbon, wrap, true, tile, [&](int, int, int X, int Y, double r, std::size_t) {
        drawer.draw(X, Y, std::clamp(r / edgeWidth, 0.0, 1.0));
    });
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

std::atomic<bool> g_segmentQuadsVectorised{true};
std::atomic<bool> g_segmentQuadsWideRegisters{true};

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

// The pixel tests of the ribbon quads, one row at a time: every row of a quad's box is narrowed to
// the columns between its two rungs and trimmed to the run that passes their exact tests; the rails
// are tested at each pixel of that run.
template <class T, int N, bool wrap>
void segmentQuadsRows(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                      const Rect& tile) {
    const PixelFormat& f = destination.format;
    const Rect clip = destination.bounds();
    if (wrap && tile.isEmpty())
        return;
    const int c0 = f.colourStart(), ai = f.hasAlpha ? f.alphaIndex() : 0;
    const int tw = tile.width(), th = tile.height();
    const std::ptrdiff_t stride = destination.pixelStride;
    const EdgeCoverage edge(edgeWidth);
    RibbonQuadWalk<wrap, T> quads(ribbon, clip);
    QuadPrefetch<T> prefetch(destination, ribbon);
    if (!wrap)
        prefetch.start();
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        if (!wrap)
            prefetch.ahead(k);
        Rect box;
        double spare;
        QuadLines lines;
        if (!quads.quad(k, box, spare, lines))
            continue;
        const QuadLine &nearRung = lines.nearRung, &rightRail = lines.rightRail, &farRung = lines.farRung,
                       &leftRail = lines.leftRail;
        const SectionPaint<T> paint(ribbon[k - 1].colour, f);

        for (int y = box.top; y < box.bottom; ++y) {
            int Y = y;
            if (wrap) {
                Y = tile.top + positiveModulo(y - tile.top, th);
                if (Y < clip.top || Y >= clip.bottom)
                    continue;
            }
            const double py = y;
            const double nearRow = nearRung.rowTerm(py), farRow = farRung.rowTerm(py);
            const double leftRow = leftRail.rowTerm(py), rightRow = rightRail.rowTerm(py);
            double lo = box.left, hi = box.right - 1;
            nearRung.narrow(nearRow, spare, lo, hi);
            farRung.narrow(farRow, spare, lo, hi);
            if (!(lo <= hi))
                continue;
            // lo and hi lie within the box: truncation and one step give ceil and floor.
            int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
            xs += xs < lo;
            xe -= xe > hi;
            ++xe;
            // Each computed distance is monotonic in x (every rounding step is), so the pixels on the
            // inner side of both rungs form one run: trim the narrowed range to it from both ends. The
            // rails are tested pixel by pixel, where their distances are needed anyway.
            auto betweenRungs = [&](int x) {
                const double px = x;
                return nearRung.at(px, nearRow) >= 0.0 && farRung.at(px, farRow) > 0.0;
            };
            while (xs < xe && !betweenRungs(xs))
                ++xs;
            while (xe > xs && !betweenRungs(xe - 1))
                --xe;
            int X = wrap ? tile.left + positiveModulo(xs - tile.left, tw) : xs;
            T* row = destination.rowPtr(Y);
            for (int x = xs; x < xe; ++x, ++X) {
                if (wrap && X == tile.right)
                    X = tile.left;
                if (wrap && (X < clip.left || X >= clip.right))
                    continue;
                const double px = x;
                const double left = leftRail.at(px, leftRow), right = rightRail.at(px, rightRow);
                if (!(left > 0.0) || !(right > 0.0))
                    continue;
                const std::int32_t a = edge.alphaAt<T>(std::min(left, right), paint.alpha, paint.solidAlpha);
                compositeOne<T, N>(paint, a, row + std::ptrdiff_t(X - clip.left) * stride, f, c0, ai);
            }
        }
    }
}

// Reciprocals of the divisors 1 … 255 in single precision, rounded up: for a numerator below 2^16 and
// at most 255 times the divisor, the product lies above the quotient by less than 10^-4, and a
// quotient that is not an integer is at least 1/255 below the next one, so the truncated product
// is the integer quotient.
struct ByteReciprocals {
    float r[256] = {};
    ByteReciprocals() {
        for (int d = 1; d < 256; ++d)
            r[d] = std::nextafter(static_cast<float>(1.0 / d), 2.0f);
    }
};
const ByteReciprocals kByteReciprocals;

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

template <int ai>
__attribute__((target("avx2"), always_inline)) inline void overRgbAlpha8At(const RgbAlphaOver8& o,
                                                                           std::int32_t a, uchar* pixel) {
    if (a >= 255) {
        std::memcpy(pixel, &o.opaque, 4);
        return;
    }
    if (a <= 0)
        return;
    const std::int32_t keep = std::int32_t(pixel[ai]) * (255 - a) / 255;
    const std::int32_t outAlpha = a + keep;
    std::int32_t bottomWord;
    std::memcpy(&bottomWord, pixel, 4);
    // Samples b0 t0 b1 t1 … as 16-bit words, weighted by keep and a.
    const __m128i pairs = _mm_cvtepu8_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bottomWord), o.top));
    const __m128i weights = _mm_broadcastd_epi32(_mm_cvtsi32_si128(keep | (a << 16)));
    const __m128i sums = _mm_madd_epi16(pairs, weights);
    const __m128 reciprocal = _mm_broadcast_ss(&kByteReciprocals.r[outAlpha]);
    __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sums), reciprocal));
    q = _mm_insert_epi32(q, outAlpha, ai);
    q = _mm_packus_epi32(q, q);
    q = _mm_packus_epi16(q, q);
    const std::int32_t out = _mm_cvtsi128_si32(q);
    std::memcpy(pixel, &out, 4);
}

// The alpha sample first or after the three colours.
__attribute__((target("avx2"), always_inline)) inline void overRgbAlpha8(const RgbAlphaOver8& o,
                                                                         std::int32_t a, uchar* pixel) {
    if (o.ai == 0)
        overRgbAlpha8At<0>(o, a, pixel);
    else
        overRgbAlpha8At<3>(o, a, pixel);
}

// overRgbAlpha8At on four pixels at once, one per 32-bit lane, with alphas 0 … 255: the same
// products and quotients lane by lane.
template <int ai>
__attribute__((target("avx2"), always_inline)) inline __m128i overRgbAlpha8x4(const RgbAlphaOver8& o,
                                                                              __m128i a, __m128i bottom) {
    const __m128i bottomAlpha =
        ai == 0 ? _mm_and_si128(bottom, _mm_set1_epi32(0xff)) : _mm_srli_epi32(bottom, 8 * ai);
    // The product is below 2^16, so one 16-bit multiply; x / 255 is (x · 0x8081) >> 23 there.
    const __m128i product = _mm_mullo_epi16(bottomAlpha, _mm_sub_epi32(_mm_set1_epi32(255), a));
    const __m128i keep = _mm_srli_epi32(_mm_mulhi_epu16(product, _mm_set1_epi32(0x8081)), 7);
    const __m128i outAlpha = _mm_add_epi32(a, keep);
    // kByteReciprocals' entries, computed: 1 / d rounded to float, then one float up, is the entry for
    // every divisor 1 … 255 (an outAlpha of 0 belongs to a lane that keeps its bottom). A gather is slow
    // on some processors.
    const __m128 quotients =
        _mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(_mm_max_epi32(outAlpha, _mm_set1_epi32(1))));
    const __m128 reciprocal = _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(quotients), _mm_set1_epi32(1)));
    const __m128i weights = _mm_or_si128(keep, _mm_slli_epi32(a, 16));
    // Pixels 0 and 1, then 2 and 3, as interleaved sample pairs, each with its pixel's weights.
    const __m256i pairs01 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(bottom, o.top));
    const __m256i pairs23 = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(bottom, o.top));
    const __m256i spread01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i spread23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i weights256 = _mm256_castsi128_si256(weights);
    const __m256 reciprocal256 = _mm256_castps128_ps256(reciprocal);
    const __m256i q01 = _mm256_cvttps_epi32(_mm256_mul_ps(
        _mm256_cvtepi32_ps(_mm256_madd_epi16(pairs01, _mm256_permutevar8x32_epi32(weights256, spread01))),
        _mm256_permutevar8x32_ps(reciprocal256, spread01)));
    const __m256i q23 = _mm256_cvttps_epi32(_mm256_mul_ps(
        _mm256_cvtepi32_ps(_mm256_madd_epi16(pairs23, _mm256_permutevar8x32_epi32(weights256, spread23))),
        _mm256_permutevar8x32_ps(reciprocal256, spread23)));
    // Words of pixels 0, 2 | 1, 3, then bytes of pixels 0, 2, 1, 3.
    const __m256i words = _mm256_packus_epi32(q01, q23);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    __m128i out = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i alphaByte = _mm_set1_epi32(static_cast<std::int32_t>(0xffu << (8 * ai)));
    out = _mm_or_si128(_mm_andnot_si128(alphaByte, out), _mm_slli_epi32(outAlpha, 8 * ai));
    out = _mm_blendv_epi8(out, _mm_set1_epi32(static_cast<std::int32_t>(o.opaque)),
                          _mm_cmpgt_epi32(a, _mm_set1_epi32(254)));
    return _mm_blendv_epi8(out, bottom, _mm_cmplt_epi32(a, _mm_set1_epi32(1)));
}

// The wrapped quads with the four lines of a quad in the lanes of one vector (near rung, far rung,
// left rail, right rail): every row is narrowed by all four, and each pixel of the narrowed run
// takes all four exact tests at once. Lane by lane the arithmetic is the scalar one, so the
// distances are the same doubles.
template <class T, int N, bool wrap>
__attribute__((target("avx2"))) void segmentQuadsRowsAvx2(Image<T>& destination,
                                                          const std::vector<RibbonSection<T>>& ribbon,
                                                          double edgeWidth, const Rect& tile) {
    const PixelFormat& f = destination.format;
    const Rect clip = destination.bounds();
    if (wrap && tile.isEmpty())
        return;
    const int c0 = f.colourStart(), ai = f.hasAlpha ? f.alphaIndex() : 0;
    const int tw = tile.width(), th = tile.height();
    const std::ptrdiff_t stride = destination.pixelStride;
    const EdgeCoverage edge(edgeWidth);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    // Colour and alpha in one 32-bit pixel (the layer's pixels are packed).
    constexpr bool fourSamples8 = sizeof(T) == 1 && N == 3;
    RibbonQuadWalk<wrap, T> quads(ribbon, clip);
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        Rect box;
        double spare;
        QuadLines lines;
        if (!quads.quad(k, box, spare, lines))
            continue;
        const QuadLine &nearRung = lines.nearRung, &rightRail = lines.rightRail, &farRung = lines.farRung,
                       &leftRail = lines.leftRail;
        const SectionPaint<T> paint(ribbon[k - 1].colour, f);
        RgbAlphaOver8 over8{};
        if constexpr (fourSamples8)
            over8 = rgbAlphaOver8(ribbon[k - 1].colour, f);

        const __m256d ox = _mm256_setr_pd(nearRung.ox, farRung.ox, leftRail.ox, rightRail.ox);
        const __m256d oy = _mm256_setr_pd(nearRung.oy, farRung.oy, leftRail.oy, rightRail.oy);
        const __m256d dx = _mm256_setr_pd(nearRung.dx, farRung.dx, leftRail.dx, rightRail.dx);
        const __m256d dy = _mm256_setr_pd(nearRung.dy, farRung.dy, leftRail.dy, rightRail.dy);
        const __m256d inverseDy =
            _mm256_setr_pd(nearRung.inverseDy, farRung.inverseDy, leftRail.inverseDy, rightRail.inverseDy);
        const __m256d bindsLow = _mm256_cmp_pd(inverseDy, zero, _CMP_GT_OQ);
        const __m256d bindsHigh = _mm256_cmp_pd(inverseDy, zero, _CMP_LT_OQ);
        const __m256d spares = _mm256_set1_pd(spare);
        const __m256d boxLow = _mm256_set1_pd(box.left), boxHigh = _mm256_set1_pd(box.right - 1);

        for (int y = box.top; y < box.bottom; ++y) {
            int Y = y;
            if (wrap) {
                Y = tile.top + positiveModulo(y - tile.top, th);
                if (Y < clip.top || Y >= clip.bottom)
                    continue;
            }
            const __m256d rowTerms = _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(double(y)), oy), dx);
            // The column bounds as QuadLine::narrow gives them; a NaN bound drops out, max and min
            // returning their second operand.
            const __m256d b = _mm256_add_pd(ox, _mm256_mul_pd(rowTerms, inverseDy));
            const __m256d lows =
                _mm256_max_pd(_mm256_blendv_pd(boxLow, _mm256_sub_pd(b, spares), bindsLow), boxLow);
            const __m256d highs =
                _mm256_min_pd(_mm256_blendv_pd(boxHigh, _mm256_add_pd(b, spares), bindsHigh), boxHigh);
            const __m128d low2 = _mm_max_pd(_mm256_castpd256_pd128(lows), _mm256_extractf128_pd(lows, 1));
            const __m128d high2 = _mm_min_pd(_mm256_castpd256_pd128(highs), _mm256_extractf128_pd(highs, 1));
            const double lo = _mm_cvtsd_f64(_mm_max_sd(low2, _mm_unpackhi_pd(low2, low2)));
            const double hi = _mm_cvtsd_f64(_mm_min_sd(high2, _mm_unpackhi_pd(high2, high2)));
            if (!(lo <= hi))
                continue;
            int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
            xs += xs < lo;
            xe -= xe > hi;
            ++xe;
            int X = wrap ? tile.left + positiveModulo(xs - tile.left, tw) : xs;
            T* row = destination.rowPtr(Y);
            __m256d px = _mm256_set1_pd(double(xs));
            for (int x = xs; x < xe; ++x, ++X, px = _mm256_add_pd(px, one)) {
                if (wrap && X == tile.right)
                    X = tile.left;
                if (wrap && (X < clip.left || X >= clip.right))
                    continue;
                const __m256d s = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(px, ox), dy), rowTerms);
                // Near rung s ≥ 0, the far rung and both rails s > 0; NaN fails every test.
                const int atLeast = _mm256_movemask_pd(_mm256_cmp_pd(s, zero, _CMP_GE_OQ));
                const int above = _mm256_movemask_pd(_mm256_cmp_pd(s, zero, _CMP_GT_OQ));
                if (((atLeast & 1) | (above & 14)) != 15)
                    continue;
                const __m128d rails = _mm256_extractf128_pd(s, 1);
                // std::min(left, right): both are positive numbers here.
                const double r = _mm_cvtsd_f64(_mm_min_sd(_mm_unpackhi_pd(rails, rails), rails));
                const std::int32_t a = edge.alphaByDivision<T>(r, paint.alpha, paint.solidAlpha);
                T* pixel = row + std::ptrdiff_t(X - clip.left) * stride;
                if constexpr (fourSamples8)
                    overRgbAlpha8(over8, a, reinterpret_cast<uchar*>(pixel));
                else
                    compositeOne<T, N>(paint, a, pixel, f, c0, ai);
            }
        }
    }
}

// One line's numbers in every lane, for four rows at a time.
struct LineLanes {
    __m256d ox, oy, dx, dy;
    double inverseDy;
};

__attribute__((target("avx2"), always_inline)) inline LineLanes lineLanes(const QuadLine& l) {
    return {_mm256_set1_pd(l.ox), _mm256_set1_pd(l.oy), _mm256_set1_pd(l.dx), _mm256_set1_pd(l.dy),
            l.inverseDy};
}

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

__attribute__((target("avx2"), always_inline)) inline QuadLanes
quadLanes(const Point& L0, const Point& R0, const Point& L1, const Point& R1, bool sharedNear) {
    return lanesOf(quadVectors(L0, R0, L1, R1, sharedNear));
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
    const __m256d v =
        _mm256_add_pd(_mm256_mul_pd(alpha, _mm256_div_pd(_mm256_min_pd(r, edgeWidth), edgeWidth)),
                      _mm256_set1_pd(0.5));
    return _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(full));
}

// The quads without wrapping, four rows of a quad's box in the four lanes (the layers
// other than 8-bit RGBA): each lane walks its own
// row's narrowed run, so the narrowing, the four exact tests and the coverage of four pixels take
// one vector step. Lane by lane the arithmetic is the scalar one.
template <class T, int N>
__attribute__((target("avx2"))) void segmentQuadsRowBlocksAvx2(Image<T>& destination,
                                                               const std::vector<RibbonSection<T>>& ribbon,
                                                               double edgeWidth) {
    constexpr double full = SampleTraits<T>::full;
    const PixelFormat& f = destination.format;
    const Rect clip = destination.bounds();
    const int c0 = f.colourStart(), ai = f.hasAlpha ? f.alphaIndex() : 0;
    const std::ptrdiff_t stride = destination.pixelStride;
    const EdgeCoverage edge(edgeWidth);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d edgeLanes = _mm256_set1_pd(edgeWidth);
    const __m256d rowSteps = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
    const std::int64_t rowBytes = destination.buffer.rowBytes;
    const std::int64_t pixelBytes = std::int64_t(stride) * std::int64_t(sizeof(T));
    // Each lane's pixel address as an integer: a lane past the box's bottom or its run is never drawn.
    const __m256i laneRows = _mm256_setr_epi64x(0, rowBytes, 2 * rowBytes, 3 * rowBytes);
    const __m256i pixelStep = _mm256_set1_epi64x(pixelBytes);
    const std::intptr_t origin =
        reinterpret_cast<std::intptr_t>(destination.rowPtr(clip.top)) - std::intptr_t(clip.left) * pixelBytes;
    QuadPrefetch<T> prefetch(destination, ribbon);
    prefetch.start();
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        prefetch.ahead(k);
        Rect box;
        double spare;
        QuadLanes lines;
        if (!clippedQuad(ribbon, k, clip, box, spare, lines))
            continue;
        const LineLanes& nearLanes = lines.nearRung;
        const LineLanes& farLanes = lines.farRung;
        const LineLanes& leftLanes = lines.leftRail;
        const LineLanes& rightLanes = lines.rightRail;
        const SectionPaint<T> paint(ribbon[k - 1].colour, f);
        const double alpha = paint.alpha;
        const std::int32_t solidAlpha = paint.solidAlpha;
        const __m256d alphaLanes = _mm256_set1_pd(alpha);
        const __m256d spares = _mm256_set1_pd(spare);
        const __m256d boxLow = _mm256_set1_pd(box.left), boxHigh = _mm256_set1_pd(box.right - 1);

        for (int y0 = box.top; y0 < box.bottom; y0 += 4) {
            const __m256d rows = _mm256_add_pd(_mm256_set1_pd(double(y0)), rowSteps);
            __m256d lo = boxLow, hi = boxHigh;
            const __m256d nearRows = narrowRows(nearLanes, rows, spares, lo, hi);
            const __m256d farRows = narrowRows(farLanes, rows, spares, lo, hi);
            const __m256d leftRows = narrowRows(leftLanes, rows, spares, lo, hi);
            const __m256d rightRows = narrowRows(rightLanes, rows, spares, lo, hi);
            // lo and hi lie within the box; the run of a lane is [ceil lo, floor hi].
            const __m128i first = _mm256_cvtpd_epi32(_mm256_ceil_pd(lo));
            const __m128i last = _mm256_cvtpd_epi32(_mm256_floor_pd(hi));
            __m128i counts = _mm_add_epi32(_mm_sub_epi32(last, first), _mm_set1_epi32(1));
            // Rows past the box's bottom have no run.
            counts = _mm_and_si128(counts, _mm_cmplt_epi32(laneIndex, _mm_set1_epi32(box.bottom - y0)));
            counts = _mm_max_epi32(counts, _mm_setzero_si128());
            __m128i most = _mm_max_epi32(counts, _mm_shuffle_epi32(counts, 0x4e));
            most = _mm_max_epi32(most, _mm_shuffle_epi32(most, 0xb1));
            const int steps = _mm_cvtsi128_si32(most);
            if (steps == 0)
                continue;
            __m256i at = _mm256_add_epi64(
                _mm256_add_epi64(_mm256_set1_epi64x(origin + std::int64_t(y0 - clip.top) * rowBytes),
                                 laneRows),
                _mm256_mul_epi32(_mm256_cvtepi32_epi64(first), pixelStep));
            __m256d px = _mm256_cvtepi32_pd(first);
            // Active lanes: i < count, as doubles' sign masks.
            const __m256d countLanes = _mm256_cvtepi32_pd(counts);
            __m256d step = zero;
            for (int i = 0; i < steps; ++i, px = _mm256_add_pd(px, one), step = _mm256_add_pd(step, one),
                     at = _mm256_add_epi64(at, pixelStep)) {
                const __m256d sNear = lineAt(nearLanes, px, nearRows);
                const __m256d sFar = lineAt(farLanes, px, farRows);
                const __m256d sLeft = lineAt(leftLanes, px, leftRows);
                const __m256d sRight = lineAt(rightLanes, px, rightRows);
                const __m256d pass = _mm256_and_pd(insideQuad(sNear, sFar, sLeft, sRight),
                                                   _mm256_cmp_pd(step, countLanes, _CMP_LT_OQ));
                int drawn = _mm256_movemask_pd(pass);
                if (drawn == 0)
                    continue;
                __m128i alphas;
                if (edge.hardEdge) {
                    alphas = _mm_set1_epi32(solidAlpha);
                } else {
                    alphas = _mm256_cvttpd_epi32(softEdgeAlphas(sLeft, sRight, alphaLanes, edgeLanes, full));
                }
                alignas(32) std::uintptr_t pixels[4];
                _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), at);
                alignas(16) std::int32_t alphaOf[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(alphaOf), alphas);
                do {
                    const int lane = __builtin_ctz(unsigned(drawn));
                    drawn &= drawn - 1;
                    compositeOne<T, N>(paint, alphaOf[lane], reinterpret_cast<T*>(pixels[lane]), f, c0, ai);
                } while (drawn != 0);
            }
        }
    }
}

// The tests, coverage and "over" of a quad's pixels four at a time, each lane in its own row: a
// lane's row terms come from its row as in the row-by-row form, so the distances are the same
// doubles. The layer has 8-bit samples, three colours and alpha at index alphaAt, and the four
// lanes are composited together.
template <int alphaAt> class QuadPixelSteps {
public:
    using T = uchar;

    __attribute__((target("avx2"))) QuadPixelSteps(Image<T>& destination, double edgeWidth)
        : m_format(destination.format), m_edge(edgeWidth), m_edgeLanes(_mm256_set1_pd(edgeWidth)) {
        const Rect clip = destination.bounds();
        const std::int64_t rowBytes = destination.buffer.rowBytes;
        const std::int64_t pixelBytes = std::int64_t(destination.pixelStride) * std::int64_t(sizeof(T));
        // Pixel addresses as integers from the row and column.
        const std::int64_t origin =
            std::int64_t(reinterpret_cast<std::intptr_t>(destination.rowPtr(clip.top))) -
            std::int64_t(clip.top) * rowBytes - std::int64_t(clip.left) * pixelBytes;
        m_origin = _mm256_set1_epi64x(origin);
        m_rowBytes = _mm256_set1_epi64x(rowBytes);
        m_pixelBytes = _mm256_set1_epi64x(pixelBytes);
        m_spareLanes = _mm256_castsi256_pd(
            _mm256_setr_epi64x(std::int64_t(reinterpret_cast<std::uintptr_t>(&m_spare[0])),
                               std::int64_t(reinterpret_cast<std::uintptr_t>(&m_spare[1])),
                               std::int64_t(reinterpret_cast<std::uintptr_t>(&m_spare[2])),
                               std::int64_t(reinterpret_cast<std::uintptr_t>(&m_spare[3]))));
    }
    QuadPixelSteps(const QuadPixelSteps&) = delete;
    QuadPixelSteps& operator=(const QuadPixelSteps&) = delete;

    // The quad's lines and its section's colour.
    __attribute__((target("avx2"), always_inline)) void setQuad(const QuadLanes& lines,
                                                                const Pixel<T>& colour) {
        m_lines = &lines;
        // The colour only as a word, and the alpha.
        m_over8 = rgbAlphaOver8(colour, m_format);
        m_alphaLanes = _mm256_set1_pd(m_over8.alpha);
    }

    // Pixels (xi[i], yi[i]) for i < n ≤ 4; the lanes from n on are not drawn.
    __attribute__((target("avx2"), always_inline)) void draw(__m128i xi, __m128i yi, int n) {
        constexpr double full = SampleTraits<T>::full;
        const __m256d px = _mm256_cvtepi32_pd(xi), py = _mm256_cvtepi32_pd(yi);
        const QuadLanes& l = *m_lines;
        const __m256d sNear = lineAt(l.nearRung, px, rowTerms(l.nearRung, py));
        const __m256d sFar = lineAt(l.farRung, px, rowTerms(l.farRung, py));
        const __m256d sLeft = lineAt(l.leftRail, px, rowTerms(l.leftRail, py));
        const __m256d sRight = lineAt(l.rightRail, px, rowTerms(l.rightRail, py));
        __m256d pass = insideQuad(sNear, sFar, sLeft, sRight);
        if (n < 4)
            pass = _mm256_and_pd(pass, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(
                                           _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n)))));
        if (_mm256_movemask_pd(pass) == 0)
            return;
        __m128i alphas;
        if (m_edge.hardEdge) {
            alphas = _mm_set1_epi32(m_over8.solidAlpha);
        } else {
            alphas = _mm256_cvttpd_epi32(softEdgeAlphas(sLeft, sRight, m_alphaLanes, m_edgeLanes, full));
        }
        const __m256i at = _mm256_add_epi64(
            _mm256_add_epi64(m_origin, _mm256_mul_epi32(_mm256_cvtepi32_epi64(yi), m_rowBytes)),
            _mm256_mul_epi32(_mm256_cvtepi32_epi64(xi), m_pixelBytes));
        // Lanes not drawn read and write a spare word.
        alignas(32) std::uintptr_t pixels[4];
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(pixels),
            _mm256_castpd_si256(_mm256_blendv_pd(m_spareLanes, _mm256_castsi256_pd(at), pass)));
        std::uint32_t w[4];
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(&w[lane], reinterpret_cast<const void*>(pixels[lane]), 4);
        const __m128i out = overRgbAlpha8x4<alphaAt>(m_over8, alphas, _mm_setr_epi32(w[0], w[1], w[2], w[3]));
        const std::int32_t words[4] = {_mm_cvtsi128_si32(out), _mm_extract_epi32(out, 1),
                                       _mm_extract_epi32(out, 2), _mm_extract_epi32(out, 3)};
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(reinterpret_cast<void*>(pixels[lane]), &words[lane], 4);
    }

private:
    __attribute__((target("avx2"), always_inline)) static __m256d rowTerms(const LineLanes& l, __m256d py) {
        return _mm256_mul_pd(_mm256_sub_pd(py, l.oy), l.dx);
    }

    const PixelFormat& m_format;
    const EdgeCoverage m_edge;
    const __m256d m_edgeLanes;
    __m256i m_origin, m_rowBytes, m_pixelBytes;
    __m256d m_spareLanes;
    alignas(16) std::uint32_t m_spare[4] = {};
    const QuadLanes* m_lines = nullptr;
    RgbAlphaOver8 m_over8{};
    __m256d m_alphaLanes;
};

// Pixels waiting for a vector step, kept in registers: a count of them decides when to draw, and
// none goes through memory, whose narrow stores a wide load cannot take over.
class PixelQueue {
public:
    // The runs of four rows y0 … y0 + 3, columns first[i] … first[i] + count[i] − 1 of row y0 + i
    // (counts ≥ 0), join the queue in row order; every four pixels go to steps.draw. The rows'
    // pixels are laid out by their offsets in the group, so the runs' lengths decide no branch.
    template <class Steps>
    __attribute__((target("avx2"), always_inline)) void pushRows(__m128i first, __m128i count, int y0,
                                                                 Steps& steps) {
        // Offsets of the rows' runs among the group's pixels, and their number.
        __m128i end = _mm_add_epi32(count, _mm_slli_si128(count, 4));
        end = _mm_add_epi32(end, _mm_slli_si128(end, 8));
        const __m128i start = _mm_sub_epi32(end, count);
        const int total = _mm_extract_epi32(end, 3);
        const __m256i starts = _mm256_broadcastsi128_si256(start);
        const __m256i firsts = _mm256_broadcastsi128_si256(first);
        // A pixel lies in row 1, 2 or 3 or after when it is past the pixel before that row's start.
        const __m256i before = _mm256_sub_epi32(starts, _mm256_set1_epi32(1));
        const __m256i before1 = _mm256_permutevar8x32_epi32(before, _mm256_set1_epi32(1));
        const __m256i before2 = _mm256_permutevar8x32_epi32(before, _mm256_set1_epi32(2));
        const __m256i before3 = _mm256_permutevar8x32_epi32(before, _mm256_set1_epi32(3));
        // Slot j holds the queue's pixel j, then pixel j − queued of the group.
        __m256i pixel =
            _mm256_sub_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(m_count));
        int left = m_count + total;
        for (;;) {
            // The row of a pixel counts the rows after the first that start at or before it (an
            // empty row starts where the next one does).
            const __m256i row = _mm256_sub_epi32(
                _mm256_setzero_si256(), _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(pixel, before1),
                                                                          _mm256_cmpgt_epi32(pixel, before2)),
                                                         _mm256_cmpgt_epi32(pixel, before3)));
            __m256i x = _mm256_add_epi32(_mm256_permutevar8x32_epi32(firsts, row),
                                         _mm256_sub_epi32(pixel, _mm256_permutevar8x32_epi32(starts, row)));
            __m256i y = _mm256_add_epi32(_mm256_set1_epi32(y0), row);
            const __m256i queued = _mm256_cmpgt_epi32(_mm256_setzero_si256(), pixel);
            x = _mm256_blendv_epi8(x, _mm256_castsi128_si256(m_x), queued);
            y = _mm256_blendv_epi8(y, _mm256_castsi128_si256(m_y), queued);
            if (left < 4) {
                m_x = _mm256_castsi256_si128(x);
                m_y = _mm256_castsi256_si128(y);
                m_count = left;
                return;
            }
            steps.draw(_mm256_castsi256_si128(x), _mm256_castsi256_si128(y), 4);
            m_x = _mm256_extracti128_si256(x, 1);
            m_y = _mm256_extracti128_si256(y, 1);
            if (left < 8) {
                m_count = left - 4;
                return;
            }
            steps.draw(m_x, m_y, 4);
            left -= 8;
            m_count = 0;
            if (left == 0)
                return;
            pixel = _mm256_add_epi32(pixel, _mm256_set1_epi32(8));
        }
    }
    template <class Steps> __attribute__((target("avx2"), always_inline)) void flush(Steps& steps) {
        if (m_count > 0)
            steps.draw(m_x, m_y, m_count);
        m_count = 0;
    }

private:
    // Lanes past the count hold finite columns and rows.
    __m128i m_x = _mm_setzero_si128(), m_y = _mm_setzero_si128();
    int m_count = 0;
};

// The runs of rows y0 … y0 + 3 of a quad's box: each row narrowed to the columns its lines leave,
// first[i] the run's first column and the count returned in lane i (0 for a row past the box).
__attribute__((target("avx2"), always_inline)) inline __m128i
narrowedRuns(const QuadLanes& lines, int y0, const Rect& box, __m256d spares, __m128i& first) {
    const __m256d rows = _mm256_add_pd(_mm256_set1_pd(double(y0)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    __m256d lo = _mm256_set1_pd(box.left), hi = _mm256_set1_pd(box.right - 1);
    narrowRows(lines.nearRung, rows, spares, lo, hi);
    narrowRows(lines.farRung, rows, spares, lo, hi);
    narrowRows(lines.leftRail, rows, spares, lo, hi);
    narrowRows(lines.rightRail, rows, spares, lo, hi);
    // lo and hi lie within the box; the run of a lane is [ceil lo, floor hi].
    first = _mm256_cvtpd_epi32(_mm256_ceil_pd(lo));
    const __m128i last = _mm256_cvtpd_epi32(_mm256_floor_pd(hi));
    const __m128i counts = _mm_add_epi32(_mm_sub_epi32(last, first), _mm_set1_epi32(1));
    // Rows past the box's bottom have no run, nor has a row whose bounds crossed.
    return _mm_and_si128(_mm_max_epi32(counts, _mm_setzero_si128()),
                         _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(box.bottom - y0)));
}

// One quad's box four rows at a time: the narrowing of four rows takes one vector step, and the
// pixels of the narrowed runs go to the steps' lanes four at a time, whichever rows they lie in.
template <int alphaAt>
__attribute__((target("avx2"), always_inline)) inline void
drawQueuedQuad(QuadPixelSteps<alphaAt>& steps, const QuadLanes& lines, const Rect& box, double spare) {
    const __m256d spares = _mm256_set1_pd(spare);
    PixelQueue queue;
    for (int y0 = box.top; y0 < box.bottom; y0 += 4) {
        __m128i first;
        const __m128i counts = narrowedRuns(lines, y0, box, spares, first);
        queue.pushRows(first, counts, y0, steps);
    }
    queue.flush(steps);
}

// The quads without wrapping on an 8-bit RGBA layer, four rows of a quad's box at a time: the
// narrowing of four rows takes one vector step, and the pixels of the narrowed runs go to the lanes
// four at a time, whichever rows they lie in, which fills the lanes about twice as well as a lane
// per row. Lane by lane the arithmetic is the scalar one.
template <int alphaAt>
__attribute__((target("avx2"))) void segmentQuadsQueuedAvx2(Image<uchar>& destination,
                                                            const std::vector<RibbonSection<uchar>>& ribbon,
                                                            double edgeWidth) {
    using T = uchar;
    const Rect clip = destination.bounds();
    QuadPixelSteps<alphaAt> steps(destination, edgeWidth);
    QuadPrefetch<T> prefetch(destination, ribbon);
    prefetch.start();
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        prefetch.ahead(k);
        Rect box;
        double spare;
        QuadLanes lines;
        if (!clippedQuad(ribbon, k, clip, box, spare, lines))
            continue;
        steps.setQuad(lines, ribbon[k - 1].colour);
        drawQueuedQuad(steps, lines, box, spare);
    }
}

// A quad of a listed chunk: its lines (near rung, far rung, left rail, right rail) and its colour.
struct ListedQuad {
    alignas(32) double ox[4];
    alignas(32) double oy[4];
    alignas(32) double dx[4];
    alignas(32) double dy[4];
    RgbAlphaOver8 over;
};

// The pixels of a ribbon's quads gathered first and drawn after, a chunk of quads at a time: the
// gathering writes each row's run to a list (its length decides no branch), and the drawing
// walks the list four pixels a step without a branch that depends on the runs. Each quad's pixels
// begin at a multiple of four, so every step is of one quad. The pixels are those of the queued
// walk, drawn in the same order of quads.
template <int alphaAt> class ListedQuads {
public:
    using T = uchar;
    static constexpr int kQuads = 64;
    static constexpr int kEntries = 4096;
    // A row's run is written eight pixels at a time, past its end.
    static constexpr int kSlack = 8;
    // Quads with wider boxes are drawn on their own.
    static constexpr int kWidest = 256;
    static constexpr int kFetchAhead = 16; // steps

    __attribute__((target("avx2"))) ListedQuads(Image<T>& destination, double edgeWidth)
        : m_format(destination.format), m_clip(destination.bounds()), m_edge(edgeWidth),
          m_edgeLanes(_mm256_set1_pd(edgeWidth)),
          m_origin(reinterpret_cast<uchar*>(destination.rowPtr(m_clip.top))),
          m_rowStep(destination.buffer.rowBytes),
          m_pixelStep(std::ptrdiff_t(destination.pixelStride) * std::ptrdiff_t(sizeof(T))) {}
    ListedQuads(const ListedQuads&) = delete;
    ListedQuads& operator=(const ListedQuads&) = delete;

    // Whether the list's 16-bit columns and rows, and the byte offsets worked out from them in
    // 32 bits, hold every pixel of the layer.
    static bool fits(const Image<T>& destination) {
        const Rect clip = destination.bounds();
        const std::int64_t rowBytes = destination.buffer.rowBytes;
        return clip.width() < 0x8000 && clip.height() < 0x8000 && rowBytes < 0x8000 &&
               rowBytes * clip.height() < (std::int64_t(1) << 31);
    }
    static bool listable(const Rect& box) { return box.width() <= kWidest; }

    // Quad with lines v, box and spare as clippedQuad gives them, in colour.
    __attribute__((target("avx2"), always_inline)) void add(const QuadVectors& v, const Rect& box,
                                                            double spare, const Pixel<T>& colour) {
        if (m_quads == kQuads)
            drawAll();
        ListedQuad& q = m_list[m_quads];
        _mm256_store_pd(q.ox, v.ox);
        _mm256_store_pd(q.oy, v.oy);
        _mm256_store_pd(q.dx, v.dx);
        _mm256_store_pd(q.dy, v.dy);
        q.over = rgbAlphaOver8(colour, m_format);
        const QuadLanes lines = lanesOf(v);
        const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
        const __m256d spares = _mm256_set1_pd(spare);
        // Four rows take at most this many entries.
        const int most = 4 * std::max(box.width(), kSlack) + kSlack;
        const __m256i along = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        int at = m_entries;
        for (int y0 = box.top; y0 < box.bottom; y0 += 4) {
            if (at + most > kEntries) {
                // The quad so far ends the chunk; the rest of it opens the next.
                closeQuad(at);
                drawAll();
                m_list[0] = q;
                at = 0;
            }
            __m128i first;
            const __m128i counts = narrowedRuns(lines, y0, box, spares, first);
            // Entries hold the row above and the column below 16 bits, both from the clip's corner.
            const __m128i rowOf =
                _mm_slli_epi32(_mm_add_epi32(_mm_set1_epi32(y0 - m_clip.top), laneIndex), 16);
            const __m128i starts = _mm_add_epi32(rowOf, _mm_sub_epi32(first, _mm_set1_epi32(m_clip.left)));
            alignas(16) std::int32_t count[4], start[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(count), counts);
            _mm_store_si128(reinterpret_cast<__m128i*>(start), starts);
            for (int r = 0; r < 4; ++r) {
                const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(start[r]), along);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(m_pixels + at), run);
                for (int o = 8; o < count[r]; o += 8)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(m_pixels + at + o),
                                        _mm256_add_epi32(run, _mm256_set1_epi32(o)));
                at += count[r];
            }
        }
        closeQuad(at);
    }

    // Draws every quad listed so far.
    void drawAll() {
        static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                 __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
        if (wide && g_segmentQuadsWideRegisters.load(std::memory_order_relaxed))
            drawAllWide();
        else
            drawAllNarrow();
        m_quads = 0;
        m_entries = 0;
    }

    __attribute__((target("avx2"), always_inline)) inline void drawSteps() {
        const int steps = m_entries / 4;
        const __m128i low16 = _mm_set1_epi32(0xffff);
        // Column and row to the pixel's byte offset, one multiply-add of the entry's halves.
        const __m128i toOffset =
            _mm_set1_epi32(std::int32_t((std::uint32_t(m_rowStep) << 16) | std::uint32_t(m_pixelStep)));
        // The pixels of the steps ahead are fetched while a step is drawn: the first ones now.
        for (int i = 0; i < std::min(steps, kFetchAhead); ++i)
            fetch(4 * i);
        for (int i = 0; i < steps; ++i) {
            fetch(std::min(4 * (i + kFetchAhead), m_entries - 1));
            const ListedQuad& q = m_list[m_stepQuad[i]];
            const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(m_pixels + 4 * i));
            draw(q, _mm_and_si128(e, low16), _mm_srli_epi32(e, 16), _mm_madd_epi16(e, toOffset));
        }
    }
    __attribute__((target("avx2"), noinline)) void drawAllNarrow() { drawSteps(); }
    // The same instructions with the 32 vector registers of the wider extension: no constant
    // leaves a register. No multiply and add may fuse, which would round once where they round twice.
    __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), optimize("fp-contract=off"),
                   noinline)) void
    drawAllWide() {
        drawSteps();
    }

private:
    // The cache line of the pixel of entry i.
    __attribute__((always_inline)) void fetch(int i) const {
        const std::uint32_t e = m_pixels[i];
        prefetchLine(reinterpret_cast<const char*>(m_origin) + std::ptrdiff_t(e >> 16) * m_rowStep +
                     std::ptrdiff_t(e & 0xffff) * m_pixelStep);
    }

    // The quad being added ends at entry at; the next begins at a multiple of four.
    __attribute__((target("avx2"), always_inline)) void closeQuad(int at) {
        const int begin = m_entries;
        if (at == begin)
            return;
        // The entries up to the next multiple of four repeat the quad's last pixel: a lane drawing
        // it again computes the same value from the same pixel.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_pixels + at),
                         _mm_set1_epi32(std::int32_t(m_pixels[at - 1])));
        const int steps = (at - begin + 3) / 4;
        const __m128i index = _mm_set1_epi8(static_cast<char>(m_quads));
        for (int s = 0; s < steps; s += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m_stepQuad + begin / 4 + s), index);
        m_entries = begin + 4 * steps;
        ++m_quads;
    }

    // Pixels (x[i], y[i]) of q, from the clip's corner, at byte offsets offset[i] from it. A lane
    // that fails the tests writes its pixel back as it was.
    __attribute__((target("avx2"), always_inline)) void draw(const ListedQuad& q, __m128i xi, __m128i yi,
                                                             __m128i offsets) {
        constexpr double full = SampleTraits<T>::full;
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), _mm256_set1_pd(double(m_clip.left)));
        const __m256d py = _mm256_add_pd(_mm256_cvtepi32_pd(yi), _mm256_set1_pd(double(m_clip.top)));
        const __m256d sNear = lineAt(q, 0, px, py);
        const __m256d sFar = lineAt(q, 1, px, py);
        const __m256d sLeft = lineAt(q, 2, px, py);
        const __m256d sRight = lineAt(q, 3, px, py);
        const __m256d value = m_edge.hardEdge ? _mm256_set1_pd(double(q.over.solidAlpha))
                                              : softEdgeAlphas(sLeft, sRight, _mm256_set1_pd(q.over.alpha),
                                                               m_edgeLanes, full);
        // An alpha of 0 keeps the pixel.
        const __m128i alphas =
            _mm256_cvttpd_epi32(_mm256_and_pd(value, insideQuad(sNear, sFar, sLeft, sRight)));
        alignas(16) std::int32_t offset[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offset), offsets);
        std::uint32_t w[4];
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(&w[lane], m_origin + offset[lane], 4);
        const __m128i out = overRgbAlpha8x4<alphaAt>(q.over, alphas, _mm_setr_epi32(w[0], w[1], w[2], w[3]));
        const std::int32_t words[4] = {_mm_cvtsi128_si32(out), _mm_extract_epi32(out, 1),
                                       _mm_extract_epi32(out, 2), _mm_extract_epi32(out, 3)};
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(m_origin + offset[lane], &words[lane], 4);
    }

    // The signed distance of line i of q at the pixels, as QuadPixelSteps gives it.
    __attribute__((target("avx2"), always_inline)) static __m256d lineAt(const ListedQuad& q, int i,
                                                                         __m256d px, __m256d py) {
        const __m256d rowTerms =
            _mm256_mul_pd(_mm256_sub_pd(py, _mm256_broadcast_sd(&q.oy[i])), _mm256_broadcast_sd(&q.dx[i]));
        return _mm256_sub_pd(
            _mm256_mul_pd(_mm256_sub_pd(px, _mm256_broadcast_sd(&q.ox[i])), _mm256_broadcast_sd(&q.dy[i])),
            rowTerms);
    }

    const PixelFormat& m_format;
    const Rect m_clip;
    const EdgeCoverage m_edge;
    const __m256d m_edgeLanes;
    uchar* const m_origin; // the clip's first pixel
    const std::ptrdiff_t m_rowStep, m_pixelStep;
    int m_quads = 0;   // quads listed
    int m_entries = 0; // entries of the quads listed, a multiple of four
    ListedQuad m_list[kQuads];
    alignas(32) std::uint32_t m_pixels[kEntries + kSlack];
    std::uint8_t m_stepQuad[kEntries / 4 + 16];
};

// The quads without wrapping on an 8-bit RGBA layer, listed a chunk at a time.
template <int alphaAt>
__attribute__((target("avx2"))) void segmentQuadsListedAvx2(Image<uchar>& destination,
                                                            const std::vector<RibbonSection<uchar>>& ribbon,
                                                            double edgeWidth) {
    const Rect clip = destination.bounds();
    if (!ListedQuads<alphaAt>::fits(destination)) {
        segmentQuadsQueuedAvx2<alphaAt>(destination, ribbon, edgeWidth);
        return;
    }
    ListedQuads<alphaAt> list(destination, edgeWidth);
    // The quads' boxes and lines a batch at a time first: no quad's square root and divisions wait
    // for the quad before to be listed.
    constexpr std::size_t kBatch = 16;
    struct Staged {
        QuadVectors lines;
        Rect box;
        double spare;
        bool drawn;
    };
    Staged staged[kBatch];
    for (std::size_t first = 1; first < ribbon.size(); first += kBatch) {
        const std::size_t end = std::min(ribbon.size(), first + kBatch);
        for (std::size_t k = first; k < end; ++k) {
            Staged& q = staged[k - first];
            q.drawn = clippedQuad(ribbon, k, clip, q.box, q.spare, q.lines);
        }
        for (std::size_t k = first; k < end; ++k) {
            const Staged& q = staged[k - first];
            if (!q.drawn)
                continue;
            if (ListedQuads<alphaAt>::listable(q.box)) {
                list.add(q.lines, q.box, q.spare, ribbon[k - 1].colour);
                continue;
            }
            // A wide quad alone, after the quads before it.
            list.drawAll();
            // The steps keep a pointer to the lines.
            const QuadLanes lines = lanesOf(q.lines);
            QuadPixelSteps<alphaAt> steps(destination, edgeWidth);
            steps.setQuad(lines, ribbon[k - 1].colour);
            drawQueuedQuad(steps, lines, q.box, q.spare);
        }
    }
    list.drawAll();
}

// The wrap test is lifted out of the pixel loop; the vector forms run where the processor has them.
template <class T, int N>
void segmentQuadsRowsOf(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                        bool wrap, const Rect& tile) {
    // The general compositor's layouts (no alpha, other channel counts) are never a strand layer:
    // they keep the plain form alone.
    if constexpr (N > 0) {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && g_segmentQuadsVectorised.load(std::memory_order_relaxed)) {
            if (wrap) {
                segmentQuadsRowsAvx2<T, N, true>(destination, ribbon, edgeWidth, tile);
            } else if constexpr (sizeof(T) == 1 && N == 3) {
                // The alpha sample first or after the three colours.
                if (destination.format.alphaIndex() == 0)
                    segmentQuadsListedAvx2<0>(destination, ribbon, edgeWidth);
                else
                    segmentQuadsListedAvx2<3>(destination, ribbon, edgeWidth);
            } else {
                segmentQuadsRowBlocksAvx2<T, N>(destination, ribbon, edgeWidth);
            }
            return;
        }
    }
    if (wrap)
        segmentQuadsRows<T, N, true>(destination, ribbon, edgeWidth, tile);
    else
        segmentQuadsRows<T, N, false>(destination, ribbon, edgeWidth, tile);
}

template <class T>
void segmentQuads(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                  bool wrap, const Rect& tile) {
    if (ribbon.size() < 2)
        return;
    const PixelFormat& f = destination.format;
    // The fur layers are RGB or CMYK with alpha; everything else takes the general compositor.
    if (f.hasAlpha && f.colourChannels == 3)
        segmentQuadsRowsOf<T, 3>(destination, ribbon, edgeWidth, wrap, tile);
    else if (f.hasAlpha && f.colourChannels == 4)
        segmentQuadsRowsOf<T, 4>(destination, ribbon, edgeWidth, wrap, tile);
    else if (f.hasAlpha && f.colourChannels == 1)
        segmentQuadsRowsOf<T, 1>(destination, ribbon, edgeWidth, wrap, tile);
    else
        segmentQuadsRowsOf<T, 0>(destination, ribbon, edgeWidth, wrap, tile);
}

// Soft-edged quadrilateral between two discs, keeping the maximum.
template <class T>
void softSegment(SingleChannelImage<T>& canvas, const Point& p0, double r0, const Point& p1, double r1,
                 double value, bool wrap, const Rect& tile) {
    const Point v = p1 - p0;
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    const Point u = l < 1e-10 ? Point(1.0, 0.0) : v / l;
    const Point n(-u.y, u.x);
    const double strength = std::clamp(std::min(r0, r1), 0.0, 1.0) * value;
    const double w0 = std::max(r0, 1.0), w1 = std::max(r1, 1.0);
    const Point q1 = p0 - n * w0, q2 = p0 + n * w0, q3 = p1 + n * w1, q4 = p1 - n * w1;
    const Line2D lines[4] = {Line2D{q1, n}, Line2D::throughPoints(q2, q3), Line2D{q3, -n},
                             Line2D::throughPoints(q4, q1)};
    visit(boundingRectOfQuad(q1, q2, q3, q4), canvas.bounds(), wrap, tile, [&](int x, int y, int X, int Y) {
        const Point p(x, y);
        double m = lines[0].distanceAgainstNormal(p);
        for (int i = 1; i < 4; ++i)
            m = std::min(m, lines[i].distanceAgainstNormal(p));
        const T s = static_cast<T>(std::clamp(m, 0.0, 1.0) * strength);
        T& c = canvas.at(X, Y);
        if (s > c)
            c = s;
    });
}

template <class T>
void softDisc(SingleChannelImage<T>& canvas, const Point& c, double radius, double value, bool wrap,
              const Rect& tile) {
    const double d = std::max(radius, 1.0);
    const double strength = std::clamp(radius, 0.0, 1.0) * value;
    const Rect box(floorInt(c.x - d), floorInt(c.y - d), ceilInt(c.x + d), ceilInt(c.y + d));
    visit(box, canvas.bounds(), wrap, tile, [&](int x, int y, int X, int Y) {
        const double dx = x - c.x, dy = y - c.y;
        const T s = static_cast<T>(std::clamp(d - std::sqrt(dx * dx + dy * dy), 0.0, 1.0) * strength);
        T& p = canvas.at(X, Y);
        if (s > p)
            p = s;
    });
}

} // namespace

PolygonEdge PolygonEdge::between(const Point& a, const Point& b) {
    const Point v = b - a;
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    return PolygonEdge{a, l < 1e-10 ? Point(1.0, 0.0) : v / l, l};
}

void drawPerturbedDisc(IDrawPixel& drawer, const Rect& clip, const Point& c, double radius,
                       const IPerturb& perturber, double edgeWidth, bool wrap, const Rect& tile) {
    const double maxPerturbation = perturber.maxPerturbation();
    const double g = maxPerturbation + radius;
    const Rect box(ceilInt(c.x - g), ceilInt(c.y - g), ceilInt(c.x + g), ceilInt(c.y + g));
    // With |perturbation| <= its bound, a pixel at d >= g cannot draw and one whose smallest reach
    // already gives a whole edge width is fully covered, whatever the perturbation: neither asks
    // for it. Both follow from rounding being monotonic; a NaN distance takes the full path.
    const bool bounded = maxPerturbation >= 0.0 && moderate(maxPerturbation) && moderate(radius) &&
                         moderate(c.x) && moderate(c.y) && edgeWidth > 0.0;
    const double smallest = radius - maxPerturbation;
    const double cx = c.x, cy = c.y;
    double dy2 = 0.0; // dy² of the current row
    auto pixel = [&](int x, int y, int X, int Y) {
        const double dx = x - cx;
        const double d = std::sqrt(dx * dx + dy2);
        if (bounded) {
            if (d >= g)
                return;
            if (smallest - d >= edgeWidth) {
                drawer.draw(X, Y, 1.0);
                return;
            }
        }
        const double r = radius + perturber.perturbationAt(x, y);
        if (d < r)
            drawer.draw(X, Y, std::min(1.0, (r - d) / edgeWidth));
    };
    const double g2 = g * g;
    visitSpans(
        box, clip, wrap, tile,
        [&](int y, int& lo, int& hi) {
            const double dy = y - cy;
            dy2 = dy * dy;
            if (!bounded)
                return;
            const double h2 = g2 - dy2;
            const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
            // Beyond a pixel past the chord, dx² + dy² > g² + 1.
            keepAbove(cx + h, 1.0, lo, hi);
            keepAbove(h - cx, -1.0, lo, hi);
        },
        pixel);
}

void fillPerturbedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon, const IPerturb& perturber,
                          double edgeWidth, bool wrap, const Rect& tile) {
    if (polygon.size() < 3)
        return;
    const double maxPerturbation = perturber.maxPerturbation();
    const Rect box = polygonBox(polygon, maxPerturbation);
    // Distances are evaluated directly per pixel as negatedSignedDistance forms them, the
    // (y − oy)·dx of each edge once per row; a pixel costs one multiply-subtract per edge.
    struct EdgeTerms {
        double ox, oy, dx, dy;
        double row; // (y − oy)·dx of the current row
    };
    std::vector<EdgeTerms> edges;
    edges.reserve(polygon.size());
    bool bounded = maxPerturbation >= 0.0 && moderate(maxPerturbation) && edgeWidth > 0.0;
    for (const PolygonEdge& e : polygon) {
        edges.push_back(EdgeTerms{e.origin.x, e.origin.y, e.direction.x, e.direction.y, 0.0});
        bounded = bounded && moderate(e.origin.x) && moderate(e.origin.y) && moderate(e.direction.x) &&
                  moderate(e.direction.y);
    }
    const EdgeTerms* const first = edges.data();
    const EdgeTerms* const last = first + edges.size();
    // With |perturbation| <= its bound, m <= -bound cannot draw and m - bound >= edgeWidth is fully
    // covered whatever the perturbation: neither asks for it (rounding is monotonic). A NaN m takes
    // the full path.
    // Columns innerLo <= x < innerHi of the current row are fully covered with a margin no rounding
    // reaches: they are drawn without evaluating the edges.
    int innerLo = 0, innerHi = 0;
    auto pixel = [&](int x, int y, int X, int Y) {
        if (x >= innerLo && x < innerHi) {
            drawer.draw(X, Y, 1.0);
            return;
        }
        const double px = x;
        double m = first->row - (px - first->ox) * first->dy;
        for (const EdgeTerms* e = first + 1; e != last; ++e)
            m = std::min(m, e->row - (px - e->ox) * e->dy);
        if (bounded) {
            if (m <= -maxPerturbation)
                return;
            if (m - maxPerturbation >= edgeWidth) {
                drawer.draw(X, Y, 1.0);
                return;
            }
        }
        const double t = m + perturber.perturbationAt(x, y);
        if (t > 0.0)
            drawer.draw(X, Y, std::min(1.0, t / edgeWidth));
    };
    visitSpans(
        box, clip, wrap, tile,
        [&](int y, int& lo, int& hi) {
            const double py = y;
            for (EdgeTerms& e : edges)
                e.row = (py - e.oy) * e.dx;
            innerLo = innerHi = 0;
            if (!bounded)
                return;
            // Each edge's (y − oy)·dx − (x − ox)·dy > −bound, a pixel's margin added by keepAbove.
            for (const EdgeTerms& e : edges)
                keepAbove(e.row + e.ox * e.dy + maxPerturbation, e.dy, lo, hi);
            // Where every edge's value exceeds bound + edgeWidth by a margin far above the rounding of
            // moderate numbers, less a pixel at each end; a level edge holds at both ends or nowhere.
            constexpr double kMargin = 1e-4;
            int in0 = lo, in1 = hi;
            for (const EdgeTerms& e : edges) {
                const double c = e.row + e.ox * e.dy - maxPerturbation - edgeWidth - kMargin; // c − dy·x >= 0
                if (std::fabs(e.dy) < 1e-3) {
                    const double l = in0, h = in1 - 1.0;
                    if (!(c - std::fabs(e.dy) * std::max(std::fabs(l), std::fabs(h)) >= 0.0))
                        in1 = in0;
                } else if (e.dy > 0.0) {
                    const double v = c / e.dy; // x <= v
                    if (v < in1)
                        in1 = v < in0 ? in0 : static_cast<int>(std::floor(v)) - 1;
                } else {
                    const double v = c / e.dy; // x >= v
                    if (v > in0)
                        in0 = v > in1 ? in1 : static_cast<int>(std::floor(v)) + 2;
                }
            }
            if (in0 < in1) {
                innerLo = in0;
                innerHi = in1;
            }
        },
        pixel);
}

void fillDisplacedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon,
                          const IPerturb2D& displacer, double edgeWidth, bool wrap, const Rect& tile) {
    if (polygon.size() < 3)
        return;
    const Rect box = polygonBox(polygon, displacer.maxDisplacement());
    visit(box, clip, wrap, tile, [&](int x, int y, int X, int Y) {
        const Point d = displacer.displacementAt(x, y);
        const double qx = x + d.x, qy = y + d.y;
        double t = 100.0;
        for (const PolygonEdge& e : polygon)
            t = std::min(t, negatedSignedDistance(e, qx, qy));
        if (t > 0.0)
            drawer.draw(X, Y, std::min(1.0, t / edgeWidth));
    });
}

void drawPerturbedQuads8(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<uchar>>& ribbon,
                         double edgeWidth, bool wrap, const Rect& tile) {
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
}

void drawPerturbedQuads16(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<ushort>>& ribbon,
                          double edgeWidth, bool wrap, const Rect& tile) {
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
}

void drawPerturbedPolyline(IDrawPixel& drawer, const Rect& clip, const std::vector<StripePoint>& polyline,
                           double edgeWidth, bool wrap, const Rect& tile) {
    const std::size_t n = polyline.size();
    if (n < 2)
        return;
    const NullPerturber none;
    drawPerturbedDisc(drawer, clip, {polyline[0].x, polyline[0].y}, polyline[0].halfWidth, none, edgeWidth, wrap,
                      tile);
    std::vector<RibbonSection<uchar>> ribbon(n);
    for (std::size_t i = 0; i < n; ++i) {
        const StripePoint& a = polyline[i == 0 ? 0 : i - 1];
        const StripePoint& b = polyline[i + 1 == n ? n - 1 : i + 1];
        Point v(b.x - a.x, b.y - a.y);
        if (wrap) {
            const DoublePoint o = tile.wrappedOffset({b.x, b.y}, {a.x, a.y});
            v = Point(o.x, o.y);
        }
        const double l = std::sqrt(v.x * v.x + v.y * v.y);
        const Point normal = l < 1e-10 ? Point(1.0, 0.0) : Point(v.y, -v.x) / l;
        const Point p(polyline[i].x, polyline[i].y);
        ribbon[i].left = p + normal * polyline[i].halfWidth;
        ribbon[i].right = p - normal * polyline[i].halfWidth;
    }
    perturbedQuads(drawer, clip, ribbon, edgeWidth, wrap, tile);
    drawPerturbedDisc(drawer, clip, {polyline[n - 1].x, polyline[n - 1].y}, polyline[n - 1].halfWidth, none,
                      edgeWidth, wrap, tile);
}

void setSegmentQuadsVectorised(bool on) {
    g_segmentQuadsVectorised = on;
}

void setSegmentQuadsWideRegisters(bool on) {
    g_segmentQuadsWideRegisters = on;
}

void drawSegmentQuads8(Image<uchar>& destination, const std::vector<RibbonSection<uchar>>& ribbon,
                       double edgeWidth, bool wrap, const Rect& tile) {
    segmentQuads(destination, ribbon, edgeWidth, wrap, tile);
}

void drawSegmentQuads16(Image<ushort>& destination, const std::vector<RibbonSection<ushort>>& ribbon,
                        double edgeWidth, bool wrap, const Rect& tile) {
    segmentQuads(destination, ribbon, edgeWidth, wrap, tile);
}

void drawVeinSegment(SingleChannelImage<float>& canvas, const Point& start, double w0, const Point& end,
                     double w1, float intensity, bool wrap, const Rect& tile) {
    softSegment(canvas, start, w0, end, w1, intensity, wrap, tile);
}

void drawVeinDisc(SingleChannelImage<float>& canvas, const Point& centre, double radius, float intensity,
                  bool wrap, const Rect& tile) {
    softDisc(canvas, centre, radius, intensity, wrap, tile);
}

void drawSoftSegment(SingleChannelImage<double>& canvas, const Point& p0, double r0, const Point& p1, double r1,
                     double value) {
    softSegment(canvas, p0, r0, p1, r1, value, false, Rect());
}

void drawSoftDisc(SingleChannelImage<double>& canvas, const Point& centre, double radius, double value) {
    softDisc(canvas, centre, radius, value, false, Rect());
}

} // namespace LustraneRasterize
} // namespace lustrane
