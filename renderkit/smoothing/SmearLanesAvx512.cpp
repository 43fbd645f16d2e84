// The smear's eight-lane kernels, compiled for AVX-512; SmearAlongField.cpp calls them only where the
// processor level allows.

#if defined(__x86_64__)

#include "renderkit/smoothing/SmearLanesAvx2.h"

namespace lustrane {
namespace smearing {
namespace {

// The same walks eight lanes wide in AVX-512 registers, where the processor has them: every lane
// does the four-lane walk's arithmetic in the same order. Multiplications and additions stay
// apart (no fused multiply-add), as the scalar walk rounds them.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512bw,avx512dq")
#pragma GCC optimize("fp-contract=off")

#define LUSTRANE_SMEAR_WIDE                                                                                  \
    __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline)) inline

// One walk of eight lanes. Where the walk reads records, at is the record index of each lane's
// pixel and field the field's word there, read ahead of the step.
struct WideWalk {
    __m512d px, py;
    __m256i qx, qy;
    __m256i at;
    __m512i field;
};

template <int NC> struct WideSums {
    __m512d colour[NC];
    __m512d alpha, count;
};

// LaneSetup's values in registers, read once per group.
struct WideSetup {
    __m256i walkLeft1, walkRight, walkTop1, walkBottom;
    __m512d stepX, stepY;
    __m256i fieldLeft, fieldTop, fieldRowBytes;
    __m256i maskLeft, maskTop, maskRowBytes, maskPixelBytes, maskLastStart, threshold;
    __m512d left, right, top, bottom; // the clamp's bounds
    __m256i leftI, topI, rightLast, bottomLast, pixelBytes, rowBytes, lastStart4, lastStart8;
    __m256i recordWidth, recordRowWords;
    // Byte shuffles that bring each lane's sample ch of the near (0) or, from an 8-bit pair's word,
    // the far (1) neighbour to the bottom of its 64-bit word, the rest zero.
    __m512i pick[2][4];

    template <class T> WideSetup(const LaneSetup& s, T threshold_) {
        walkLeft1 = _mm256_set1_epi32(s.walkLeft - 1);
        walkRight = _mm256_set1_epi32(s.walkRight);
        walkTop1 = _mm256_set1_epi32(s.walkTop - 1);
        walkBottom = _mm256_set1_epi32(s.walkBottom);
        stepX = _mm512_set1_pd(s.stepX);
        stepY = _mm512_set1_pd(s.stepY);
        fieldLeft = _mm256_set1_epi32(s.fieldLeft);
        fieldTop = _mm256_set1_epi32(s.fieldTop);
        fieldRowBytes = _mm256_set1_epi32(s.fieldRowBytes);
        maskLeft = _mm256_set1_epi32(s.maskLeft);
        maskTop = _mm256_set1_epi32(s.maskTop);
        maskRowBytes = _mm256_set1_epi32(s.maskRowBytes);
        maskPixelBytes = _mm256_set1_epi32(s.maskPixelBytes);
        maskLastStart = _mm256_set1_epi32(s.maskEnd - 4);
        threshold = _mm256_set1_epi32(int(threshold_));
        left = _mm512_set1_pd(double(s.left));
        right = _mm512_set1_pd(s.right - 0.01);
        top = _mm512_set1_pd(double(s.top));
        bottom = _mm512_set1_pd(s.bottom - 0.01);
        leftI = _mm256_set1_epi32(s.left);
        topI = _mm256_set1_epi32(s.top);
        rightLast = _mm256_set1_epi32(s.right - 1);
        bottomLast = _mm256_set1_epi32(s.bottom - 1);
        pixelBytes = _mm256_set1_epi32(s.pixelBytes);
        rowBytes = _mm256_set1_epi32(s.rowBytes);
        lastStart4 = _mm256_set1_epi32(s.endOfLastPixel - 4);
        lastStart8 = _mm256_set1_epi32(s.endOfLastPixel - 8);
        recordWidth = _mm256_set1_epi32(s.recordWidth);
        recordRowWords = _mm256_set1_epi32(s.recordWords * s.recordWidth);
        for (int far = 0; far < 2; ++far)
            for (int ch = 0; ch < 4; ++ch) {
                alignas(64) unsigned char bytes[64];
                const int at = int(sizeof(T)) * ch + (far ? s.pixelBytes : 0);
                for (int b = 0; b < 64; ++b) {
                    const int inWord = b % 8;
                    const int from = at + inWord;
                    bytes[b] = inWord < int(sizeof(T)) && from < 8
                                   ? static_cast<unsigned char>(b / 8 % 2 * 8 + from)
                                   : 0x80;
                }
                pick[far][ch] = _mm512_load_si512(bytes);
            }
    }
};

// The record index (Words words a pixel, two or three) of each lane's pixel.
template <int Words> LUSTRANE_SMEAR_WIDE __m256i recordAt(const WideSetup& c, const WideWalk& w) {
    const __m256i pixel = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(w.qy, c.topI), c.recordWidth),
                                           _mm256_sub_epi32(w.qx, c.leftI));
    const __m256i twice = _mm256_add_epi32(pixel, pixel);
    return Words == 2 ? twice : _mm256_add_epi32(twice, pixel);
}

// stepWalk eight lanes wide, without wrapping; with Records the field comes from the records.
template <bool Constant, int RecordWords = 0>
LUSTRANE_SMEAR_WIDE __mmask8 stepWide(const LaneSetup& s, const WideSetup& c, WideWalk& w, int sign,
                                      __mmask8 active) {
    __m512d vx = c.stepX, vy = c.stepY;
    if (RecordWords) {
        const __m512i g = w.field;
        vx = _mm512_cvtps_pd(_mm256_castsi256_ps(_mm512_cvtepi64_epi32(g)));
        vy = _mm512_cvtps_pd(_mm256_castsi256_ps(_mm512_cvtepi64_epi32(_mm512_srli_epi64(g, 32))));
    } else if (!Constant) {
        const __m256i offset =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(w.qy, c.fieldTop), c.fieldRowBytes),
                             _mm256_slli_epi32(_mm256_sub_epi32(w.qx, c.fieldLeft), 3));
        const __m512i g = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), active, offset, s.field, 1);
        vx = _mm512_cvtps_pd(_mm256_castsi256_ps(_mm512_cvtepi64_epi32(g)));
        vy = _mm512_cvtps_pd(_mm256_castsi256_ps(_mm512_cvtepi64_epi32(_mm512_srli_epi64(g, 32))));
    }
    if (sign > 0) {
        w.px = _mm512_add_pd(w.px, vx);
        w.py = _mm512_add_pd(w.py, vy);
    } else {
        w.px = _mm512_sub_pd(w.px, vx);
        w.py = _mm512_sub_pd(w.py, vy);
    }
    const __m512d far = _mm512_set1_pd(kFarAway);
    const __mmask8 near = _mm512_cmp_pd_mask(_mm512_abs_pd(w.px), far, _CMP_LT_OQ) &
                          _mm512_cmp_pd_mask(_mm512_abs_pd(w.py), far, _CMP_LT_OQ);
    w.qx = _mm512_cvttpd_epi32(w.px);
    w.qy = _mm512_cvttpd_epi32(w.py);
    if (RecordWords)
        w.at = recordAt<RecordWords>(c, w);
    const __mmask8 inside =
        _mm256_cmpgt_epi32_mask(w.qx, c.walkLeft1) & _mm256_cmpgt_epi32_mask(c.walkRight, w.qx) &
        _mm256_cmpgt_epi32_mask(w.qy, c.walkTop1) & _mm256_cmpgt_epi32_mask(c.walkBottom, w.qy);
    return active & near & inside;
}

// selectedLanes eight lanes wide.
template <class T>
LUSTRANE_SMEAR_WIDE __mmask8 selectedWide(const SmearJob<T>& job, const LaneSetup& s, const WideSetup& c,
                                          const WideWalk& w, __mmask8 active) {
    if (s.allSelected || !active)
        return active;
    if (s.maskData) {
        const __m256i offset =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(w.qy, c.maskTop), c.maskRowBytes),
                             _mm256_mullo_epi32(_mm256_sub_epi32(w.qx, c.maskLeft), c.maskPixelBytes));
        // A gather reads a whole 32-bit word: one that would reach past the last sample is read alone.
        if (!(_mm256_cmpgt_epi32_mask(offset, c.maskLastStart) & active)) {
            const __m256i words =
                _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), active, offset, s.maskData, 1);
            const __m256i value = _mm256_and_si256(words, _mm256_set1_epi32(sizeof(T) == 1 ? 0xFF : 0xFFFF));
            return active & _mm256_cmpgt_epi32_mask(value, c.threshold);
        }
    }
    alignas(32) std::int32_t xs[8], ys[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), w.qx);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ys), w.qy);
    __mmask8 contrib = active;
    for (int k = 0; k < 8; ++k)
        if ((active & (1 << k)) && !(job.mask.valueAt({xs[k], ys[k]}) > job.threshold))
            contrib &= __mmask8(~(1 << k));
    return contrib;
}

// blendNeighbours' weighted sum of the neighbours' words, truncated, added to the contributing
// lanes' sums.
template <class T, int NC, bool Alpha>
LUSTRANE_SMEAR_WIDE void addWideSamples(const WideSetup& c, __m512d fx, __m512d fy, const __m512i* words,
                                        bool pairs, __mmask8 contrib, WideSums<NC>& g) {
    const __m512d oneD = _mm512_set1_pd(1.0);
    const __m512d ofx = _mm512_sub_pd(oneD, fx), ofy = _mm512_sub_pd(oneD, fy);
    const __m512d w00 = _mm512_mul_pd(ofx, ofy), w01 = _mm512_mul_pd(ofx, fy);
    const __m512d w10 = _mm512_mul_pd(fx, ofy), w11 = _mm512_mul_pd(fx, fy);
    auto value = [&](int ch) __attribute__((always_inline)) {
        auto sample = [&](int k) __attribute__((always_inline)) {
            return _mm512_cvtepi64_pd(_mm512_shuffle_epi8(words[k], c.pick[pairs && k >= 2][ch]));
        };
        __m512d v = _mm512_mul_pd(w00, sample(0));
        v = _mm512_add_pd(v, _mm512_mul_pd(w01, sample(1)));
        v = _mm512_add_pd(v, _mm512_mul_pd(w10, sample(2)));
        v = _mm512_add_pd(v, _mm512_mul_pd(w11, sample(3)));
        return _mm512_roundscale_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    };
    // Lanes that do not contribute may hold any position, NaN included: they add nothing.
    if (Alpha) {
        const __m512d a = value(NC);
        g.alpha = _mm512_mask_add_pd(g.alpha, contrib, g.alpha, a);
        for (int ch = 0; ch < NC; ++ch)
            g.colour[ch] =
                _mm512_mask_add_pd(g.colour[ch], contrib, g.colour[ch], _mm512_mul_pd(value(ch), a));
    } else {
        for (int ch = 0; ch < NC; ++ch)
            g.colour[ch] = _mm512_mask_add_pd(g.colour[ch], contrib, g.colour[ch], value(ch));
    }
    g.count = _mm512_mask_add_pd(g.count, contrib, g.count, oneD);
}

// The bilinear samples of the contributing lanes, eight lanes wide: clampedNeighbours,
// gatherNeighbours and addLaneSamples in one. False when a lane needs the scalar sample.
// sampleClamped's position held inside the source: its whole part and its fractions.
LUSTRANE_SMEAR_WIDE void clampedWide(const WideSetup& c, const WideWalk& w, __m512d& x0, __m512d& y0,
                                     __m512d& fx, __m512d& fy) {
    // std::clamp: the low bound below it, the high bound above it.
    __m512d cx = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(w.px, c.left, _CMP_LT_OQ), w.px, c.left);
    cx = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(c.right, cx, _CMP_LT_OQ), cx, c.right);
    __m512d cy = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(w.py, c.top, _CMP_LT_OQ), w.py, c.top);
    cy = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(c.bottom, cy, _CMP_LT_OQ), cy, c.bottom);
    x0 = _mm512_roundscale_pd(cx, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    y0 = _mm512_roundscale_pd(cy, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    fx = _mm512_sub_pd(cx, x0);
    fy = _mm512_sub_pd(cy, y0);
}

template <class T, int NC, bool Alpha>
LUSTRANE_SMEAR_WIDE bool sampleWide(const LaneSetup& s, const WideSetup& c, const WideWalk& w,
                                    __mmask8 contrib, WideSums<NC>& g) {
    __m512d x0, y0, fx, fy;
    clampedWide(c, w, x0, y0, fx, fy);
    const __m256i i0 = _mm512_cvttpd_epi32(x0), j0 = _mm512_cvttpd_epi32(y0);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i i1 = _mm256_min_epi32(_mm256_add_epi32(i0, one), c.rightLast);
    const __m256i j1 = _mm256_min_epi32(_mm256_add_epi32(j0, one), c.bottomLast);
    const __m256i ci0 = _mm256_mullo_epi32(_mm256_sub_epi32(i0, c.leftI), c.pixelBytes);
    const __m256i ci1 = _mm256_mullo_epi32(_mm256_sub_epi32(i1, c.leftI), c.pixelBytes);
    const __m256i rj0 = _mm256_mullo_epi32(_mm256_sub_epi32(j0, c.topI), c.rowBytes);
    const __m256i rj1 = _mm256_mullo_epi32(_mm256_sub_epi32(j1, c.topI), c.rowBytes);
    // blendNeighbours' order: (i, j), (i, j1), (i1, j), (i1, j1).
    const __m256i offsets[4] = {_mm256_add_epi32(rj0, ci0), _mm256_add_epi32(rj1, ci0),
                                _mm256_add_epi32(rj0, ci1), _mm256_add_epi32(rj1, ci1)};
    // 8-bit neighbours side by side come in one 64-bit word: two gathers instead of four.
    const bool pairs = sizeof(T) == 1 && !(_mm256_cmpneq_epi32_mask(i1, _mm256_add_epi32(i0, one)) & contrib);
    // A gather reads whole words: a word that would reach past the last pixel is read one by one.
    const __m256i lastStart = sizeof(T) == 1 && !pairs ? c.lastStart4 : c.lastStart8;
    const __mmask8 pastEnd =
        _mm256_cmpgt_epi32_mask(offsets[0], lastStart) | _mm256_cmpgt_epi32_mask(offsets[1], lastStart) |
        _mm256_cmpgt_epi32_mask(offsets[2], lastStart) | _mm256_cmpgt_epi32_mask(offsets[3], lastStart);
    if (pastEnd & contrib)
        return false;
    // Each neighbour's pixel in its lane's 64-bit word; an 8-bit pair's far one follows the near one.
    __m512i words[4];
    if (pairs) {
        for (int k = 0; k < 2; ++k) {
            words[k] = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), contrib, offsets[k], s.data, 1);
            words[k + 2] = words[k];
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            if constexpr (sizeof(T) == 1)
                words[k] = _mm512_cvtepu32_epi64(
                    _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), contrib, offsets[k], s.data, 1));
            else
                words[k] =
                    _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), contrib, offsets[k], s.data, 1);
        }
    }
    addWideSamples<T, NC, Alpha>(c, fx, fy, words, pairs, contrib, g);
    return true;
}

// Records are read with plain loads: some processors with AVX-512 (AMD's first) gather at half their
// speed. Lanes outside active read the first record.
LUSTRANE_SMEAR_WIDE __m512i joinLanes(const __m128i* r) {
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(r[0]), r[1], 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(r[2]), r[3], 1);
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Each lane's word at its index.
LUSTRANE_SMEAR_WIDE __m512i loadRecordWords(const std::uint64_t* records, __m256i at, __mmask8 active) {
    alignas(32) std::int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_maskz_mov_epi32(active, at));
    __m128i r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = _mm_insert_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(records + index[2 * k])),
                                static_cast<long long>(records[index[2 * k + 1]]), 1);
    return joinLanes(r);
}

// Each lane's words at its index (first) and the one after (second), in one load a lane.
LUSTRANE_SMEAR_WIDE void loadRecordPairs(const std::uint64_t* records, __m256i at, __mmask8 active,
                                         __m512i& first, __m512i& second) {
    alignas(32) std::int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_maskz_mov_epi32(active, at));
    __m128i r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + index[k]));
    const __m512i a = joinLanes(r), b = joinLanes(r + 4);
    first = _mm512_permutex2var_epi64(a, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), b);
    second = _mm512_permutex2var_epi64(a, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), b);
}

// The active lanes whose pixel the mask selects; upper becomes their pixel words, their samples' upper row.
LUSTRANE_SMEAR_WIDE __mmask8 selectedRecords(const LaneSetup& s, WideWalk& w, __mmask8 active,
                                             __m512i& upper) {
    if (!active)
        return 0;
    loadRecordPairs(s.records, w.at, active, w.field, upper);
    return active & _mm512_test_epi64_mask(upper, _mm512_set1_epi64(std::int64_t(1) << 56));
}

// sampleWide from the records. The walk's bounds are the source's and lie right and below the
// origin, so a pixel inside them is its position's bilinear (i, j) and its record holds (i1, j):
// an 8-bit pixel's word holds both, a 16-bit pixel's (i1, j) follows in the next word.
template <class T, int NC>
LUSTRANE_SMEAR_WIDE void sampleRecords(const LaneSetup& s, const WideSetup& c, const WideWalk& w,
                                       __m512i upper, __mmask8 contrib, WideSums<NC>& g) {
    __m512d x0, y0, fx, fy;
    clampedWide(c, w, x0, y0, fx, fy);
    // The lower row from the record a row down; the last row is its own lower row.
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i upperAt = _mm256_add_epi32(w.at, one);
    const __m256i lowerAt = _mm256_mask_add_epi32(upperAt, _mm256_cmpgt_epi32_mask(c.bottomLast, w.qy),
                                                  upperAt, c.recordRowWords);
    if constexpr (sizeof(T) == 1) {
        const __m512i lower = loadRecordWords(s.records, lowerAt, contrib);
        const __m512i words[4] = {upper, lower, upper, lower};
        addWideSamples<T, NC, false>(c, fx, fy, words, true, contrib, g);
    } else {
        __m512i words[4] = {upper};
        loadRecordPairs(s.records, lowerAt, contrib, words[1], words[3]);
        words[2] = loadRecordWords(s.records, _mm256_add_epi32(upperAt, one), contrib);
        addWideSamples<T, NC, false>(c, fx, fy, words, false, contrib, g);
    }
}

// The scalar samples of the contributing lanes, for the cases the wide lanes leave out.
template <class T>
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) void
sampleWideOneByOne(const SmearJob<T>& job, const WideWalk& w, __mmask8 contrib, LanePixelSums<8>& p) {
    alignas(64) double xs[8], ys[8];
    _mm512_store_pd(xs, w.px);
    _mm512_store_pd(ys, w.py);
    for (int k = 0; k < 8; ++k)
        if (contrib & (1 << k))
            addStepSample(job, xs[k], ys[k], p.sums[k], p.alphaSum[k], p.counts[k]);
}

// The live pixels of the group x … x + 7 of row y, their own samples added to p.
template <class T>
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) __mmask8
startWideGroup(const SmearJob<T>& job, std::int32_t x, std::int32_t y, LanePixelSums<8>& p) {
    __mmask8 live = 0;
    for (int k = 0; k < 8; ++k)
        live |= job.mask.valueAt({x + k, y}) != 0 ? 1 << k : 0;
    for (int k = 0; k < 8; ++k)
        if (live & (1 << k))
            addSample(job, job.source.pixelPtr(x + k, y), p.sums[k], p.alphaSum[k]);
    return live;
}

// Both walks at the group's pixels, the lanes' sums zero.
template <int NC>
LUSTRANE_SMEAR_WIDE void startWideWalks(std::int32_t x, std::int32_t y, WideSums<NC>& g, WideWalk& ahead,
                                        WideWalk& back) {
    for (__m512d& v : g.colour)
        v = _mm512_setzero_pd();
    g.alpha = _mm512_setzero_pd();
    g.count = _mm512_setzero_pd();
    for (WideWalk* w : {&ahead, &back}) {
        w->px = _mm512_add_pd(_mm512_set1_pd(x), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
        w->py = _mm512_set1_pd(y);
        w->qx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        w->qy = _mm256_set1_epi32(y);
        w->at = _mm256_setzero_si256();
    }
}

// Adds the lanes' sums to the pixels' own and writes the live pixels of the group.
template <class T, int NC>
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) void
writeWideGroup(const SmearJob<T>& job, std::int32_t x, std::int32_t y, __mmask8 live, LanePixelSums<8>& p,
               const WideSums<NC>& g) {
    alignas(64) double colours[4][8], alphas[8], counts[8];
    for (int ch = 0; ch < NC; ++ch)
        _mm512_store_pd(colours[ch], g.colour[ch]);
    _mm512_store_pd(alphas, g.alpha);
    _mm512_store_pd(counts, g.count);
    writeLanes<T, 8>(job, x, y, live, NC, p, colours, alphas, counts);
}

// The walks of the pixels x … x + 7 of row y, as smearGroup walks four.
template <class T, int NC, bool Alpha, bool Constant>
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) void
smearWideGroup(const SmearJob<T>& job, const LaneSetup& setup, std::int32_t x, std::int32_t y) {
    const LaneSetup s = setup;
    LanePixelSums<8> p;
    const __mmask8 live = startWideGroup(job, x, y, p);
    if (!live)
        return;
    const WideSetup c(s, job.threshold);
    WideSums<NC> g;
    WideWalk ahead, back;
    startWideWalks(x, y, g, ahead, back);
    __mmask8 activeAhead = stepWide<Constant>(s, c, ahead, 1, live);
    __mmask8 activeBack = stepWide<Constant>(s, c, back, -1, live);
    for (int n = 0; n < s.halfLength && (activeAhead | activeBack); ++n) {
        const __mmask8 contribAhead = selectedWide(job, s, c, ahead, activeAhead);
        const __mmask8 contribBack = selectedWide(job, s, c, back, activeBack);
        if (contribAhead && !sampleWide<T, NC, Alpha>(s, c, ahead, contribAhead, g))
            sampleWideOneByOne(job, ahead, contribAhead, p);
        if (contribBack && !sampleWide<T, NC, Alpha>(s, c, back, contribBack, g))
            sampleWideOneByOne(job, back, contribBack, p);
        if (activeAhead)
            activeAhead = stepWide<Constant>(s, c, ahead, 1, activeAhead);
        if (activeBack)
            activeBack = stepWide<Constant>(s, c, back, -1, activeBack);
    }
    writeWideGroup(job, x, y, live, p, g);
}

// The walks of the pixels x … x + 7 of rows y … y + rows − 1 (one or two) as smearWideGroup walks
// them, reading the records. The four walks of two rows step side by side, so that some of them
// compute while the others wait for their reads; the sums are whole numbers, the same in any order.
template <class T, int NC>
__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) void
smearWideRecordRows(const SmearJob<T>& job, const LaneSetup& setup, std::int32_t x, std::int32_t y,
                    std::int32_t rows) {
    constexpr int words = sizeof(T) == 1 ? 2 : 3;
    const LaneSetup s = setup;
    LanePixelSums<8> p[2];
    __mmask8 live[2] = {};
    for (int r = 0; r < rows; ++r)
        live[r] = startWideGroup(job, x, y + r, p[r]);
    if (!(live[0] | live[1]))
        return;
    const WideSetup c(s, job.threshold);
    WideSums<NC> g[2];
    WideWalk walks[4]; // ahead and back of the first row, then of the second
    __mmask8 active[4];
    for (int r = 0; r < 2; ++r) {
        startWideWalks(x, y + r, g[r], walks[2 * r], walks[2 * r + 1]);
        walks[2 * r].at = walks[2 * r + 1].at = recordAt<words>(c, walks[2 * r]);
        walks[2 * r].field = walks[2 * r + 1].field = loadRecordWords(s.records, walks[2 * r].at, live[r]);
    }
    for (int k = 0; k < 4; ++k)
        active[k] = stepWide<false, words>(s, c, walks[k], k % 2 ? -1 : 1, live[k / 2]);
    for (int n = 0; n < s.halfLength && (active[0] | active[1] | active[2] | active[3]); ++n) {
        __m512i upper[4];
        __mmask8 contrib[4];
        for (int k = 0; k < 4; ++k)
            contrib[k] = selectedRecords(s, walks[k], active[k], upper[k]);
        for (int k = 0; k < 4; ++k)
            if (contrib[k])
                sampleRecords<T, NC>(s, c, walks[k], upper[k], contrib[k], g[k / 2]);
        for (int k = 0; k < 4; ++k)
            if (active[k])
                active[k] = stepWide<false, words>(s, c, walks[k], k % 2 ? -1 : 1, active[k]);
    }
    for (int r = 0; r < rows; ++r)
        writeWideGroup(job, x, y + r, live[r], p[r], g[r]);
}

#undef LUSTRANE_SMEAR_WIDE
#pragma GCC pop_options

template <class T, int NC, bool Alpha> Group<T> wideGroup(bool constant) {
    return constant ? &smearWideGroup<T, NC, Alpha, true> : &smearWideGroup<T, NC, Alpha, false>;
}

} // namespace

template <class T> Group<T> eightLaneGroup(int nc, bool alpha, bool constant) {
    if (nc == 1)
        return alpha ? wideGroup<T, 1, true>(constant) : wideGroup<T, 1, false>(constant);
    return alpha ? wideGroup<T, 3, true>(constant) : wideGroup<T, 3, false>(constant);
}

template <class T> Rows<T> eightLaneRecordRows(int nc) {
    return nc == 1 ? &smearWideRecordRows<T, 1> : &smearWideRecordRows<T, 3>;
}

template Group<uchar> eightLaneGroup<uchar>(int, bool, bool);
template Group<ushort> eightLaneGroup<ushort>(int, bool, bool);
template Rows<uchar> eightLaneRecordRows<uchar>(int);
template Rows<ushort> eightLaneRecordRows<ushort>(int);

} // namespace smearing
} // namespace lustrane

#endif
