#include "renderkit/smoothing/WindowFilters.h"

#include "image/ParallelParts.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/progress/PartProgress.h"
#include "renderkit/progress/PassBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lustrane {

namespace {

// The field with r zero samples on every side, row-major with its own stride, in scratch.
struct PaddedCopy {
    std::int32_t stride = 0;
    const float* samples = nullptr;

    PaddedCopy(const SingleChannelImage<float>& field, std::int32_t r, WindowScratch& scratch) {
        const std::int32_t w = field.width();
        const std::int32_t rows = field.height() + 2 * r;
        stride = w + 2 * r;
        float* const s = scratch.reserve(stride, rows);
        samples = s;
        // Each sample written once, in strips over the pool: a fresh allocation faults in on
        // every thread at once.
        ParallelParts::forEachRect(passBands(Rect(0, 0, 1, rows), true), [&](const Rect& band) {
            for (std::int32_t y = band.top; y < band.bottom; ++y)
                copyRow(field, r, y, s + std::ptrdiff_t(y) * stride);
        });
    }
    // The sample of field pixel (x, y), counted from the field's top-left corner.
    const float* at(std::int32_t x, std::int32_t y, std::int32_t r) const {
        return samples + std::ptrdiff_t(y + r) * stride + (x + r);
    }

private:
    // Padded row y: zeros above and below the field, the field's row between zeros within it.
    void copyRow(const SingleChannelImage<float>& field, std::int32_t r, std::int32_t y, float* out) const {
        const std::int32_t w = field.width();
        if (y < r || y >= field.height() + r) {
            std::fill(out, out + stride, 0.0f);
            return;
        }
        const float* src = field.rowPtr(field.bounds().top + y - r);
        std::fill(out, out + r, 0.0f);
        std::copy(src, src + w, out + r);
        std::fill(out + r + w, out + stride, 0.0f);
    }
};

// Neighbouring pixels of a row filtered side by side: every lane takes its window's samples in the
// same order as a pixel on its own, so the sums and the pixels are the same.
constexpr std::int32_t kLanes = 16;

// A window sample's test: exact(centre, v) is the rule, in double. Where the vector lanes test in
// float, fast agrees with the rule whenever unsure is false, and a block of lanes where any sample
// is unsure is taken again by the rule.
//
// The centre's distance from a sample: rounding to float is monotonic and the threshold is a
// float, so a float difference below (above) it is one below (above) it in double as well; only a
// float difference equal to it can go either way.
struct SimilarNeighbour {
    double threshold;
    float floatThreshold;
    bool floatExact;

    explicit SimilarNeighbour(double t)
        : threshold(t), floatThreshold(float(t)), floatExact(double(float(t)) == t) {}
    bool exact(double c, float v) const { return v > 0.0f && std::fabs(c - double(v)) < threshold; }
};

// A sample above the threshold: the same test in float when the threshold is a float.
struct AboveThreshold {
    double threshold;
    float floatThreshold;
    bool floatExact;

    explicit AboveThreshold(double t)
        : threshold(t), floatThreshold(float(t)), floatExact(double(float(t)) == t) {}
    bool exact(double, float v) const { return double(v) > threshold; }
};

// The pixels [0, n) from centre on by the rule; not counted samples add +0, which changes no sum
// that starts at +0.
template <class Accept>
__attribute__((always_inline)) inline void windowRowKernel(const float* centre, float* out, std::int32_t n,
                                                           const std::ptrdiff_t* offsets, std::size_t taps,
                                                           const Accept& accept) {
    std::int32_t x = 0;
    for (; x + kLanes <= n; x += kLanes) {
        double c[kLanes];
        float sum[kLanes];
        int count[kLanes];
        for (std::int32_t j = 0; j < kLanes; ++j) {
            c[j] = centre[x + j];
            sum[j] = 0.0f;
            count[j] = 0;
        }
        for (std::size_t k = 0; k < taps; ++k) {
            const float* p = centre + x + offsets[k];
            for (std::int32_t j = 0; j < kLanes; ++j) {
                const float v = p[j];
                const bool counted = accept.exact(c[j], v);
                sum[j] += counted ? v : 0.0f;
                count[j] += counted ? 1 : 0;
            }
        }
        for (std::int32_t j = 0; j < kLanes; ++j)
            out[x + j] = count[j] > 0 ? sum[j] / float(count[j]) : 0.0f;
    }
    for (; x < n; ++x) {
        const double c = centre[x];
        float sum = 0.0f;
        int count = 0;
        for (std::size_t k = 0; k < taps; ++k) {
            const float v = centre[x + offsets[k]];
            if (accept.exact(c, v)) {
                sum += v;
                ++count;
            }
        }
        out[x] = count > 0 ? sum / float(count) : 0.0f;
    }
}

template <class Accept>
void windowRow(const float* centre, float* out, std::int32_t n, const std::ptrdiff_t* offsets,
               std::size_t taps, const Accept& accept) {
    windowRowKernel(centre, out, n, offsets, taps, accept);
}

#if defined(__x86_64__)
// The tests in eight float lanes: the lanes that count, and those the float test cannot decide.
struct Lanes {
    __m256 counted, unsure;
};

__attribute__((target("avx2"))) inline Lanes testLanes(const SimilarNeighbour& a, __m256 c, __m256 v) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 t = _mm256_set1_ps(a.floatThreshold);
    const __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256 d = _mm256_and_ps(_mm256_sub_ps(c, v), magnitude);
    const __m256 unsure = a.floatExact ? _mm256_and_ps(positive, _mm256_cmp_ps(d, t, _CMP_EQ_OQ))
                                       : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    return {_mm256_and_ps(positive, _mm256_cmp_ps(d, t, _CMP_LT_OQ)), unsure};
}

__attribute__((target("avx2"))) inline Lanes testLanes(const AboveThreshold& a, __m256, __m256 v) {
    const __m256 unsure = a.floatExact ? _mm256_setzero_ps() : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    return {_mm256_cmp_ps(v, _mm256_set1_ps(a.floatThreshold), _CMP_GT_OQ), unsure};
}

// The same pixels in AVX2 lanes (no FMA: the sums stay plain additions in the same order). A
// counted sample adds itself, another +0, as the rule does; a block with an unsure sample is
// taken again by the rule.
template <class Accept>
__attribute__((target("avx2"))) void windowRowAvx2(const float* centre, float* out, std::int32_t n,
                                                   const std::ptrdiff_t* offsets, std::size_t taps,
                                                   const Accept& accept) {
    std::int32_t x = 0;
    for (; x + kLanes <= n; x += kLanes) {
        const __m256 c0 = _mm256_loadu_ps(centre + x), c1 = _mm256_loadu_ps(centre + x + 8);
        __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps(), unsure = _mm256_setzero_ps();
        __m256i count0 = _mm256_setzero_si256(), count1 = _mm256_setzero_si256();
        for (std::size_t k = 0; k < taps; ++k) {
            const float* p = centre + x + offsets[k];
            const __m256 v0 = _mm256_loadu_ps(p), v1 = _mm256_loadu_ps(p + 8);
            const Lanes t0 = testLanes(accept, c0, v0), t1 = testLanes(accept, c1, v1);
            sum0 = _mm256_add_ps(sum0, _mm256_and_ps(v0, t0.counted));
            sum1 = _mm256_add_ps(sum1, _mm256_and_ps(v1, t1.counted));
            count0 = _mm256_sub_epi32(count0, _mm256_castps_si256(t0.counted));
            count1 = _mm256_sub_epi32(count1, _mm256_castps_si256(t1.counted));
            unsure = _mm256_or_ps(unsure, _mm256_or_ps(t0.unsure, t1.unsure));
        }
        if (!_mm256_testz_ps(unsure, unsure)) {
            windowRowKernel(centre + x, out + x, kLanes, offsets, taps, accept);
            continue;
        }
        const __m256i none = _mm256_setzero_si256();
        const __m256 mean0 = _mm256_div_ps(sum0, _mm256_cvtepi32_ps(count0));
        const __m256 mean1 = _mm256_div_ps(sum1, _mm256_cvtepi32_ps(count1));
        const __m256 some0 = _mm256_castsi256_ps(_mm256_cmpgt_epi32(count0, none));
        const __m256 some1 = _mm256_castsi256_ps(_mm256_cmpgt_epi32(count1, none));
        _mm256_storeu_ps(out + x, _mm256_and_ps(mean0, some0));
        _mm256_storeu_ps(out + x + 8, _mm256_and_ps(mean1, some1));
    }
    windowRowKernel(centre + x, out + x, n - x, offsets, taps, accept);
}

// The tests in sixteen float lanes, as testLanes does them in eight.
#define LUSTRANE_WINDOW_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
struct Lanes16 {
    __mmask16 counted, unsure;
};

LUSTRANE_WINDOW_AVX512 inline Lanes16 testLanes16(const SimilarNeighbour& a, __m512 c, __m512 v) {
    const __mmask16 positive = _mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ);
    const __m512 d = _mm512_castsi512_ps(
        _mm512_and_si512(_mm512_castps_si512(_mm512_sub_ps(c, v)), _mm512_set1_epi32(0x7fffffff)));
    const __m512 t = _mm512_set1_ps(a.floatThreshold);
    const __mmask16 unsure = a.floatExact ? _mm512_mask_cmp_ps_mask(positive, d, t, _CMP_EQ_OQ) : __mmask16(0xffff);
    return {_mm512_mask_cmp_ps_mask(positive, d, t, _CMP_LT_OQ), unsure};
}

LUSTRANE_WINDOW_AVX512 inline Lanes16 testLanes16(const AboveThreshold& a, __m512, __m512 v) {
    return {_mm512_cmp_ps_mask(v, _mm512_set1_ps(a.floatThreshold), _CMP_GT_OQ),
            a.floatExact ? __mmask16(0) : __mmask16(0xffff)};
}

// windowRowAvx2's pixels sixteen to a register: a sample that does not count leaves the sum as it
// is, which adding +0 to a sum of positive samples does too.
template <class Accept>
LUSTRANE_WINDOW_AVX512 void windowRowAvx512(const float* centre, float* out, std::int32_t n,
                                            const std::ptrdiff_t* offsets, std::size_t taps, const Accept& accept) {
    std::int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512 c = _mm512_loadu_ps(centre + x);
        __m512 sum = _mm512_setzero_ps();
        __m512i count = _mm512_setzero_si512();
        __mmask16 unsure = 0;
        const __m512i one = _mm512_set1_epi32(1);
        for (std::size_t k = 0; k < taps; ++k) {
            const __m512 v = _mm512_loadu_ps(centre + x + offsets[k]);
            const Lanes16 t = testLanes16(accept, c, v);
            sum = _mm512_mask_add_ps(sum, t.counted, sum, v);
            count = _mm512_mask_add_epi32(count, t.counted, count, one);
            unsure = static_cast<__mmask16>(unsure | t.unsure);
        }
        if (unsure) {
            windowRowKernel(centre + x, out + x, 16, offsets, taps, accept);
            continue;
        }
        const __mmask16 some = _mm512_cmpgt_epi32_mask(count, _mm512_setzero_si512());
        _mm512_storeu_ps(out + x, _mm512_maskz_div_ps(some, sum, _mm512_maskz_cvtepi32_ps(some, count)));
    }
    windowRowKernel(centre + x, out + x, n - x, offsets, taps, accept);
}
#undef LUSTRANE_WINDOW_AVX512
#endif

// Runs one window filter: accept tells whether a window sample counts.
template <class Accept>
void windowMean(SingleChannelImage<float>& field, int size, const AbortTester& abortTester,
                ProgressUpdateSink* sink, Accept accept, WindowScratch* scratch) {
    const std::int32_t w = field.width();
    const std::int32_t h = field.height();
    if (w <= 0 || h <= 0)
        return;
    const std::int32_t r = std::max(0, size / 2);
    WindowScratch own;
    const PaddedCopy copy(field, r, scratch ? *scratch : own);
    // Offsets of the window, row by row from (-r, -r), into the padded copy; built once per call.
    std::vector<std::ptrdiff_t> offsets;
    offsets.reserve(std::size_t(2 * r + 1) * std::size_t(2 * r + 1));
    for (std::int32_t dy = -r; dy <= r; ++dy)
        for (std::int32_t dx = -r; dx <= r; ++dx)
            offsets.push_back(std::ptrdiff_t(dy) * copy.stride + dx);
#if defined(__x86_64__)
    const bool avx2 = simd::allows(simd::CpuLevel::Avx2);
    const bool avx512 = simd::allows(simd::CpuLevel::Avx512);
#else
    constexpr bool avx2 = false;
#endif

    PartProgress progress(sink, 0.0, 1.0, h);
    ParallelParts::forEachRect(passBands(field.bounds(), true), [&](const Rect& part) {
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            abortTester.checkAbort();
            progress.step();
            float* out = field.rowPtr(y) + (part.left - field.bounds().left);
            const float* centre = copy.at(part.left - field.bounds().left, y - field.bounds().top, r);
#if defined(__x86_64__)
            if (avx512) {
                windowRowAvx512(centre, out, part.width(), offsets.data(), offsets.size(), accept);
                continue;
            }
            if (avx2) {
                windowRowAvx2(centre, out, part.width(), offsets.data(), offsets.size(), accept);
                continue;
            }
#endif
            windowRow(centre, out, part.width(), offsets.data(), offsets.size(), accept);
        }
    });
}

} // namespace

float* WindowScratch::reserve(std::int32_t stride, std::int32_t rows) {
    // Float rows need no padding, so the image's samples are one run of width × height.
    const auto size = [](const Rect& b) { return std::int64_t(b.width()) * b.height(); };
    const Rect wanted(0, 0, stride, rows);
    if (!m_samples || size(m_samples->bounds()) < size(wanted)) {
        m_samples.reset();
        m_samples = std::make_unique<SingleChannelImage<float>>(wanted);
    }
    return m_samples->rowPtr(0);
}

void similarNeighbourMean(SingleChannelImage<float>& field, int size, double threshold,
                          const AbortTester& abortTester, ProgressUpdateSink* sink, WindowScratch* scratch) {
    windowMean(field, size, abortTester, sink, SimilarNeighbour(threshold), scratch);
}

void meanAboveThreshold(SingleChannelImage<float>& field, int size, double threshold,
                        const AbortTester& abortTester, ProgressUpdateSink* sink, WindowScratch* scratch) {
    windowMean(field, size, abortTester, sink, AboveThreshold(threshold), scratch);
}

void horizontalBoxMean(SingleChannelImage<float>& field, int size, const AbortTester& abortTester,
                       ProgressUpdateSink* sink) {
    const std::int32_t w = field.width();
    const std::int32_t h = field.height();
    if (w <= 0 || h <= 0)
        return;
    // A size below 1 would divide by zero or a negative count; it means no smoothing.
    const std::int32_t divisor = std::max(1, size);
    const std::int32_t r = divisor / 2;
    WindowScratch scratch;
    const PaddedCopy copy(field, r, scratch);
    PartProgress progress(sink, 0.1, 1.0, w);
    // Columns are polled and reported in band order; the sums themselves run along the rows.
    ParallelParts::forEachRect(passBands(field.bounds(), false, 64), [&](const Rect& part) {
        for (std::int32_t x = part.left; x < part.right; ++x) {
            abortTester.checkAbort();
            progress.step();
        }
        const std::int32_t fx = part.left - field.bounds().left;
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            const float* s = copy.at(fx, y - field.bounds().top, r);
            float* out = field.rowPtr(y) + fx;
            for (std::int32_t x = 0, n = part.width(); x < n; ++x, ++s) {
                double sum = 0.0;
                for (std::int32_t d = -r; d <= r; ++d)
                    sum += s[d];
                out[x] = float(sum / divisor);
            }
        }
    });
}

} // namespace lustrane
