// The segment quads of 8-bit and 16-bit RGBA layers drawn four pixels a step whichever rows they lie
// in: the queued walk (8 bits), and the listed walk that gathers a chunk of quads' pixels first (on
// the wider extension's registers where the processor has them).
#include "renderkit/raster/PatternRasterizer.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/raster/PatternRasterizerPrivate.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

namespace lustrane {
namespace LustraneRasterize {
namespace detail {

namespace {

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

// "Over" of a 16-bit colour with alpha onto a four-sample pixel: its colour samples in the
// layer's order (0 at the alpha's place) and its alpha.
struct RgbAlphaOver16 {
    double top[4];
    double alpha;
    std::int32_t solidAlpha;
};

inline RgbAlphaOver16 rgbAlphaOver16(const Pixel<ushort>& colour, const PixelFormat& f) {
    constexpr double full = SampleTraits<ushort>::full;
    const SectionPaint<ushort> paint(colour, f);
    RgbAlphaOver16 o{};
    for (int i = 0; i < 4; ++i)
        o.top[i] = double(paint.top[i]);
    o.alpha = paint.alpha;
    o.solidAlpha = static_cast<std::int32_t>(std::clamp(paint.alpha * 1.0 + 0.5, 0.0, full));
    return o;
}

// The sample c of four pixels (four 16-bit samples each, pixels 0 … 3 in the lanes) as doubles,
// from the samples arranged channel by channel: channels 0 and 1 in low, 2 and 3 in high.
template <int c>
__attribute__((target("avx2"), always_inline)) inline __m256d channelOf(__m128i low, __m128i high) {
    const __m128i words = c < 2 ? low : high;
    return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(c % 2 == 0 ? words : _mm_srli_si128(words, 8)));
}

// floor(n / d) of integers n < 2^35 and 1 ≤ d < 2^16 held in doubles, from one reciprocal r of d: the
// product lies within 2^-35 of the quotient, whose fraction, when not 0, is at least 1/d, so the
// floor of the product is the quotient or, for a whole quotient, one below it.
__attribute__((target("avx2"), always_inline)) inline __m256d quotientOf(__m256d n, __m256d d, __m256d r) {
    const __m256d q = _mm256_floor_pd(_mm256_mul_pd(n, r));
    const __m256d up = _mm256_add_pd(q, _mm256_set1_pd(1.0));
    return _mm256_blendv_pd(q, up, _mm256_cmp_pd(_mm256_mul_pd(up, d), n, _CMP_LE_OQ));
}

// overWithAlpha on four 16-bit pixels at once (pixels 0 and 1 in p01, 2 and 3 in p23), with
// alphas 0 … 32768: the same integers, worked exactly in doubles. An alpha of 0 keeps the pixel.
template <int ai>
__attribute__((target("avx2"), always_inline)) inline void overRgbAlpha16x4(const RgbAlphaOver16& o, __m128i a,
                                                                            __m128i& p01, __m128i& p23) {
    constexpr double full = SampleTraits<ushort>::full;
    // Channel by channel: samples 0 and 1 of the four pixels, then 2 and 3.
    const __m128i even = _mm_unpacklo_epi16(p01, p23), odd = _mm_unpackhi_epi16(p01, p23);
    const __m128i low = _mm_unpacklo_epi16(even, odd), high = _mm_unpackhi_epi16(even, odd);
    __m256d s[4] = {channelOf<0>(low, high), channelOf<1>(low, high), channelOf<2>(low, high),
                    channelOf<3>(low, high)};
    const __m256d alphas = _mm256_cvtepi32_pd(a);
    // keep = bottom alpha · (full − a) / full, truncated: the product is exact, the scaling too.
    const __m256d keep = _mm256_floor_pd(_mm256_mul_pd(
        _mm256_mul_pd(s[ai], _mm256_sub_pd(_mm256_set1_pd(full), alphas)), _mm256_set1_pd(1.0 / full)));
    const __m256d outAlpha = _mm256_add_pd(alphas, keep);
    const __m256d reciprocal = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_max_pd(outAlpha, _mm256_set1_pd(1.0)));
    const __m256d kept = _mm256_cmp_pd(alphas, _mm256_setzero_pd(), _CMP_LE_OQ);
    for (int c = 0; c < 4; ++c) {
        if (c == ai)
            continue;
        const __m256d sum =
            _mm256_add_pd(_mm256_mul_pd(s[c], keep), _mm256_mul_pd(_mm256_set1_pd(o.top[c]), alphas));
        s[c] = _mm256_blendv_pd(quotientOf(sum, outAlpha, reciprocal), s[c], kept);
    }
    s[ai] = _mm256_blendv_pd(outAlpha, s[ai], kept);
    // Every result is a whole number within 0 … 65535: back to words, then pixel by pixel.
    const __m128i words01 = _mm_packus_epi32(_mm256_cvttpd_epi32(s[0]), _mm256_cvttpd_epi32(s[1]));
    const __m128i words23 = _mm_packus_epi32(_mm256_cvttpd_epi32(s[2]), _mm256_cvttpd_epi32(s[3]));
    const __m128i mixed = _mm_unpacklo_epi16(words01, words23), rest = _mm_unpackhi_epi16(words01, words23);
    p01 = _mm_unpacklo_epi16(mixed, rest);
    p23 = _mm_unpackhi_epi16(mixed, rest);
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
        if (!sectionPaints(ribbon[k - 1]) || !clippedQuad(ribbon, k, clip, box, spare, lines))
            continue;
        steps.setQuad(lines, ribbon[k - 1].colour);
        drawQueuedQuad(steps, lines, box, spare);
    }
}

// A quad of a listed chunk: its lines (near rung, far rung, left rail, right rail) and its colour.
template <class Over> struct ListedQuad {
    alignas(32) double ox[4];
    alignas(32) double oy[4];
    alignas(32) double dx[4];
    alignas(32) double dy[4];
    Over over;
};

// The pixels of a ribbon's quads gathered first and drawn after, a chunk of quads at a time: the
// gathering writes each row's run to a list (its length decides no branch), and the drawing
// walks the list four pixels a step without a branch that depends on the runs. Each quad's pixels
// begin at a multiple of four, so every step is of one quad. The pixels are those of the queued
// walk, drawn in the same order of quads.
template <class T, int alphaAt> class ListedQuads {
public:
    using Over = std::conditional_t<sizeof(T) == 1, RgbAlphaOver8, RgbAlphaOver16>;
    using Quad = ListedQuad<Over>;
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
        Quad& q = m_list[m_quads];
        _mm256_store_pd(q.ox, v.ox);
        _mm256_store_pd(q.oy, v.oy);
        _mm256_store_pd(q.dx, v.dx);
        _mm256_store_pd(q.dy, v.dy);
        if constexpr (sizeof(T) == 1)
            q.over = rgbAlphaOver8(colour, m_format);
        else
            q.over = rgbAlphaOver16(colour, m_format);
        const QuadLanes lines = lanesOf(v);
        const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
        const __m256d spares = _mm256_set1_pd(spare);
        // Four rows take at most this many entries.
        const int most = 4 * std::max(box.width(), kSlack) + kSlack;
        const __m256i along = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        // A run lies within the box: a box of at most eight columns has no run past one store.
        const bool narrow = box.width() <= kSlack;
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
            if (narrow) {
                // Every run fits the first eight entries.
                for (int r = 0; r < 4; ++r) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(m_pixels + at),
                                        _mm256_add_epi32(_mm256_set1_epi32(start[r]), along));
                    at += count[r];
                }
                continue;
            }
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
        const bool wide = simd::allows(simd::CpuLevel::Avx512);
        if (wide)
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
            const Quad& q = m_list[m_stepQuad[i]];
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
    __attribute__((target("avx2"), always_inline)) void draw(const Quad& q, __m128i xi, __m128i yi,
                                                             __m128i offsets) {
        constexpr double full = SampleTraits<T>::full;
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), _mm256_set1_pd(double(m_clip.left)));
        const __m256d py = _mm256_add_pd(_mm256_cvtepi32_pd(yi), _mm256_set1_pd(double(m_clip.top)));
        const __m256d sNear = lineAt(q, 0, px, py);
        const __m256d sFar = lineAt(q, 1, px, py);
        const __m256d sLeft = lineAt(q, 2, px, py);
        const __m256d sRight = lineAt(q, 3, px, py);
        const __m256d value =
            m_edge.hardEdge ? _mm256_set1_pd(double(q.over.solidAlpha))
                            : softEdgeAlphas(sLeft, sRight, _mm256_set1_pd(q.over.alpha), m_edgeLanes, full);
        // An alpha of 0 keeps the pixel.
        const __m128i alphas =
            _mm256_cvttpd_epi32(_mm256_and_pd(value, insideQuad(sNear, sFar, sLeft, sRight)));
        alignas(16) std::int32_t offset[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offset), offsets);
        if constexpr (sizeof(T) == 1)
            over8(q.over, alphas, offset);
        else
            over16(q.over, alphas, offset);
    }

    // The four pixels at the offsets, one 32-bit word each.
    __attribute__((target("avx2"), always_inline)) void over8(const RgbAlphaOver8& o, __m128i alphas,
                                                              const std::int32_t* offset) {
        std::uint32_t w[4];
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(&w[lane], m_origin + offset[lane], 4);
        const __m128i out = overRgbAlpha8x4<alphaAt>(o, alphas, _mm_setr_epi32(w[0], w[1], w[2], w[3]));
        const std::int32_t words[4] = {_mm_cvtsi128_si32(out), _mm_extract_epi32(out, 1),
                                       _mm_extract_epi32(out, 2), _mm_extract_epi32(out, 3)};
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(m_origin + offset[lane], &words[lane], 4);
    }
    // The four pixels at the offsets, one 64-bit word each.
    __attribute__((target("avx2"), always_inline)) void over16(const RgbAlphaOver16& o, __m128i alphas,
                                                               const std::int32_t* offset) {
        std::int64_t w[4];
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(&w[lane], m_origin + offset[lane], 8);
        __m128i p01 = _mm_set_epi64x(w[1], w[0]), p23 = _mm_set_epi64x(w[3], w[2]);
        overRgbAlpha16x4<alphaAt>(o, alphas, p01, p23);
        const std::int64_t words[4] = {_mm_cvtsi128_si64(p01), _mm_extract_epi64(p01, 1),
                                       _mm_cvtsi128_si64(p23), _mm_extract_epi64(p23, 1)};
        for (int lane = 0; lane < 4; ++lane)
            std::memcpy(m_origin + offset[lane], &words[lane], 8);
    }

    // The signed distance of line i of q at the pixels, as QuadPixelSteps gives it.
    __attribute__((target("avx2"), always_inline)) static __m256d lineAt(const Quad& q, int i,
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
    Quad m_list[kQuads];
    alignas(32) std::uint32_t m_pixels[kEntries + kSlack];
    std::uint8_t m_stepQuad[kEntries / 4 + 16];
};

// A layer too large for the list's entries takes the queued walk at 8 bits and the row blocks at 16,
// as a quad too wide for them does.
template <class T, int alphaAt>
__attribute__((target("avx2"))) void unlistedQuads(Image<T>& destination,
                                                   const std::vector<RibbonSection<T>>& ribbon, double edgeWidth) {
    if constexpr (sizeof(T) == 1)
        segmentQuadsQueuedAvx2<alphaAt>(destination, ribbon, edgeWidth);
    else
        segmentQuadsRowBlocksAvx2<T, 3>(destination, ribbon, edgeWidth);
}


} // namespace

// The quads without wrapping on an 8-bit or 16-bit RGBA layer, listed a chunk at a time.
template <class T, int alphaAt>
__attribute__((target("avx2"))) void segmentQuadsListedAvx2(Image<T>& destination,
                                                            const std::vector<RibbonSection<T>>& ribbon,
                                                            double edgeWidth) {
    const Rect clip = destination.bounds();
    if (!ListedQuads<T, alphaAt>::fits(destination)) {
        unlistedQuads<T, alphaAt>(destination, ribbon, edgeWidth);
        return;
    }
    ListedQuads<T, alphaAt> list(destination, edgeWidth);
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
            q.drawn = sectionPaints(ribbon[k - 1]) && clippedQuad(ribbon, k, clip, q.box, q.spare, q.lines);
        }
        for (std::size_t k = first; k < end; ++k) {
            const Staged& q = staged[k - first];
            if (!q.drawn)
                continue;
            if (ListedQuads<T, alphaAt>::listable(q.box)) {
                list.add(q.lines, q.box, q.spare, ribbon[k - 1].colour);
                continue;
            }
            // A wide quad alone, after the quads before it.
            list.drawAll();
            if constexpr (sizeof(T) == 1) {
                // The steps keep a pointer to the lines.
                const QuadLanes lines = lanesOf(q.lines);
                QuadPixelSteps<alphaAt> steps(destination, edgeWidth);
                steps.setQuad(lines, ribbon[k - 1].colour);
                drawQueuedQuad(steps, lines, q.box, q.spare);
            } else {
                ribbonQuadRowBlocksAvx2<T, 3>(destination, ribbon, k, edgeWidth);
            }
        }
    }
    list.drawAll();
}

template void segmentQuadsListedAvx2<uchar, 0>(Image<uchar>& destination,
                                               const std::vector<RibbonSection<uchar>>& ribbon, double edgeWidth);
template void segmentQuadsListedAvx2<uchar, 3>(Image<uchar>& destination,
                                               const std::vector<RibbonSection<uchar>>& ribbon, double edgeWidth);
template void segmentQuadsListedAvx2<ushort, 0>(Image<ushort>& destination,
                                                const std::vector<RibbonSection<ushort>>& ribbon, double edgeWidth);
template void segmentQuadsListedAvx2<ushort, 3>(Image<ushort>& destination,
                                                const std::vector<RibbonSection<ushort>>& ribbon, double edgeWidth);

} // namespace detail

} // namespace LustraneRasterize
} // namespace lustrane
