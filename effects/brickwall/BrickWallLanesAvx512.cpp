// Brick Wall's eight-lane row loops, compiled for AVX-512; the plain loops call them only where the
// processor level allows.

#include "effects/brickwall/BrickWallLanes.h"

#include "image/simd/CpuLevel.h"

#include <type_traits>

// The templates for both sample types, in either build.
#define LUSTRANE_WALL_INSTANCES(T)                                                                           \
    template int shadeRgbInLanes(const float*, const float*, const float*, const T*, int, T*, double,        \
                                 const double*);                                                             \
    template int wallColoursInLanes(const WallRowInputs&, int, int, const T*, T*);

#if defined(__x86_64__)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

namespace lustrane {
namespace brickwall {

bool lanesAllowed() {
    return simd::allows(simd::CpuLevel::Avx512);
}

namespace {

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512bw,avx512dq")
#pragma GCC optimize("fp-contract=off")

#define LUSTRANE_WALL_LANES                                                                                  \
    __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline)) inline

using D = __m512d;
using Mask = __mmask8;

LUSTRANE_WALL_LANES D all(double v) {
    return _mm512_set1_pd(v);
}
LUSTRANE_WALL_LANES D add(D a, D b) {
    return _mm512_add_pd(a, b);
}
LUSTRANE_WALL_LANES D sub(D a, D b) {
    return _mm512_sub_pd(a, b);
}
LUSTRANE_WALL_LANES D mul(D a, D b) {
    return _mm512_mul_pd(a, b);
}
LUSTRANE_WALL_LANES D div(D a, D b) {
    return _mm512_div_pd(a, b);
}
// An ordered compare: a lane with a NaN on either side gives false, as < does in C++. The min, max
// and clamp helpers below rely on this to treat NaN as the plain expressions do.
LUSTRANE_WALL_LANES Mask less(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
}
// The intrinsic takes the value for clear bits first; this wrapper turns the order round so that a
// call reads like the ?: operator.
LUSTRANE_WALL_LANES D select(Mask m, D ifSet, D otherwise) {
    return _mm512_mask_blend_pd(m, otherwise, ifSet);
}
// std::max(v, low) as the library forms it: (v < low) ? low : v.
LUSTRANE_WALL_LANES D maxOf(D v, D low) {
    // A NaN in v fails the compare and is kept. _mm512_max_pd(v, low) would return low there, so
    // it cannot stand in for this.
    return select(less(v, low), low, v);
}
// std::min(v, high): (high < v) ? high : v.
LUSTRANE_WALL_LANES D minOf(D v, D high) {
    return select(less(high, v), high, v);
}
// clampValue(v, 0, 1).
LUSTRANE_WALL_LANES D clamp01(D v) {
    return minOf(maxOf(v, all(0.0)), all(1.0));
}
// std::max(0.0, v): (0 < v) ? v : 0.
LUSTRANE_WALL_LANES D atLeastZero(D v) {
    // The operands are the other way round from maxOf, which matters for two inputs: a NaN becomes
    // 0 here, and -0.0 becomes +0.0.
    return select(less(all(0.0), v), v, all(0.0));
}
// -v, as the plain code negates.
LUSTRANE_WALL_LANES D negated(D v) {
    // Flips the sign bit. Subtracting from zero would turn +0.0 into +0.0 instead of -0.0.
    return _mm512_xor_pd(v, all(-0.0));
}
// int(v) of values that fit, as doubles.
LUSTRANE_WALL_LANES D truncated(D v) {
    // Stays in double and drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2. Values
    // between -1 and 0 give -0.0, which adds to a sample just as an integer 0 would.
    return _mm512_roundscale_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}
// int(clampValue(v, 0, 1) * full): toByteValue, toUShortValue and the shading's last step.
LUSTRANE_WALL_LANES __m256i sampleOf(D v, double full) {
    // The fraction is cut, not rounded: with a full of 255, a value of 0.5 makes 127.5 and is
    // stored as 127.
    return _mm512_cvttpd_epi32(mul(clamp01(v), all(full)));
}
template <class T> LUSTRANE_WALL_LANES D loadSamples(const T* at) {
    // Reads exactly eight samples, 8 bytes or 16, so a group at the end of a row does not read
    // past its own pixels.
    if constexpr (std::is_same_v<T, uchar>)
        return _mm512_cvtepi32_pd(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
    else
        return _mm512_cvtepi32_pd(
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
}
template <class T> LUSTRANE_WALL_LANES void storeSamples(T* at, __m256i v) {
    // The narrowing keeps the low bits and does not saturate, so values must already lie within
    // the sample type's range, as those from sampleOf do.
    if constexpr (std::is_same_v<T, uchar>)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm256_cvtepi32_epi8(v));
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_cvtepi32_epi16(v));
}
// Eight pixels' three samples, one register a channel, interleaved into 24 samples at `at`.
template <class T> LUSTRANE_WALL_LANES void storeInterleaved(T* at, __m256i c0, __m256i c1, __m256i c2) {
    // Puts channel 0 in words 0 to 7, channel 1 in 8 to 15 and channel 2 in 16 to 23. The cast
    // leaves the upper words undefined; words 24 to 31 are never filled, and neither the order
    // below nor the store's mask lets them reach memory.
    __m512i words = _mm512_castsi128_si512(_mm256_cvtepi32_epi16(c0));
    words = _mm512_inserti32x4(words, _mm256_cvtepi32_epi16(c1), 1);
    words = _mm512_inserti32x4(words, _mm256_cvtepi32_epi16(c2), 2);
    // Word p of the pixels comes from channel p % 3 of pixel p / 3.
    const __m512i order = _mm512_set_epi16(0, 0, 0, 0, 0, 0, 0, 0, 23, 15, 7, 22, 14, 6, 21, 13, 5, 20, 12, 4,
                                           19, 11, 3, 18, 10, 2, 17, 9, 1, 16, 8, 0);
    // The order is listed from the highest word down, so it reads from the right: 0, 8, 16, 1, 9,
    // 17 and so on. Word 4, for example, is channel 4 % 3 = 1 of pixel 4 / 3 = 1, which lies at 1
    // * 8 + 1 = 9.
    words = _mm512_permutexvar_epi16(order, words);
    // The mask has 24 bits for the 24 samples, so whatever follows the eight pixels in the row
    // stays as it was.
    if constexpr (std::is_same_v<T, uchar>)
        _mm256_mask_storeu_epi8(at, 0xFFFFFF, _mm512_cvtepi16_epi8(words));
    else
        _mm512_mask_storeu_epi16(at, 0xFFFFFF, words);
}
// Each of eight pixels' values repeated for its three samples: sample vector j of the 24.
LUSTRANE_WALL_LANES D perSample(D perPixel, int j) {
    // Sample s of the 24 belongs to pixel s / 3. Vector 1 starts at sample 8, the last sample of
    // pixel 2, and so begins 2, 3, 3, 3.
    static const long long kOrder[3][8] = {
        {0, 0, 0, 1, 1, 1, 2, 2}, {2, 3, 3, 3, 4, 4, 4, 5}, {5, 5, 6, 6, 6, 7, 7, 7}};
    return _mm512_permutexvar_pd(_mm512_loadu_si512(kOrder[j]), perPixel);
}

// BrickWallShading::shadePixels without alpha or highlight, eight pixels from i.
template <class T>
LUSTRANE_WALL_LANES void shadeEight(const float* above, const float* here, const float* below, const T* src,
                                    T* dst, double maxHeight, const double* light) {
    const double full = SampleTraits<T>::full;
    // Half the difference of the left and right neighbours, scaled by 0.4. The subtraction is done
    // in float and only then widened; widening first would round differently.
    const D sx = mul(
        mul(_mm512_cvtps_pd(_mm256_sub_ps(_mm256_loadu_ps(here + 1), _mm256_loadu_ps(here - 1))), all(0.5)),
        all(0.4));
    const D sy =
        mul(mul(_mm512_cvtps_pd(_mm256_sub_ps(_mm256_loadu_ps(below), _mm256_loadu_ps(above))), all(0.5)),
            all(0.4));
    const D h1 = _mm512_cvtps_pd(_mm256_add_ps(_mm256_loadu_ps(here), _mm256_set1_ps(1.0f)));
    // Falls as the height grows: 1 where h1 equals maxHeight, 1.09375 at half of it, 1.1875 at
    // zero.
    const D ambient = add(all(1.0), mul(all(0.1875), sub(all(1.0), div(h1, all(maxHeight)))));
    const D q = add(mul(sx, sx), mul(sy, sy));
    // The dot product of the light with the surface normal (-sx, -sy, 1), not yet divided by the
    // normal's length, which is sqrt(q + 1).
    const D b = add(sub(mul(negated(sx), all(light[0])), mul(sy, all(light[1]))), all(light[2]));
    const Mask facing = less(all(0.0), b);
    // Both factors are blends toward black, v + (0 - v) * f, which multiplies v by 1 - f. Facing
    // the light, f is 1 - ambient, so the sample is multiplied by ambient: an ambient of 1.09375
    // gives f = -0.09375 and brightens it. Turned away, f is 1 and the sample goes black.
    const D first = select(facing, mul(sub(all(1.0), ambient), all(1.0)), all(1.0));
    const D opacity = mul(all(1.0), sub(all(1.0), div(b, _mm512_sqrt_pd(add(q, all(1.0))))));
    // Facing the light, the second blend multiplies by b over the normal's length. The clamp keeps
    // a b longer than the normal from brightening the sample. Lanes turned away are black already
    // and get 0.
    const D second = select(facing, minOf(maxOf(opacity, all(0.0)), all(1.0)), all(0.0));
    // Each pass takes eight consecutive samples, which cut across pixels, so perSample spreads the
    // per-pixel factors to match. A sample pushed above 1 by the first blend is clamped in
    // sampleOf.
    for (int j = 0; j < 3; ++j) {
        D v = div(loadSamples(src + 8 * j), all(full));
        v = add(v, mul(sub(all(0.0), v), perSample(first, j)));
        v = add(v, mul(sub(all(0.0), v), perSample(second, j)));
        storeSamples(dst + 8 * j, sampleOf(v, full));
    }
}

// Works out two heights for each pixel, J for the brick face and j for the mortar, and blends them
// by coverage. The pit depth lowers or raises J only where some brick shows; elsewhere J is the
// plain depth. Neither height goes below zero.
LUSTRANE_WALL_LANES void heightsEight(const WallRowInputs& in, int i, float* heights) {
    const D a = _mm512_loadu_pd(in.pitDepth + i);
    const D dist = _mm512_loadu_pd(in.distance + i);
    const D cov = _mm512_loadu_pd(in.coverage + i);
    const D zero = all(0.0), one = all(1.0), m = all(in.depth);
    const D J = select(less(zero, cov), atLeastZero(add(a, m)), atLeastZero(m));
    const Mask mortar = less(cov, one);
    D j = zero;
    // A joint without width has no groove to curve, and the test also keeps B * B from dividing by
    // zero. The groove rises with the square of the distance and stops at J: with J = 10 and a
    // curvature of 1, a distance of B / 2 gives 2.5. Negative distances stay at 0.
    if (in.B > 0) {
        const Mask floor = mortar & _mm512_cmp_pd_mask(dist, zero, _CMP_GE_OQ);
        const D curve = div(mul(mul(mul(J, all(in.curvature)), dist), dist), all(in.B * in.B));
        j = select(floor, select(less(curve, J), curve, J), zero);
    }
    const D relief = div(mul(_mm512_loadu_pd(in.relief + i), all(in.detail)), all(100.0));
    // Relief is added to the mortar only, before the floor at zero, so it cannot dig below the
    // wall's base.
    j = atLeastZero(select(mortar, add(j, relief), j));
    _mm256_storeu_ps(heights + i, _mm512_cvtpd_ps(add(j, mul(sub(J, j), cov))));
}

// The colours of eight pixels from i; false, with nothing written, where a coverage is not a number.
template <class T>
LUSTRANE_WALL_LANES bool coloursEight(const WallRowInputs& in, int i, const D* mortar, T* out) {
    const double full = SampleTraits<T>::full;
    const D cov = _mm512_loadu_pd(in.coverage + i);
    // A NaN fails each of the three masks below and would come out as plain mortar. The test comes
    // before any store, so the caller can hand the whole group to the plain loop untouched.
    if (_mm512_cmp_pd_mask(cov, cov, _CMP_UNORD_Q))
        return false;
    const D zero = all(0.0), one = all(1.0);
    // The three masks are not a partition. A coverage of 0 takes the grainy mortar, one between 0
    // and 1 a mix with grainy mortar, exactly 1 the brick alone, and one above 1 a mix with the
    // mortar's own samples.
    const Mask brick = less(zero, cov);
    const Mask partial = less(cov, one);
    const Mask whole = _mm512_cmp_pd_mask(cov, one, _CMP_EQ_OQ);
    const D grain = _mm512_loadu_pd(in.grain + i);
    // NoiseField::clampValue: (v < -a) ? -a : (v < a ? v : a).
    const D amplitude = all(in.toneAmplitude);
    const D tone = _mm512_loadu_pd(in.tone + i);
    const D t = select(less(tone, sub(zero, amplitude)), sub(zero, amplitude),
                       select(less(tone, amplitude), tone, amplitude));
    const __m256i hashes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.brickHashes + i));
    // Lanes without brick get 0 and read no memory, so their hashes need not be valid indexes into
    // brickShift. The scale of 8 is the size of a double.
    const D brickShift = _mm512_mask_i32gather_pd(zero, brick, hashes, in.brickShift, 8);
    // With a variation of 60 the tone counts for 60 / 800 = 0.075 of its value before the common
    // factor of 0.6.
    const D shift = mul(add(brickShift, div(mul(t, all(in.variation)), all(800.0))), all(0.6));
    __m256i c[3];
    if (whole == 0xFF) {
        // Eight whole bricks, as most of a wall is: their samples alone.
        for (int k = 0; k < 3; ++k)
            c[k] = sampleOf(add(all(in.brickLevel[k]), shift), full);
        storeInterleaved(out, c[0], c[1], c[2]);
        return true;
    }
    for (int k = 0; k < 3; ++k) {
        const D grainy = _mm512_cvtepi32_pd(sampleOf(add(all(in.mortarLevel[k]), grain), full));
        const D bs = _mm512_cvtepi32_pd(sampleOf(add(all(in.brickLevel[k]), shift), full));
        const D mcs = select(partial, grainy, mortar[k]);
        // Mixes whole sample values and cuts the change toward zero: mortar 200, brick 100 and a
        // coverage of 0.255 give -25.5, cut to -25, so 175. Mixing before the conversion to
        // samples would give other pixels.
        const D mixed = add(mcs, truncated(mul(sub(bs, mcs), cov)));
        c[k] = _mm512_cvttpd_epi32(select(brick, select(whole, bs, mixed), grainy));
    }
    storeInterleaved(out, c[0], c[1], c[2]);
    return true;
}

// Appends the lanes of keep of x and of their indices i .. i + 7 at count; the arrays have room for
// eight more entries than count. A compress within registers, then a whole store.
LUSTRANE_WALL_LANES void appendLanes(Mask keep, D x, int i, double* xs, std::int32_t* indices, int& count) {
    const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // The kept lanes move to the front and zeros fill the rest, but the store writes all eight
    // entries; hence the room asked for. Only the kept ones are counted, so the next call
    // overwrites the zeros. With i = 16 and bits 2 and 5 set, indexes 18 and 21 are appended and
    // count grows by 2.
    _mm512_storeu_pd(xs + count, _mm512_maskz_compress_pd(keep, x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices + count),
                        _mm256_maskz_compress_epi32(keep, index));
    count += __builtin_popcount(keep);
}

// Sorts out the pixels that are whole brick however far the edge noise may reach, and lists the
// others. The full reach is taken off both joint distances first; a pixel escapes the list only if
// it then lies outside the corner rounding and still has a coverage of 1 or more.
LUSTRANE_WALL_LANES void edgesEight(const EdgeRowInputs& in, int i, double* pitDepth, double* pitEdges,
                                    double* edgeRow, double* jointX, std::int32_t* jointIndex, int& joints) {
    const D zero = all(0.0);
    D a = zero, pitEdge = zero;
    if (in.detail) {
        const D pits = _mm512_loadu_pd(in.pits + i);
        // A pit value above the limit counts as no pit.
        a = select(less(all(in.pitLimit), pits), zero, pits);
        // std::fabs(std::min(0.0, a)) * 0.002
        pitEdge = mul(_mm512_abs_pd(select(less(a, zero), a, zero)), all(0.002));
    }
    _mm512_storeu_pd(pitDepth + i, a);
    _mm512_storeu_pd(pitEdges + i, pitEdge);
    _mm512_storeu_pd(edgeRow + i, zero);
    const D reach = add(all(in.edgeReach), pitEdge);
    const D fl = sub(all(in.edgeDistanceY), reach);
    const D gl = sub(mul(_mm512_loadu_pd(in.jointDistanceX + i), all(in.aspect)), reach);
    const D R = all(in.R);
    // Rounding needs both distances below R, so one at R or beyond rules it out. Without a radius
    // no pixel has a corner.
    const Mask noCorner =
        in.R > 0 ? Mask(_mm512_cmp_pd_mask(fl, R, _CMP_GE_OQ) | _mm512_cmp_pd_mask(gl, R, _CMP_GE_OQ))
                 : Mask(0xFF);
    const D nearer = select(less(gl, fl), gl, fl);
    const Mask inside = _mm512_cmp_pd_mask(add(mul(sub(nearer, all(in.B)), all(in.H)), all(in.edgeShift)),
                                           all(1.0), _CMP_GE_OQ);
    // Negating the tests that passed, instead of testing for the opposite, puts a pixel with a NaN
    // distance on the list. The cast drops the bits that ~ sets above the eighth when it widens to
    // int.
    appendLanes(Mask(~(noCorner & inside)), _mm512_loadu_pd(in.wallX + i), i, jointX, jointIndex, joints);
}

// The corner's rounding g(u) of coverRow: v = (2R - u) u, then R - sqrt(v) where v >= 0, else 0.
LUSTRANE_WALL_LANES D cornerRounding(D u, double R) {
    // v equals R * R - (R - u) * (R - u), so the result follows a quarter circle: R = 5 and u = 2
    // give v = 16 and 5 - 4 = 1. It is R at u = 0 and 0 at u = R. The root of a negative v is a
    // NaN, which the select discards.
    const D v = mul(sub(all(2 * R), u), u);
    return select(_mm512_cmp_pd_mask(v, all(0.0), _CMP_GE_OQ), sub(all(R), _mm512_sqrt_pd(v)), all(0.0));
}

// Takes the edge noise and pit edges off both joint distances, rounds the corners, and turns the
// smaller distance into coverage. Pixels with less than full coverage go on the mortar list.
LUSTRANE_WALL_LANES void coverEight(const CoverRowInputs& in, int i, double* distance, double* coverage,
                                    double* mortarX, std::int32_t* mortarIndex, int& mortars) {
    const D e =
        _mm512_abs_pd(add(mul(_mm512_loadu_pd(in.edgeRow + i), all(0.01)), _mm512_loadu_pd(in.pitEdges + i)));
    D Fd = sub(all(in.edgeDistanceY), e);
    D Gd = sub(mul(_mm512_loadu_pd(in.jointDistanceX + i), all(in.aspect)), e);
    const D R = all(in.R);
    if (in.R > 0) {
        const Mask corner = less(Gd, R) & less(Fd, R);
        // Skips two square roots when none of the eight pixels lies in a corner.
        if (corner) {
            // std::max(B - 1, x): (B - 1 < x) ? x : B - 1.
            const D low = all(in.B - 1);
            // Both new distances come from the old pair, so they are computed before either is
            // assigned. With R = 5 and both distances 2, each becomes 1, unless B - 1 is larger.
            const D g2 = sub(Gd, cornerRounding(Fd, in.R)), f2 = sub(Fd, cornerRounding(Gd, in.R));
            Fd = select(corner, select(less(low, f2), f2, low), Fd);
            Gd = select(corner, select(less(low, g2), g2, low), Gd);
        }
    }
    const D D0 = select(less(Gd, Fd), Gd, Fd);
    // A linear ramp across the joint's edge: with H = 1 and an edgeShift of 0.5, coverage is 0.5
    // at distance B and reaches 1 half a unit further in.
    const D cov = clamp01(add(mul(sub(D0, all(in.B)), all(in.H)), all(in.edgeShift)));
    _mm512_storeu_pd(distance + i, D0);
    _mm512_storeu_pd(coverage + i, cov);
    const D x = _mm512_cvtepi32_pd(
        _mm256_add_epi32(_mm256_set1_epi32(in.left + i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    appendLanes(less(cov, all(1.0)), x, i, mortarX, mortarIndex, mortars);
}

} // namespace

template <class T>
int shadeRgbInLanes(const float* above, const float* here, const float* below, const T* src, int count,
                    T* dst, double maxHeight, const double* light) {
    int i = 0;
    // Stops before a group that would pass the end: a count of 19 does 16 pixels, returns 16 and
    // leaves three to the plain loop.
    for (; i + 8 <= count; i += 8)
        shadeEight(above + i, here + i, below + i, src + 3 * i, dst + 3 * i, maxHeight, light);
    return i;
}

int wallHeightsInLanes(const WallRowInputs& in, int count, float* heights) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        heightsEight(in, i, heights);
    return i;
}

template <class T>
int wallColoursInLanes(const WallRowInputs& in, int first, int end, const T* mortar, T* row) {
    const D mortarSamples[3] = {_mm512_set1_pd(mortar[0]), _mm512_set1_pd(mortar[1]),
                                _mm512_set1_pd(mortar[2])};
    int i = first;
    // A refused group ends the loop. The groups before it are written and stay, and the returned
    // index makes the plain loop go on at the refused group's first pixel.
    for (; i + 8 <= end; i += 8)
        if (!coloursEight(in, i, mortarSamples, row + 3 * (i - 1)))
            break;
    return i;
}

// With joints starting at 0, at most i entries are listed before group i, so the eight-entry store
// ends at i + 8 or earlier; lists with room for count entries are enough.
int edgesInLanes(const EdgeRowInputs& in, int count, double* pitDepth, double* pitEdges, double* edgeRow,
                 double* jointX, std::int32_t* jointIndex, int& joints) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        edgesEight(in, i, pitDepth, pitEdges, edgeRow, jointX, jointIndex, joints);
    return i;
}

int coverInLanes(const CoverRowInputs& in, int count, double* distance, double* coverage, double* mortarX,
                 std::int32_t* mortarIndex, int& mortars) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        coverEight(in, i, distance, coverage, mortarX, mortarIndex, mortars);
    return i;
}

LUSTRANE_WALL_INSTANCES(uchar)
LUSTRANE_WALL_INSTANCES(ushort)

#undef LUSTRANE_WALL_LANES
#pragma GCC pop_options

} // namespace brickwall
} // namespace lustrane

#pragma GCC diagnostic pop

#else

namespace lustrane {
namespace brickwall {

// On other processors no lanes run, and the functions below report nothing done and leave their
// outputs and list counts alone, so a caller's plain loop covers the whole row.
bool lanesAllowed() {
    return false;
}
template <class T>
int shadeRgbInLanes(const float*, const float*, const float*, const T*, int, T*, double, const double*) {
    return 0;
}
int wallHeightsInLanes(const WallRowInputs&, int, float*) {
    return 0;
}
int edgesInLanes(const EdgeRowInputs&, int, double*, double*, double*, double*, std::int32_t*, int&) {
    return 0;
}
int coverInLanes(const CoverRowInputs&, int, double*, double*, double*, std::int32_t*, int&) {
    return 0;
}
template <class T> int wallColoursInLanes(const WallRowInputs&, int first, int, const T*, T*) {
    // Returns an index, not a number of pixels, so nothing done is first; 0 would send the plain
    // loop back to before its start.
    return first;
}

LUSTRANE_WALL_INSTANCES(uchar)
LUSTRANE_WALL_INSTANCES(ushort)

} // namespace brickwall
} // namespace lustrane

#endif

#undef LUSTRANE_WALL_INSTANCES
