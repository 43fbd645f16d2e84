// The segment quads walked a row at a time in the vector lanes: wrapped, with a quad's four lines
// in the lanes; without wrapping, with four rows of a quad in the lanes.
#include "renderkit/raster/PatternRasterizer.h"
#include "renderkit/raster/PatternRasterizerPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace lustrane {
namespace LustraneRasterize {
namespace detail {

namespace {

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

} // namespace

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
        // The walk builds the lines of a quad that paints nothing too: the next quad's near rung is
        // its far rung.
        if (!quads.quad(k, box, spare, lines) || !sectionPaints(ribbon[k - 1]))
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

// One quad without wrapping, four rows of its box in the four lanes: each lane walks its own row's
// narrowed run, so the narrowing, the four exact tests and the coverage of four pixels take one
// vector step. Lane by lane the arithmetic is the scalar one.
namespace {

template <class T, int N>
__attribute__((target("avx2"), always_inline)) inline void
quadRowBlocksAvx2(Image<T>& destination, const QuadLanes& lines, const Rect& box, double spare,
                  const Pixel<T>& colour, double edgeWidth) {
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
    const LineLanes& nearLanes = lines.nearRung;
    const LineLanes& farLanes = lines.farRung;
    const LineLanes& leftLanes = lines.leftRail;
    const LineLanes& rightLanes = lines.rightRail;
    const SectionPaint<T> paint(colour, f);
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
            _mm256_add_epi64(_mm256_set1_epi64x(origin + std::int64_t(y0 - clip.top) * rowBytes), laneRows),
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

} // namespace

// The quads without wrapping, one after the other in quadRowBlocksAvx2 (the layers other than
// 8-bit and 16-bit RGBA, and those too large for the listed walk).
template <class T, int N>
__attribute__((target("avx2"))) void segmentQuadsRowBlocksAvx2(Image<T>& destination,
                                                               const std::vector<RibbonSection<T>>& ribbon,
                                                               double edgeWidth) {
    const Rect clip = destination.bounds();
    QuadPrefetch<T> prefetch(destination, ribbon);
    prefetch.start();
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        prefetch.ahead(k);
        Rect box;
        double spare;
        QuadLanes lines;
        if (!sectionPaints(ribbon[k - 1]) || !clippedQuad(ribbon, k, clip, box, spare, lines))
            continue;
        quadRowBlocksAvx2<T, N>(destination, lines, box, spare, ribbon[k - 1].colour, edgeWidth);
    }
}

template <class T, int N>
__attribute__((target("avx2"))) void ribbonQuadRowBlocksAvx2(Image<T>& destination,
                                                             const std::vector<RibbonSection<T>>& ribbon,
                                                             std::size_t k, double edgeWidth) {
    Rect box;
    double spare;
    QuadLanes lines;
    if (!sectionPaints(ribbon[k - 1]) || !clippedQuad(ribbon, k, destination.bounds(), box, spare, lines))
        return;
    quadRowBlocksAvx2<T, N>(destination, lines, box, spare, ribbon[k - 1].colour, edgeWidth);
}

template void segmentQuadsRowsAvx2<uchar, 1, true>(Image<uchar>& destination,
                                                   const std::vector<RibbonSection<uchar>>& ribbon,
                                                   double edgeWidth, const Rect& tile);
template void segmentQuadsRowsAvx2<uchar, 3, true>(Image<uchar>& destination,
                                                   const std::vector<RibbonSection<uchar>>& ribbon,
                                                   double edgeWidth, const Rect& tile);
template void segmentQuadsRowsAvx2<uchar, 4, true>(Image<uchar>& destination,
                                                   const std::vector<RibbonSection<uchar>>& ribbon,
                                                   double edgeWidth, const Rect& tile);
template void segmentQuadsRowsAvx2<ushort, 1, true>(Image<ushort>& destination,
                                                    const std::vector<RibbonSection<ushort>>& ribbon,
                                                    double edgeWidth, const Rect& tile);
template void segmentQuadsRowsAvx2<ushort, 3, true>(Image<ushort>& destination,
                                                    const std::vector<RibbonSection<ushort>>& ribbon,
                                                    double edgeWidth, const Rect& tile);
template void segmentQuadsRowsAvx2<ushort, 4, true>(Image<ushort>& destination,
                                                    const std::vector<RibbonSection<ushort>>& ribbon,
                                                    double edgeWidth, const Rect& tile);

template void segmentQuadsRowBlocksAvx2<uchar, 1>(Image<uchar>& destination,
                                                  const std::vector<RibbonSection<uchar>>& ribbon,
                                                  double edgeWidth);
template void segmentQuadsRowBlocksAvx2<uchar, 4>(Image<uchar>& destination,
                                                  const std::vector<RibbonSection<uchar>>& ribbon,
                                                  double edgeWidth);
template void segmentQuadsRowBlocksAvx2<ushort, 1>(Image<ushort>& destination,
                                                   const std::vector<RibbonSection<ushort>>& ribbon,
                                                   double edgeWidth);
template void segmentQuadsRowBlocksAvx2<ushort, 3>(Image<ushort>& destination,
                                                   const std::vector<RibbonSection<ushort>>& ribbon,
                                                   double edgeWidth);
template void segmentQuadsRowBlocksAvx2<ushort, 4>(Image<ushort>& destination,
                                                   const std::vector<RibbonSection<ushort>>& ribbon,
                                                   double edgeWidth);
template void ribbonQuadRowBlocksAvx2<ushort, 3>(Image<ushort>& destination,
                                                 const std::vector<RibbonSection<ushort>>& ribbon, std::size_t k,
                                                 double edgeWidth);

} // namespace detail
} // namespace LustraneRasterize
} // namespace lustrane
