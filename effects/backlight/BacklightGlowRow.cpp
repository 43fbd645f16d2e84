/*
 * Collects layers of coloured light in one row of pixels and lays the result over 8-bit RGB.
 * Colours and alpha are kept in separate planes of 32-bit integers, where 32768 is full. After a
 * reset, each composite call samples two light rows bilinearly and puts one span on top of what
 * the row already holds, so the order of the spans matters. The 16-pixel, 8-pixel and single-pixel
 * loops each continue where the one before stopped, and they must give equal integers, or seams
 * would show where they meet.
 */
#include "effects/backlight/BacklightGlowRow.h"
#include "image/simd/CpuLevel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <immintrin.h>

namespace lustrane {

namespace {

// Pixels [from, span.count) of the span, one at a time. The bilinear weights
// are those of the 16.16 sampler: each product floored on its own, the sum
// in 32 bits.
void compositePlain(const BacklightGlowRow::Span& s, std::int32_t from, std::uint32_t* const* planes,
                    int colours) {
    // The weights are 64-bit because gx × gy reaches 2^32 when both fractions are 0. The alpha
    // plane follows the colour planes.
    const std::uint64_t fy = s.fy, gy = 65536 - fy;
    std::uint32_t* alpha = planes[colours];
    for (std::int32_t j = from; j < s.count; ++j) {
        // Positions are 16.16: 0x28000 lies halfway between columns 2 and 3. Computing each one
        // from the start, not from its neighbour, lets the block loops hand over at any pixel.
        const std::uint32_t p = s.position + static_cast<std::uint32_t>(j) * s.step;
        const std::uint32_t ix = p >> 16;
        const std::uint32_t p00 = s.upper[ix], p10 = s.upper[ix + 1], p01 = s.lower[ix],
                            p11 = s.lower[ix + 1];
        std::uint32_t v;
        // Floored weights can add up to less than 65536, which would darken even light. With fx =
        // fy = 1 they sum to 65534, and a flat 32768 would come out as 32767; equal samples are
        // therefore taken as they are.
        if (p00 == p10 && p00 == p01 && p00 == p11) {
            v = p00;
        } else {
            const std::uint64_t fx = p & 0xFFFF, gx = 65536 - fx;
            const std::uint32_t w00 = std::uint32_t((gx * gy) >> 16);
            const std::uint32_t w01 = std::uint32_t((gx * fy) >> 16);
            const std::uint32_t w10 = std::uint32_t((fx * gy) >> 16);
            const std::uint32_t w11 = std::uint32_t((fx * fy) >> 16);
            v = (p00 * w00 + p01 * w01 + p10 * w10 + p11 * w11) >> 16 & 0xFFFF;
        }
        // Light and span alpha are both on the 32768 scale: 16384 × 16384 >> 15 = 8192.
        const std::uint32_t ta = std::min<std::uint32_t>(32768, v * s.alpha >> 15);
        // Alpha 0 on top changes nothing.
        if (ta == 0)
            continue;
        const std::size_t k = static_cast<std::size_t>(s.first + j);
        // This is the share of the older alpha that still shows through. With ta 16384 over a full
        // alpha, da is 16384 and sum 32768, so the new colour is the mean of both. The sum cannot
        // be 0 here, because pixels with ta 0 were skipped.
        const std::uint32_t da = alpha[k] * (32768 - ta) / 32768;
        const std::uint32_t sum = ta + da;
        for (int c = 0; c < colours; ++c)
            planes[c][k] = (planes[c][k] * da + s.colour[c] * ta) / sum;
        alpha[k] = sum;
    }
}

// The samples of eight pixels whose columns are row + offsets.
__attribute__((target("avx2"), always_inline)) inline __m256i fetch(const ushort* row, __m256i offsets) {
    // The permutation looks at the low three bits of each offset only, so offsets must be 0 to 7.
    // Neighbouring pixels may share a column, as happens when the step is below 65536.
    return _mm256_permutevar8x32_epi32(
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))), offsets);
}

// Eight pixels at a time. Positions grow by at most one column per pixel,
// so the eight pixels' columns lie within nine of the first one's, which two
// loads and a permutation per light row fetch. The quotients come from a
// float estimate within one of the true one and an exact integer correction.
__attribute__((target("avx2"))) std::int32_t compositeAvx2(const BacklightGlowRow::Span& s, std::int32_t from,
                                                           std::uint32_t* const* planes, int colours) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i one16 = _mm256_set1_epi32(65536);
    const __m256i round16 = _mm256_set1_epi32(65535);
    const __m256i full = _mm256_set1_epi32(32768);
    const __m256i fy = _mm256_set1_epi32(static_cast<int>(s.fy));
    const __m256i sa = _mm256_set1_epi32(static_cast<int>(s.alpha));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Each lane's distance from the block's first pixel, so that one addition gives all eight
    // positions.
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(s.step)));
    const __m256 unit = _mm256_set1_ps(1.0f);
    __m256i colour[Pixel<ushort>::kMaxSamples];
    for (int c = 0; c < colours; ++c)
        colour[c] = _mm256_set1_epi32(static_cast<int>(s.colour[c]));
    std::uint32_t* alpha = planes[colours];

    std::int32_t j = from;
    for (; j + 8 <= s.count; j += 8) {
        const std::uint32_t p0 = s.position + static_cast<std::uint32_t>(j) * s.step;
        const std::int32_t base = static_cast<std::int32_t>(p0 >> 16);
        // The right-hand samples are loaded from base + 1 and cover columns up to base + 8, so
        // nine columns must be readable. Near the end of the light row the block loop stops and
        // the single-pixel loop, which reads just two columns, finishes.
        if (base + 9 > s.readable)
            break;
        const __m256i p = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(p0)), steps);
        // With a step of at most 65536 the last lane is at most seven columns on, which keeps the
        // offsets within the permutation's range.
        const __m256i d = _mm256_sub_epi32(_mm256_srli_epi32(p, 16), _mm256_set1_epi32(base));
        const __m256i p00 = fetch(s.upper + base, d), p10 = fetch(s.upper + base + 1, d);
        const __m256i p01 = fetch(s.lower + base, d), p11 = fetch(s.lower + base + 1, d);
        const __m256i fx = _mm256_and_si256(p, low16);
        const __m256i gx = _mm256_sub_epi32(one16, fx);
        // The four floored weights from the one product fx × fy: with c its
        // ceiling over 2^16, gx × fy ÷ 2^16 floors to fy − c, fx × gy to fx − c
        // and gx × gy (which can reach 2^32) to gx − fy + its floor.
        const __m256i fxfy = _mm256_mullo_epi32(fx, fy);
        // For fx = fy = 1 the product is 1, so w11 is 0, up is 1, w01 and w10 are 0 and w00 is
        // 65535 − 1 + 0 = 65534, as in the plain loop. Even 65535 × 65535 plus the rounding term
        // stays below 2^32, so the unsigned shifts read it correctly.
        const __m256i w11 = _mm256_srli_epi32(fxfy, 16);
        const __m256i up = _mm256_srli_epi32(_mm256_add_epi32(fxfy, round16), 16);
        const __m256i w01 = _mm256_sub_epi32(fy, up);
        const __m256i w10 = _mm256_sub_epi32(fx, up);
        const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(gx, fy), w11);
        const __m256i sum4 =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(p00, w00), _mm256_mullo_epi32(p01, w01)),
                             _mm256_add_epi32(_mm256_mullo_epi32(p10, w10), _mm256_mullo_epi32(p11, w11)));
        const __m256i flat =
            _mm256_and_si256(_mm256_cmpeq_epi32(p00, p10),
                             _mm256_and_si256(_mm256_cmpeq_epi32(p00, p01), _mm256_cmpeq_epi32(p00, p11)));
        // Lanes with four equal samples take the sample itself, the same exception as in the plain
        // loop.
        const __m256i v = _mm256_blendv_epi8(_mm256_srli_epi32(sum4, 16), p00, flat);
        const __m256i ta = _mm256_min_epu32(full, _mm256_srli_epi32(_mm256_mullo_epi32(v, sa), 15));
        // A block without visible light is left at once. In a mixed block the skipped lanes are
        // calculated too and their old values put back when storing.
        const __m256i skip = _mm256_cmpeq_epi32(ta, zero);
        if (_mm256_movemask_epi8(skip) == -1)
            continue;

        std::uint32_t* a = alpha + s.first + j;
        const __m256i ba = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
        const __m256i da = _mm256_srli_epi32(_mm256_mullo_epi32(ba, _mm256_sub_epi32(full, ta)), 15);
        const __m256i sum = _mm256_add_epi32(ta, da);
        // One reciprocal serves all the colours. A skipped lane with no alpha has sum 0 and yields
        // a meaningless quotient, which the blend at the store discards.
        const __m256 reciprocal = _mm256_div_ps(unit, _mm256_cvtepi32_ps(sum));
        const __m256i sumLess1 = _mm256_sub_epi32(sum, _mm256_set1_epi32(1));
        for (int c = 0; c < colours; ++c) {
            std::uint32_t* g = planes[c] + s.first + j;
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g));
            const __m256i n =
                _mm256_add_epi32(_mm256_mullo_epi32(old, da), _mm256_mullo_epi32(colour[c], ta));
            __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), reciprocal));
            // The remainder shows whether the estimate is off. For n = 90 and sum = 30 an estimate
            // just under 3 truncates to 2 and leaves r = 30, which is above 29, so q becomes 3. A
            // comparison yields −1 where true, hence adding it lowers q and subtracting it raises
            // q.
            const __m256i r = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, sum));
            q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(zero, r));     // r < 0: one less
            q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, sumLess1)); // r ≥ sum: one more
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(g), _mm256_blendv_epi8(q, old, skip));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a), _mm256_blendv_epi8(sum, ba, skip));
    }
    // The first pixel not yet drawn, from which the next loop goes on.
    return j;
}

// Four 16-bit samples rounded to 8 bits.
__attribute__((target("avx2"), always_inline)) inline __m128i to8(const std::uint32_t* p) {
    // Maps 32768 to 255 and 16384 to 128; the added 16384 is half the divisor and rounds to
    // nearest.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(v, _mm_set1_epi32(255)), _mm_set1_epi32(16384)), 15);
}

// Four pixels at a time: shuffles spread the twelve bytes into 32-bit lanes
// and back. The float quotient of the blend truncates exactly: the product
// is an integer of at most 16 bits, whose quotient by 255 is either whole or
// at least 1/255 from one.
__attribute__((target("avx2"))) std::int32_t overRgb8Avx2(const std::uint32_t* const* planes, uchar* pixels,
                                                          std::int32_t from, std::int32_t to) {
    const __m128 divisor = _mm_set1_ps(255.0f);
    // Each take mask puts one channel of the four pixels into the low bytes of four lanes; an
    // index of −1 writes zero. The put masks do the reverse, and as they fill different bytes, the
    // three channels can be joined with OR.
    const __m128i take[3] = {_mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1),
                             _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1),
                             _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1)};
    const __m128i put[3] = {_mm_setr_epi8(0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1, -1, -1),
                            _mm_setr_epi8(-1, 0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1, -1),
                            _mm_setr_epi8(-1, -1, 0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1)};
    std::int32_t k = from;
    // The pixel pointer already stands at pixel from, whereas the planes are indexed from the
    // start of the row.
    uchar* o = pixels;
    for (; k + 4 <= to; k += 4, o += 12) {
        // Twelve bytes are read as eight plus four, and written the same way, so the bytes after
        // the fourth pixel are never touched.
        std::int32_t tail;
        std::memcpy(&tail, o + 8, 4);
        const __m128i packed =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o)), _mm_cvtsi32_si128(tail));
        const __m128i a = to8(planes[3] + k);
        __m128i result = _mm_setzero_si128();
        for (int c = 0; c < 3; ++c) {
            const __m128i old = _mm_shuffle_epi8(packed, take[c]);
            // Moves the old value towards the new one by a / 255, truncated towards zero: old 200,
            // new 100 and a = 128 give −12800 / 255, so −50 and a result of 150. The result lies
            // between old and new, so it fits in the one byte that is put back.
            const __m128i x = _mm_mullo_epi32(_mm_sub_epi32(to8(planes[c] + k), old), a);
            const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(x), divisor));
            result = _mm_or_si128(result, _mm_shuffle_epi8(_mm_add_epi32(old, q), put[c]));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), result);
        tail = _mm_extract_epi32(result, 2);
        std::memcpy(o + 8, &tail, 4);
    }
    // Up to three pixels can remain, and the caller learns from this where they start.
    return k;
}

// GCC 12's AVX-512 headers start some intrinsics from a self-initialised
// "undefined" vector, which its own uninitialised-use warning then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Works like the 8-pixel fetch, but the permutation uses four bits, so offsets may be 0 to 15.
__attribute__((target("avx512f"), always_inline)) inline __m512i fetch16(const ushort* row, __m512i offsets) {
    return _mm512_permutexvar_epi32(
        offsets, _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row))));
}

// The same sixteen pixels at a time, with masks for the skipped pixels.
__attribute__((target("avx512f"))) std::int32_t compositeAvx512(const BacklightGlowRow::Span& s,
                                                                std::uint32_t* const* planes, int colours) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i one16 = _mm512_set1_epi32(65536);
    const __m512i round16 = _mm512_set1_epi32(65535);
    const __m512i full = _mm512_set1_epi32(32768);
    const __m512i fy = _mm512_set1_epi32(static_cast<int>(s.fy));
    const __m512i sa = _mm512_set1_epi32(static_cast<int>(s.alpha));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i steps = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(static_cast<int>(s.step)));
    const __m512 unit = _mm512_set1_ps(1.0f);
    const __m512 lift = _mm512_set1_ps(0.01f);
    __m512i colour[Pixel<ushort>::kMaxSamples];
    for (int c = 0; c < colours; ++c)
        colour[c] = _mm512_set1_epi32(static_cast<int>(s.colour[c]));
    std::uint32_t* alpha = planes[colours];

    // Starts at 0 because this loop is the first in the chain, while the others take a starting
    // pixel.
    std::int32_t j = 0;
    for (; j + 16 <= s.count; j += 16) {
        const std::uint32_t p0 = s.position + static_cast<std::uint32_t>(j) * s.step;
        const std::int32_t base = static_cast<std::int32_t>(p0 >> 16);
        // Sixteen samples loaded from base + 1 end at column base + 16, hence seventeen readable
        // columns.
        if (base + 17 > s.readable)
            break;
        const __m512i p = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(p0)), steps);
        const __m512i d = _mm512_sub_epi32(_mm512_srli_epi32(p, 16), _mm512_set1_epi32(base));
        const __m512i p00 = fetch16(s.upper + base, d), p10 = fetch16(s.upper + base + 1, d);
        const __m512i p01 = fetch16(s.lower + base, d), p11 = fetch16(s.lower + base + 1, d);
        const __m512i fx = _mm512_and_si512(p, low16);
        const __m512i gx = _mm512_sub_epi32(one16, fx);
        const __m512i fxfy = _mm512_mullo_epi32(fx, fy);
        const __m512i w11 = _mm512_srli_epi32(fxfy, 16);
        const __m512i up = _mm512_srli_epi32(_mm512_add_epi32(fxfy, round16), 16);
        const __m512i w01 = _mm512_sub_epi32(fy, up);
        const __m512i w10 = _mm512_sub_epi32(fx, up);
        const __m512i w00 = _mm512_add_epi32(_mm512_sub_epi32(gx, fy), w11);
        const __m512i sum4 =
            _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(p00, w00), _mm512_mullo_epi32(p01, w01)),
                             _mm512_add_epi32(_mm512_mullo_epi32(p10, w10), _mm512_mullo_epi32(p11, w11)));
        const __mmask16 flat = _mm512_cmpeq_epi32_mask(p00, p10) & _mm512_cmpeq_epi32_mask(p00, p01) &
                               _mm512_cmpeq_epi32_mask(p00, p11);
        const __m512i v = _mm512_mask_blend_epi32(flat, _mm512_srli_epi32(sum4, 16), p00);
        const __m512i ta = _mm512_min_epu32(full, _mm512_srli_epi32(_mm512_mullo_epi32(v, sa), 15));
        // The mask marks the lanes to write, the opposite of the 8-pixel loop's skip mask. The
        // masked stores leave the other lanes in memory as they were, including those whose sum is
        // 0.
        const __mmask16 live = _mm512_cmpneq_epi32_mask(ta, zero);
        if (live == 0)
            continue;

        std::uint32_t* a = alpha + s.first + j;
        const __m512i ba = _mm512_loadu_si512(a);
        const __m512i da = _mm512_srli_epi32(_mm512_mullo_epi32(ba, _mm512_sub_epi32(full, ta)), 15);
        const __m512i sum = _mm512_add_epi32(ta, da);
        const __m512 reciprocal = _mm512_div_ps(unit, _mm512_cvtepi32_ps(sum));
        for (int c = 0; c < colours; ++c) {
            std::uint32_t* g = planes[c] + s.first + j;
            const __m512i old = _mm512_loadu_si512(g);
            const __m512i n =
                _mm512_add_epi32(_mm512_mullo_epi32(old, da), _mm512_mullo_epi32(colour[c], ta));
            // Raised by a hundredth, the estimate is the quotient or one more.
            __m512i q = _mm512_cvttps_epi32(_mm512_fmadd_ps(_mm512_cvtepi32_ps(n), reciprocal, lift));
            // Only an estimate that is one too high needs correcting. For n = 599 and sum = 200,
            // 2.995 is lifted to 3.005 and truncated to 3; r is then −1 and q goes back to 2.
            const __m512i r = _mm512_sub_epi32(n, _mm512_mullo_epi32(q, sum));
            q = _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(r, zero), q, one);
            _mm512_mask_storeu_epi32(g, live, q);
        }
        _mm512_mask_storeu_epi32(a, live, sum);
    }
    return j;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

// Needed before drawing, since it sets the size and clears every plane to 0, alpha included. A
// negative width counts as an empty row.
void BacklightGlowRow::reset(std::int32_t width, int colours) {
    m_width = std::max<std::int32_t>(width, 0);
    m_colours = colours;
    m_planes.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(colours + 1), 0);
}

// Sets the colours of pixels from up to but not including to, and leaves alpha alone. Where alpha
// is still 0 the filled colour carries no weight, so the first visible light replaces it entirely.
void BacklightGlowRow::fillColour(const std::uint32_t* colour, std::int32_t from, std::int32_t to) {
    for (int c = 0; c < m_colours; ++c)
        std::fill(colourPlane(c) + from, colourPlane(c) + to, colour[c]);
}

// Returns the first pixel it did not handle. That is from itself, with nothing written, unless
// there are three colours and AVX2 is allowed, so the caller must be able to blend the rest
// itself.
std::int32_t BacklightGlowRow::compositeOverRgb8(uchar* pixels, std::int32_t from, std::int32_t to) const {
    if (m_colours != 3 || !simd::allows(simd::CpuLevel::Avx2))
        return from;
    const std::uint32_t* planes[4] = {colourPlane(0), colourPlane(1), colourPlane(2), alphaPlane()};
    return overRgb8Avx2(planes, pixels, from, to);
}

void BacklightGlowRow::composite(const Span& span) {
    // One entry more than the largest number of colour samples, for the alpha plane, which the
    // loop below includes by running up to m_colours.
    std::uint32_t* planes[Pixel<ushort>::kMaxSamples + 1];
    for (int c = 0; c <= m_colours; ++c)
        planes[c] = colourPlane(c);
    const bool avx2 = simd::allows(simd::CpuLevel::Avx2);
    const bool avx512 = simd::allows(simd::CpuLevel::Avx512);
    // Counts the pixels done so far. With both levels allowed and enough readable columns, a span
    // of 45 pixels is drawn as 32, then 8, then 5 one at a time. Without either level the plain
    // loop draws the whole span.
    std::int32_t done = 0;
    if (avx512)
        done = compositeAvx512(span, planes, m_colours);
    if (avx2)
        done = compositeAvx2(span, done, planes, m_colours);
    compositePlain(span, done, planes, m_colours);
}

} // namespace lustrane
