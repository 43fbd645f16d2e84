/*
 * Thins out the running sums between two octaves, so that later octaves work only on pixels whose
 * outcome is still open. keepUpTo hands whole groups of four to keepAvx2 where AVX2 is allowed,
 * and keepPlain finishes the rest from where that stopped, or does the whole run. Both write each
 * sum, clamped, to its pixel in out and pack the survivors in place at the front of sums, index
 * and xs. The packing relies on the write position never passing the read position.
 */
#include "renderkit/fields/SumCompaction.h"
#include "image/simd/CpuLevel.h"

#include <atomic>

#include <immintrin.h>

namespace lustrane {

namespace {

// The clamp of NoiseField::clampValue.
double clamped(double v, double amplitude) {
    // A NaN fails both comparisons and comes out as amplitude; the blends in keepAvx2 give the
    // same.
    if (v < -amplitude)
        return -amplitude;
    return v < amplitude ? v : amplitude;
}

// Reads from from and writes from kept, which lets it carry on after keepAvx2; kept must not
// exceed from, or entries would be overwritten before they are read.
std::int32_t keepPlain(double* sums, std::int32_t* index, double* xs, std::int32_t from, std::int32_t kept,
                       std::int32_t live, double reach, double threshold, double amplitude, double* out) {
    for (std::int32_t m = from; m < live; ++m) {
        const double sum = sums[m];
        const std::int32_t at = index[m];
        const double x = xs[m];
        out[at] = clamped(sum, amplitude);
        sums[kept] = sum;
        index[kept] = at;
        xs[kept] = x;
        // The entry is already copied, so only the count decides whether it stays. With reach 2
        // and threshold 3, a sum of 5 is kept (3 > 3 is false) and 5.5 is dropped; the negated
        // test also keeps a NaN.
        kept += !(sum - reach > threshold);
    }
    return kept;
}

// For each set of kept lanes (bit k for lane k), the 32-bit source elements that bring them to
// the front: pairs for doubles, single elements for the indexes.
struct KeepTables {
    // The permute works on 32-bit elements, so a double moves as a pair. For keep = 10 (lanes 1
    // and 3) doubles starts 2, 3, 6, 7 and singles 1, 3; the aligned loads in keepAvx2 need the
    // 32-byte alignment.
    alignas(32) std::int32_t doubles[16][8];
    alignas(32) std::int32_t singles[16][8];
    KeepTables() {
        for (int keep = 0; keep < 16; ++keep) {
            int n = 0;
            for (int lane = 0; lane < 4; ++lane)
                if (keep & (1 << lane)) {
                    doubles[keep][2 * n] = 2 * lane;
                    doubles[keep][2 * n + 1] = 2 * lane + 1;
                    singles[keep][n] = lane;
                    ++n;
                }
            for (; n < 4; ++n) {
                doubles[keep][2 * n] = 0;
                doubles[keep][2 * n + 1] = 1;
                singles[keep][n] = 0;
            }
            for (int k = 4; k < 8; ++k)
                singles[keep][k] = 0;
        }
    }
};
const KeepTables g_keep;

// Four sums at a time; the lanes past the kept ones are stored too, over entries already read.
__attribute__((target("avx2"))) std::int32_t keepAvx2(double* sums, std::int32_t* index, double* xs,
                                                      std::int32_t live, double reach, double threshold,
                                                      double amplitude, double* out, std::int32_t& kept) {
    const __m256d vReach = _mm256_set1_pd(reach), vThreshold = _mm256_set1_pd(threshold);
    const __m256d high = _mm256_set1_pd(amplitude), low = _mm256_set1_pd(-amplitude);
    std::int32_t k = 0;
    std::int32_t m = 0;
    for (; m + 4 <= live; m += 4) {
        const __m256d s = _mm256_loadu_pd(sums + m);
        const __m256d x = _mm256_loadu_pd(xs + m);
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + m));
        const int drop = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_sub_pd(s, vReach), vThreshold, _CMP_GT_OQ));
        // clamped(): below -amplitude gives -amplitude, else below amplitude gives s, else amplitude.
        __m256d c = _mm256_blendv_pd(high, s, _mm256_cmp_pd(s, high, _CMP_LT_OQ));
        c = _mm256_blendv_pd(c, low, _mm256_cmp_pd(s, low, _CMP_LT_OQ));
        alignas(32) double values[4];
        alignas(16) std::int32_t pixels[4];
        _mm256_store_pd(values, c);
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), at);
        for (int lane = 0; lane < 4; ++lane)
            out[pixels[lane]] = values[lane];
        const int keep = ~drop & 0xF;
        const __m256i pairs = _mm256_load_si256(reinterpret_cast<const __m256i*>(g_keep.doubles[keep]));
        const __m256i singles = _mm256_load_si256(reinterpret_cast<const __m256i*>(g_keep.singles[keep]));
        // All four lanes are stored at k, kept or not. As k never exceeds m, this reaches m + 3 at
        // most, and those entries are already loaded in s, x and at.
        _mm256_storeu_pd(sums + k,
                         _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(s), pairs)));
        _mm256_storeu_pd(xs + k,
                         _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(x), pairs)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(index + k),
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castsi128_si256(at), singles)));
        k += _mm_popcnt_u32(static_cast<unsigned>(keep));
    }
    kept = k;
    return m;
}

bool vectorLanes() {
    return simd::allows(simd::CpuLevel::Avx2);
}

} // namespace

std::int32_t SumCompaction::keepUpTo(double* sums, std::int32_t* index, double* xs, std::int32_t live,
                                     double reach, double threshold, double amplitude, double* out) {
    std::int32_t kept = 0;
    std::int32_t done = 0;
    if (live >= 4 && vectorLanes())
        done = keepAvx2(sums, index, xs, live, reach, threshold, amplitude, out, kept);
    return keepPlain(sums, index, xs, done, kept, live, reach, threshold, amplitude, out);
}

} // namespace lustrane
