#include "renderkit/fields/NoiseRowAccumulator.h"
#include "image/simd/CpuLevel.h"

#include <atomic>
#include <climits>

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

// What the samples of one lattice row share: its two lattice rows and the offset into them.
struct RowTerms {
    const Field* f;
    std::int32_t pu, ya, yb;
    double dv, dv1, sv;
};

RowTerms rowTermsOf(const Field& f, double v, std::int32_t pu, std::int32_t pv) {
    const std::int64_t j = Field::floorToInt(v);
    RowTerms r{&f, pu, 0, 0, v - double(j), 0.0, 0.0};
    r.sv = f.fade(r.dv);
    r.dv1 = r.dv - 1.0;
    std::int64_t y0 = j, y1 = j + 1;
    if (f.seamless) {
        y0 = wrapped(y0, pv);
        y1 = wrapped(y1, pv);
    }
    r.ya = static_cast<std::int32_t>(y0 & kMask);
    r.yb = static_cast<std::int32_t>(y1 & kMask);
    return r;
}

// The terms of a cell and of the next one, term by term (a, b, d of the corners 00, 10, 01, 11),
// kept while a row's samples move through them: each cell is looked up once, not once a sample.
struct CellPair {
    alignas(16) double term[12][2];
    std::int32_t cell = 0;
    bool filled = false;

    void fill(const RowTerms& rt, std::int64_t i, int slot) {
        Corners c;
        cornersOf(*rt.f, i, rt.pu, rt.ya, rt.yb, rt.dv, rt.dv1, c);
        for (int k = 0; k < 4; ++k) {
            term[k][slot] = c.a[k];
            term[4 + k][slot] = c.b[k];
            term[8 + k][slot] = c.d[k];
        }
    }

    // Holds the cells first and first + 1.
    void advanceTo(const RowTerms& rt, std::int32_t first) {
        if (filled && first == cell)
            return;
        if (filled && first == std::int64_t(cell) + 1) {
            for (auto& t : term)
                t[0] = t[1];
        } else {
            fill(rt, first, 0);
        }
        fill(rt, std::int64_t(first) + 1, 1);
        cell = first;
        filled = true;
    }

    // The terms of the cells first + step (step 0 or 1 in each lane) for four lanes.
    __attribute__((target("avx2"), always_inline)) inline void select(const RowTerms& rt, std::int32_t first,
                                                                      __m128i step, __m256d out[12]) {
        advanceTo(rt, first);
        if (_mm_testz_si128(step, step)) {
            for (int k = 0; k < 12; ++k)
                out[k] = _mm256_broadcast_sd(&term[k][0]);
            return;
        }
        // permutevar_pd picks by bit 1 of each lane's index.
        const __m256i pick = _mm256_cvtepi32_epi64(_mm_slli_epi32(step, 1));
        for (int k = 0; k < 12; ++k)
            out[k] =
                _mm256_permutevar_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(term[k])), pick);
    }
};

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

// Each lane's corner terms by scalar look-ups (gathers are slower on some processors), their
// three gradient terms turned from four rows into three vectors.
__attribute__((target("avx2"), always_inline)) inline void laneTerms(const RowTerms& rt, __m128i cell,
                                                                     __m256d term[12]) {
    const Field& f = *rt.f;
    alignas(16) std::int32_t left[4], right[4];
    if (f.seamless) {
        alignas(16) std::int32_t cells[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
        for (int k = 0; k < 4; ++k) {
            left[k] = static_cast<std::int32_t>(wrapped(cells[k], rt.pu) & kMask);
            right[k] = static_cast<std::int32_t>(wrapped(std::int64_t(cells[k]) + 1, rt.pu) & kMask);
        }
    } else {
        // i & mask of the plain loop's 64-bit i: the low bits agree.
        const __m128i tableMask = _mm_set1_epi32(kMask);
        _mm_store_si128(reinterpret_cast<__m128i*>(left), _mm_and_si128(cell, tableMask));
        _mm_store_si128(reinterpret_cast<__m128i*>(right),
                        _mm_and_si128(_mm_add_epi32(cell, _mm_set1_epi32(1)), tableMask));
    }
    const double* g = f.gradients.get();
    const double* q[4][4];
    for (int k = 0; k < 4; ++k) {
        const std::int32_t p0 = f.permutation[left[k]];
        const std::int32_t p1 = f.permutation[right[k]];
        q[0][k] = g + f.indexTable[rt.ya ^ p0];
        q[1][k] = g + f.indexTable[rt.ya ^ p1];
        q[2][k] = g + f.indexTable[rt.yb ^ p0];
        q[3][k] = g + f.indexTable[rt.yb ^ p1];
    }
    __m256d g0[4], g1[4], g2[4];
    gatherCornerGradients(q, g0, g1, g2);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d vdv = _mm256_set1_pd(rt.dv), vdv1 = _mm256_set1_pd(rt.dv1);
    for (int c = 0; c < 4; ++c) {
        term[c] = _mm256_mul_pd(half, g0[c]);
        term[4 + c] = g1[c];
        term[8 + c] = _mm256_mul_pd(g2[c], c < 2 ? vdv : vdv1);
    }
}

// The twelve terms of four lanes in the cells `cell`: from the cells kept when every lane lies in
// the first lane's cell or the next (first + 1 must not wrap), else lane by lane.
__attribute__((target("avx2"), always_inline)) inline void quadTerms(const RowTerms& rt, CellPair& known,
                                                                     __m128i cell, __m256d term[12]) {
    const std::int32_t first = _mm_cvtsi128_si32(cell);
    const __m128i step = _mm_sub_epi32(cell, _mm_set1_epi32(first));
    if (first != INT32_MAX && _mm_testz_si128(step, _mm_set1_epi32(~1)))
        known.select(rt, first, step, term);
    else
        laneTerms(rt, cell, term);
}

// Lattice noise of four lanes at the offsets du into their cells, from their terms, in the plain
// loop's order of operations.
__attribute__((target("avx2"), always_inline)) inline __m256d
quadNoise(const __m256d term[12], __m256d du, __m256d vsv, __m256d vosv, bool quintic) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d su = fadeAvx2(du, quintic);
    const __m256d du1 = _mm256_sub_pd(du, one);
    const __m256d c00 = _mm256_add_pd(_mm256_add_pd(term[0], _mm256_mul_pd(term[4], du)), term[8]);
    const __m256d c10 = _mm256_add_pd(_mm256_add_pd(term[1], _mm256_mul_pd(term[5], du1)), term[9]);
    const __m256d c01 = _mm256_add_pd(_mm256_add_pd(term[2], _mm256_mul_pd(term[6], du)), term[10]);
    const __m256d c11 = _mm256_add_pd(_mm256_add_pd(term[3], _mm256_mul_pd(term[7], du1)), term[11]);
    const __m256d osu = _mm256_sub_pd(one, su);
    __m256d r = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(osu, vosv), c00),
                              _mm256_mul_pd(_mm256_mul_pd(su, vosv), c10));
    r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(osu, vsv), c01));
    return _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(su, vsv), c11));
}

// Four samples at a time while every u of the four truncates to 32 bits; returns the first
// sample left.
__attribute__((target("avx2"))) std::int32_t accumulateAvx2(const Field& f, bool absolute, const double* xs,
                                                            std::int32_t x0, std::int32_t count,
                                                            double uScale, double uOffset, double v,
                                                            std::int32_t pu, std::int32_t pv, double weight,
                                                            double* out) {
    const RowTerms rt = rowTermsOf(f, v, pu, pv);
    const __m256d vsv = _mm256_set1_pd(rt.sv), vosv = _mm256_set1_pd(1.0 - rt.sv);
    const __m256d vScale = _mm256_set1_pd(uScale), vOffset = _mm256_set1_pd(uOffset);
    const __m256d vWeight = _mm256_set1_pd(weight);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    CellPair known;
    std::int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m256d x =
            xs ? _mm256_loadu_pd(xs + n) : _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x0 + n), lanes));
        __m128i cell;
        __m256d du;
        // Beyond 32 bits (or NaN) the plain loop's 64-bit floor takes over.
        if (!floorLanes(_mm256_add_pd(_mm256_mul_pd(x, vScale), vOffset), cell, du))
            break;
        __m256d term[12];
        quadTerms(rt, known, cell, term);
        __m256d r = quadNoise(term, du, vsv, vosv, f.quinticFade);
        if (absolute)
            r = _mm256_andnot_pd(signBit, r);
        _mm256_storeu_pd(out + n, _mm256_add_pd(_mm256_loadu_pd(out + n), _mm256_mul_pd(vWeight, r)));
    }
    return n;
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

// The same eight lanes wide, where the compiler must not fuse products and sums. Eight samples in
// the first one's cell or the next take the two kept cells' terms; any others go as two fours.
// GCC 12's AVX-512 headers start some intrinsics from a self-initialised "undefined" vector, which
// its own uninitialised-use warnings then report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define LUSTRANE_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq"), optimize("fp-contract=off")))

LUSTRANE_AVX512 inline __m512d fadeAvx512(__m512d du, bool quintic) {
    const __m512d du2 = _mm512_mul_pd(du, du);
    return quintic ? _mm512_mul_pd(
                         _mm512_mul_pd(du2, du),
                         _mm512_add_pd(_mm512_mul_pd(du, _mm512_sub_pd(_mm512_mul_pd(du, _mm512_set1_pd(6.0)),
                                                                       _mm512_set1_pd(15.0))),
                                       _mm512_set1_pd(10.0)))
                   : _mm512_mul_pd(
                         du2, _mm512_sub_pd(_mm512_set1_pd(3.0), _mm512_mul_pd(_mm512_set1_pd(2.0), du)));
}

// Noise of eight lanes in the kept cells first (next clear) and first + 1 (next set).
LUSTRANE_AVX512 inline __m512d pairNoise8(const RowTerms& rt, CellPair& known, std::int32_t first,
                                          __mmask8 next, __m512d du) {
    known.advanceTo(rt, first);
    __m512d t[12];
    for (int k = 0; k < 12; ++k)
        t[k] = _mm512_mask_blend_pd(next, _mm512_set1_pd(known.term[k][0]), _mm512_set1_pd(known.term[k][1]));
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d vsv = _mm512_set1_pd(rt.sv), vosv = _mm512_set1_pd(1.0 - rt.sv);
    const __m512d su = fadeAvx512(du, rt.f->quinticFade);
    const __m512d du1 = _mm512_sub_pd(du, one);
    const __m512d c00 = _mm512_add_pd(_mm512_add_pd(t[0], _mm512_mul_pd(t[4], du)), t[8]);
    const __m512d c10 = _mm512_add_pd(_mm512_add_pd(t[1], _mm512_mul_pd(t[5], du1)), t[9]);
    const __m512d c01 = _mm512_add_pd(_mm512_add_pd(t[2], _mm512_mul_pd(t[6], du)), t[10]);
    const __m512d c11 = _mm512_add_pd(_mm512_add_pd(t[3], _mm512_mul_pd(t[7], du1)), t[11]);
    const __m512d osu = _mm512_sub_pd(one, su);
    __m512d r = _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(osu, vosv), c00),
                              _mm512_mul_pd(_mm512_mul_pd(su, vosv), c10));
    r = _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(osu, vsv), c01));
    return _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(su, vsv), c11));
}

// Noise of eight lanes, as two fours.
LUSTRANE_AVX512 inline __m512d splitNoise8(const RowTerms& rt, CellPair& known, __m256i cell, __m512d du) {
    const __m256d vsv = _mm256_set1_pd(rt.sv), vosv = _mm256_set1_pd(1.0 - rt.sv);
    __m256d term[12];
    quadTerms(rt, known, _mm256_castsi256_si128(cell), term);
    const __m256d low = quadNoise(term, _mm512_castpd512_pd256(du), vsv, vosv, rt.f->quinticFade);
    quadTerms(rt, known, _mm256_extracti128_si256(cell, 1), term);
    const __m256d high = quadNoise(term, _mm512_extractf64x4_pd(du, 1), vsv, vosv, rt.f->quinticFade);
    return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
}

LUSTRANE_AVX512 std::int32_t accumulateAvx512(const Field& f, bool absolute, const double* xs,
                                              std::int32_t x0, std::int32_t count, double uScale,
                                              double uOffset, double v, std::int32_t pu, std::int32_t pv,
                                              double weight, double* out) {
    const RowTerms rt = rowTermsOf(f, v, pu, pv);
    const __m512d one = _mm512_set1_pd(1.0), limit = _mm512_set1_pd(2147483648.0);
    const __m512d vScale = _mm512_set1_pd(uScale), vOffset = _mm512_set1_pd(uOffset);
    const __m512d vWeight = _mm512_set1_pd(weight);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), notZeroOne = _mm256_set1_epi32(~1);
    CellPair known;
    std::int32_t n = 0;
    for (; n + 8 <= count; n += 8) {
        const __m512d x = xs ? _mm512_loadu_pd(xs + n)
                             : _mm512_cvtepi32_pd(_mm256_add_epi32(_mm256_set1_epi32(x0 + n), lanes));
        const __m512d u = _mm512_add_pd(_mm512_mul_pd(x, vScale), vOffset);
        // Beyond 32 bits (or NaN) the plain loop's 64-bit floor takes over.
        if (_mm512_cmp_pd_mask(_mm512_abs_pd(u), limit, _CMP_LT_OQ) != 0xFF)
            break;
        // floorToInt as the plain loop forms it: truncate, and one less where that rounded up.
        const __m256i truncated = _mm512_cvttpd_epi32(u);
        const __m512d t = _mm512_cvtepi32_pd(truncated);
        const __mmask8 up = _mm512_cmp_pd_mask(t, u, _CMP_GT_OQ);
        const __m256i cell = _mm256_mask_sub_epi32(truncated, up, truncated, _mm256_set1_epi32(1));
        const __m512d du = _mm512_sub_pd(u, _mm512_mask_sub_pd(t, up, t, one));
        const std::int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(cell));
        const __m256i step = _mm256_sub_epi32(cell, _mm256_set1_epi32(first));
        __m512d r = first != INT32_MAX && _mm256_testz_si256(step, notZeroOne)
                        ? pairNoise8(rt, known, first, _mm256_test_epi32_mask(step, step), du)
                        : splitNoise8(rt, known, cell, du);
        if (absolute)
            r = _mm512_abs_pd(r);
        _mm512_storeu_pd(out + n, _mm512_add_pd(_mm512_loadu_pd(out + n), _mm512_mul_pd(vWeight, r)));
    }
    return n;
}
#undef LUSTRANE_AVX512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool vectorLanes() {
    return simd::allows(simd::CpuLevel::Avx2);
}

// The leading samples the vector lanes sum (at pixels x0 + n when xs is null); the plain loop sums the rest.
std::int32_t vectorSums(const Field& f, bool absolute, const double* xs, std::int32_t x0, std::int32_t count,
                        double uScale, double uOffset, double v, std::int32_t pu, std::int32_t pv,
                        double weight, double* out) {
    std::int32_t done = 0;
    if (count >= 8 && simd::allows(simd::CpuLevel::Avx512))
        done = accumulateAvx512(f, absolute, xs, x0, count, uScale, uOffset, v, pu, pv, weight, out);
    if (count - done >= 4 && vectorLanes())
        done += accumulateAvx2(f, absolute, xs ? xs + done : nullptr, x0 + done, count - done, uScale,
                               uOffset, v, pu, pv, weight, out + done);
    return done;
}

} // namespace

void NoiseRowAccumulator::points(const NoiseField<double>& field, bool absolute, const double* xs,
                                 std::int32_t count, double uScale, double uOffset, double v, std::int32_t pu,
                                 std::int32_t pv, double weight, double* out) {
    const std::int32_t done =
        vectorSums(field, absolute, xs, 0, count, uScale, uOffset, v, pu, pv, weight, out);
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
    const std::int32_t done =
        vectorSums(field, absolute, nullptr, x0, count, uScale, uOffset, v, pu, pv, weight, out);
    if (done == count)
        return;
    if (absolute)
        field.accumulateRow<true>(x0 + done, count - done, uScale, uOffset, v, pu, pv, weight, out + done);
    else
        field.accumulateRow<false>(x0 + done, count - done, uScale, uOffset, v, pu, pv, weight, out + done);
}

} // namespace lustrane
