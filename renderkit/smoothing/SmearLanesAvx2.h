#pragma once

// The smear's walks four lanes wide in AVX2 registers; included by the files compiled for AVX2 and
// AVX-512 alone.

#include "renderkit/smoothing/SmearWalk.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace lustrane {
namespace smearing {
namespace {

// The kernels below use AVX2 throughout, their lambdas included; only SmearLanes, which checks the
// processor first, calls them.
#pragma GCC push_options
#pragma GCC target("avx2")

__attribute__((target("avx2"), always_inline)) inline __m256d laneMaskPd(int bits) {
    const __m256i lanes = _mm256_setr_epi64x(1, 2, 4, 8);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), lanes), lanes));
}
__attribute__((target("avx2"), always_inline)) inline __m128i laneMaskEpi32(int bits) {
    const __m128i lanes = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), lanes), lanes);
}

// v wrapped into [left, left + width) as wrapCoordinate does, for positions less than one width
// outside; other lanes are marked in odd.
__attribute__((target("avx2"), always_inline)) inline __m256d wrapLanes(__m256d v, double left, double width,
                                                                        int& odd) {
    const __m256d w = _mm256_set1_pd(width);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d t = _mm256_sub_pd(v, _mm256_set1_pd(left));
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(t, zero, _CMP_GE_OQ), _mm256_cmp_pd(t, w, _CMP_LT_OQ));
    const __m256d above =
        _mm256_and_pd(_mm256_cmp_pd(t, w, _CMP_GE_OQ), _mm256_cmp_pd(t, _mm256_add_pd(w, w), _CMP_LT_OQ));
    const __m256d below = _mm256_and_pd(_mm256_cmp_pd(t, zero, _CMP_LT_OQ),
                                        _mm256_cmp_pd(t, _mm256_sub_pd(zero, w), _CMP_GT_OQ));
    __m256d r = t;
    r = _mm256_blendv_pd(r, _mm256_sub_pd(t, w), above);
    r = _mm256_blendv_pd(r, _mm256_add_pd(t, w), below);
    odd |= ~_mm256_movemask_pd(_mm256_or_pd(inside, _mm256_or_pd(above, below))) & 15;
    // std::min(r, width - 1e-6) keeps r unless the bound is smaller.
    r = _mm256_min_pd(_mm256_set1_pd(width - 1e-6), r);
    return _mm256_add_pd(_mm256_set1_pd(left), r);
}

// Bits [at, at + width) of each lane's 64-bit word, split into its low and high halves.
template <class T>
__attribute__((target("avx2"), always_inline)) inline __m256d bitsAt(__m128i low, __m128i high, int at) {
    const __m128i keep = _mm_set1_epi32(sizeof(T) == 1 ? 0xFF : 0xFFFF);
    const __m128i word = at < 32 ? low : high;
    return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(word, _mm_cvtsi32_si128(at & 31)), keep));
}

__attribute__((target("avx2"), always_inline)) inline void splitWords(__m256i g, __m128i& low,
                                                                      __m128i& high) {
    const __m256i split = _mm256_permutevar8x32_epi32(g, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    low = _mm256_castsi256_si128(split);
    high = _mm256_extracti128_si256(split, 1);
}

// One walk of four lanes: the positions and the pixels they lie in.
struct WalkLanes {
    __m256d px, py;
    __m128i qx, qy;
};

// The group's pixels' own sums, whole numbers as the scalar walk keeps them; the lanes' sums are
// added to them at the end.
template <int N> struct LanePixelSums {
    std::int64_t sums[N][4] = {};
    std::int64_t alphaSum[N] = {};
    std::int64_t counts[N];
    LanePixelSums() { std::fill(counts, counts + N, std::int64_t(1)); }
};
using PixelSums = LanePixelSums<4>;

// Adds the lanes' sums, whole numbers in doubles, to the pixels' own and writes the live pixels.
template <class T, int N>
void writeLanes(const SmearJob<T>& job, std::int32_t x, std::int32_t y, int live, int nc, LanePixelSums<N>& p,
                const double (*colours)[N], const double* alphas, const double* counts) {
    for (int k = 0; k < N; ++k) {
        if (!(live & (1 << k)))
            continue;
        for (int c = 0; c < nc; ++c)
            p.sums[k][c] += static_cast<std::int64_t>(colours[c][k]);
        p.alphaSum[k] += static_cast<std::int64_t>(alphas[k]);
        p.counts[k] += static_cast<std::int64_t>(counts[k]);
        writeSmeared(job, x + k, y, p.sums[k], p.alphaSum[k], p.counts[k]);
    }
}

// The lanes' running sums of the colours, the alpha and the samples, kept apart from the pixels'
// own so that they stay in registers.
template <int NC> struct LaneSums {
    __m256d colour[NC];
    __m256d alpha, count;
};

// The walk's step vector at each lane's pixel: the constant, or the field gathered where active.
template <bool Constant>
__attribute__((target("avx2"), always_inline)) inline void stepVectors(const LaneSetup& s, const WalkLanes& w,
                                                                       int active, __m256d& vx, __m256d& vy) {
    if (Constant) {
        vx = _mm256_set1_pd(s.stepX);
        vy = _mm256_set1_pd(s.stepY);
        return;
    }
    const __m128i offset = _mm_add_epi32(
        _mm_mullo_epi32(_mm_sub_epi32(w.qy, _mm_set1_epi32(s.fieldTop)), _mm_set1_epi32(s.fieldRowBytes)),
        _mm_slli_epi32(_mm_sub_epi32(w.qx, _mm_set1_epi32(s.fieldLeft)), 3));
    const __m256i g =
        _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), reinterpret_cast<const long long*>(s.field),
                                    offset, _mm256_cvtepi32_epi64(laneMaskEpi32(active)), 1);
    __m128i fx, fy;
    splitWords(g, fx, fy);
    vx = _mm256_cvtps_pd(_mm_castsi128_ps(fx));
    vy = _mm256_cvtps_pd(_mm_castsi128_ps(fy));
}

// The positions wrapped into the wrap rectangle; lanes more than one width outside it wrap one by one.
__attribute__((target("avx2"), always_inline)) inline void wrapWalk(const LaneSetup& s, WalkLanes& w,
                                                                    int active) {
    int odd = 0;
    const __m256d wx = wrapLanes(w.px, s.wrapLeft, s.wrapWidth, odd);
    const __m256d wy = wrapLanes(w.py, s.wrapTop, s.wrapHeight, odd);
    if (!(odd & active)) {
        w.px = wx;
        w.py = wy;
        return;
    }
    alignas(32) double xs[4], ys[4];
    _mm256_store_pd(xs, w.px);
    _mm256_store_pd(ys, w.py);
    for (int k = 0; k < 4; ++k) {
        xs[k] = s.wrapLeft + wrapCoordinate(xs[k] - s.wrapLeft, s.wrapWidth);
        ys[k] = s.wrapTop + wrapCoordinate(ys[k] - s.wrapTop, s.wrapHeight);
    }
    w.px = _mm256_load_pd(xs);
    w.py = _mm256_load_pd(ys);
}

// Walker::step in four lanes: returns the active lanes that are still inside the walk's bounds.
// With Read the field's words at the lanes' pixels are given, read ahead.
template <bool Wrap, bool Constant, bool Read = false>
__attribute__((target("avx2"), always_inline)) inline int stepWalk(const LaneSetup& s, WalkLanes& w, int sign,
                                                                   int active, __m256i read = __m256i()) {
    __m256d vx, vy;
    if (Read) {
        __m128i fx, fy;
        splitWords(read, fx, fy);
        vx = _mm256_cvtps_pd(_mm_castsi128_ps(fx));
        vy = _mm256_cvtps_pd(_mm_castsi128_ps(fy));
    } else {
        stepVectors<Constant>(s, w, active, vx, vy);
    }
    if (sign > 0) {
        w.px = _mm256_add_pd(w.px, vx);
        w.py = _mm256_add_pd(w.py, vy);
    } else {
        w.px = _mm256_sub_pd(w.px, vx);
        w.py = _mm256_sub_pd(w.py, vy);
    }
    if (Wrap)
        wrapWalk(s, w, active);
    const __m256d signBit = _mm256_set1_pd(-0.0), far = _mm256_set1_pd(kFarAway);
    const __m256d near = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(signBit, w.px), far, _CMP_LT_OQ),
                                       _mm256_cmp_pd(_mm256_andnot_pd(signBit, w.py), far, _CMP_LT_OQ));
    w.qx = _mm256_cvttpd_epi32(w.px);
    w.qy = _mm256_cvttpd_epi32(w.py);
    const __m128i left = _mm_set1_epi32(s.walkLeft - 1), right = _mm_set1_epi32(s.walkRight);
    const __m128i top = _mm_set1_epi32(s.walkTop - 1), bottom = _mm_set1_epi32(s.walkBottom);
    const __m128i inside =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(w.qx, left), _mm_cmplt_epi32(w.qx, right)),
                      _mm_and_si128(_mm_cmpgt_epi32(w.qy, top), _mm_cmplt_epi32(w.qy, bottom)));
    return active & _mm256_movemask_pd(near) & _mm_movemask_ps(_mm_castsi128_ps(inside));
}

// The active lanes whose pixel the mask selects.
template <class T>
__attribute__((target("avx2"), always_inline)) inline int
selectedLanes(const SmearJob<T>& job, const LaneSetup& s, const WalkLanes& w, int active) {
    if (s.allSelected || !active)
        return active;
    if (s.maskData) {
        const __m128i offset = _mm_add_epi32(
            _mm_mullo_epi32(_mm_sub_epi32(w.qy, _mm_set1_epi32(s.maskTop)), _mm_set1_epi32(s.maskRowBytes)),
            _mm_mullo_epi32(_mm_sub_epi32(w.qx, _mm_set1_epi32(s.maskLeft)),
                            _mm_set1_epi32(s.maskPixelBytes)));
        // A gather reads a whole 32-bit word: one that would reach past the last sample is read alone.
        const __m128i pastEnd = _mm_cmpgt_epi32(offset, _mm_set1_epi32(s.maskEnd - 4));
        if (!(_mm_movemask_ps(_mm_castsi128_ps(pastEnd)) & active)) {
            const __m128i words =
                _mm_mask_i32gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(s.maskData),
                                         offset, laneMaskEpi32(active), 1);
            const __m128i value = _mm_and_si128(words, _mm_set1_epi32(sizeof(T) == 1 ? 0xFF : 0xFFFF));
            const __m128i above = _mm_cmpgt_epi32(value, _mm_set1_epi32(int(job.threshold)));
            return active & _mm_movemask_ps(_mm_castsi128_ps(above));
        }
    }
    alignas(16) std::int32_t xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), w.qx);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), w.qy);
    int contrib = active;
    for (int k = 0; k < 4; ++k)
        if ((active & (1 << k)) && !(job.mask.valueAt({xs[k], ys[k]}) > job.threshold))
            contrib &= ~(1 << k);
    return contrib;
}

// The scalar samples of the contributing lanes, for the cases the lanes leave out.
template <class T>
__attribute__((target("avx2"))) void sampleOneByOne(const SmearJob<T>& job, const WalkLanes& w, int contrib,
                                                    PixelSums& p) {
    alignas(32) double xs[4], ys[4];
    _mm256_store_pd(xs, w.px);
    _mm256_store_pd(ys, w.py);
    for (int k = 0; k < 4; ++k)
        if (contrib & (1 << k))
            addStepSample(job, xs[k], ys[k], p.sums[k], p.alphaSum[k], p.counts[k]);
}

// A bilinear sample's four neighbours and weights in each lane.
struct LaneNeighbours {
    __m256d fx, fy;
    __m128i i0, i1, j0, j1;
};

// sampleWrapped's neighbours; false when a contributing lane's far neighbour needs more than the
// plain wrap from one past the last column or row to the first.
__attribute__((target("avx2"), always_inline)) inline bool
wrappedNeighbours(const LaneSetup& s, const WalkLanes& w, int contrib, LaneNeighbours& n) {
    const __m256d x0 = _mm256_floor_pd(w.px), y0 = _mm256_floor_pd(w.py);
    n.fx = _mm256_sub_pd(w.px, x0);
    n.fy = _mm256_sub_pd(w.py, y0);
    n.i0 = _mm256_cvttpd_epi32(x0);
    n.j0 = _mm256_cvttpd_epi32(y0);
    // The far neighbour one past the last column or row of the wrap rectangle is its first.
    const __m128i tx = _mm_sub_epi32(_mm_add_epi32(n.i0, _mm_set1_epi32(1)), _mm_set1_epi32(s.wrapLeft));
    const __m128i ty = _mm_sub_epi32(_mm_add_epi32(n.j0, _mm_set1_epi32(1)), _mm_set1_epi32(s.wrapTop));
    const __m128i ww = _mm_set1_epi32(s.wrapWidth), wh = _mm_set1_epi32(s.wrapHeight);
    const __m128i zero = _mm_setzero_si128(), oneI = _mm_set1_epi32(1);
    const __m128i plain =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(tx, zero), _mm_cmpgt_epi32(_mm_add_epi32(ww, oneI), tx)),
                      _mm_and_si128(_mm_cmpgt_epi32(ty, zero), _mm_cmpgt_epi32(_mm_add_epi32(wh, oneI), ty)));
    if (~_mm_movemask_ps(_mm_castsi128_ps(plain)) & contrib)
        return false;
    n.i1 = _mm_add_epi32(_mm_set1_epi32(s.wrapLeft), _mm_andnot_si128(_mm_cmpeq_epi32(tx, ww), tx));
    n.j1 = _mm_add_epi32(_mm_set1_epi32(s.wrapTop), _mm_andnot_si128(_mm_cmpeq_epi32(ty, wh), ty));
    // A source smaller than the wrap rectangle is read at its edge.
    const __m128i l0 = _mm_set1_epi32(s.left), r1 = _mm_set1_epi32(s.right - 1);
    const __m128i t0 = _mm_set1_epi32(s.top), b1 = _mm_set1_epi32(s.bottom - 1);
    n.i0 = _mm_min_epi32(_mm_max_epi32(n.i0, l0), r1);
    n.i1 = _mm_min_epi32(_mm_max_epi32(n.i1, l0), r1);
    n.j0 = _mm_min_epi32(_mm_max_epi32(n.j0, t0), b1);
    n.j1 = _mm_min_epi32(_mm_max_epi32(n.j1, t0), b1);
    return true;
}

// sampleClamped's neighbours.
__attribute__((target("avx2"), always_inline)) inline void
clampedNeighbours(const LaneSetup& s, const WalkLanes& w, LaneNeighbours& n) {
    // std::clamp: the low bound below it, the high bound above it.
    const __m256d lx = _mm256_set1_pd(double(s.left)), hx = _mm256_set1_pd(s.right - 0.01);
    const __m256d ly = _mm256_set1_pd(double(s.top)), hy = _mm256_set1_pd(s.bottom - 0.01);
    __m256d cx = _mm256_blendv_pd(w.px, lx, _mm256_cmp_pd(w.px, lx, _CMP_LT_OQ));
    cx = _mm256_blendv_pd(cx, hx, _mm256_cmp_pd(hx, cx, _CMP_LT_OQ));
    __m256d cy = _mm256_blendv_pd(w.py, ly, _mm256_cmp_pd(w.py, ly, _CMP_LT_OQ));
    cy = _mm256_blendv_pd(cy, hy, _mm256_cmp_pd(hy, cy, _CMP_LT_OQ));
    const __m256d x0 = _mm256_floor_pd(cx), y0 = _mm256_floor_pd(cy);
    n.fx = _mm256_sub_pd(cx, x0);
    n.fy = _mm256_sub_pd(cy, y0);
    n.i0 = _mm256_cvttpd_epi32(x0);
    n.j0 = _mm256_cvttpd_epi32(y0);
    n.i1 = _mm_min_epi32(_mm_add_epi32(n.i0, _mm_set1_epi32(1)), _mm_set1_epi32(s.right - 1));
    n.j1 = _mm_min_epi32(_mm_add_epi32(n.j0, _mm_set1_epi32(1)), _mm_set1_epi32(s.bottom - 1));
}

// The four neighbours' samples of each lane, as 64-bit words split in halves, each neighbour's
// first sample at bit 0.
struct NeighbourWords {
    __m128i low[4], high[4];
};

// Gathers the neighbours' words; false when a contributing lane's word would reach past the last pixel.
template <class T>
__attribute__((target("avx2"), always_inline)) inline bool
gatherNeighbours(const LaneSetup& s, const LaneNeighbours& n, int contrib, NeighbourWords& words) {
    const __m128i pixelBytes = _mm_set1_epi32(s.pixelBytes), rowBytes = _mm_set1_epi32(s.rowBytes);
    const __m128i ci0 = _mm_mullo_epi32(_mm_sub_epi32(n.i0, _mm_set1_epi32(s.left)), pixelBytes);
    const __m128i ci1 = _mm_mullo_epi32(_mm_sub_epi32(n.i1, _mm_set1_epi32(s.left)), pixelBytes);
    const __m128i rj0 = _mm_mullo_epi32(_mm_sub_epi32(n.j0, _mm_set1_epi32(s.top)), rowBytes);
    const __m128i rj1 = _mm_mullo_epi32(_mm_sub_epi32(n.j1, _mm_set1_epi32(s.top)), rowBytes);
    // blendNeighbours' order: (i, j), (i, j1), (i1, j), (i1, j1).
    const __m128i offsets[4] = {_mm_add_epi32(rj0, ci0), _mm_add_epi32(rj1, ci0), _mm_add_epi32(rj0, ci1),
                                _mm_add_epi32(rj1, ci1)};
    // 8-bit neighbours side by side come in one 64-bit word: two gathers instead of four.
    const bool pairs =
        sizeof(T) == 1 &&
        !(~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(n.i1, _mm_add_epi32(n.i0, _mm_set1_epi32(1))))) &
          contrib);
    const int readBytes = sizeof(T) == 1 && !pairs ? 4 : 8;
    // A gather reads whole words: a word that would reach past the last pixel is read one by one.
    const __m128i lastStart = _mm_set1_epi32(s.endOfLastPixel - readBytes);
    const __m128i pastEnd = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(offsets[0], lastStart), _mm_cmpgt_epi32(offsets[1], lastStart)),
        _mm_or_si128(_mm_cmpgt_epi32(offsets[2], lastStart), _mm_cmpgt_epi32(offsets[3], lastStart)));
    if (_mm_movemask_ps(_mm_castsi128_ps(pastEnd)) & contrib)
        return false;
    const __m128i laneMask = laneMaskEpi32(contrib);
    const __m256i wideMask = _mm256_cvtepi32_epi64(laneMask);
    const auto* data = reinterpret_cast<const long long*>(s.data);
    if (pairs) {
        for (int k = 0; k < 2; ++k) {
            const __m256i g =
                _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), data, offsets[k], wideMask, 1);
            splitWords(g, words.low[k], words.high[k]);
            // The far neighbour's samples follow the near one's in the word: shifted down, they
            // start at bit 0 as every other word's do.
            splitWords(_mm256_srl_epi64(g, _mm_cvtsi32_si128(s.pixelBytes * 8)), words.low[k + 2],
                       words.high[k + 2]);
        }
        return true;
    }
    for (int k = 0; k < 4; ++k) {
        if constexpr (sizeof(T) == 1) {
            words.low[k] = _mm_mask_i32gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(s.data),
                                                    offsets[k], laneMask, 1);
            words.high[k] = words.low[k];
        } else {
            const __m256i g =
                _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), data, offsets[k], wideMask, 1);
            splitWords(g, words.low[k], words.high[k]);
        }
    }
    return true;
}

// blendNeighbours' weighted sum of the neighbours' words, truncated, added to the lanes' sums.
template <class T, int NC, bool Alpha>
__attribute__((target("avx2"), always_inline)) inline void
addLaneSamples(const LaneNeighbours& n, const NeighbourWords& words, int contrib, LaneSums<NC>& g) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d ofx = _mm256_sub_pd(one, n.fx), ofy = _mm256_sub_pd(one, n.fy);
    const __m256d w00 = _mm256_mul_pd(ofx, ofy), w01 = _mm256_mul_pd(ofx, n.fy);
    const __m256d w10 = _mm256_mul_pd(n.fx, ofy), w11 = _mm256_mul_pd(n.fx, n.fy);
    // Lanes that do not contribute may hold any position, NaN included: their sums add nothing.
    const __m256d lanes = laneMaskPd(contrib);
    auto value = [&](int c) __attribute__((always_inline)) {
        constexpr int bits = int(sizeof(T)) * 8;
        const int at = bits * c;
        __m256d v = _mm256_mul_pd(w00, bitsAt<T>(words.low[0], words.high[0], at));
        v = _mm256_add_pd(v, _mm256_mul_pd(w01, bitsAt<T>(words.low[1], words.high[1], at)));
        v = _mm256_add_pd(v, _mm256_mul_pd(w10, bitsAt<T>(words.low[2], words.high[2], at)));
        v = _mm256_add_pd(v, _mm256_mul_pd(w11, bitsAt<T>(words.low[3], words.high[3], at)));
        return _mm256_and_pd(lanes, _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    };
    if (Alpha) {
        const __m256d a = value(NC);
        g.alpha = _mm256_add_pd(g.alpha, a);
        for (int c = 0; c < NC; ++c)
            g.colour[c] = _mm256_add_pd(g.colour[c], _mm256_mul_pd(value(c), a));
    } else {
        for (int c = 0; c < NC; ++c)
            g.colour[c] = _mm256_add_pd(g.colour[c], value(c));
    }
    g.count = _mm256_add_pd(g.count, _mm256_and_pd(lanes, one));
}

// The bilinear samples of the contributing lanes, added to the group's sums.
template <class T, int NC, bool Alpha, bool Wrap>
__attribute__((target("avx2"), always_inline)) inline void
sampleWalk(const SmearJob<T>& job, const LaneSetup& s, const WalkLanes& w, int contrib, PixelSums& p,
           LaneSums<NC>& g) {
    LaneNeighbours n;
    if (Wrap) {
        if (!wrappedNeighbours(s, w, contrib, n)) {
            sampleOneByOne(job, w, contrib, p);
            return;
        }
    } else {
        clampedNeighbours(s, w, n);
    }
    NeighbourWords words;
    if (!gatherNeighbours<T>(s, n, contrib, words)) {
        sampleOneByOne(job, w, contrib, p);
        return;
    }
    addLaneSamples<T, NC, Alpha>(n, words, contrib, g);
}

// Adds the lanes' sums to the pixels' own and writes the live pixels of the group.
template <class T, int NC>
__attribute__((target("avx2"))) void writeGroup(const SmearJob<T>& job, std::int32_t x, std::int32_t y,
                                                int live, PixelSums& p, const LaneSums<NC>& g) {
    alignas(32) double colours[4][4], alphas[4], counts[4];
    for (int c = 0; c < NC; ++c)
        _mm256_store_pd(colours[c], g.colour[c]);
    _mm256_store_pd(alphas, g.alpha);
    _mm256_store_pd(counts, g.count);
    writeLanes<T, 4>(job, x, y, live, NC, p, colours, alphas, counts);
}

// The live pixels of the group x … x + 3 of row y, their own samples added to p, the lanes' sums zero.
template <class T, int NC>
__attribute__((target("avx2"))) int startGroup(const SmearJob<T>& job, std::int32_t x, std::int32_t y,
                                               PixelSums& p, LaneSums<NC>& g) {
    int live = 0;
    for (int k = 0; k < 4; ++k)
        live |= job.mask.valueAt({x + k, y}) != 0 ? 1 << k : 0;
    for (int k = 0; k < 4; ++k)
        if (live & (1 << k))
            addSample(job, job.source.pixelPtr(x + k, y), p.sums[k], p.alphaSum[k]);
    for (__m256d& c : g.colour)
        c = _mm256_setzero_pd();
    g.alpha = _mm256_setzero_pd();
    g.count = _mm256_setzero_pd();
    return live;
}

// The walks of the pixels x … x + 3 of row y: NC colour samples, then alpha when Alpha.
template <class T, int NC, bool Alpha, bool Wrap, bool Constant>
__attribute__((target("avx2"))) void smearGroup(const SmearJob<T>& job, const LaneSetup& setup,
                                                std::int32_t x, std::int32_t y) {
    const LaneSetup s = setup;
    PixelSums p;
    LaneSums<NC> g;
    const int live = startGroup(job, x, y, p, g);
    if (!live)
        return;
    // The forward and the backward walks of the four pixels step side by side, so that one's field
    // reads wait while the other samples; the sums are whole numbers, the same in any order.
    WalkLanes ahead, back;
    for (WalkLanes* w : {&ahead, &back}) {
        w->px = _mm256_setr_pd(x, x + 1, x + 2, x + 3);
        w->py = _mm256_set1_pd(y);
        w->qx = _mm_setr_epi32(x, x + 1, x + 2, x + 3);
        w->qy = _mm_set1_epi32(y);
    }
    int activeAhead = stepWalk<Wrap, Constant>(s, ahead, 1, live);
    int activeBack = stepWalk<Wrap, Constant>(s, back, -1, live);
    for (int n = 0; n < s.halfLength && (activeAhead | activeBack); ++n) {
        const int contribAhead = selectedLanes(job, s, ahead, activeAhead);
        const int contribBack = selectedLanes(job, s, back, activeBack);
        if (contribAhead)
            sampleWalk<T, NC, Alpha, Wrap>(job, s, ahead, contribAhead, p, g);
        if (contribBack)
            sampleWalk<T, NC, Alpha, Wrap>(job, s, back, contribBack, p, g);
        if (activeAhead)
            activeAhead = stepWalk<Wrap, Constant>(s, ahead, 1, activeAhead);
        if (activeBack)
            activeBack = stepWalk<Wrap, Constant>(s, back, -1, activeBack);
    }
    writeGroup(job, x, y, live, p, g);
}

// Each of the four lanes' word at its index, by plain loads; lanes outside active read the first.
__attribute__((target("avx2"), always_inline)) inline __m256i loadLaneWords(const std::uint64_t* records,
                                                                            __m128i at, int active) {
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(at, laneMaskEpi32(active)));
    return _mm256_setr_epi64x(
        static_cast<long long>(records[index[0]]), static_cast<long long>(records[index[1]]),
        static_cast<long long>(records[index[2]]), static_cast<long long>(records[index[3]]));
}

// The four lanes' record index (Words words a pixel).
template <int Words>
__attribute__((target("avx2"), always_inline)) inline __m128i laneRecordAt(const LaneSetup& s,
                                                                           const WalkLanes& w) {
    const __m128i pixel = _mm_add_epi32(
        _mm_mullo_epi32(_mm_sub_epi32(w.qy, _mm_set1_epi32(s.top)), _mm_set1_epi32(s.recordWidth)),
        _mm_sub_epi32(w.qx, _mm_set1_epi32(s.left)));
    return _mm_mullo_epi32(pixel, _mm_set1_epi32(Words));
}

// One record walk of four lanes: its lanes, their record index and the field's word there.
struct RecordLanes {
    WalkLanes w;
    __m128i at;
    __m256i field;
};

// stepWalk with the field's words read ahead; the new pixels' records are read for the next step,
// and upper becomes each lane's pixel word. Returns the active lanes still inside the walk's bounds.
template <int Words>
__attribute__((target("avx2"), always_inline)) inline int
stepRecordLanes(const LaneSetup& s, RecordLanes& r, int sign, int active, __m256i& upper) {
    active = stepWalk<false, false, true>(s, r.w, sign, active, r.field);
    if (active) {
        r.at = laneRecordAt<Words>(s, r.w);
        r.field = loadLaneWords(s.records, r.at, active);
        upper = loadLaneWords(s.records, _mm_add_epi32(r.at, _mm_set1_epi32(1)), active);
    }
    return active;
}

// sampleWalk from the records (see sampleRecords).
template <class T, int NC>
__attribute__((target("avx2"), always_inline)) inline void
sampleRecordLanes(const LaneSetup& s, const RecordLanes& r, __m256i upper, int contrib, LaneSums<NC>& g) {
    LaneNeighbours n;
    clampedNeighbours(s, r.w, n);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i upperAt = _mm_add_epi32(r.at, one);
    const __m128i lowerAt =
        _mm_add_epi32(upperAt, _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(s.bottom - 1), r.w.qy),
                                             _mm_set1_epi32(s.recordWords * s.recordWidth)));
    __m256i lowerNear, lowerFar, upperFar;
    if constexpr (sizeof(T) == 1) {
        // The far neighbour's samples follow the near one's in the word.
        lowerNear = loadLaneWords(s.records, lowerAt, contrib);
        upperFar = _mm256_srl_epi64(upper, _mm_cvtsi32_si128(s.pixelBytes * 8));
        lowerFar = _mm256_srl_epi64(lowerNear, _mm_cvtsi32_si128(s.pixelBytes * 8));
    } else {
        lowerNear = loadLaneWords(s.records, lowerAt, contrib);
        lowerFar = loadLaneWords(s.records, _mm_add_epi32(lowerAt, one), contrib);
        upperFar = loadLaneWords(s.records, _mm_add_epi32(upperAt, one), contrib);
    }
    NeighbourWords words;
    const __m256i neighbours[4] = {upper, lowerNear, upperFar, lowerFar};
    for (int k = 0; k < 4; ++k)
        splitWords(neighbours[k], words.low[k], words.high[k]);
    addLaneSamples<T, NC, false>(n, words, contrib, g);
}

// The walks of the pixels x … x + 3 of row y as smearGroup walks them, reading the records.
template <class T, int NC>
__attribute__((target("avx2"))) void smearRecordGroup(const SmearJob<T>& job, const LaneSetup& setup,
                                                      std::int32_t x, std::int32_t y) {
    constexpr int words = sizeof(T) == 1 ? 2 : 3;
    const LaneSetup s = setup;
    PixelSums p;
    LaneSums<NC> g;
    const int live = startGroup(job, x, y, p, g);
    if (!live)
        return;
    RecordLanes walks[2]; // ahead, back
    __m256i upper[2];
    int active[2];
    for (int k = 0; k < 2; ++k) {
        RecordLanes& r = walks[k];
        r.w.px = _mm256_setr_pd(x, x + 1, x + 2, x + 3);
        r.w.py = _mm256_set1_pd(y);
        r.w.qx = _mm_setr_epi32(x, x + 1, x + 2, x + 3);
        r.w.qy = _mm_set1_epi32(y);
        r.at = laneRecordAt<words>(s, r.w);
        r.field = loadLaneWords(s.records, r.at, live);
        active[k] = stepRecordLanes<words>(s, r, k ? -1 : 1, live, upper[k]);
    }
    for (int n = 0; n < s.halfLength && (active[0] | active[1]); ++n) {
        for (int k = 0; k < 2; ++k) {
            const int contrib =
                active[k] & _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(upper[k], 7)));
            if (contrib)
                sampleRecordLanes<T, NC>(s, walks[k], upper[k], contrib, g);
        }
        for (int k = 0; k < 2; ++k)
            if (active[k])
                active[k] = stepRecordLanes<words>(s, walks[k], k ? -1 : 1, active[k], upper[k]);
    }
    writeGroup(job, x, y, live, p, g);
}

#pragma GCC pop_options

} // namespace
} // namespace smearing
} // namespace lustrane
