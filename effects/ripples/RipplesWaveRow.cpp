#include "effects/ripples/RipplesWaveRow.h"

#include "effects/ripples/RipplesHeightField.h"
#include "image/simd/CpuLevel.h"

#include <immintrin.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace lustrane {

namespace {

// Cody-Waite splits: k × the high part is exact for the k that occur.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrt2 = 1.41421356237309514547;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPio2a = 1.57079632673412561417e+00;
constexpr double kPio2b = 6.07710050630396597660e-11;
constexpr double kPio2c = 2.02226624871116645580e-21;
// Below this the fades are zero in any sum; past this the cosine's reduction loses digits.
constexpr double kFadeFloor = -700.0;
constexpr double kLargestPhase = 1e5;
constexpr double kHypotEps = 0x1p-54;

// 2^(j/32), rounded to nearest: exp takes the rest from a short series.
alignas(32) constexpr double kExp2Table[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};
constexpr double kSteps = 32.0;
constexpr std::int64_t kBiasSteps = 1023 * 32;

// Taylor coefficients: 1 ÷ n! for exp, the odd reciprocals for atanh.
constexpr double kE[] = {1.0,
                         1.0,
                         1.0 / 2,
                         1.0 / 6,
                         1.0 / 24,
                         1.0 / 120,
                         1.0 / 720,
                         1.0 / 5040,
                         1.0 / 40320,
                         1.0 / 362880,
                         1.0 / 3628800,
                         1.0 / 39916800,
                         1.0 / 479001600,
                         1.0 / 6227020800.0};
// |r| <= ln 2 ÷ 64 after the table's step.
constexpr int kExpDegree = 6;
constexpr double kOdd[] = {1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                           1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21};
constexpr int kOddCount = 10;
// cos r = 1 + z (c[0] + z (c[1] + …)), sin r = r + r z (s[0] + z (s[1] + …)), z = r².
constexpr double kCos[] = {-1.0 / 2,       1.0 / 24,        -1.0 / 720,           1.0 / 40320,
                           -1.0 / 3628800, 1.0 / 479001600, -1.0 / 87178291200.0, 1.0 / 20922789888000.0};
constexpr double kSin[] = {-1.0 / 6,        1.0 / 120,          -1.0 / 5040,           1.0 / 362880,
                           -1.0 / 39916800, 1.0 / 6227020800.0, -1.0 / 1307674368000.0};
constexpr int kCosCount = 8;
constexpr int kSinCount = 7;

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
double fromBits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// e^y for kFadeFloor <= y <= 700: 2^(k/32) from the table and the power of two, times the
// series of the remainder.
double expScalar(double y) {
    const double k = std::nearbyint(y * (kSteps * kInvLn2));
    const double r = (y - k * (kLn2Hi / kSteps)) - k * (kLn2Lo / kSteps);
    double p = kE[kExpDegree];
    for (int i = kExpDegree - 1; i >= 0; --i)
        p = kE[i] + r * p;
    const std::int64_t ki = static_cast<std::int64_t>(k);
    const std::uint64_t biased = static_cast<std::uint64_t>(ki + kBiasSteps) >> 5;
    return (p * kExp2Table[ki & 31]) * fromBits(biased << 52);
}

// ln x for a normal x > 0.
double logScalar(double x) {
    const std::uint64_t b = bitsOf(x);
    double e = double(static_cast<std::int64_t>(b >> 52) - 1023);
    double m = fromBits((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    if (m > kSqrt2) {
        m = m * 0.5;
        e = e + 1.0;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    double p = kOdd[kOddCount - 1];
    for (int i = kOddCount - 2; i >= 0; --i)
        p = kOdd[i] + z * p;
    const double s2 = 2.0 * s;
    return e * kLn2Hi + (e * kLn2Lo + (s2 + s2 * (z * p)));
}

// cos p for |p| <= kLargestPhase.
double cosScalar(double p) {
    const double ap = std::fabs(p);
    const double n = std::nearbyint(ap * kTwoOverPi);
    const double r = ((ap - n * kPio2a) - n * kPio2b) - n * kPio2c;
    const double z = r * r;
    double c = kCos[kCosCount - 1];
    for (int i = kCosCount - 2; i >= 0; --i)
        c = kCos[i] + z * c;
    c = 1.0 + z * c;
    double s = kSin[kSinCount - 1];
    for (int i = kSinCount - 2; i >= 0; --i)
        s = kSin[i] + z * s;
    s = r + (r * z) * s;
    const int q = static_cast<int>(n) & 3;
    const double v = (q & 1) ? s : c;
    return ((q + 1) & 2) ? -v : v;
}

// The wave from the polynomials; false where they do not reach.
bool fastWave(const RippleWaveTerms& t, double r, double& wave) {
    const double x = r * t.inverseLambda;
    double power = 0.0;
    if (x != 0.0) {
        if (!(x >= DBL_MIN && x <= DBL_MAX))
            return false;
        power = expScalar(0.8 * logScalar(x));
    }
    const double phase = t.kLambda * power - t.omegaT;
    if (!(std::fabs(phase) <= kLargestPhase))
        return false;
    const double ring = r - t.ringRadius;
    const double fade = -((ring * ring) * t.packetScale + (r * r) * t.decayScale);
    const double envelope = fade < kFadeFloor ? 0.0 : expScalar(fade);
    wave = cosScalar(phase) * envelope;
    return true;
}

double exactWave(const RippleWaveTerms& t, double r) {
    return rippleWaveAtDistance(r, t.a, t.time, t.lambda, t.delay, t.g);
}

#define LUSTRANE_AVX2 __attribute__((target("avx2")))

LUSTRANE_AVX2 inline __m256d absAvx2(__m256d v) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

LUSTRANE_AVX2 inline __m256d roundAvx2(__m256d v) {
    return _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// The integer doubles k (|k| < 2^31) as 64-bit integers.
LUSTRANE_AVX2 inline __m256i toIntAvx2(__m256d k) {
    const __m256d magic = _mm256_set1_pd(6755399441055744.0); // 2^52 + 2^51
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(k, magic)), _mm256_castpd_si256(magic));
}

LUSTRANE_AVX2 inline __m256d expAvx2(__m256d y) {
    const __m256d k = roundAvx2(_mm256_mul_pd(y, _mm256_set1_pd(kSteps * kInvLn2)));
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(y, _mm256_mul_pd(k, _mm256_set1_pd(kLn2Hi / kSteps))),
                                    _mm256_mul_pd(k, _mm256_set1_pd(kLn2Lo / kSteps)));
    __m256d p = _mm256_set1_pd(kE[kExpDegree]);
    for (int i = kExpDegree - 1; i >= 0; --i)
        p = _mm256_add_pd(_mm256_set1_pd(kE[i]), _mm256_mul_pd(r, p));
    const __m256i ki = toIntAvx2(k);
    const __m256d step = _mm256_i64gather_pd(kExp2Table, _mm256_and_si256(ki, _mm256_set1_epi64x(31)), 8);
    const __m256i bits =
        _mm256_slli_epi64(_mm256_srli_epi64(_mm256_add_epi64(ki, _mm256_set1_epi64x(kBiasSteps)), 5), 52);
    return _mm256_mul_pd(_mm256_mul_pd(p, step), _mm256_castsi256_pd(bits));
}

LUSTRANE_AVX2 inline __m256d logAvx2(__m256d x) {
    const __m256i b = _mm256_castpd_si256(x);
    // 2^52 + the biased exponent, less 2^52 + 1023.
    const __m256d biased = _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_srli_epi64(b, 52), _mm256_set1_epi64x(0x4330000000000000ll)));
    __m256d e = _mm256_sub_pd(biased, _mm256_set1_pd(4503599627370496.0 + 1023.0));
    __m256d m =
        _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(b, _mm256_set1_epi64x(0x000fffffffffffffll)),
                                            _mm256_set1_epi64x(0x3ff0000000000000ll)));
    const __m256d high = _mm256_cmp_pd(m, _mm256_set1_pd(kSqrt2), _CMP_GT_OQ);
    m = _mm256_blendv_pd(m, _mm256_mul_pd(m, _mm256_set1_pd(0.5)), high);
    e = _mm256_blendv_pd(e, _mm256_add_pd(e, _mm256_set1_pd(1.0)), high);
    const __m256d f = _mm256_sub_pd(m, _mm256_set1_pd(1.0));
    const __m256d s = _mm256_div_pd(f, _mm256_add_pd(_mm256_set1_pd(2.0), f));
    const __m256d z = _mm256_mul_pd(s, s);
    __m256d p = _mm256_set1_pd(kOdd[kOddCount - 1]);
    for (int i = kOddCount - 2; i >= 0; --i)
        p = _mm256_add_pd(_mm256_set1_pd(kOdd[i]), _mm256_mul_pd(z, p));
    const __m256d s2 = _mm256_mul_pd(_mm256_set1_pd(2.0), s);
    const __m256d lnm = _mm256_add_pd(s2, _mm256_mul_pd(s2, _mm256_mul_pd(z, p)));
    return _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLn2Hi)),
                         _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLn2Lo)), lnm));
}

LUSTRANE_AVX2 inline __m256d cosAvx2(__m256d p) {
    const __m256d ap = absAvx2(p);
    const __m256d n = roundAvx2(_mm256_mul_pd(ap, _mm256_set1_pd(kTwoOverPi)));
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(ap, _mm256_mul_pd(n, _mm256_set1_pd(kPio2a))),
                                                  _mm256_mul_pd(n, _mm256_set1_pd(kPio2b))),
                                    _mm256_mul_pd(n, _mm256_set1_pd(kPio2c)));
    const __m256d z = _mm256_mul_pd(r, r);
    __m256d c = _mm256_set1_pd(kCos[kCosCount - 1]);
    for (int i = kCosCount - 2; i >= 0; --i)
        c = _mm256_add_pd(_mm256_set1_pd(kCos[i]), _mm256_mul_pd(z, c));
    c = _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(z, c));
    __m256d s = _mm256_set1_pd(kSin[kSinCount - 1]);
    for (int i = kSinCount - 2; i >= 0; --i)
        s = _mm256_add_pd(_mm256_set1_pd(kSin[i]), _mm256_mul_pd(z, s));
    s = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, z), s));
    const __m256i q = toIntAvx2(n);
    const __m256i one = _mm256_set1_epi64x(1), two = _mm256_set1_epi64x(2);
    const __m256d odd = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(q, one), one));
    const __m256d v = _mm256_blendv_pd(c, s, odd);
    const __m256i negate = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_add_epi64(q, one), two), two);
    return _mm256_xor_pd(v, _mm256_and_pd(_mm256_castsi256_pd(negate), _mm256_set1_pd(-0.0)));
}

LUSTRANE_AVX2 inline __m256d distanceAvx2(__m256d dx, __m256d dy) {
    dx = absAvx2(dx);
    dy = absAvx2(dy);
    // x < y ? y : x, and the other.
    const __m256d less = _mm256_cmp_pd(dx, dy, _CMP_LT_OQ);
    const __m256d ax = _mm256_blendv_pd(dx, dy, less);
    const __m256d ay = _mm256_blendv_pd(dy, dx, less);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d h = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay)));
    const __m256d nearY = _mm256_cmp_pd(h, _mm256_mul_pd(two, ay), _CMP_LE_OQ);
    const __m256d deltaY = _mm256_sub_pd(h, ay);
    const __m256d t1Y = _mm256_mul_pd(ax, _mm256_sub_pd(_mm256_mul_pd(two, deltaY), ax));
    const __m256d t2Y =
        _mm256_mul_pd(_mm256_sub_pd(deltaY, _mm256_mul_pd(two, _mm256_sub_pd(ax, ay))), deltaY);
    const __m256d deltaX = _mm256_sub_pd(h, ax);
    const __m256d t1X = _mm256_mul_pd(_mm256_mul_pd(two, deltaX), _mm256_sub_pd(ax, _mm256_mul_pd(two, ay)));
    const __m256d t2X =
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(4.0), deltaX), ay), ay),
                      _mm256_mul_pd(deltaX, deltaX));
    const __m256d t1 = _mm256_blendv_pd(t1X, t1Y, nearY);
    const __m256d t2 = _mm256_blendv_pd(t2X, t2Y, nearY);
    const __m256d corrected = _mm256_sub_pd(h, _mm256_div_pd(_mm256_add_pd(t1, t2), _mm256_mul_pd(two, h)));
    const __m256d tiny = _mm256_cmp_pd(ay, _mm256_mul_pd(ax, _mm256_set1_pd(kHypotEps)), _CMP_LE_OQ);
    return _mm256_blendv_pd(corrected, _mm256_add_pd(ax, ay), tiny);
}

// The waves at four full-size x; ok has a bit set for each lane the polynomials reach.
struct Lanes {
    __m256d wave, r;
    int ok;
};

LUSTRANE_AVX2 inline Lanes wavesAvx2(const RippleWaveTerms& t, __m256d px, __m256d dy) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d r = distanceAvx2(_mm256_sub_pd(px, _mm256_set1_pd(t.cx)), dy);
    const __m256d xr = _mm256_mul_pd(r, _mm256_set1_pd(t.inverseLambda));
    const __m256d atZero = _mm256_cmp_pd(xr, zero, _CMP_EQ_OQ);
    const __m256d normal = _mm256_and_pd(_mm256_cmp_pd(xr, _mm256_set1_pd(DBL_MIN), _CMP_GE_OQ),
                                         _mm256_cmp_pd(xr, _mm256_set1_pd(DBL_MAX), _CMP_LE_OQ));
    const __m256d power = _mm256_andnot_pd(atZero, expAvx2(_mm256_mul_pd(_mm256_set1_pd(0.8), logAvx2(xr))));
    const __m256d phase =
        _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(t.kLambda), power), _mm256_set1_pd(t.omegaT));
    const __m256d reached = _mm256_cmp_pd(absAvx2(phase), _mm256_set1_pd(kLargestPhase), _CMP_LE_OQ);
    const __m256d ring = _mm256_sub_pd(r, _mm256_set1_pd(t.ringRadius));
    const __m256d fade =
        _mm256_xor_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(ring, ring), _mm256_set1_pd(t.packetScale)),
                                    _mm256_mul_pd(_mm256_mul_pd(r, r), _mm256_set1_pd(t.decayScale))),
                      _mm256_set1_pd(-0.0));
    const __m256d faded = _mm256_cmp_pd(fade, _mm256_set1_pd(kFadeFloor), _CMP_LT_OQ);
    const __m256d envelope = _mm256_andnot_pd(faded, expAvx2(fade));
    return Lanes{_mm256_mul_pd(cosAvx2(phase), envelope), r,
                 _mm256_movemask_pd(_mm256_and_pd(_mm256_or_pd(atZero, normal), reached))};
}

// The library's wave in the lanes the polynomials do not reach.
LUSTRANE_AVX2 __m256d settled(const RippleWaveTerms& t, const Lanes& l) {
    if (l.ok == 0xf)
        return l.wave;
    alignas(32) double w[4], rs[4];
    _mm256_store_pd(w, l.wave);
    _mm256_store_pd(rs, l.r);
    for (int i = 0; i < 4; ++i)
        if (!(l.ok & (1 << i)))
            w[i] = exactWave(t, rs[i]);
    return _mm256_load_pd(w);
}

LUSTRANE_AVX2 inline __m256d pointsAvx2(std::int32_t x, std::int32_t N) {
    return _mm256_cvtepi32_pd(_mm_setr_epi32(x * N, (x + 1) * N, (x + 2) * N, (x + 3) * N));
}

// The lanes of addRippleWaveRow from n = 0, two sets of four at a time so that their long
// polynomial chains overlap; returns how many it did.
LUSTRANE_AVX2 std::int32_t addRowAvx2(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count,
                                      std::int32_t N, double py, double* sums) {
    const __m256d dy = _mm256_set1_pd(py - t.cy);
    std::int32_t n = 0;
    for (; n + 8 <= count; n += 8) {
        const Lanes a = wavesAvx2(t, pointsAvx2(x0 + n, N), dy);
        const Lanes b = wavesAvx2(t, pointsAvx2(x0 + n + 4, N), dy);
        _mm256_storeu_pd(sums + n, _mm256_add_pd(_mm256_loadu_pd(sums + n), settled(t, a)));
        _mm256_storeu_pd(sums + n + 4, _mm256_add_pd(_mm256_loadu_pd(sums + n + 4), settled(t, b)));
    }
    for (; n + 4 <= count; n += 4) {
        const Lanes a = wavesAvx2(t, pointsAvx2(x0 + n, N), dy);
        _mm256_storeu_pd(sums + n, _mm256_add_pd(_mm256_loadu_pd(sums + n), settled(t, a)));
    }
    return n;
}

// The same operations eight lanes wide, the comparisons kept as lane masks. AVX-512 brings
// fused multiply-adds, which the compiler must not form from the products and sums here. GCC
// 12's AVX-512 headers start some intrinsics from a self-initialised "undefined" vector, which
// its own uninitialised-use warnings then report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#define LUSTRANE_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
#else
#pragma STDC FP_CONTRACT OFF
#define LUSTRANE_AVX512 __attribute__((target("avx512f")))
#endif

LUSTRANE_AVX512 inline __m512d absAvx512(__m512d v) {
    return _mm512_castsi512_pd(
        _mm512_andnot_si512(_mm512_castpd_si512(_mm512_set1_pd(-0.0)), _mm512_castpd_si512(v)));
}

LUSTRANE_AVX512 inline __m512d negatedAvx512(__m512d v) {
    return _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(v), _mm512_castpd_si512(_mm512_set1_pd(-0.0))));
}

LUSTRANE_AVX512 inline __m512d roundAvx512(__m512d v) {
    return _mm512_roundscale_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

LUSTRANE_AVX512 inline __m512i toIntAvx512(__m512d k) {
    const __m512d magic = _mm512_set1_pd(6755399441055744.0); // 2^52 + 2^51
    return _mm512_sub_epi64(_mm512_castpd_si512(_mm512_add_pd(k, magic)), _mm512_castpd_si512(magic));
}

LUSTRANE_AVX512 inline __m512d expAvx512(__m512d y) {
    const __m512d k = roundAvx512(_mm512_mul_pd(y, _mm512_set1_pd(kSteps * kInvLn2)));
    const __m512d r = _mm512_sub_pd(_mm512_sub_pd(y, _mm512_mul_pd(k, _mm512_set1_pd(kLn2Hi / kSteps))),
                                    _mm512_mul_pd(k, _mm512_set1_pd(kLn2Lo / kSteps)));
    __m512d p = _mm512_set1_pd(kE[kExpDegree]);
    for (int i = kExpDegree - 1; i >= 0; --i)
        p = _mm512_add_pd(_mm512_set1_pd(kE[i]), _mm512_mul_pd(r, p));
    const __m512i ki = toIntAvx512(k);
    const __m512d step = _mm512_i64gather_pd(_mm512_and_si512(ki, _mm512_set1_epi64(31)), kExp2Table, 8);
    const __m512i bits =
        _mm512_slli_epi64(_mm512_srli_epi64(_mm512_add_epi64(ki, _mm512_set1_epi64(kBiasSteps)), 5), 52);
    return _mm512_mul_pd(_mm512_mul_pd(p, step), _mm512_castsi512_pd(bits));
}

LUSTRANE_AVX512 inline __m512d logAvx512(__m512d x) {
    const __m512i b = _mm512_castpd_si512(x);
    const __m512d biased = _mm512_castsi512_pd(
        _mm512_or_si512(_mm512_srli_epi64(b, 52), _mm512_set1_epi64(0x4330000000000000ll)));
    __m512d e = _mm512_sub_pd(biased, _mm512_set1_pd(4503599627370496.0 + 1023.0));
    __m512d m =
        _mm512_castsi512_pd(_mm512_or_si512(_mm512_and_si512(b, _mm512_set1_epi64(0x000fffffffffffffll)),
                                            _mm512_set1_epi64(0x3ff0000000000000ll)));
    const __mmask8 high = _mm512_cmp_pd_mask(m, _mm512_set1_pd(kSqrt2), _CMP_GT_OQ);
    m = _mm512_mask_mul_pd(m, high, m, _mm512_set1_pd(0.5));
    e = _mm512_mask_add_pd(e, high, e, _mm512_set1_pd(1.0));
    const __m512d f = _mm512_sub_pd(m, _mm512_set1_pd(1.0));
    const __m512d s = _mm512_div_pd(f, _mm512_add_pd(_mm512_set1_pd(2.0), f));
    const __m512d z = _mm512_mul_pd(s, s);
    __m512d p = _mm512_set1_pd(kOdd[kOddCount - 1]);
    for (int i = kOddCount - 2; i >= 0; --i)
        p = _mm512_add_pd(_mm512_set1_pd(kOdd[i]), _mm512_mul_pd(z, p));
    const __m512d s2 = _mm512_mul_pd(_mm512_set1_pd(2.0), s);
    const __m512d lnm = _mm512_add_pd(s2, _mm512_mul_pd(s2, _mm512_mul_pd(z, p)));
    return _mm512_add_pd(_mm512_mul_pd(e, _mm512_set1_pd(kLn2Hi)),
                         _mm512_add_pd(_mm512_mul_pd(e, _mm512_set1_pd(kLn2Lo)), lnm));
}

LUSTRANE_AVX512 inline __m512d cosAvx512(__m512d p) {
    const __m512d ap = absAvx512(p);
    const __m512d n = roundAvx512(_mm512_mul_pd(ap, _mm512_set1_pd(kTwoOverPi)));
    const __m512d r = _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(ap, _mm512_mul_pd(n, _mm512_set1_pd(kPio2a))),
                                                  _mm512_mul_pd(n, _mm512_set1_pd(kPio2b))),
                                    _mm512_mul_pd(n, _mm512_set1_pd(kPio2c)));
    const __m512d z = _mm512_mul_pd(r, r);
    __m512d c = _mm512_set1_pd(kCos[kCosCount - 1]);
    for (int i = kCosCount - 2; i >= 0; --i)
        c = _mm512_add_pd(_mm512_set1_pd(kCos[i]), _mm512_mul_pd(z, c));
    c = _mm512_add_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(z, c));
    __m512d s = _mm512_set1_pd(kSin[kSinCount - 1]);
    for (int i = kSinCount - 2; i >= 0; --i)
        s = _mm512_add_pd(_mm512_set1_pd(kSin[i]), _mm512_mul_pd(z, s));
    s = _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(r, z), s));
    const __m512i q = toIntAvx512(n);
    const __m512i one = _mm512_set1_epi64(1), two = _mm512_set1_epi64(2);
    const __mmask8 odd = _mm512_test_epi64_mask(q, one);
    const __m512d v = _mm512_mask_blend_pd(odd, c, s);
    const __mmask8 negate = _mm512_test_epi64_mask(_mm512_add_epi64(q, one), two);
    return _mm512_mask_blend_pd(negate, v, negatedAvx512(v));
}

LUSTRANE_AVX512 inline __m512d distanceAvx512(__m512d dx, __m512d dy) {
    dx = absAvx512(dx);
    dy = absAvx512(dy);
    const __mmask8 less = _mm512_cmp_pd_mask(dx, dy, _CMP_LT_OQ);
    const __m512d ax = _mm512_mask_blend_pd(less, dx, dy);
    const __m512d ay = _mm512_mask_blend_pd(less, dy, dx);
    const __m512d two = _mm512_set1_pd(2.0);
    const __m512d h = _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(ax, ax), _mm512_mul_pd(ay, ay)));
    const __mmask8 nearY = _mm512_cmp_pd_mask(h, _mm512_mul_pd(two, ay), _CMP_LE_OQ);
    const __m512d deltaY = _mm512_sub_pd(h, ay);
    const __m512d t1Y = _mm512_mul_pd(ax, _mm512_sub_pd(_mm512_mul_pd(two, deltaY), ax));
    const __m512d t2Y =
        _mm512_mul_pd(_mm512_sub_pd(deltaY, _mm512_mul_pd(two, _mm512_sub_pd(ax, ay))), deltaY);
    const __m512d deltaX = _mm512_sub_pd(h, ax);
    const __m512d t1X = _mm512_mul_pd(_mm512_mul_pd(two, deltaX), _mm512_sub_pd(ax, _mm512_mul_pd(two, ay)));
    const __m512d t2X =
        _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(4.0), deltaX), ay), ay),
                      _mm512_mul_pd(deltaX, deltaX));
    const __m512d t1 = _mm512_mask_blend_pd(nearY, t1X, t1Y);
    const __m512d t2 = _mm512_mask_blend_pd(nearY, t2X, t2Y);
    const __m512d corrected = _mm512_sub_pd(h, _mm512_div_pd(_mm512_add_pd(t1, t2), _mm512_mul_pd(two, h)));
    const __mmask8 tiny = _mm512_cmp_pd_mask(ay, _mm512_mul_pd(ax, _mm512_set1_pd(kHypotEps)), _CMP_LE_OQ);
    return _mm512_mask_blend_pd(tiny, corrected, _mm512_add_pd(ax, ay));
}

struct WideLanes {
    __m512d wave, r;
    int ok;
};

LUSTRANE_AVX512 inline WideLanes wavesAvx512(const RippleWaveTerms& t, __m512d px, __m512d dy) {
    const __m512d r = distanceAvx512(_mm512_sub_pd(px, _mm512_set1_pd(t.cx)), dy);
    const __m512d xr = _mm512_mul_pd(r, _mm512_set1_pd(t.inverseLambda));
    const __mmask8 atZero = _mm512_cmp_pd_mask(xr, _mm512_setzero_pd(), _CMP_EQ_OQ);
    const __mmask8 normal = _mm512_cmp_pd_mask(xr, _mm512_set1_pd(DBL_MIN), _CMP_GE_OQ) &
                            _mm512_cmp_pd_mask(xr, _mm512_set1_pd(DBL_MAX), _CMP_LE_OQ);
    const __m512d power =
        _mm512_maskz_mov_pd(__mmask8(~atZero), expAvx512(_mm512_mul_pd(_mm512_set1_pd(0.8), logAvx512(xr))));
    const __m512d phase =
        _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(t.kLambda), power), _mm512_set1_pd(t.omegaT));
    const __mmask8 reached = _mm512_cmp_pd_mask(absAvx512(phase), _mm512_set1_pd(kLargestPhase), _CMP_LE_OQ);
    const __m512d ring = _mm512_sub_pd(r, _mm512_set1_pd(t.ringRadius));
    const __m512d fade =
        negatedAvx512(_mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(ring, ring), _mm512_set1_pd(t.packetScale)),
                                    _mm512_mul_pd(_mm512_mul_pd(r, r), _mm512_set1_pd(t.decayScale))));
    const __mmask8 faded = _mm512_cmp_pd_mask(fade, _mm512_set1_pd(kFadeFloor), _CMP_LT_OQ);
    const __m512d envelope = _mm512_maskz_mov_pd(__mmask8(~faded), expAvx512(fade));
    return WideLanes{_mm512_mul_pd(cosAvx512(phase), envelope), r, int((atZero | normal) & reached)};
}

LUSTRANE_AVX512 __m512d settledWide(const RippleWaveTerms& t, const WideLanes& l) {
    if (l.ok == 0xff)
        return l.wave;
    alignas(64) double w[8], rs[8];
    _mm512_store_pd(w, l.wave);
    _mm512_store_pd(rs, l.r);
    for (int i = 0; i < 8; ++i)
        if (!(l.ok & (1 << i)))
            w[i] = exactWave(t, rs[i]);
    return _mm512_load_pd(w);
}

LUSTRANE_AVX512 inline __m512d pointsAvx512(std::int32_t x, std::int32_t N) {
    const __m256i n = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm512_cvtepi32_pd(
        _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(x), n), _mm256_set1_epi32(N)));
}

// addRowAvx2 eight lanes wide.
LUSTRANE_AVX512 std::int32_t addRowAvx512(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count,
                                          std::int32_t N, double py, double* sums) {
    const __m512d dy = _mm512_set1_pd(py - t.cy);
    std::int32_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const WideLanes a = wavesAvx512(t, pointsAvx512(x0 + n, N), dy);
        const WideLanes b = wavesAvx512(t, pointsAvx512(x0 + n + 8, N), dy);
        _mm512_storeu_pd(sums + n, _mm512_add_pd(_mm512_loadu_pd(sums + n), settledWide(t, a)));
        _mm512_storeu_pd(sums + n + 8, _mm512_add_pd(_mm512_loadu_pd(sums + n + 8), settledWide(t, b)));
    }
    for (; n + 8 <= count; n += 8) {
        const WideLanes a = wavesAvx512(t, pointsAvx512(x0 + n, N), dy);
        _mm512_storeu_pd(sums + n, _mm512_add_pd(_mm512_loadu_pd(sums + n), settledWide(t, a)));
    }
    return n;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef LUSTRANE_AVX512

int vectorLanes() {
    if (simd::allows(simd::CpuLevel::Avx512))
        return 8;
    return simd::allows(simd::CpuLevel::Avx2) ? 4 : 1;
}

} // namespace

RippleWaveTerms::RippleWaveTerms(double cx_, double cy_, double a_, double time_, double lambda_,
                                 double delay_, double g_)
    : cx(cx_), cy(cy_), a(a_), time(time_), lambda(lambda_), delay(delay_), g(g_) {
    // As rippleWaveAtDistance forms them.
    const double T = (time + delay) * 1.65;
    const double k = 6.283185308 / lambda;
    const double omega = std::sqrt(g * k);
    kLambda = k * lambda;
    inverseLambda = 1.0 / lambda;
    omegaT = omega * T;
    ringRadius = T * (omega / k) * 0.5;
    packetScale = 1.0 / (2.0 * a * a);
    decayScale = 1.0 / (2.0 * (5.0 * a) * (5.0 * a));
}

double rippleWaveFast(const RippleWaveTerms& t, double r) {
    double wave;
    return fastWave(t, r, wave) ? wave : exactWave(t, r);
}

double rippleDistance(const RippleWaveTerms& t, double px, double py) {
    const double dx = std::fabs(px - t.cx), dy = std::fabs(py - t.cy);
    const double ax = dx < dy ? dy : dx;
    const double ay = dx < dy ? dx : dy;
    if (ay <= ax * kHypotEps)
        return ax + ay;
    const double h = std::sqrt(ax * ax + ay * ay);
    double t1, t2;
    if (h <= 2.0 * ay) {
        const double delta = h - ay;
        t1 = ax * (2.0 * delta - ax);
        t2 = (delta - 2.0 * (ax - ay)) * delta;
    } else {
        const double delta = h - ax;
        t1 = (2.0 * delta) * (ax - 2.0 * ay);
        t2 = (4.0 * delta - ay) * ay + delta * delta;
    }
    return h - (t1 + t2) / (2.0 * h);
}

void addRippleWaveRow(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count, std::int32_t N,
                      double py, double* sums) {
    std::int32_t n = 0;
    const int lanes = count >= 4 ? vectorLanes() : 1;
    if (lanes == 8)
        n = addRowAvx512(t, x0, count, N, py, sums);
    if (lanes >= 4 && count - n >= 4)
        n += addRowAvx2(t, x0 + n, count - n, N, py, sums + n);
    for (; n < count; ++n)
        sums[n] += rippleWaveFast(t, rippleDistance(t, double((x0 + n) * N), py));
}

} // namespace lustrane
