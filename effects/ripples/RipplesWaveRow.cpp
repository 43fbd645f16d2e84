/*
 * Adds one source's wave to a row of height sums, in the widest lanes the processor allows.
 * addRippleWaveRow hands the row to the eight-lane loop, then the four-lane loop, then a plain
 * loop for what is left. Each of them finds the distance first and the wave from it second, with
 * the constants that RippleWaveTerms works out once per source. The three versions repeat the same
 * operations in the same order, so a change to a formula or even its grouping in one must be made
 * in the others, or pixels will differ by lane width. Points the polynomials cannot handle fall
 * back to exactWave.
 */
#include "effects/ripples/RipplesWaveRow.h"

#include "effects/ripples/RipplesHeightField.h"
#include "image/simd/CpuLevel.h"
#include "image/simd/FixedMaths.h"
#include "image/simd/Lanes.h"

#include <immintrin.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace lustrane {

namespace {

// Below this the fades are zero in any sum; past this the cosine's reduction loses digits.
constexpr double kFadeFloor = -700.0;
constexpr double kLargestPhase = 1e5;
// A shorter side at most this fraction of the longer is under half a unit in its last place, so
// adding the two is already as close as a double gets to the hypotenuse.
constexpr double kHypotEps = 0x1p-54;

namespace plain {
using L = simd::PlainLane;
#define LUSTRANE_LANES
#include "image/simd/FixedMathsLanes.inc"
#undef LUSTRANE_LANES
} // namespace plain

// The wave from the polynomials; false where they do not reach.
bool fastWave(const RippleWaveTerms& t, double r, double& wave) {
    const double x = r * t.inverseLambda;
    double power = 0.0;
    // At the centre the power is simply 0, and the logarithm of 0 is never asked for.
    if (x != 0.0) {
        // Written as a negated range so that a NaN, which fails both comparisons, is turned away
        // too.
        if (!(x >= DBL_MIN && x <= DBL_MAX))
            return false;
        // x to the power 0.8 as exp(0.8 ln x): x = 32 gives 16. The phase therefore grows more
        // slowly than the distance, and the rings lie further apart the further out they are.
        power = plain::fixedExp(0.8 * plain::fixedLog(x));
    }
    const double phase = t.kLambda * power - t.omegaT;
    if (!(std::fabs(phase) <= kLargestPhase))
        return false;
    const double ring = r - t.ringRadius;
    // Two bell curves multiplied together, one centred on the moving ring and one on the source.
    // Adding their exponents first needs a single exponential instead of two.
    const double fade = -((ring * ring) * t.packetScale + (r * r) * t.decayScale);
    const double envelope = fade < kFadeFloor ? 0.0 : plain::fixedExp(fade);
    wave = plain::fixedCos(phase) * envelope;
    return true;
}

// Passes on the source's own parameters and not the derived terms, which is why RippleWaveTerms
// keeps both sets.
double exactWave(const RippleWaveTerms& t, double r) {
    return rippleWaveAtDistance(r, t.a, t.time, t.lambda, t.delay, t.g);
}

// Lets the compiler use AVX2 in the marked functions alone, so the rest still runs on processors
// without it. A marked function may only be reached after vectorLanes() has allowed it.
#define LUSTRANE_AVX2 __attribute__((target("avx2")))

namespace avx2 {
using L = simd::Avx2Lanes;
// The polynomials are included once per lane type, so the widths share one source text and cannot
// drift apart.
#define LUSTRANE_LANES LUSTRANE_AVX2
#include "image/simd/FixedMathsLanes.inc"
#undef LUSTRANE_LANES
} // namespace avx2

// rippleDistance for four points. Lanes cannot branch, so both corrections are worked out and the
// blends pick one for each lane.
LUSTRANE_AVX2 inline __m256d distanceAvx2(__m256d dx, __m256d dy) {
    dx = simd::Avx2Lanes::absolute(dx);
    dy = simd::Avx2Lanes::absolute(dy);
    // x < y ? y : x, and the other.
    const __m256d less = _mm256_cmp_pd(dx, dy, _CMP_LT_OQ);
    const __m256d ax = _mm256_blendv_pd(dx, dy, less);
    const __m256d ay = _mm256_blendv_pd(dy, dx, less);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d h = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay)));
    // Chooses the same form of the correction as the branch in rippleDistance.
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
    // Also rescues a point right on the source: there h is 0, the division above gives NaN, and
    // this blend replaces it with ax + ay = 0.
    const __m256d tiny = _mm256_cmp_pd(ay, _mm256_mul_pd(ax, _mm256_set1_pd(kHypotEps)), _CMP_LE_OQ);
    return _mm256_blendv_pd(corrected, _mm256_add_pd(ax, ay), tiny);
}

// The waves at four full-size x; ok has a bit set for each lane the polynomials reach.
struct Lanes {
    __m256d wave, r;
    int ok;
};

// fastWave without its early returns: each lane goes through the whole calculation, and ok tells
// afterwards which results may be used.
LUSTRANE_AVX2 inline Lanes wavesAvx2(const RippleWaveTerms& t, __m256d px, __m256d dy) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d r = distanceAvx2(_mm256_sub_pd(px, _mm256_set1_pd(t.cx)), dy);
    const __m256d xr = _mm256_mul_pd(r, _mm256_set1_pd(t.inverseLambda));
    const __m256d atZero = _mm256_cmp_pd(xr, zero, _CMP_EQ_OQ);
    // The comparisons are ordered, so a NaN lane comes out false and is left to exactWave, as in
    // fastWave.
    const __m256d normal = _mm256_and_pd(_mm256_cmp_pd(xr, _mm256_set1_pd(DBL_MIN), _CMP_GE_OQ),
                                         _mm256_cmp_pd(xr, _mm256_set1_pd(DBL_MAX), _CMP_LE_OQ));
    // Clears the power to 0 in lanes at the centre, whatever the logarithm of 0 produced there.
    const __m256d power =
        _mm256_andnot_pd(atZero, avx2::fixedExp(_mm256_mul_pd(_mm256_set1_pd(0.8), avx2::fixedLog(xr))));
    const __m256d phase =
        _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(t.kLambda), power), _mm256_set1_pd(t.omegaT));
    const __m256d reached =
        _mm256_cmp_pd(simd::Avx2Lanes::absolute(phase), _mm256_set1_pd(kLargestPhase), _CMP_LE_OQ);
    const __m256d ring = _mm256_sub_pd(r, _mm256_set1_pd(t.ringRadius));
    // Flipping the sign bit with -0.0 negates the sum exactly, like the minus sign in fastWave.
    const __m256d fade =
        _mm256_xor_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(ring, ring), _mm256_set1_pd(t.packetScale)),
                                    _mm256_mul_pd(_mm256_mul_pd(r, r), _mm256_set1_pd(t.decayScale))),
                      _mm256_set1_pd(-0.0));
    const __m256d faded = _mm256_cmp_pd(fade, _mm256_set1_pd(kFadeFloor), _CMP_LT_OQ);
    const __m256d envelope = _mm256_andnot_pd(faded, avx2::fixedExp(fade));
    // One bit per lane, lowest first. A lane counts when its distance is zero or in the normal
    // range, and its phase is within reach as well.
    return Lanes{_mm256_mul_pd(avx2::fixedCos(phase), envelope), r,
                 _mm256_movemask_pd(_mm256_and_pd(_mm256_or_pd(atZero, normal), reached))};
}

// The library's wave in the lanes the polynomials do not reach.
LUSTRANE_AVX2 __m256d settled(const RippleWaveTerms& t, const Lanes& l) {
    // With the four bits set there is nothing to repair. An ok of 0xb, binary 1011, would have
    // lane 2 alone recomputed below.
    if (l.ok == 0xf)
        return l.wave;
    // The aligned stores and the aligned load need addresses that are multiples of 32; they fault
    // on others.
    alignas(32) double w[4], rs[4];
    _mm256_store_pd(w, l.wave);
    _mm256_store_pd(rs, l.r);
    for (int i = 0; i < 4; ++i)
        if (!(l.ok & (1 << i)))
            w[i] = exactWave(t, rs[i]);
    return _mm256_load_pd(w);
}

// Multiplies as integers before converting, exactly as the plain loop does: x = 10 and N = 2 give
// 20, 22, 24 and 26.
LUSTRANE_AVX2 inline __m256d pointsAvx2(std::int32_t x, std::int32_t N) {
    return _mm256_cvtepi32_pd(_mm_setr_epi32(x * N, (x + 1) * N, (x + 2) * N, (x + 3) * N));
}

// The lanes of addRippleWaveRow from n = 0, two sets of four at a time so that their long
// polynomial chains overlap; returns how many it did.
LUSTRANE_AVX2 std::int32_t addRowAvx2(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count,
                                      std::int32_t N, double py, double* sums) {
    // Shared by the whole row, since only x changes along it.
    const __m256d dy = _mm256_set1_pd(py - t.cy);
    std::int32_t n = 0;
    for (; n + 8 <= count; n += 8) {
        const Lanes a = wavesAvx2(t, pointsAvx2(x0 + n, N), dy);
        const Lanes b = wavesAvx2(t, pointsAvx2(x0 + n + 4, N), dy);
        _mm256_storeu_pd(sums + n, _mm256_add_pd(_mm256_loadu_pd(sums + n), settled(t, a)));
        _mm256_storeu_pd(sums + n + 4, _mm256_add_pd(_mm256_loadu_pd(sums + n + 4), settled(t, b)));
    }
    // Takes at most one more set of four. For a count of 15 the loop above does 8 and this one 4,
    // so 12 is returned and the caller still owes 3.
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

namespace avx512 {
using L = simd::Avx512Lanes;
#define LUSTRANE_LANES LUSTRANE_AVX512
#include "image/simd/FixedMathsLanes.inc"
#undef LUSTRANE_LANES
} // namespace avx512

// distanceAvx2 with eight lanes; the comparisons yield bit masks in place of full-width vectors.
LUSTRANE_AVX512 inline __m512d distanceAvx512(__m512d dx, __m512d dy) {
    dx = simd::Avx512Lanes::absolute(dx);
    dy = simd::Avx512Lanes::absolute(dy);
    const __mmask8 less = _mm512_cmp_pd_mask(dx, dy, _CMP_LT_OQ);
    // The blend takes its last operand where the mask bit is set, so where dx < dy the larger dy
    // lands in ax.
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
    // Replaces the NaN that the division leaves for a zero distance, as in the four-lane version.
    const __mmask8 tiny = _mm512_cmp_pd_mask(ay, _mm512_mul_pd(ax, _mm512_set1_pd(kHypotEps)), _CMP_LE_OQ);
    return _mm512_mask_blend_pd(tiny, corrected, _mm512_add_pd(ax, ay));
}

// The eight-lane counterpart of Lanes, with eight bits used in ok.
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
    // The zeroing move keeps the lanes whose bit is set, hence the inverted mask: the centre's
    // lanes become 0.
    const __m512d power = _mm512_maskz_mov_pd(
        __mmask8(~atZero), avx512::fixedExp(_mm512_mul_pd(_mm512_set1_pd(0.8), avx512::fixedLog(xr))));
    const __m512d phase =
        _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(t.kLambda), power), _mm512_set1_pd(t.omegaT));
    const __mmask8 reached =
        _mm512_cmp_pd_mask(simd::Avx512Lanes::absolute(phase), _mm512_set1_pd(kLargestPhase), _CMP_LE_OQ);
    const __m512d ring = _mm512_sub_pd(r, _mm512_set1_pd(t.ringRadius));
    // The xor used in the four-lane version has no 512-bit form for doubles in plain avx512f, the
    // only extension enabled here.
    const __m512d fade = simd::Avx512Lanes::negated(
        _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(ring, ring), _mm512_set1_pd(t.packetScale)),
                      _mm512_mul_pd(_mm512_mul_pd(r, r), _mm512_set1_pd(t.decayScale))));
    const __mmask8 faded = _mm512_cmp_pd_mask(fade, _mm512_set1_pd(kFadeFloor), _CMP_LT_OQ);
    const __m512d envelope = _mm512_maskz_mov_pd(__mmask8(~faded), avx512::fixedExp(fade));
    return WideLanes{_mm512_mul_pd(avx512::fixedCos(phase), envelope), r, int((atZero | normal) & reached)};
}

LUSTRANE_AVX512 __m512d settledWide(const RippleWaveTerms& t, const WideLanes& l) {
    // Eight bits set means that no lane needs the library.
    if (l.ok == 0xff)
        return l.wave;
    // The 512-bit aligned store needs 64-byte alignment, twice that of the four-lane version.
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
    // Runs at most once, leaving up to seven points to the caller.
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

// The widest set of lanes that may be used, with 1 standing for the plain loop. An answer of 8
// also permits the AVX2 code, since processors with AVX-512F have AVX2.
int vectorLanes() {
    if (simd::allows(simd::CpuLevel::Avx512))
        return 8;
    return simd::allows(simd::CpuLevel::Avx2) ? 4 : 1;
}

} // namespace

// Divides by lambda and by a, so neither may be zero.
RippleWaveTerms::RippleWaveTerms(double cx_, double cy_, double a_, double time_, double lambda_,
                                 double delay_, double g_)
    : cx(cx_), cy(cy_), a(a_), time(time_), lambda(lambda_), delay(delay_), g(g_) {
    // As rippleWaveAtDistance forms them.
    const double T = (time + delay) * 1.65;
    const double k = 6.283185308 / lambda;
    // The relation for waves on deep water: frequency is the square root of g times the wave
    // number, so longer waves travel faster.
    const double omega = std::sqrt(g * k);
    // Multiplied out rather than written as a constant, so that its rounding follows from k and
    // lambda.
    kLambda = k * lambda;
    inverseLambda = 1.0 / lambda;
    omegaT = omega * T;
    // omega ÷ k is the speed of a single crest; a group of deep-water waves moves at half of it.
    ringRadius = T * (omega / k) * 0.5;
    // With a = 2 this is 1 ÷ 8 = 0.125 and decayScale is 1 ÷ 200 = 0.005, so the fade from the
    // source is 25 times gentler than that around the ring.
    packetScale = 1.0 / (2.0 * a * a);
    decayScale = 1.0 / (2.0 * (5.0 * a) * (5.0 * a));
}

// wave is set only when fastWave returns true, so it must not be read on the other path.
double rippleWaveFast(const RippleWaveTerms& t, double r) {
    double wave;
    return fastWave(t, r, wave) ? wave : exactWave(t, r);
}

double rippleDistance(const RippleWaveTerms& t, double px, double py) {
    const double dx = std::fabs(px - t.cx), dy = std::fabs(py - t.cy);
    const double ax = dx < dy ? dy : dx;
    const double ay = dx < dy ? dx : dy;
    // Catches a point on the source as well, where the division at the end would be 0 ÷ 0.
    if (ay <= ax * kHypotEps)
        return ax + ay;
    const double h = std::sqrt(ax * ax + ay * ay);
    double t1, t2;
    // Both branches form h² − ax² − ay², the error left by the rounded root, from small
    // differences that keep its digits. For sides 3 and 4, h = 5 is at most 6, delta is 2, t1 and
    // t2 are both 0 and 5 is returned.
    if (h <= 2.0 * ay) {
        const double delta = h - ay;
        t1 = ax * (2.0 * delta - ax);
        t2 = (delta - 2.0 * (ax - ay)) * delta;
    } else {
        // For sides 5 and 12, h = 13 is over 10, so delta is 1, t1 is 4 and t2 is −4: again
        // nothing to correct.
        const double delta = h - ax;
        t1 = (2.0 * delta) * (ax - 2.0 * ay);
        t2 = (4.0 * delta - ay) * ay + delta * delta;
    }
    // One Newton step for the square root: the error divided by twice the root.
    return h - (t1 + t2) / (2.0 * h);
}

// Adds to what sums already holds, so waves from several sources can pile up in one row; the
// caller sets the starting values. A count of 0 leaves sums untouched.
void addRippleWaveRow(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count, std::int32_t N,
                      double py, double* sums) {
    std::int32_t n = 0;
    // Rows shorter than four points go straight to the plain loop.
    const int lanes = count >= 4 ? vectorLanes() : 1;
    if (lanes == 8)
        n = addRowAvx512(t, x0, count, N, py, sums);
    // Serves both processors with AVX2 alone and the tail of the eight-lane loop. With AVX-512 and
    // a count of 31, the wide loop does 24, this does 4 and the plain loop 3. x0 and sums must
    // advance by the same n.
    if (lanes >= 4 && count - n >= 4)
        n += addRowAvx2(t, x0 + n, count - n, N, py, sums + n);
    for (; n < count; ++n)
        sums[n] += rippleWaveFast(t, rippleDistance(t, double((x0 + n) * N), py));
}

} // namespace lustrane
