/*
 * Composites one copy of a trail beneath what a 16-bit accumulator row already holds.
 * drawTrailCopyRow chooses between a vector loop for four channels and a plain loop for the rest;
 * the two must give the same integers, so a change to one belongs in the other. Both sample two
 * levels, blend and weight them, and add the share that the accumulator's alpha leaves uncovered.
 * The open list carries over between calls on the same row: a pixel that becomes opaque is linked
 * to its successor, and later copies skip it.
 */
#include "effects/motiontrail/MotionTrailCopyRow.h"

#include "image/simd/CpuLevel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lustrane {

namespace {

// A sample of the two levels blended by r16 and weighted by j16 (both out of 32768).
// Both products stay below 2^31.
inline std::uint32_t weighted(ushort a, ushort b, std::int32_t r16, std::uint32_t j16) {
    // The difference is taken signed, as b may be below a. With a = 1000, b = 3000 and r16 = 16384
    // the mix is 2000, and j16 = 16384 then halves it to 1000.
    const auto mix = static_cast<ushort>(a + (std::int32_t(b) - a) * r16 / 32768);
    return (j16 * mix) >> 15;
}

void drawPlain(const TrailCopyRow& copy, ushort* row, int n, std::vector<int>& open) {
    const int alpha = n - 1;
    // The step after the last pixel reads open[copy.to], so open needs an entry there, and one
    // past the end of the row that points to itself to stop the walk.
    for (int x = firstOpen(open, copy.from); x < copy.to; x = firstOpen(open, x + 1)) {
        ushort* acc = row + static_cast<std::ptrdiff_t>(x) * n;
        const std::uint32_t accAlpha = acc[alpha];
        const FixedBilinearTap ta = copy.current.at(copy.currentLeft + copy.currentStep * (x - copy.skip));
        const FixedBilinearTap tb = copy.next.at(copy.nextLeft + copy.nextStep * (x - copy.skip));
        // The alpha first: most faint samples end there.
        const std::uint32_t ca = weighted(ta(alpha), tb(alpha), copy.r16, copy.j16);
        // A weighted alpha of 65 or less, about 0.2 % of 32768, leaves the pixel untouched,
        // colours included.
        if (ca <= 65)
            continue;
        // Only the uncovered share is added: with accAlpha = 16384, a c of 8192 adds 8192 - 4096 =
        // 4096.
        for (int j = 0; j < alpha; ++j) {
            const std::uint32_t c = weighted(ta(j), tb(j), copy.r16, copy.j16);
            acc[j] = static_cast<ushort>(acc[j] + c - accAlpha * c / 32768u);
        }
        // The covered share is rounded down, yet the sum cannot pass 32768 while both alphas lie
        // within 0 to 32768.
        acc[alpha] = static_cast<ushort>(accAlpha + ca - accAlpha * ca / 32768u);
        if (acc[alpha] >= 32768u)
            open[x] = x + 1;
    }
}

#if defined(__x86_64__)

// The four channels of a tap, each (p00 w00 + p01 w01 + p10 w10 + p11 w11) >> 16 as the tap's own
// operator gives it: the sums stay below 2^32, so their order changes nothing.
__attribute__((target("avx2"), always_inline)) inline __m128i tapOf4(const FixedBilinearTap& t) {
    // The low half holds p00 and the high half p10, with p01 and p11 paired likewise below, so
    // adding the two halves of the weighted sum joins the four neighbours per channel.
    const __m256i top =
        _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.p00)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.p10))));
    const __m256i bottom =
        _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.p01)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.p11))));
    const __m256i wTop = _mm256_setr_epi32(int(t.w00), int(t.w00), int(t.w00), int(t.w00), int(t.w10),
                                           int(t.w10), int(t.w10), int(t.w10));
    const __m256i wBottom = _mm256_setr_epi32(int(t.w01), int(t.w01), int(t.w01), int(t.w01), int(t.w11),
                                              int(t.w11), int(t.w11), int(t.w11));
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(top, wTop), _mm256_mullo_epi32(bottom, wBottom));
    const __m128i four = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    // The shift has to be logical: a sum of 2^31 or more would look negative to an arithmetic one.
    return _mm_srli_epi32(four, 16);
}

// Compiled for AVX2 whatever the build targets, so it may run only after the processor level has
// been checked.
__attribute__((target("avx2"))) void drawLanes4(const TrailCopyRow& copy, ushort* row,
                                                std::vector<int>& open) {
    const __m128i r16 = _mm_set1_epi32(copy.r16), j16 = _mm_set1_epi32(static_cast<int>(copy.j16));
    const __m128i round = _mm_set1_epi32(32767), low16 = _mm_set1_epi32(0xffff);
    // The low two bytes of each lane: the plain code's cast to ushort.
    const __m128i narrow = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int x = firstOpen(open, copy.from); x < copy.to; x = firstOpen(open, x + 1)) {
        ushort* acc = row + static_cast<std::ptrdiff_t>(x) * 4;
        const FixedBilinearTap ta = copy.current.at(copy.currentLeft + copy.currentStep * (x - copy.skip));
        const FixedBilinearTap tb = copy.next.at(copy.nextLeft + copy.nextStep * (x - copy.skip));
        const __m128i a = tapOf4(ta), b = tapOf4(tb);
        // (b - a) * r16 / 32768, the quotient truncated toward zero as C++ divides.
        const __m128i product = _mm_mullo_epi32(_mm_sub_epi32(b, a), r16);
        // Adding 32767 to negative products alone gives the truncation: -1 becomes 32766 >> 15 =
        // 0, where a bare shift would give -1.
        const __m128i quotient =
            _mm_srai_epi32(_mm_add_epi32(product, _mm_and_si128(_mm_srai_epi32(product, 31), round)), 15);
        const __m128i mix = _mm_and_si128(_mm_add_epi32(a, quotient), low16);
        const __m128i c = _mm_srli_epi32(_mm_mullo_epi32(j16, mix), 15);
        if (static_cast<std::uint32_t>(_mm_extract_epi32(c, 3)) <= 65)
            continue;
        const __m128i before = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc)));
        const __m128i accAlpha = _mm_shuffle_epi32(before, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i after =
            _mm_sub_epi32(_mm_add_epi32(before, c), _mm_srli_epi32(_mm_mullo_epi32(accAlpha, c), 15));
        // Stores eight bytes, exactly this pixel's four channels, so the next pixel stays as it
        // was.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(acc), _mm_shuffle_epi8(after, narrow));
        if (acc[3] >= 32768u)
            open[x] = x + 1;
    }
}

#endif

} // namespace

void drawTrailCopyRow(const TrailCopyRow& copy, ushort* row, int n, std::vector<int>& open) {
#if defined(__x86_64__)
    if (n == 4 && simd::allows(simd::CpuLevel::Avx2)) {
        drawLanes4(copy, row, open);
        return;
    }
#endif
    drawPlain(copy, row, n, open);
}

} // namespace lustrane
