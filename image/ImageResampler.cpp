/*
 * Scales images by mapping each destination pixel back to a source position and either copying the
 * nearest pixel or summing weighted neighbours. resample() and resampleInParts() tabulate the
 * kernel for the requested kind, then resampleWithTable() dispatches to a nearest or a separable
 * routine. The separable path turns the table into taps per column and per row, filters source
 * rows horizontally into a small ring of float rows and combines those vertically into the output.
 * The mapping depends on the two rectangles and on absolute destination coordinates, not on the
 * bounds being written, so an image can be computed in pieces.
 */
#include "image/ImageResampler.h"

#include "image/ParallelParts.h"
#include "image/PixelOperations.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lustrane {

namespace {

// One axis of the mapping: u = (x - cd) * k + cs, all in single precision.
struct AxisMap {
    // cs and cd are the centres of the source and destination ranges, k the source distance per
    // destination pixel.
    float cs;
    float cd;
    float k;
};

// For 4 source pixels mapped onto 8 destination pixels, both from 0, cs is 1.5, cd 3.5 and k 0.5,
// so x = 0 lands on -0.25 and x = 7 on 3.25. dsize must not be zero, which the callers rule out
// first. Opposite signs of size and dsize make k negative and mirror the axis.
AxisMap axisMap(std::int32_t s0, std::int32_t size, std::int32_t d0, std::int32_t dsize) {
    AxisMap m;
    m.cs = static_cast<float>(size - 1) * 0.5f + static_cast<float>(s0);
    m.cd = static_cast<float>(dsize - 1) * 0.5f + static_cast<float>(d0);
    m.k = static_cast<float>(size) / static_cast<float>(dsize);
    return m;
}

inline float mapCoordinate(const AxisMap& m, std::int32_t x) {
    return (static_cast<float>(x) - m.cd) * m.k + m.cs;
}

// Keeps float-to-int conversions defined for coordinates far outside any image.
inline float boundCoordinate(float u) {
    // 1e9 stays well below the int32 limit of about 2.147e9, which leaves room for the offsets
    // applied after the conversion.
    constexpr float kLimit = 1.0e9f;
    return u < -kLimit ? -kLimit : u > kLimit ? kLimit : u;
}

// Folds i into [0, n - 1] by reflection about the first and last index, the edge
// sample not repeated. Within one range length of the edges this is a single
// reflection; farther out (tiny sources, far-off tiles) it keeps reflecting.
inline std::int32_t reflectIndex(std::int32_t i, std::int32_t n) {
    // A single sample has nothing to reflect about, and period would be 0 in the modulo below.
    if (n <= 1)
        return 0;
    if (i >= 0 && i < n)
        return i;
    // With n = 5 the pattern repeats every 8 steps: -2 becomes 6 and then 8 - 6 = 2, while 7
    // becomes 1. In C++ the remainder takes the sign of the dividend, hence the correction for
    // negative values.
    const std::int32_t period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

// Tap positions and normalised weights of one axis, computed once per column
// (or row). Taps whose weight vanishes at both ends of the window are trimmed,
// so every output carries `count` taps starting at its own first live one.
struct AxisTaps {
    // The same for all outputs of a call and between 1 and NT, so that a row filter compiled for a
    // fixed number of taps can be used.
    std::int32_t count = 0;
    std::vector<std::int32_t> index; // output * count + t: source index relative to the image's start
    std::vector<float> weight;
    // Lowest and highest source index in use; separablePass() widens just this stretch of each
    // row.
    std::int32_t minIndex = 0;
    std::int32_t maxIndex = 0;
};

// Below this a normalised weight is treated as outside the kernel's support: the
// Lanczos tail tabulates as about 1e-10, live weights are 1e-5 or more.
constexpr float kNegligibleWeight = 1.0e-9f;

// The table covers distances 0 to 2 for four taps and 0 to 4 for eight, and scale brings either
// range to 0 to 1. first is an absolute destination coordinate, while the stored indices are
// relative to sourceStart. Two passes are needed because the shared tap count is known only once
// the live taps of every output have been found.
template <int NT>
AxisTaps buildTaps(const AxisMap& map, std::int32_t first, std::int32_t outCount, std::int32_t sourceStart,
                   std::int32_t sourceSize, const KernelTable& table) {
    constexpr int kBefore = NT / 2 - 1; // taps before the truncated coordinate
    const std::int32_t n = static_cast<std::int32_t>(table.size());
    const float scale = NT == 4 ? 0.5f : 0.25f;
    const float last = static_cast<float>(n - 1);

    std::vector<float> w(static_cast<std::size_t>(outCount) * NT);
    std::vector<std::int32_t> base(outCount);
    std::vector<std::int8_t> firstLive(outCount), lastLive(outCount);
    int span = 1;
    for (std::int32_t o = 0; o < outCount; ++o) {
        const float u = boundCoordinate(mapCoordinate(map, first + o));
        const std::int32_t x0 = static_cast<std::int32_t>(u); // toward zero
        const float f = u - static_cast<float>(x0);
        float* wo = &w[static_cast<std::size_t>(o) * NT];
        float sum = 0.0f;
        for (int j = 0; j < NT; ++j) {
            // For u = 2.25 with four taps, x0 is 2 and f is 0.25, so the taps sit on 1, 2, 3 and 4
            // at distances 1.25, 0.25, -0.75 and -1.75.
            const float d = f + static_cast<float>(kBefore - j);
            const float q = std::fabs(d) * scale * last;
            // The distance can pass the end of the table: a negative u gives a negative f, and f =
            // -0.25 puts the last of four taps at 2.25. Such taps read the last entry.
            const std::int32_t e = q >= last ? n - 1 : static_cast<std::int32_t>(q);
            wo[j] = table[e];
            sum += wo[j];
        }
        // Dividing by the sum makes the weights add up to 1, so flat areas keep their value
        // whatever the fraction f. A zero sum leaves all weights at zero instead of dividing by
        // it.
        const float inv = sum != 0.0f ? 1.0f / sum : 0.0f;
        // Only the ends are trimmed; a negligible weight between two live ones stays inside lo to
        // hi.
        int lo = NT, hi = -1;
        for (int j = 0; j < NT; ++j) {
            wo[j] *= inv;
            if (std::fabs(wo[j]) > kNegligibleWeight) {
                lo = std::min(lo, j);
                hi = j;
            }
        }
        if (hi < 0)
            lo = hi = kBefore; // no live tap: keep one with its zero weight
        // Trimmed ends become exact zeros, so an output's sum does not depend on
        // how many padding taps the other outputs of the call need.
        for (int j = 0; j < NT; ++j)
            if (j < lo || j > hi)
                wo[j] = 0.0f;
        // Position of tap 0 relative to the image's start; it may be negative or past the end
        // until reflectIndex() folds it.
        base[o] = x0 - kBefore - sourceStart;
        firstLive[o] = static_cast<std::int8_t>(lo);
        lastLive[o] = static_cast<std::int8_t>(hi);
        span = std::max(span, hi - lo + 1);
    }

    AxisTaps taps;
    taps.count = span;
    taps.index.resize(static_cast<std::size_t>(outCount) * span);
    taps.weight.resize(static_cast<std::size_t>(outCount) * span);
    taps.minIndex = sourceSize;
    taps.maxIndex = -1;
    for (std::int32_t o = 0; o < outCount; ++o) {
        // Moves the start back when span taps from the first live one would leave the window. With
        // NT 8, span 5 and live taps 4 to 7, it starts at 3; tap 3 has been zeroed above and adds
        // nothing.
        const int start = std::min<int>(firstLive[o], NT - span);
        for (int t = 0; t < span; ++t) {
            const int j = start + t;
            const std::int32_t idx = reflectIndex(base[o] + j, sourceSize);
            taps.index[static_cast<std::size_t>(o) * span + t] = idx;
            taps.weight[static_cast<std::size_t>(o) * span + t] = w[static_cast<std::size_t>(o) * NT + j];
            taps.minIndex = std::min(taps.minIndex, idx);
            taps.maxIndex = std::max(taps.maxIndex, idx);
        }
    }
    return taps;
}

// 16-byte aligned storage for vector loads.
template <class T> struct AlignedAllocator {
    using value_type = T;
    AlignedAllocator() = default;
    template <class U> AlignedAllocator(const AlignedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(16)));
    }
    // The alignment must match the one given to operator new in allocate().
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(16)); }
    // The allocator has no state, so memory from one instance may be freed through another.
    template <class U> bool operator==(const AlignedAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const AlignedAllocator<U>&) const { return false; }
};

// T samples of a row segment to float.
template <class T> void widenRow(const T* src, float* dst, std::int32_t count) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Interleaving with zeros extends the unsigned samples to 32 bits in their original order. The
    // scalar loop finishes the rest with identical values, since 8-bit and 16-bit integers are
    // exact in a float.
    const __m128i zero = _mm_setzero_si128();
    if (sizeof(T) == 1) {
        for (; i + 16 <= count; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i lo = _mm_unpacklo_epi8(v, zero);
            const __m128i hi = _mm_unpackhi_epi8(v, zero);
            _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
            _mm_storeu_ps(dst + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
            _mm_storeu_ps(dst + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
            _mm_storeu_ps(dst + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
        }
    } else {
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)));
            _mm_storeu_ps(dst + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)));
        }
    }
#endif
    for (; i < count; ++i)
        dst[i] = static_cast<float>(src[i]);
}

#if defined(__SSE2__)
// Clamps into [0, full] and rounds halves upward: the same as adding 0.5 in
// double precision, clamping and truncating, because a float plus 0.5 is exact
// in double. Rounds to nearest even, then lifts the exact ties.
inline __m128i roundHalfUp(__m128 v, __m128 full) {
    // The operand order matters: _mm_max_ps returns its second operand when either one is NaN, so
    // a NaN sum becomes 0, as it does in the scalar loop of storeRow().
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), full);
    __m128i r = _mm_cvtps_epi32(v);
    // 2.5 rounds to 2 and leaves 0.5, so it is lifted to 3; 3.5 already rounds to 4 and leaves
    // -0.5. The comparison mask is -1 as an integer, so subtracting it adds one. This relies on
    // the default round-to-nearest mode.
    const __m128 tie = _mm_cmpeq_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(r)), _mm_set1_ps(0.5f));
    return _mm_sub_epi32(r, _mm_castps_si128(tie));
}

// Writes exactly four samples and expects lanes already clamped by roundHalfUp(). out need not be
// aligned, which is why the 8-bit case goes through memcpy.
template <class T> inline void storeFour(T* out, __m128i v) {
    if (sizeof(T) == 1) {
        const __m128i p = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        const std::int32_t four = _mm_cvtsi128_si32(p);
        std::memcpy(out, &four, 4);
    } else {
        // [0, 32768] does not fit a signed pack: shift by 32768 and flip the sign bit back.
        const __m128i s = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), _mm_setzero_si128());
        // 32768 becomes 0 after the shift and 0x8000 after the flip; 0 becomes -32768, whose bits
        // are 0x8000, and flips back to 0.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_xor_si128(s, _mm_set1_epi16(-32768)));
    }
}
#endif

// Sum of a row's taps for every output sample, then add 0.5 in double, clamp
// into [0, full] and truncate.
template <class T>
void storeRow(const float* const* rows, const float* weights, int taps, T* out, std::int32_t count) {
    constexpr double kFull = SampleTraits<T>::full;
    std::int32_t i = 0;
#if defined(__SSE2__)
    const __m128 full = _mm_set1_ps(static_cast<float>(kFull));
    // Eight is the widest window, so taps must lie between 1 and 8.
    __m128 w[8];
    for (int t = 0; t < taps; ++t)
        w[t] = _mm_set1_ps(weights[t]);
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_mul_ps(w[0], _mm_loadu_ps(rows[0] + i));
        __m128 b = _mm_mul_ps(w[0], _mm_loadu_ps(rows[0] + i + 4));
        for (int t = 1; t < taps; ++t) {
            a = _mm_add_ps(a, _mm_mul_ps(w[t], _mm_loadu_ps(rows[t] + i)));
            b = _mm_add_ps(b, _mm_mul_ps(w[t], _mm_loadu_ps(rows[t] + i + 4)));
        }
        storeFour(out + i, roundHalfUp(a, full));
        storeFour(out + i + 4, roundHalfUp(b, full));
    }
#endif
    // Takes the samples left over at the end of a row, or all of them without SSE2. It keeps the
    // vector loop's order of additions and its single precision; changing either could make the
    // last pixels of a row differ from the rest. A sum of 99.7 becomes 100.2 and is stored as 100.
    for (; i < count; ++i) {
        float acc = weights[0] * rows[0][i];
        for (int t = 1; t < taps; ++t)
            acc += weights[t] * rows[t][i];
        double v = static_cast<double>(acc) + 0.5;
        v = v > 0.0 ? v : 0.0;
        v = v < kFull ? v : kFull;
        out[i] = static_cast<T>(v);
    }
}

// Filters one widened source row horizontally: out[o * ps + c] = Σ w * in[off + c].
// `weights` holds every weight four times over (one per lane).
template <int M>
void filterRowPacked(const float* in, const std::int32_t* offsets, const float* weights,
                     std::int32_t outCount, std::int32_t ps, float* out) {
#if defined(__SSE2__)
    // Four lanes per pixel (pixel strides 2 to 4): the lanes past the pixel are
    // overwritten by the next pixel or land in the row's padding.
    for (std::int32_t o = 0; o < outCount; ++o, offsets += M, weights += 4 * M) {
        // Four floats are loaded at each tap even when a pixel has fewer, so the input needs spare
        // floats after its last pixel. The weights use an aligned load and must start on a 16-byte
        // boundary.
        __m128 acc = _mm_mul_ps(_mm_load_ps(weights), _mm_loadu_ps(in + offsets[0]));
        for (int t = 1; t < M; ++t)
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(weights + 4 * t), _mm_loadu_ps(in + offsets[t])));
        // The ascending order of pixels is needed: with ps = 3, pixel 0 also writes sample 3,
        // which pixel 1 then replaces.
        _mm_storeu_ps(out + static_cast<std::ptrdiff_t>(o) * ps, acc);
    }
#else
    for (std::int32_t o = 0; o < outCount; ++o, offsets += M, weights += 4 * M)
        for (std::int32_t c = 0; c < ps; ++c) {
            // Steps through the weights by four because the layout is the same as for the vector
            // version.
            float acc = weights[0] * in[offsets[0] + c];
            for (int t = 1; t < M; ++t)
                acc += weights[4 * t] * in[offsets[t] + c];
            out[static_cast<std::ptrdiff_t>(o) * ps + c] = acc;
        }
#endif
}

// One sample per pixel, taps unrolled.
template <int M>
void filterRowSingle(const float* in, const std::int32_t* offsets, const float* weights,
                     std::int32_t outCount, std::int32_t, float* out) {
    // The unnamed stride parameter keeps the signature that PackedFilter expects.
    for (std::int32_t o = 0; o < outCount; ++o, offsets += M, weights += M) {
        float acc = weights[0] * in[offsets[0]];
        for (int t = 1; t < M; ++t)
            acc += weights[t] * in[offsets[t]];
        out[o] = acc;
    }
}

// Fallback for pixel strides above 4, which the unrolled filters do not cover. It takes one weight
// per tap, not the fourfold copies.
void filterRowGeneric(const float* in, const std::int32_t* offsets, const float* weights, int taps,
                      std::int32_t outCount, std::int32_t ps, float* out) {
    for (std::int32_t o = 0; o < outCount; ++o, offsets += taps, weights += taps)
        for (std::int32_t c = 0; c < ps; ++c) {
            float acc = weights[0] * in[offsets[0] + c];
            for (int t = 1; t < taps; ++t)
                acc += weights[t] * in[offsets[t] + c];
            out[static_cast<std::ptrdiff_t>(o) * ps + c] = acc;
        }
}

using PackedFilter = void (*)(const float*, const std::int32_t*, const float*, std::int32_t, std::int32_t,
                              float*);

// Turns the tap count found at run time into a function compiled for exactly that count.
// buildTaps() yields 1 to 8, so its counts always find one.
template <template <int> class F> PackedFilter filterFor(int taps) {
    switch (taps) {
    case 1:
        return F<1>::run;
    case 2:
        return F<2>::run;
    case 3:
        return F<3>::run;
    case 4:
        return F<4>::run;
    case 5:
        return F<5>::run;
    case 6:
        return F<6>::run;
    case 7:
        return F<7>::run;
    case 8:
        return F<8>::run;
    default:
        return nullptr;
    }
}

// Wrapping the function templates in class templates lets filterFor() take them as template
// arguments, which C++ does not allow for function templates themselves.
template <int M> struct PackedRow { static constexpr PackedFilter run = filterRowPacked<M>; };
template <int M> struct SingleRow { static constexpr PackedFilter run = filterRowSingle<M>; };

// The separable convolution with NT taps per axis (4 or 8). Source rows are
// filtered horizontally once into a ring of NT row buffers and reused by every
// destination row whose window still covers them; a slot is keyed by the source
// row it holds (row mod NT), which stays unique within any window.
template <class T, int NT>
void separablePass(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                   const Rect& destinationRect, const KernelTable& table) {
    // The destination's bounds select which pixels are computed; destinationRect only fixes the
    // mapping.
    const Rect dst = destination.bounds();
    const Rect src = source.bounds();
    // An empty table, as built for kinds without a kernel, ends here with the destination
    // unchanged. A zero width or height would make the scale in axisMap() zero or divide by zero.
    if (dst.isEmpty() || src.isEmpty() || table.empty() || sourceRect.width() == 0 ||
        sourceRect.height() == 0 || destinationRect.width() == 0 || destinationRect.height() == 0)
        return;

    // The source's pixel stride is applied to both images, so the destination must have the same
    // one.
    const std::int32_t ps = source.pixelStride;
    const std::int32_t outW = dst.width();
    const std::int32_t outH = dst.height();
    const AxisMap mx =
        axisMap(sourceRect.left, sourceRect.width(), destinationRect.left, destinationRect.width());
    const AxisMap my =
        axisMap(sourceRect.top, sourceRect.height(), destinationRect.top, destinationRect.height());

    // All scratch first, so that running out of memory leaves the destination untouched.
    const AxisTaps cols = buildTaps<NT>(mx, dst.left, outW, src.left, src.width(), table);
    // Taps reflect at the borders of the source image, not of sourceRect, so pixels just outside
    // the rectangle contribute where the image has them.
    const AxisTaps rows = buildTaps<NT>(my, dst.top, outH, src.top, src.height(), table);
    const std::int32_t segment = cols.maxIndex - cols.minIndex + 1;
    std::vector<std::int32_t> offsets(cols.index.size());
    // Rebased to the widened segment, which starts at minIndex, and converted to samples: index 7
    // with minIndex 5 and a stride of 4 gives offset 8.
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = (cols.index[i] - cols.minIndex) * ps;
    // The four spare floats, here and in widened, take the full-vector accesses of
    // filterRowPacked() at the last pixel.
    const std::size_t bufferSize = static_cast<std::size_t>(outW) * ps + 4;
    std::vector<float> widened(static_cast<std::size_t>(segment) * ps + 4, 0.0f);
    std::vector<float> ring(bufferSize * NT, 0.0f);
    std::int32_t held[NT];
    // Reflected row indices are never negative, so -1 marks an empty slot.
    std::fill(held, held + NT, -1);

    const PackedFilter packed = ps >= 2 && ps <= 4 ? filterFor<PackedRow>(cols.count) : nullptr;
    const PackedFilter single = ps == 1 ? filterFor<SingleRow>(cols.count) : nullptr;
    std::vector<float, AlignedAllocator<float>> spread;
    if (packed) {
        // Each weight is stored four times in a row, so that one aligned load serves all lanes of
        // a pixel.
        spread.resize(cols.weight.size() * 4);
        for (std::size_t i = 0; i < cols.weight.size(); ++i)
            std::fill_n(&spread[4 * i], 4, cols.weight[i]);
    }
    const float* rowPtrs[NT];
    const std::int32_t sampleCount = outW * ps;

    for (std::int32_t y = 0; y < outH; ++y) {
        const std::int32_t* ry = &rows.index[static_cast<std::size_t>(y) * rows.count];
        const float* wy = &rows.weight[static_cast<std::size_t>(y) * rows.count];
        for (int t = 0; t < rows.count; ++t) {
            const std::int32_t r = ry[t];
            // Reflection can put the same row into a window twice; both taps then share one slot
            // and its data. Different rows of one window are less than NT apart, so none
            // overwrites a buffer that rowPtrs already points to.
            const int slot = r % NT;
            float* buffer = &ring[bufferSize * slot];
            // When enlarging with k = 0.5 the window moves half a row per output row, so about
            // every second output row needs a new source row.
            if (held[slot] != r) {
                // rowPtr() takes an image coordinate, whereas r and minIndex are relative to the
                // image's start.
                widenRow(source.rowPtr(src.top + r) + static_cast<std::ptrdiff_t>(cols.minIndex) * ps,
                         widened.data(), segment * ps);
                if (packed)
                    packed(widened.data(), offsets.data(), spread.data(), outW, ps, buffer);
                else if (single)
                    single(widened.data(), offsets.data(), cols.weight.data(), outW, ps, buffer);
                else
                    filterRowGeneric(widened.data(), offsets.data(), cols.weight.data(), cols.count, outW, ps,
                                     buffer);
                held[slot] = r;
            }
            rowPtrs[t] = buffer;
        }
        // Writes all ps samples of each pixel, while the nearest routines copy only the format's
        // totalChannels.
        storeRow<T>(rowPtrs, wy, rows.count, destination.rowPtr(dst.top + y), sampleCount);
    }
}

template <class T> inline void copyPixel(T* d, const T* s, std::int32_t n) {
    for (std::int32_t c = 0; c < n; ++c)
        d[c] = s[c];
}

} // namespace

template <class T>
void resampleNearest(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                     const Rect& destinationRect) {
    const Rect dst = destination.bounds();
    if (dst.isEmpty() || source.bounds().isEmpty() || sourceRect.width() == 0 || sourceRect.height() == 0 ||
        destinationRect.width() == 0 || destinationRect.height() == 0)
        return;
    // A source rectangle off the image falls back to the image itself.
    Rect area = Rect::intersected(source.bounds(), sourceRect);
    if (area.isEmpty())
        area = source.bounds();
    const AxisMap mx =
        axisMap(sourceRect.left, sourceRect.width(), destinationRect.left, destinationRect.width());
    const AxisMap my =
        axisMap(sourceRect.top, sourceRect.height(), destinationRect.top, destinationRect.height());

    // Rounds to the nearest pixel, halves upward, then clamps to area so that positions beyond it
    // repeat its edge pixels. With 4 pixels mapped onto 8, x = 1 gives u = 0.25 and column 0,
    // while x = 2 gives 0.75 and column 1.
    auto pick = [](const AxisMap& m, std::int32_t x, std::int32_t lo, std::int32_t hi) {
        float p = std::floor(boundCoordinate(mapCoordinate(m, x)) + 0.5f);
        p = p < static_cast<float>(lo) ? static_cast<float>(lo) : p;
        p = p > static_cast<float>(hi) ? static_cast<float>(hi) : p;
        return static_cast<std::int32_t>(p);
    };
    const std::int32_t ps = source.pixelStride;
    std::vector<std::ptrdiff_t> columns(dst.width());
    for (std::int32_t x = 0; x < dst.width(); ++x)
        columns[x] = static_cast<std::ptrdiff_t>(pick(mx, dst.left + x, area.left, area.right - 1) -
                                                 source.bounds().left) *
                     ps;
    // Samples within the stride but beyond this count keep their old values. The destination
    // pointer advances by the source's stride, so both images must share it.
    const std::int32_t n = destination.format.totalChannels;
    for (std::int32_t y = dst.top; y < dst.bottom; ++y) {
        const T* s = source.rowPtr(pick(my, y, area.top, area.bottom - 1));
        T* d = destination.rowPtr(y);
        for (std::int32_t x = 0; x < dst.width(); ++x, d += ps)
            copyPixel(d, s + columns[x], n);
    }
}

template <class T>
void resampleNearestIndexed(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                            const Rect& destinationRect) {
    // Equal bounds take a direct copy, and the two rectangles are then not consulted.
    if (source.bounds() == destination.bounds()) {
        copyFromInRect(destination, source, source.bounds());
        return;
    }
    const Rect dst = destination.bounds();
    const Rect src = source.bounds();
    if (dst.isEmpty() || src.isEmpty() || sourceRect.width() == 0 || sourceRect.height() == 0 ||
        destinationRect.width() == 0 || destinationRect.height() == 0)
        return;
    const AxisMap mx =
        axisMap(sourceRect.left, sourceRect.width(), destinationRect.left, destinationRect.width());
    const AxisMap my =
        axisMap(sourceRect.top, sourceRect.height(), destinationRect.top, destinationRect.height());
    // Clamps to the whole source image, where pick() in resampleNearest() clamps to the part
    // covered by sourceRect. The result is relative to start, ready to be multiplied by a stride.
    auto entry = [](const AxisMap& m, std::int32_t x, std::int32_t start, std::int32_t size) {
        float p = std::floor(boundCoordinate(m.cs + m.k * (static_cast<float>(x) - m.cd)) + 0.5f) -
                  static_cast<float>(start);
        p = p < 0.0f ? 0.0f : p;
        p = p > static_cast<float>(size - 1) ? static_cast<float>(size - 1) : p;
        return static_cast<std::ptrdiff_t>(p);
    };
    std::vector<std::ptrdiff_t> columns(dst.width());
    std::vector<std::ptrdiff_t> rows(dst.height());
    for (std::int32_t x = 0; x < dst.width(); ++x)
        columns[x] = entry(mx, dst.left + x, src.left, src.width()) * source.pixelStride;
    for (std::int32_t y = 0; y < dst.height(); ++y)
        rows[y] = entry(my, dst.top + y, src.top, src.height()) * source.rowStride;
    const T* base = source.data();
    const std::int32_t n = destination.format.totalChannels;
    // The strides are kept apart here: column offsets use the source's, the destination pointer
    // its own.
    const std::int32_t ps = destination.pixelStride;
    for (std::int32_t y = 0; y < dst.height(); ++y) {
        const T* s = base + rows[y];
        T* d = destination.rowPtr(dst.top + y);
        for (std::int32_t x = 0; x < dst.width(); ++x, d += ps)
            copyPixel(d, s + columns[x], n);
    }
}

// Four taps suit the tables of kinds 1 and 2, which end at distance 2.
template <class T>
void resampleSeparable(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                       const Rect& destinationRect, const KernelTable& table) {
    separablePass<T, 4>(destination, source, sourceRect, destinationRect, table);
}

// Eight taps suit the tables of kinds 3 and 4, which end at distance 4.
template <class T>
void resampleSeparableWide(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                           const Rect& destinationRect, const KernelTable& table) {
    separablePass<T, 8>(destination, source, sourceRect, destinationRect, table);
}

// The axis with the stronger reduction sets one width for both. Shrinking 201 pixels to 101 gives
// 200 / 100 * 0.9 = 1.8. Enlarging on both axes gives less than 1 and is raised to 1, and strong
// reduction stops at 2, where the kind 1 table ends. The lower bound of 1 on each size keeps
// one-pixel rectangles from dividing by zero.
float ImageResampler::kernelWidth(const Rect& sourceRect, const Rect& destinationRect) {
    const float sx = static_cast<float>(std::max(sourceRect.width() - 1, 1)) /
                     static_cast<float>(std::max(destinationRect.width() - 1, 1));
    const float sy = static_cast<float>(std::max(sourceRect.height() - 1, 1)) /
                     static_cast<float>(std::max(destinationRect.height() - 1, 1));
    const float g = 0.9f * std::max(sx, sy);
    return g < 1.0f ? 1.0f : g > 2.0f ? 2.0f : g;
}

// Entries are evenly spaced from distance 0 to the table's end, and buildTaps() looks them up by
// absolute distance. It scales by the table size less one, so the divisor 9999 and kTableSize have
// to change together. Kinds without a kernel get an empty table.
KernelTable ImageResampler::kernelTable(int kind, const Rect& sourceRect, const Rect& destinationRect) {
    KernelTable table;
    const int n = kTableSize;
    switch (kind) {
    case 1: {
        const float g = kernelWidth(sourceRect, destinationRect);
        table.resize(n);
        for (int i = 0; i < n; ++i) {
            const float x = 2.0f * static_cast<float>(i) / 9999.0f;
            // A triangle that reaches zero at distance g and is held there by min(). For g = 1.8,
            // distance 0.9 gives 0.5 / 1.8 = 0.278.
            table[i] = (1.0f - std::min(x, g) / g) / g;
        }
        break;
    }
    case 2:
        table.resize(n);
        for (int i = 0; i < n; ++i) {
            const double xd = 2.0 * i / 9999.0;
            const float x = static_cast<float>(xd);
            // Catmull-Rom cubic in two pieces that meet at zero: 1 at distance 0, 0.5625 at 0.5, 0
            // at 1, -0.0625 at 1.5 and 0 at 2.
            if (xd <= 1.0)
                table[i] = 1.5f * x * x * x - 2.5f * x * x + 1.0f;
            else if (xd <= 2.0)
                table[i] = -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
            else
                table[i] = 0.0f;
        }
        break;
    case 3:
    case 4: {
        const double g = kind == 3 ? kernelWidth(sourceRect, destinationRect) : 1.0;
        // Because this value is rounded, its sine is about -4e-10 instead of zero. That is the
        // small tail which kNegligibleWeight trims in buildTaps(), so change the two with each
        // other in mind.
        constexpr double kPi = 3.141592654;
        table.resize(n);
        for (int i = 0; i < n; ++i) {
            const double x = 4.0 * i / 9999.0;
            // Distances beyond g are held at t = 1, where the kernel has almost vanished. With g =
            // 1 and a fraction f of 0.25, only the taps at distances 0.25 and 0.75 stay live out
            // of eight.
            const double t = std::min(x, g) / g;
            // The quotient would be 0 / 0 at t = 0, so its limit of 1 is given directly.
            const double l =
                t == 0.0 ? 1.0 : 2.0 * stableSin(kPi * t) * stableSin(kPi * t / 2.0) / (kPi * kPi * t * t);
            table[i] = static_cast<float>(l) / static_cast<float>(g);
        }
        break;
    }
    default:
        break;
    }
    return table;
}

template <class T>
void ImageResampler::resampleWithTable(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                                       const Rect& destinationRect, int kind, const KernelTable& table) {
    // The table must be the one built for the same kind, since its reach has to match the number
    // of taps. Kinds 0 and 5 ignore it, and an unknown kind leaves the destination untouched.
    switch (kind) {
    case 0:
        resampleNearest(destination, source, sourceRect, destinationRect);
        break;
    case 1:
    case 2:
        resampleSeparable(destination, source, sourceRect, destinationRect, table);
        break;
    case 3:
    case 4:
        resampleSeparableWide(destination, source, sourceRect, destinationRect, table);
        break;
    case 5:
        resampleNearestIndexed(destination, source, sourceRect, destinationRect);
        break;
    default:
        break;
    }
}

template <class T>
void ImageResampler::resample(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                              const Rect& destinationRect, int kind) {
    resampleWithTable(destination, source, sourceRect, destinationRect, kind,
                      kernelTable(kind, sourceRect, destinationRect));
}

template <class T>
void ImageResampler::resampleInParts(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                                     const Rect& destinationRect, int kind, int partCount) {
    if (kind < 0 || kind >= kKindCount || destination.bounds().isEmpty())
        return;
    // Built once from the full rectangles and then only read, so the parts can share it without
    // locking.
    const KernelTable table = kernelTable(kind, sourceRect, destinationRect);
    // The lambda captures by reference, including the local table, so forEachPart() has to finish
    // all parts before it returns.
    ParallelParts::forEachPart(
        destination.bounds(),
        [&](const Rect& part) {
            Image<T> view(destination, part);
            // Each part passes on the full rectangles, not its own bounds, so a pixel maps to the
            // same source position however the destination is split.
            resampleWithTable(view, source, sourceRect, destinationRect, kind, table);
        },
        partCount);
}

// The template definitions live in a source file, so each sample type that other files use must be
// instantiated explicitly here.
#define LUSTRANE_RESAMPLER_INSTANTIATE(T)                                                                    \
    template void resampleNearest<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&);                  \
    template void resampleNearestIndexed<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&);           \
    template void resampleSeparable<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&,                 \
                                       const KernelTable&);                                                  \
    template void resampleSeparableWide<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&,             \
                                           const KernelTable&);                                              \
    template void ImageResampler::resample<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&, int);    \
    template void ImageResampler::resampleWithTable<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&, \
                                                       int, const KernelTable&);                             \
    template void ImageResampler::resampleInParts<T>(Image<T>&, const Image<T>&, const Rect&, const Rect&,   \
                                                     int, int);

LUSTRANE_RESAMPLER_INSTANTIATE(uchar)
LUSTRANE_RESAMPLER_INSTANTIATE(ushort)

#undef LUSTRANE_RESAMPLER_INSTANTIATE

} // namespace lustrane
