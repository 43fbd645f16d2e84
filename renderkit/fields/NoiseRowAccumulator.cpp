#include "renderkit/fields/NoiseRowAccumulator.h"
#include "image/simd/CpuLevel.h"

#include <atomic>

#include <immintrin.h>

namespace lustrane {

namespace {

using Field = NoiseField<double>;
constexpr int kMask = NewField::kTableMask;

std::int64_t wrapped(std::int64_t a, std::int32_t period) {
    const std::int64_t r = a % period;
    return r < 0 ? r + period : r;
}

// The terms of the four corners of cell i that do not depend on u, as the plain loop forms
// them: 0.5 × g0, g1 and g2 × dv (dv − 1 on the lower corners), in the order 00, 10, 01, 11.
struct Corners {
    double a[4], b[4], d[4];
};

void cornersOf(const Field& f, std::int64_t i, std::int32_t pu, std::int32_t ya, std::int32_t yb, double dv,
               double dv1, Corners& c) {
    std::int64_t xa = i, xb = i + 1;
    if (f.seamless) {
        xa = wrapped(xa, pu);
        xb = wrapped(xb, pu);
    }
    const std::int32_t p0 = f.permutation[xa & kMask];
    const std::int32_t p1 = f.permutation[xb & kMask];
    const double* g = f.gradients.get();
    const double* corner[4] = {g + f.indexTable[ya ^ p0], g + f.indexTable[ya ^ p1],
                               g + f.indexTable[yb ^ p0], g + f.indexTable[yb ^ p1]};
    for (int k = 0; k < 4; ++k) {
        c.a[k] = 0.5 * corner[k][0];
        c.b[k] = corner[k][1];
        c.d[k] = corner[k][2] * (k < 2 ? dv : dv1);
    }
}

// The fade curve of four offsets into their cells, quintic or cubic, as the plain loop forms it.
__attribute__((target("avx2"), always_inline)) inline __m256d fadeAvx2(__m256d du, bool quintic) {
    const __m256d du2 = _mm256_mul_pd(du, du);
    return quintic ? _mm256_mul_pd(
                         _mm256_mul_pd(du2, du),
                         _mm256_add_pd(_mm256_mul_pd(du, _mm256_sub_pd(_mm256_mul_pd(du, _mm256_set1_pd(6.0)),
                                                                       _mm256_set1_pd(15.0))),
                                       _mm256_set1_pd(10.0)))
                   : _mm256_mul_pd(
                         du2, _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(_mm256_set1_pd(2.0), du)));
}

// Four samples at a time while every u of the four truncates to 32 bits; returns the first
// sample left. Four samples in one cell take that cell's terms (remembered from the last such
// four); four across cells look theirs up lane by lane.
// The three gradient components of each corner c for the four lanes, from the lanes' gradient
// pointers q[c][lane] (three doubles each).
__attribute__((target("avx2"), always_inline)) inline void
gatherCornerGradients(const double* const q[4][4], __m256d g0[4], __m256d g1[4], __m256d g2[4]) {
    const __m256i firstThree = _mm256_setr_epi64x(-1, -1, -1, 0);
    for (int c = 0; c < 4; ++c) {
        const __m256d r0 = _mm256_maskload_pd(q[c][0], firstThree);
        const __m256d r1 = _mm256_maskload_pd(q[c][1], firstThree);
        const __m256d r2 = _mm256_maskload_pd(q[c][2], firstThree);
        const __m256d r3 = _mm256_maskload_pd(q[c][3], firstThree);
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
        g0[c] = _mm256_permute2f128_pd(t0, t2, 0x20);
        g1[c] = _mm256_permute2f128_pd(t1, t3, 0x20);
        g2[c] = _mm256_permute2f128_pd(t0, t2, 0x31);
    }
}

__attribute__((target("avx2"))) std::int32_t accumulateAvx2(const Field& f, bool absolute, const double* xs,
                                                            std::int32_t x0, std::int32_t count,
                                                            double uScale, double uOffset, double v,
                                                            std::int32_t pu, std::int32_t pv, double weight,
                                                            double* out) {
    const std::int64_t j = Field::floorToInt(v);
    const double dv = v - double(j);
    const double sv = f.fade(dv);
    const double dv1 = dv - 1.0;
    std::int64_t y0 = j, y1 = j + 1;
    if (f.seamless) {
        y0 = wrapped(y0, pv);
        y1 = wrapped(y1, pv);
    }
    const std::int32_t ya = static_cast<std::int32_t>(y0 & kMask);
    const std::int32_t yb = static_cast<std::int32_t>(y1 & kMask);
    const double* g = f.gradients.get();
    const int* perm = f.permutation;
    const int* index = f.indexTable;

    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d vdv = _mm256_set1_pd(dv), vdv1 = _mm256_set1_pd(dv1);
    const __m256d vsv = _mm256_set1_pd(sv), vosv = _mm256_set1_pd(1.0 - sv);
    const __m256d vScale = _mm256_set1_pd(uScale), vOffset = _mm256_set1_pd(uOffset);
    const __m256d vWeight = _mm256_set1_pd(weight);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d limit = _mm256_set1_pd(2147483648.0);
    const __m256i evenHalves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i tableMask = _mm_set1_epi32(kMask);
    const bool quintic = f.quinticFade;

    Corners known;
    std::int32_t knownCell = 0;
    bool haveKnown = false;
    std::int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m256d x =
            xs ? _mm256_loadu_pd(xs + n) : _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x0 + n), lanes));
        const __m256d u = _mm256_add_pd(_mm256_mul_pd(x, vScale), vOffset);
        // Beyond 32 bits (or NaN) the plain loop's 64-bit floor takes over.
        if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(signBit, u), limit, _CMP_LT_OQ)) != 0xF)
            break;
        // floorToInt as the plain loop forms it: truncate, and one less where that rounded up.
        const __m128i truncated = _mm256_cvttpd_epi32(u);
        const __m256d t = _mm256_cvtepi32_pd(truncated);
        const __m256d up = _mm256_cmp_pd(t, u, _CMP_GT_OQ);
        const __m256d floored = _mm256_sub_pd(t, _mm256_and_pd(up, one));
        const __m128i up32 =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(up), evenHalves));
        const __m128i cell = _mm_add_epi32(truncated, up32);
        const __m256d du = _mm256_sub_pd(u, floored);

        __m256d a00, a10, a01, a11, b00, b10, b01, b11, d00, d10, d01, d11;
        const std::int32_t first = _mm_cvtsi128_si32(cell);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(cell, _mm_set1_epi32(first))) == 0xFFFF) {
            if (!haveKnown || first != knownCell) {
                cornersOf(f, first, pu, ya, yb, dv, dv1, known);
                knownCell = first;
                haveKnown = true;
            }
            a00 = _mm256_broadcast_sd(&known.a[0]);
            a10 = _mm256_broadcast_sd(&known.a[1]);
            a01 = _mm256_broadcast_sd(&known.a[2]);
            a11 = _mm256_broadcast_sd(&known.a[3]);
            b00 = _mm256_broadcast_sd(&known.b[0]);
            b10 = _mm256_broadcast_sd(&known.b[1]);
            b01 = _mm256_broadcast_sd(&known.b[2]);
            b11 = _mm256_broadcast_sd(&known.b[3]);
            d00 = _mm256_broadcast_sd(&known.d[0]);
            d10 = _mm256_broadcast_sd(&known.d[1]);
            d01 = _mm256_broadcast_sd(&known.d[2]);
            d11 = _mm256_broadcast_sd(&known.d[3]);
        } else {
            // Each lane's corners by scalar look-ups (gathers are slower on some processors), their
            // three gradient terms turned from four rows into three vectors.
            alignas(16) std::int32_t left[4], right[4];
            if (f.seamless) {
                alignas(16) std::int32_t cells[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
                for (int k = 0; k < 4; ++k) {
                    left[k] = static_cast<std::int32_t>(wrapped(cells[k], pu) & kMask);
                    right[k] = static_cast<std::int32_t>(wrapped(std::int64_t(cells[k]) + 1, pu) & kMask);
                }
            } else {
                // i & mask of the plain loop's 64-bit i: the low bits agree.
                _mm_store_si128(reinterpret_cast<__m128i*>(left), _mm_and_si128(cell, tableMask));
                _mm_store_si128(reinterpret_cast<__m128i*>(right),
                                _mm_and_si128(_mm_add_epi32(cell, _mm_set1_epi32(1)), tableMask));
            }
            const double* q[4][4];
            for (int k = 0; k < 4; ++k) {
                const std::int32_t p0 = perm[left[k]];
                const std::int32_t p1 = perm[right[k]];
                q[0][k] = g + index[ya ^ p0];
                q[1][k] = g + index[ya ^ p1];
                q[2][k] = g + index[yb ^ p0];
                q[3][k] = g + index[yb ^ p1];
            }
            __m256d g0[4], g1[4], g2[4];
            gatherCornerGradients(q, g0, g1, g2);
            a00 = _mm256_mul_pd(half, g0[0]);
            a10 = _mm256_mul_pd(half, g0[1]);
            a01 = _mm256_mul_pd(half, g0[2]);
            a11 = _mm256_mul_pd(half, g0[3]);
            b00 = g1[0];
            b10 = g1[1];
            b01 = g1[2];
            b11 = g1[3];
            d00 = _mm256_mul_pd(g2[0], vdv);
            d10 = _mm256_mul_pd(g2[1], vdv);
            d01 = _mm256_mul_pd(g2[2], vdv1);
            d11 = _mm256_mul_pd(g2[3], vdv1);
        }

        const __m256d su = fadeAvx2(du, quintic);
        const __m256d du1 = _mm256_sub_pd(du, one);
        const __m256d c00 = _mm256_add_pd(_mm256_add_pd(a00, _mm256_mul_pd(b00, du)), d00);
        const __m256d c10 = _mm256_add_pd(_mm256_add_pd(a10, _mm256_mul_pd(b10, du1)), d10);
        const __m256d c01 = _mm256_add_pd(_mm256_add_pd(a01, _mm256_mul_pd(b01, du)), d01);
        const __m256d c11 = _mm256_add_pd(_mm256_add_pd(a11, _mm256_mul_pd(b11, du1)), d11);
        const __m256d osu = _mm256_sub_pd(one, su);
        __m256d r = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(osu, vosv), c00),
                                  _mm256_mul_pd(_mm256_mul_pd(su, vosv), c10));
        r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(osu, vsv), c01));
        r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(su, vsv), c11));
        if (absolute)
            r = _mm256_andnot_pd(signBit, r);
        _mm256_storeu_pd(out + n, _mm256_add_pd(_mm256_loadu_pd(out + n), _mm256_mul_pd(vWeight, r)));
    }
    return n;
}

// floorToInt of four lattice coordinates as the plain loop forms it, where all lie within 32 bits:
// the cells, and the offsets into them.
__attribute__((target("avx2"), always_inline)) inline bool floorLanes(__m256d u, __m128i& cell, __m256d& du) {
    const __m256d signBit = _mm256_set1_pd(-0.0);
    if (_mm256_movemask_pd(
            _mm256_cmp_pd(_mm256_andnot_pd(signBit, u), _mm256_set1_pd(2147483648.0), _CMP_LT_OQ)) != 0xF)
        return false;
    const __m128i truncated = _mm256_cvttpd_epi32(u);
    const __m256d t = _mm256_cvtepi32_pd(truncated);
    const __m256d up = _mm256_cmp_pd(t, u, _CMP_GT_OQ);
    const __m256d floored = _mm256_sub_pd(t, _mm256_and_pd(up, _mm256_set1_pd(1.0)));
    const __m128i up32 = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(up), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
    cell = _mm_add_epi32(truncated, up32);
    du = _mm256_sub_pd(u, floored);
    return true;
}

// A corner's term 0.5 × g0 + g1 × a + g2 × b, in that order.
__attribute__((target("avx2"), always_inline)) inline __m256d
cornerLanes(__m256d half, __m256d g0, __m256d g1, __m256d g2, __m256d a, __m256d b) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(half, g0), _mm256_mul_pd(g1, a)), _mm256_mul_pd(g2, b));
}

// Lattice noise at four points of lattice coordinates (u, v), as NoiseField::lattice forms it.
__attribute__((target("avx2"), always_inline)) inline bool
latticeLanes(const Field& f, __m256d u, __m256d v, std::int32_t pu, std::int32_t pv, __m256d& result) {
    __m128i cellU, cellV;
    __m256d du, dv;
    if (!floorLanes(u, cellU, du) || !floorLanes(v, cellV, dv))
        return false;
    alignas(16) std::int32_t is[4], js[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(is), cellU);
    _mm_store_si128(reinterpret_cast<__m128i*>(js), cellV);
    const double* g = f.gradients.get();
    const double* q[4][4];
    // Four points of one cell (the coarse octaves of nearby points mostly are) share its corners:
    // each looked up once and broadcast, the values a gather of four equal rows gives.
    const bool oneCell =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(cellU, _mm_set1_epi32(is[0])),
                                        _mm_cmpeq_epi32(cellV, _mm_set1_epi32(js[0])))) == 0xFFFF;
    for (int k = 0; k < (oneCell ? 1 : 4); ++k) {
        std::int64_t x0 = is[k], x1 = std::int64_t(is[k]) + 1, y0 = js[k], y1 = std::int64_t(js[k]) + 1;
        if (f.seamless) {
            x0 = wrapped(x0, pu);
            x1 = wrapped(x1, pu);
            y0 = wrapped(y0, pv);
            y1 = wrapped(y1, pv);
        }
        const std::int32_t p0 = f.permutation[x0 & kMask];
        const std::int32_t p1 = f.permutation[x1 & kMask];
        const std::int32_t ya = static_cast<std::int32_t>(y0 & kMask);
        const std::int32_t yb = static_cast<std::int32_t>(y1 & kMask);
        q[0][k] = g + f.indexTable[ya ^ p0];
        q[1][k] = g + f.indexTable[ya ^ p1];
        q[2][k] = g + f.indexTable[yb ^ p0];
        q[3][k] = g + f.indexTable[yb ^ p1];
    }
    __m256d g0[4], g1[4], g2[4];
    if (oneCell) {
        for (int c = 0; c < 4; ++c) {
            g0[c] = _mm256_broadcast_sd(q[c][0]);
            g1[c] = _mm256_broadcast_sd(q[c][0] + 1);
            g2[c] = _mm256_broadcast_sd(q[c][0] + 2);
        }
    } else {
        gatherCornerGradients(q, g0, g1, g2);
    }
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d su = fadeAvx2(du, f.quinticFade);
    const __m256d sv = fadeAvx2(dv, f.quinticFade);
    const __m256d du1 = _mm256_sub_pd(du, one), dv1 = _mm256_sub_pd(dv, one);
    const __m256d c00 = cornerLanes(half, g0[0], g1[0], g2[0], du, dv);
    const __m256d c10 = cornerLanes(half, g0[1], g1[1], g2[1], du1, dv);
    const __m256d c01 = cornerLanes(half, g0[2], g1[2], g2[2], du, dv1);
    const __m256d c11 = cornerLanes(half, g0[3], g1[3], g2[3], du1, dv1);
    const __m256d osu = _mm256_sub_pd(one, su), osv = _mm256_sub_pd(one, sv);
    __m256d r = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(osu, osv), c00),
                              _mm256_mul_pd(_mm256_mul_pd(su, osv), c10));
    r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(osu, sv), c01));
    result = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(su, sv), c11));
    return true;
}

__attribute__((target("avx2"))) std::int32_t octaveSumsAvx2(const Field& f, std::int32_t octaves,
                                                            const double* weights, const double (*offsets)[2],
                                                            const double* xs, const double* ys,
                                                            std::int32_t count, double* out, bool absolute) {
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d invW = _mm256_set1_pd(f.inverseCellWidth), invH = _mm256_set1_pd(f.inverseCellHeight);
    const __m256d two = _mm256_set1_pd(2.0);
    std::int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        __m256d u = _mm256_mul_pd(_mm256_loadu_pd(xs + n), invW);
        __m256d v = _mm256_mul_pd(_mm256_loadu_pd(ys + n), invH);
        std::int32_t pu = f.periodX, pv = f.periodY;
        __m256d s = _mm256_setzero_pd();
        for (std::int32_t k = 0; k < octaves; ++k) {
            __m256d noise;
            if (!latticeLanes(f, _mm256_add_pd(u, _mm256_set1_pd(offsets[k][0])),
                              _mm256_add_pd(v, _mm256_set1_pd(offsets[k][1])), pu, pv, noise))
                return n; // beyond 32 bits (or NaN): the plain sum takes over from here
            if (absolute)
                noise = _mm256_andnot_pd(signBit, noise);
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(weights[k]), noise));
            u = _mm256_mul_pd(u, two);
            v = _mm256_mul_pd(v, two);
            pu *= 2;
            pv *= 2;
        }
        _mm256_storeu_pd(out + n, s);
    }
    return n;
}

bool vectorLanes() {
    return simd::allows(simd::CpuLevel::Avx2);
}

} // namespace

void NoiseRowAccumulator::points(const NoiseField<double>& field, bool absolute, const double* xs,
                                 std::int32_t count, double uScale, double uOffset, double v, std::int32_t pu,
                                 std::int32_t pv, double weight, double* out) {
    std::int32_t done = 0;
    if (count >= 4 && vectorLanes())
        done = accumulateAvx2(field, absolute, xs, 0, count, uScale, uOffset, v, pu, pv, weight, out);
    if (done == count)
        return;
    if (absolute)
        field.accumulatePoints<true>(xs + done, count - done, uScale, uOffset, v, pu, pv, weight, out + done);
    else
        field.accumulatePoints<false>(xs + done, count - done, uScale, uOffset, v, pu, pv, weight,
                                      out + done);
}

std::int32_t NoiseRowAccumulator::octaveSums(const NoiseField<double>& field, std::int32_t octaves,
                                             const double* weights, const double (*offsets)[2],
                                             const double* xs, const double* ys, std::int32_t count,
                                             double* out, bool absolute) {
    if (count < 4 || !vectorLanes())
        return 0;
    return octaveSumsAvx2(field, octaves, weights, offsets, xs, ys, count, out, absolute);
}

void NoiseRowAccumulator::row(const NoiseField<double>& field, bool absolute, std::int32_t x0,
                              std::int32_t count, double uScale, double uOffset, double v, std::int32_t pu,
                              std::int32_t pv, double weight, double* out) {
    std::int32_t done = 0;
    if (count >= 4 && vectorLanes())
        done = accumulateAvx2(field, absolute, nullptr, x0, count, uScale, uOffset, v, pu, pv, weight, out);
    if (done == count)
        return;
    if (absolute)
        field.accumulateRow<true>(x0 + done, count - done, uScale, uOffset, v, pu, pv, weight, out + done);
    else
        field.accumulateRow<false>(x0 + done, count - done, uScale, uOffset, v, pu, pv, weight, out + done);
}

} // namespace lustrane
