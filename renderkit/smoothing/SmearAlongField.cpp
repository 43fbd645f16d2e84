#include "renderkit/smoothing/SmearAlongField.h"

#include "image/SampleTraits.h"
#include "renderkit/reflection/MapSampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics start from undefined registers, which it then warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define LUSTRANE_SMEAR_LANES 1
#endif

namespace lustrane {

namespace {

inline int floorInt(double v) {
    const int i = static_cast<int>(v);
    return double(i) > v ? i - 1 : i;
}

// Beyond this a position is not a pixel any more (a broken field); the walk ends.
constexpr double kFarAway = 1e9;

template <class T> void sampleClamped(const Image<T>& image, double x, double y, T* out) {
    const Rect& b = image.bounds();
    x = std::clamp(x, double(b.left), b.right - 0.01);
    y = std::clamp(y, double(b.top), b.bottom - 0.01);
    const int x0 = floorInt(x), y0 = floorInt(y);
    const int x1 = std::min(x0 + 1, b.right - 1), y1 = std::min(y0 + 1, b.bottom - 1);
    blendNeighbours(image, x0, y0, x1, y1, x - x0, y - y0, out);
}

template <class T> void sampleWrapped(const Rect& w, const Image<T>& image, double x, double y, T* out) {
    int x0 = floorInt(x), y0 = floorInt(y);
    const double fx = x - x0, fy = y - y0;
    int x1 = w.left + positiveModulo(x0 + 1 - w.left, w.width());
    int y1 = w.top + positiveModulo(y0 + 1 - w.top, w.height());
    // A source smaller than wrapRect is read at its edge rather than outside it.
    const Rect& b = image.bounds();
    x0 = std::clamp(x0, b.left, b.right - 1);
    x1 = std::clamp(x1, b.left, b.right - 1);
    y0 = std::clamp(y0, b.top, b.bottom - 1);
    y1 = std::clamp(y1, b.top, b.bottom - 1);
    blendNeighbours(image, x0, y0, x1, y1, fx, fy, out);
}

struct Walker {
    const SmearDirection& direction;
    const SingleChannelImage<Vector2<float>>* field; // null with a constant direction
    const Rect& bounds;
    bool wrap;
    const Rect& wrapRect;

    bool step(double& x, double& y, std::int32_t& px, std::int32_t& py, int sign) const {
        const Vector2<float> v = direction.useConstant ? direction.constant : field->at(px, py);
        if (sign > 0) {
            x += v.x;
            y += v.y;
        } else {
            x -= v.x;
            y -= v.y;
        }
        if (wrap) {
            x = wrapRect.left + wrapCoordinate(x - wrapRect.left, wrapRect.width());
            y = wrapRect.top + wrapCoordinate(y - wrapRect.top, wrapRect.height());
        }
        if (!(std::fabs(x) < kFarAway && std::fabs(y) < kFarAway))
            return false;
        px = static_cast<std::int32_t>(x);
        py = static_cast<std::int32_t>(y);
        return bounds.contains({px, py});
    }
};

// Everything one smear call reads, for the scalar walk and the side-by-side walks alike.
template <class T> struct SmearJob {
    const Image<T>& source;
    const SingleChannelImage<T>& mask;
    Image<T>& destination;
    Walker walker;
    T threshold;
    int halfLength;
    int c0, nc, ai;
    bool alpha;
    int dc0, dai, dnc;
};

// Writes the averaged pixel from the walks' sums; a zero divisor leaves the colours as they were.
template <class T>
void writeSmeared(const SmearJob<T>& job, std::int32_t x, std::int32_t y, const std::int64_t* sums,
                  std::int64_t alphaSum, std::int64_t count) {
    constexpr std::int64_t full = SampleTraits<T>::full;
    T* d = job.destination.pixelPtr(x, y);
    const std::int64_t divisor = job.alpha ? alphaSum : count;
    if (job.alpha)
        d[job.dai] = job.source.pixelPtr(x, y)[job.ai];
    if (divisor != 0) {
        for (int c = 0; c < job.dnc; ++c) {
            const double v = double(sums[c]) / double(divisor) + 0.5;
            d[job.dc0 + c] = static_cast<T>(std::clamp(v, 0.0, double(full)));
        }
    }
}

// Adds one source sample to a pixel's sums. Colours are weighted by alpha when there is alpha, so
// a semi-transparent pixel keeps its colour instead of being divided by its own alpha.
template <class T>
void addSample(const SmearJob<T>& job, const T* s, std::int64_t* sums, std::int64_t& alphaSum) {
    if (job.alpha) {
        const std::int64_t a = s[job.ai];
        alphaSum += a;
        for (int c = 0; c < job.nc; ++c)
            sums[c] += std::int64_t(s[job.c0 + c]) * a;
    } else {
        for (int c = 0; c < job.nc; ++c)
            sums[c] += s[job.c0 + c];
    }
}

// The bilinear sample of one walk step at (x, y), added and counted.
template <class T>
void addStepSample(const SmearJob<T>& job, double x, double y, std::int64_t* sums, std::int64_t& alphaSum,
                   std::int64_t& count) {
    T s[Pixel<T>::kMaxSamples];
    if (job.walker.wrap)
        sampleWrapped(job.walker.wrapRect, job.source, x, y, s);
    else
        sampleClamped(job.source, x, y, s);
    addSample(job, s, sums, alphaSum);
    ++count;
}

// One pixel's two walks, one bilinear sample per step.
template <class T> void smearPixel(const SmearJob<T>& job, std::int32_t x, std::int32_t y) {
    if (job.mask.valueAt({x, y}) == 0)
        return;
    std::int64_t sums[Pixel<T>::kMaxSamples] = {};
    std::int64_t alphaSum = 0;
    std::int64_t count = 1;
    addSample(job, job.source.pixelPtr(x, y), sums, alphaSum);
    for (int sign : {1, -1}) {
        double px = x, py = y;
        std::int32_t qx = x, qy = y;
        if (!job.walker.step(px, py, qx, qy, sign))
            continue;
        for (int n = 0; n < job.halfLength; ++n) {
            if (job.mask.valueAt({qx, qy}) > job.threshold)
                addStepSample(job, px, py, sums, alphaSum, count);
            if (!job.walker.step(px, py, qx, qy, sign))
                break;
        }
    }
    writeSmeared(job, x, y, sums, alphaSum, count);
}

#ifdef LUSTRANE_SMEAR_LANES

// Four neighbouring pixels' walks side by side in the lanes of AVX2 registers. Every lane does the
// scalar walk's arithmetic in the same order, in doubles, so the pixels are the scalar walk's: the
// positions step by the same float vectors, wrap by the same rules, sample the same four
// neighbours with the same weights and truncate the same way; the sums are whole numbers, exact in
// doubles. A lane whose wrap or neighbours fall outside the simple cases is done by the scalar code.

// What the lanes read of a smear call, as plain values the kernel copies into its registers.
struct LaneSetup {
    std::int32_t walkLeft, walkTop, walkRight, walkBottom;
    double stepX, stepY; // the constant direction
    const uchar* field;
    std::int32_t fieldRowBytes, fieldLeft, fieldTop;
    std::int32_t wrapLeft, wrapTop, wrapWidth, wrapHeight;
    const uchar* data;
    std::int32_t rowBytes, pixelBytes, left, top, right, bottom, endOfLastPixel;
    int halfLength;
    bool allSelected;
    // The mask's samples where the walk lies inside its bounds and it is small enough for the
    // lanes' offsets; null otherwise (the mask is then read one lane at a time).
    const uchar* maskData;
    std::int32_t maskRowBytes, maskPixelBytes, maskLeft, maskTop, maskEnd;
    // SmearWalkData's words where the walk reads them; null otherwise.
    const std::uint64_t* records;
    std::int32_t recordWidth, recordWords; // pixels a row, words a pixel
};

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

template <class T> class SmearLanes {
public:
    using Group = void (*)(const SmearJob<T>&, const LaneSetup&, std::int32_t, std::int32_t);
    // A group's rows y … y + rows − 1, up to two.
    using Rows = void (*)(const SmearJob<T>&, const LaneSetup&, std::int32_t, std::int32_t, std::int32_t);

    SmearLanes(const SmearJob<T>& job, const SmearWalkData* walkData) : m_job(job) {
        const Image<T>& source = job.source;
        const PixelFormat& f = source.format;
        const Rect& b = source.bounds();
        const Walker& w = job.walker;
        const Rect& walk = w.bounds;
        const std::int64_t sourceBytes = std::int64_t(source.buffer.rowBytes) * std::max(b.height(), 0);
        const SingleChannelImage<Vector2<float>>* field = w.field;
        const bool constant = w.direction.useConstant;
        const std::int64_t fieldBytes =
            field ? std::int64_t(field->buffer.rowBytes) * std::max(field->bounds().height(), 0) : 0;
        static const bool avx2 = __builtin_cpu_supports("avx2");
        // Colours first and alpha last, as every image here is laid out; anything else walks one by one.
        const bool layout = f.colourStart() == 0 && (!job.alpha || f.alphaIndex() == job.nc) &&
                            (job.nc == 1 || job.nc == 3) && f.totalChannels <= 4;
        const bool sizes = !b.isEmpty() && !walk.isEmpty() && sourceBytes < INT_MAX &&
                           (constant || (field && fieldBytes < INT_MAX && walk == field->bounds()));
        if (!avx2 || !layout || !sizes)
            return;
        m_group = pick(job.nc, job.alpha, w.wrap, constant);
        static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
        // The wide lanes do not wrap: a wrapping smear walks four lanes wide.
        if (avx512 && !w.wrap)
            m_wide = pickWide(job.nc, job.alpha, constant);
        // The records hold what a field walk of a source without alpha reads.
        const bool records = !w.wrap && !constant && !job.alpha && walkData && !walkData->isEmpty() &&
                             walkData->sampleBytes() == int(sizeof(T)) && walkData->bounds() == walk &&
                             b == walk && walk.left >= 0 && walk.top >= 0;
        if (records) {
            m_group = job.nc == 1 ? &smearRecordGroup<T, 1> : &smearRecordGroup<T, 3>;
            if (avx512)
                m_wideRows = job.nc == 1 ? &smearWideRecordRows<T, 1> : &smearWideRecordRows<T, 3>;
            m_setup.records = walkData->words();
            m_setup.recordWidth = walk.width();
            m_setup.recordWords = walkData->wordsPerPixel();
        }
        LaneSetup& s = m_setup;
        s.walkLeft = walk.left;
        s.walkTop = walk.top;
        s.walkRight = walk.right;
        s.walkBottom = walk.bottom;
        s.stepX = w.direction.constant.x;
        s.stepY = w.direction.constant.y;
        s.field = field ? field->buffer.data : nullptr;
        s.fieldRowBytes = field ? field->buffer.rowBytes : 0;
        s.fieldLeft = field ? field->bounds().left : 0;
        s.fieldTop = field ? field->bounds().top : 0;
        s.wrapLeft = w.wrapRect.left;
        s.wrapTop = w.wrapRect.top;
        s.wrapWidth = w.wrapRect.width();
        s.wrapHeight = w.wrapRect.height();
        s.data = source.buffer.data;
        s.rowBytes = source.buffer.rowBytes;
        s.pixelBytes = source.buffer.pixelBytes;
        s.left = b.left;
        s.top = b.top;
        s.right = b.right;
        s.bottom = b.bottom;
        s.endOfLastPixel = (b.height() - 1) * source.buffer.rowBytes + b.width() * source.buffer.pixelBytes;
        s.halfLength = job.halfLength;
        // Where every walk position reads as selected, the lanes skip the mask.
        const SingleChannelImage<T>& mask = job.mask;
        s.allSelected = walk.isInside(mask.bounds());
        for (std::int32_t y = walk.top; s.allSelected && y < walk.bottom; ++y) {
            const T* row = mask.pixelPtr(walk.left, y);
            for (std::int32_t x = 0; x < walk.width(); ++x)
                if (!(row[x] > job.threshold)) {
                    s.allSelected = false;
                    break;
                }
        }
        const std::int64_t maskBytes =
            std::int64_t(mask.buffer.rowBytes) * std::max(mask.bounds().height(), 0);
        if (!s.allSelected && walk.isInside(mask.bounds()) && maskBytes < INT_MAX) {
            s.maskData = mask.buffer.data;
            s.maskRowBytes = mask.buffer.rowBytes;
            s.maskPixelBytes = mask.buffer.pixelBytes;
            s.maskLeft = mask.bounds().left;
            s.maskTop = mask.bounds().top;
            s.maskEnd = (mask.bounds().height() - 1) * mask.buffer.rowBytes +
                        mask.bounds().width() * mask.buffer.pixelBytes;
        }
    }

    // Smears the pixels of the rows top … bottom − 1 from x on in groups of eight or four while a whole
    // group fits before right; rest becomes the first pixel of each row left for the scalar walk. The
    // groups go column by column: the walks of pixels above one another read nearly the same memory.
    // After each column, done(its right end) says whether to go on; false when it stopped the band.
    template <class Done>
    bool band(std::int32_t top, std::int32_t bottom, std::int32_t x, std::int32_t right, std::int32_t& rest,
              const Done& done) const {
        rest = x;
        if (!m_group)
            return true;
        for (const int width : {8, 4}) {
            const Group group = width == 8 ? m_wide : m_group;
            if (!group && !(width == 8 && m_wideRows))
                continue;
            for (; right - rest >= width; rest += width) {
                if (width == 8 && m_wideRows) {
                    for (std::int32_t y = top; y < bottom; y += 2)
                        m_wideRows(m_job, m_setup, rest, y, std::min(2, bottom - y));
                } else {
                    for (std::int32_t y = top; y < bottom; ++y)
                        group(m_job, m_setup, rest, y);
                }
                if (!done(rest + width))
                    return false;
            }
        }
        return true;
    }

private:
    template <int NC, bool Alpha> static Group pickWalk(bool wrap, bool constant) {
        if (wrap)
            return constant ? &smearGroup<T, NC, Alpha, true, true> : &smearGroup<T, NC, Alpha, true, false>;
        return constant ? &smearGroup<T, NC, Alpha, false, true> : &smearGroup<T, NC, Alpha, false, false>;
    }
    static Group pick(int nc, bool alpha, bool wrap, bool constant) {
        if (nc == 1)
            return alpha ? pickWalk<1, true>(wrap, constant) : pickWalk<1, false>(wrap, constant);
        return alpha ? pickWalk<3, true>(wrap, constant) : pickWalk<3, false>(wrap, constant);
    }

    template <int NC, bool Alpha> static Group pickWideWalk(bool constant) {
        return constant ? &smearWideGroup<T, NC, Alpha, true> : &smearWideGroup<T, NC, Alpha, false>;
    }
    static Group pickWide(int nc, bool alpha, bool constant) {
        if (nc == 1)
            return alpha ? pickWideWalk<1, true>(constant) : pickWideWalk<1, false>(constant);
        return alpha ? pickWideWalk<3, true>(constant) : pickWideWalk<3, false>(constant);
    }

    const SmearJob<T>& m_job;
    LaneSetup m_setup{};
    Group m_group = nullptr;
    Group m_wide = nullptr;    // eight lanes wide, where the processor has AVX-512
    Rows m_wideRows = nullptr; // eight lanes wide reading the records, in place of m_wide
};

#else

// Without AVX2 lanes every pixel walks on its own.
template <class T> class SmearLanes {
public:
    SmearLanes(const SmearJob<T>&, const SmearWalkData*) {}
    template <class Done>
    bool band(std::int32_t, std::int32_t, std::int32_t x, std::int32_t, std::int32_t& rest,
              const Done&) const {
        rest = x;
        return true;
    }
};

#endif

template <class T>
void smear(const SmearDirection& direction, VTResult& result, const Image<T>& source,
           const SingleChannelImage<T>& mask, const SingleChannelImage<Vector2<float>>* field,
           const Rect& walkBounds, Image<T>& destination, const Rect& area, std::int32_t length, bool wrap,
           const Rect& wrapRect, const AbortTester& abortTester, ProgressUpdateSink* progress, double from,
           double to, const SmearWalkData* walkData) {
    result = kResultDone;
    if (area.isEmpty())
        return;
    try {
        const PixelFormat& sf = source.format;
        const bool wrapping = wrap && !wrapRect.isEmpty();
        const SmearJob<T> job{source,
                              mask,
                              destination,
                              Walker{direction, field, walkBounds, wrapping, wrapRect},
                              smearSelectedAbove<T>(),
                              std::max(1, length / 2),
                              sf.colourStart(),
                              sf.colourChannels,
                              sf.alphaIndex(),
                              sf.hasAlpha && destination.format.hasAlpha,
                              destination.format.colourStart(),
                              destination.format.alphaIndex(),
                              std::min(sf.colourChannels, destination.format.colourChannels)};
        const SmearLanes<T> lanes(job, walkData);
        const double pixels = double(area.width()) * area.height();
        constexpr std::int32_t kBandRows = 16;
        // About a row's worth of pixels between looks at the abort and reports of the progress.
        double reported = 0.0;
        auto goOn = [&](double done) {
            if (done - reported < area.width())
                return true;
            reported = done;
            if (abortTester.isAborted())
                return false;
            if (progress)
                progress->update(from + (to - from) * (done / pixels));
            return true;
        };
        for (std::int32_t top = area.top; top < area.bottom; top += kBandRows) {
            if (abortTester.isAborted()) {
                result = kResultAborted;
                return;
            }
            const std::int32_t bottom = std::min(area.bottom, top + kBandRows);
            const double before = double(top - area.top) * area.width();
            // Neighbouring walks side by side where the machine can; the rest one by one.
            std::int32_t rest = area.left;
            const bool whole = lanes.band(top, bottom, area.left, area.right, rest, [&](std::int32_t end) {
                return goOn(before + double(bottom - top) * (end - area.left));
            });
            if (!whole) {
                result = kResultAborted;
                return;
            }
            for (std::int32_t y = top; y < bottom; ++y) {
                for (std::int32_t x = rest; x < area.right; ++x)
                    smearPixel(job, x, y);
                if (rest < area.right && !goOn(before + double(bottom - top) * (rest - area.left) +
                                               double(y + 1 - top) * (area.right - rest))) {
                    result = kResultAborted;
                    return;
                }
            }
            if (progress)
                progress->update(from + (to - from) * (double(bottom - area.top) * area.width() / pixels));
            reported = double(bottom - area.top) * area.width();
        }
    } catch (const std::bad_alloc&) {
        result = kResultOutOfMemory;
    }
}

} // namespace

void smearAlongField8(const SmearDirection& direction, VTResult& result, const Image<uchar>& source,
                      const SingleChannelImage<uchar>& mask, const SingleChannelImage<Vector2<float>>& field,
                      Image<uchar>& destination, const Rect& area, std::int32_t length, bool wrap,
                      const Rect& wrapRect, const AbortTester& abortTester, ProgressUpdateSink* progress,
                      double progressFrom, double progressTo, const SmearWalkData* walkData) {
    smear(direction, result, source, mask, &field, field.bounds(), destination, area, length, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, walkData);
}

void smearAlongField16(const SmearDirection& direction, VTResult& result, const Image<ushort>& source,
                       const SingleChannelImage<ushort>& mask,
                       const SingleChannelImage<Vector2<float>>& field, Image<ushort>& destination,
                       const Rect& area, std::int32_t length, bool wrap, const Rect& wrapRect,
                       const AbortTester& abortTester, ProgressUpdateSink* progress, double progressFrom,
                       double progressTo, const SmearWalkData* walkData) {
    smear(direction, result, source, mask, &field, field.bounds(), destination, area, length, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, walkData);
}

void smearAlongVector8(VTResult& result, const Image<uchar>& source, const SingleChannelImage<uchar>& mask,
                       const Vector2<float>& direction, Image<uchar>& destination, const Rect& area,
                       std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                       ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    const SmearDirection d{true, direction};
    smear(d, result, source, mask, nullptr, mask.bounds(), destination, area, steps, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, nullptr);
}

void smearAlongVector16(VTResult& result, const Image<ushort>& source, const SingleChannelImage<ushort>& mask,
                        const Vector2<float>& direction, Image<ushort>& destination, const Rect& area,
                        std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                        ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    const SmearDirection d{true, direction};
    smear(d, result, source, mask, nullptr, mask.bounds(), destination, area, steps, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, nullptr);
}

bool smearStep(double& x, double& y, std::int32_t& px, std::int32_t& py, std::int32_t direction,
               bool useConstant, const Vector2<float>& constant,
               const SingleChannelImage<Vector2<float>>& field, const Rect& bounds, bool wrap,
               const Rect& wrapRect) {
    const SmearDirection d{useConstant, constant};
    const Walker walker{d, &field, bounds, wrap && !wrapRect.isEmpty(), wrapRect};
    return walker.step(x, y, px, py, direction > 0 ? 1 : -1);
}

void sampleBilinear8(const Image<uchar>& image, double x, double y, uchar* out) {
    sampleClamped(image, x, y, out);
}
void sampleBilinear16(const Image<ushort>& image, double x, double y, ushort* out) {
    sampleClamped(image, x, y, out);
}
void sampleBilinearWrapped8(const Rect& wrapRect, const Image<uchar>& source, double x, double y,
                            uchar* out) {
    sampleWrapped(wrapRect, source, x, y, out);
}
void sampleBilinearWrapped16(const Rect& wrapRect, const Image<ushort>& source, double x, double y,
                             ushort* out) {
    sampleWrapped(wrapRect, source, x, y, out);
}

} // namespace lustrane
