#pragma once

// Lane types that vector maths is written over once (image/simd/FixedMathsLanes.inc): one double (the
// plain loops), four (AVX2) and eight (AVX-512), each with the same operations by the same names, so
// that every width runs the plain loop's operations in its order. No operation fuses a multiply and an
// add; the AVX-512 functions keep the compiler from forming such fusions too.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#define LUSTRANE_LANES_AVX2 __attribute__((target("avx2")))
#if defined(__GNUC__) && !defined(__clang__)
#define LUSTRANE_LANES_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
#else
#define LUSTRANE_LANES_AVX512 __attribute__((target("avx512f")))
#endif

namespace lustrane {
namespace simd {

struct PlainLane {
    using D = double;
    using I = std::uint64_t;
    using Mask = bool;
    static D all(double v) { return v; }
    static I allBits(std::uint64_t v) { return v; }
    static D add(D a, D b) { return a + b; }
    static D sub(D a, D b) { return a - b; }
    static D mul(D a, D b) { return a * b; }
    static D div(D a, D b) { return a / b; }
    static D absolute(D a) { return std::fabs(a); }
    static D negated(D a) { return -a; }
    static D roundNearest(D a) { return std::nearbyint(a); }
    static Mask greater(D a, D b) { return a > b; }
    static D select(Mask m, D ifSet, D otherwise) { return m ? ifSet : otherwise; }
    static I bitsOf(D a) {
        I b;
        std::memcpy(&b, &a, sizeof b);
        return b;
    }
    static D fromBits(I b) {
        D a;
        std::memcpy(&a, &b, sizeof a);
        return a;
    }
    // A whole-number double (|k| < 2⁵¹) as a 64-bit integer.
    static I toInt(D k) { return I(static_cast<std::int64_t>(k)); }
    static I andBits(I a, I b) { return a & b; }
    static I orBits(I a, I b) { return a | b; }
    static I addInt(I a, I b) { return a + b; }
    static I shiftRight(I a, int n) { return a >> n; }
    static I shiftLeft(I a, int n) { return a << n; }
    static Mask anyBit(I a, I bits) { return (a & bits) != 0; }
    static D gather(const double* table, I index) { return table[index]; }
};

#if defined(__x86_64__) || defined(__i386__)

struct Avx2Lanes {
    using D = __m256d;
    using I = __m256i;
    using Mask = __m256d; // all ones in a lane that is set
    LUSTRANE_LANES_AVX2 static D all(double v) { return _mm256_set1_pd(v); }
    LUSTRANE_LANES_AVX2 static I allBits(std::uint64_t v) { return _mm256_set1_epi64x(std::int64_t(v)); }
    LUSTRANE_LANES_AVX2 static D add(D a, D b) { return _mm256_add_pd(a, b); }
    LUSTRANE_LANES_AVX2 static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    LUSTRANE_LANES_AVX2 static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    LUSTRANE_LANES_AVX2 static D div(D a, D b) { return _mm256_div_pd(a, b); }
    LUSTRANE_LANES_AVX2 static D absolute(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    LUSTRANE_LANES_AVX2 static D negated(D a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    LUSTRANE_LANES_AVX2 static D roundNearest(D a) {
        return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    LUSTRANE_LANES_AVX2 static Mask greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    LUSTRANE_LANES_AVX2 static D select(Mask m, D ifSet, D otherwise) {
        return _mm256_blendv_pd(otherwise, ifSet, m);
    }
    LUSTRANE_LANES_AVX2 static I bitsOf(D a) { return _mm256_castpd_si256(a); }
    LUSTRANE_LANES_AVX2 static D fromBits(I b) { return _mm256_castsi256_pd(b); }
    LUSTRANE_LANES_AVX2 static I toInt(D k) {
        const D magic = _mm256_set1_pd(6755399441055744.0); // 2⁵² + 2⁵¹
        return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(k, magic)), _mm256_castpd_si256(magic));
    }
    LUSTRANE_LANES_AVX2 static I andBits(I a, I b) { return _mm256_and_si256(a, b); }
    LUSTRANE_LANES_AVX2 static I orBits(I a, I b) { return _mm256_or_si256(a, b); }
    LUSTRANE_LANES_AVX2 static I addInt(I a, I b) { return _mm256_add_epi64(a, b); }
    LUSTRANE_LANES_AVX2 static I shiftRight(I a, int n) { return _mm256_srli_epi64(a, n); }
    LUSTRANE_LANES_AVX2 static I shiftLeft(I a, int n) { return _mm256_slli_epi64(a, n); }
    LUSTRANE_LANES_AVX2 static Mask anyBit(I a, I bits) {
        return _mm256_castsi256_pd(_mm256_xor_si256(
            _mm256_cmpeq_epi64(_mm256_and_si256(a, bits), _mm256_setzero_si256()), _mm256_set1_epi64x(-1)));
    }
    LUSTRANE_LANES_AVX2 static D gather(const double* table, I index) {
        return _mm256_i64gather_pd(table, index, 8);
    }
};

struct Avx512Lanes {
    using D = __m512d;
    using I = __m512i;
    using Mask = __mmask8;
    LUSTRANE_LANES_AVX512 static D all(double v) { return _mm512_set1_pd(v); }
    LUSTRANE_LANES_AVX512 static I allBits(std::uint64_t v) { return _mm512_set1_epi64(std::int64_t(v)); }
    LUSTRANE_LANES_AVX512 static D add(D a, D b) { return _mm512_add_pd(a, b); }
    LUSTRANE_LANES_AVX512 static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    LUSTRANE_LANES_AVX512 static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    LUSTRANE_LANES_AVX512 static D div(D a, D b) { return _mm512_div_pd(a, b); }
    LUSTRANE_LANES_AVX512 static D absolute(D a) {
        return _mm512_castsi512_pd(
            _mm512_andnot_si512(_mm512_castpd_si512(_mm512_set1_pd(-0.0)), _mm512_castpd_si512(a)));
    }
    LUSTRANE_LANES_AVX512 static D negated(D a) {
        return _mm512_castsi512_pd(
            _mm512_xor_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(_mm512_set1_pd(-0.0))));
    }
    LUSTRANE_LANES_AVX512 static D roundNearest(D a) {
        return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    LUSTRANE_LANES_AVX512 static Mask greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    LUSTRANE_LANES_AVX512 static D select(Mask m, D ifSet, D otherwise) {
        return _mm512_mask_blend_pd(m, otherwise, ifSet);
    }
    LUSTRANE_LANES_AVX512 static I bitsOf(D a) { return _mm512_castpd_si512(a); }
    LUSTRANE_LANES_AVX512 static D fromBits(I b) { return _mm512_castsi512_pd(b); }
    LUSTRANE_LANES_AVX512 static I toInt(D k) {
        const D magic = _mm512_set1_pd(6755399441055744.0); // 2⁵² + 2⁵¹
        return _mm512_sub_epi64(_mm512_castpd_si512(_mm512_add_pd(k, magic)), _mm512_castpd_si512(magic));
    }
    LUSTRANE_LANES_AVX512 static I andBits(I a, I b) { return _mm512_and_si512(a, b); }
    LUSTRANE_LANES_AVX512 static I orBits(I a, I b) { return _mm512_or_si512(a, b); }
    LUSTRANE_LANES_AVX512 static I addInt(I a, I b) { return _mm512_add_epi64(a, b); }
    LUSTRANE_LANES_AVX512 static I shiftRight(I a, int n) { return _mm512_srli_epi64(a, unsigned(n)); }
    LUSTRANE_LANES_AVX512 static I shiftLeft(I a, int n) { return _mm512_slli_epi64(a, unsigned(n)); }
    LUSTRANE_LANES_AVX512 static Mask anyBit(I a, I bits) { return _mm512_test_epi64_mask(a, bits); }
    LUSTRANE_LANES_AVX512 static D gather(const double* table, I index) {
        return _mm512_i64gather_pd(index, table, 8);
    }
};

#endif

} // namespace simd
} // namespace lustrane
