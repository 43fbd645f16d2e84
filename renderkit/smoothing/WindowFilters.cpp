#include "renderkit/smoothing/WindowFilters.h"

#include "image/ParallelParts.h"
#include "renderkit/progress/PartProgress.h"
#include "renderkit/progress/PassBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

// The field with r zero samples on every side, row-major with its own stride.
struct PaddedCopy {
    std::int32_t stride = 0;
    std::vector<float> samples;

    PaddedCopy(const SingleChannelImage<float>& field, std::int32_t r) {
        const std::int32_t w = field.width();
        stride = w + 2 * r;
        samples.assign(std::size_t(stride) * std::size_t(field.height() + 2 * r), 0.0f);
        for (std::int32_t y = 0; y < field.height(); ++y) {
            const float* src = field.rowPtr(field.bounds().top + y);
            std::copy(src, src + w, samples.begin() + std::ptrdiff_t(y + r) * stride + r);
        }
    }
    // The sample of field pixel (x, y), counted from the field's top-left corner.
    const float* at(std::int32_t x, std::int32_t y, std::int32_t r) const {
        return samples.data() + std::ptrdiff_t(y + r) * stride + (x + r);
    }
};

// Neighbouring pixels of a row filtered side by side: every lane takes its window's samples in the
// same order as a pixel on its own, so the sums and the pixels are the same.
constexpr std::int32_t kLanes = 16;

// One row's pixels from centre on, n of them; window sample v counts when Accept(centre, v).
// Not counted samples add +0, which changes no sum that starts at +0.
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
                const bool counted = accept(c[j], v);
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
            if (accept(c, v)) {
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
// The same loop in AVX2 lanes (no FMA: the sums stay plain additions).
template <class Accept>
__attribute__((target("avx2"))) void windowRowAvx2(const float* centre, float* out, std::int32_t n,
                                                   const std::ptrdiff_t* offsets, std::size_t taps,
                                                   const Accept& accept) {
    windowRowKernel(centre, out, n, offsets, taps, accept);
}
#endif

// Runs one window filter: Accept(centre, v) tells whether window sample v counts.
template <class Accept>
void windowMean(SingleChannelImage<float>& field, int size, const AbortTester& abortTester,
                ProgressUpdateSink* sink, Accept accept) {
    const std::int32_t w = field.width();
    const std::int32_t h = field.height();
    if (w <= 0 || h <= 0)
        return;
    const std::int32_t r = std::max(0, size / 2);
    const PaddedCopy copy(field, r);
    // Offsets of the window, row by row from (-r, -r), into the padded copy; built once per call.
    std::vector<std::ptrdiff_t> offsets;
    offsets.reserve(std::size_t(2 * r + 1) * std::size_t(2 * r + 1));
    for (std::int32_t dy = -r; dy <= r; ++dy)
        for (std::int32_t dx = -r; dx <= r; ++dx)
            offsets.push_back(std::ptrdiff_t(dy) * copy.stride + dx);
    field.fill(0.0f);
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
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

void similarNeighbourMean(SingleChannelImage<float>& field, int size, double threshold,
                          const AbortTester& abortTester, ProgressUpdateSink* sink) {
    windowMean(field, size, abortTester, sink,
               [threshold](double c, float v) { return v > 0.0f && std::fabs(c - double(v)) < threshold; });
}

void meanAboveThreshold(SingleChannelImage<float>& field, int size, double threshold,
                        const AbortTester& abortTester, ProgressUpdateSink* sink) {
    windowMean(field, size, abortTester, sink,
               [threshold](double, float v) { return double(v) > threshold; });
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
    const PaddedCopy copy(field, r);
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
