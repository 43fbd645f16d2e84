#include "renderkit/smoothing/VariableRadiusBlur.h"

#include "image/ParallelParts.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/progress/PartProgress.h"
#include "renderkit/progress/PassBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

// Columns the vertical pass carries at once, so that it walks rows of contiguous samples.
constexpr std::int32_t kColumnBatch = 16;

// The kernel of every inner row: level i holds L taps, of which the first used[i] count.
struct KernelLevels {
    std::int32_t length = 2;
    std::vector<double> taps;
    std::vector<std::int32_t> used;

    const double* level(std::int32_t i) const { return taps.data() + std::size_t(i) * std::size_t(length); }
};

KernelLevels makeLevels(std::int32_t levels, std::int32_t length, double startRadius, double endRadius,
                        int steps) {
    KernelLevels k;
    k.length = length;
    k.taps.assign(std::size_t(levels) * std::size_t(length), 0.0);
    k.used.assign(std::size_t(levels), length);
    for (std::int32_t i = 0; i < levels; ++i) {
        const double r = steps > 0 ? startRadius + (endRadius - startRadius) * i / steps : startRadius;
        double* t = k.taps.data() + std::size_t(i) * std::size_t(length);
        t[0] = 1.0;
        std::int32_t n = length;
        for (std::int32_t j = 1; j < length; ++j) {
            const double a = j * 2.0 / (r + 1.0);
            t[j] = stableExp(-(a * a));
            if (t[j] < 0.0001) {
                n = j;
                break;
            }
        }
        double sum = 0.0;
        for (std::int32_t j = 1; j < n; ++j)
            sum += t[j];
        const double h = t[0] + 2.0 * sum;
        for (std::int32_t j = 0; j < n; ++j)
            t[j] /= h;
        for (std::int32_t j = n; j < length; ++j)
            t[j] = 0.0;
        k.used[std::size_t(i)] = n;
    }
    return k;
}

template <class T> T storeSample(double v) {
    constexpr double kMax = SampleTraits<T>::full;
    const double c = std::min(std::max(v + 0.5, 0.0), kMax);
    return static_cast<T>(c);
}

// Marks, for every index of the padded line, where its run of equal samples ends.
void markRuns(const double* line, std::int32_t* runEnd, std::size_t size, std::int32_t offset) {
    auto last = static_cast<std::int32_t>(size) - 1 - offset;
    runEnd[size - 1] = last;
    for (std::size_t i = size - 1; i-- > 0;) {
        if (line[i] != line[i + 1])
            last = static_cast<std::int32_t>(i) - offset;
        runEnd[i] = last;
    }
}

// The horizontal sum of a window holding one value, formed as the general sum forms it.
struct UniformSum {
    double value = -1.0;
    double sum = 0.0;

    template <class T> T sample(double v, const double* k, std::int32_t n) {
        if (v != value) {
            value = v;
            sum = k[0] * v;
            for (std::int32_t t = 1; t < n; ++t)
                sum += k[t] * (v + v);
        }
        return storeSample<T>(sum);
    }
};

// Whether every row of a batch holds one value in its first cols columns.
bool sameAcross(const double* batch, std::int32_t rows, std::int32_t cols) {
    for (std::int32_t y = 0; y < rows; ++y, batch += kColumnBatch)
        for (std::int32_t i = 1; i < cols; ++i)
            if (batch[i] != batch[0])
                return false;
    return true;
}

bool allZero(const double* v) {
    for (std::int32_t i = 0; i < kColumnBatch; ++i)
        if (v[i] != 0.0)
            return false;
    return true;
}

template <class T>
void blurChannels(Image<T>& image, double startRadius, double endRadius, int steps,
                  const AbortTester& abortTester, ProgressUpdateSink* sink) {
    const Rect bounds = image.bounds();
    const std::int32_t width = bounds.width();
    const std::int32_t height = bounds.height();
    // Outside the blur's contract; a radius of nothing leaves the image as it is.
    if (!(startRadius > 0.0) || !std::isfinite(startRadius) || width <= 0 || height <= 0)
        return;
    if (!std::isfinite(endRadius))
        endRadius = startRadius;
    const auto h = static_cast<std::int32_t>(std::ceil(std::min(startRadius, double(1 << 20))));
    const std::int32_t length = std::max<std::int32_t>(h, 2);
    const std::int32_t innerTop = bounds.top + h;
    const std::int32_t innerBottom = std::max(innerTop, bounds.bottom - h);
    const KernelLevels kernels = makeLevels(innerBottom - innerTop, length, startRadius, endRadius, steps);

    const int channels = image.format.totalChannels;
    const std::int32_t pixelStride = image.pixelStride;
    const RectList rowBands = passBands(Rect(bounds.left, innerTop, bounds.right, innerBottom), true);
    const RectList columnBands = passBands(bounds, false, kColumnBatch);

    for (int c = 0; c < channels; ++c) {
        const double base = double(c) / channels;
        const double share = 0.5 / channels;
        PartProgress rowProgress(sink, base, base + share, height);
        ParallelParts::forEachRect(rowBands, [&](const Rect& band) {
            // Zero padding of L on both sides makes every tap valid; adding the zeros is exact.
            const std::size_t padded = std::size_t(width) + 2 * std::size_t(length);
            std::vector<double> line(padded, 0.0);
            double* in = line.data() + length;
            // runEnd[i]: the last index of the run of equal samples that starts at i, padding included.
            std::vector<std::int32_t> runEndLine(padded);
            const std::int32_t* runEnd = runEndLine.data() + length;
            std::vector<T> row(static_cast<std::size_t>(width));
            for (std::int32_t y = band.top; y < band.bottom; ++y) {
                abortTester.checkAbort();
                rowProgress.step();
                T* p = image.rowPtr(y) + c;
                for (std::int32_t x = 0; x < width; ++x)
                    in[x] = p[std::ptrdiff_t(x) * pixelStride];
                markRuns(line.data(), runEndLine.data(), padded, length);
                const double* k = kernels.level(y - innerTop);
                const std::int32_t n = kernels.used[std::size_t(y - innerTop)];
                // A window of one value sums exactly as any other window of that value, so it is
                // summed once per value in the same order and reused.
                UniformSum uniform;
                for (std::int32_t x = 0; x < width; ++x) {
                    if (runEnd[x - (n - 1)] >= x + (n - 1)) {
                        row[std::size_t(x)] = uniform.sample<T>(in[x], k, n);
                        continue;
                    }
                    double v = k[0] * in[x];
                    for (std::int32_t t = 1; t < n; ++t)
                        v += k[t] * (in[x - t] + in[x + t]);
                    row[std::size_t(x)] = storeSample<T>(v);
                }
                for (std::int32_t x = 0; x < width; ++x)
                    p[std::ptrdiff_t(x) * pixelStride] = row[std::size_t(x)];
            }
        });

        PartProgress columnProgress(sink, base + share, base + 2 * share, width);
        ParallelParts::forEachRect(columnBands, [&](const Rect& band) {
            std::vector<double> in(std::size_t(height) * kColumnBatch);
            std::vector<double> out(std::size_t(height) * kColumnBatch);
            for (std::int32_t x0 = band.left; x0 < band.right; x0 += kColumnBatch) {
                const std::int32_t cols = std::min(kColumnBatch, band.right - x0);
                for (std::int32_t i = 0; i < cols; ++i) {
                    abortTester.checkAbort();
                    columnProgress.step();
                }
                for (std::int32_t y = 0; y < height; ++y) {
                    const T* p =
                        image.rowPtr(bounds.top + y) + std::ptrdiff_t(x0 - bounds.left) * pixelStride + c;
                    double* d = in.data() + std::size_t(y) * kColumnBatch;
                    for (std::int32_t i = 0; i < cols; ++i)
                        d[i] = p[std::ptrdiff_t(i) * pixelStride];
                }
                std::fill(out.begin(), out.end(), 0.0);
                // Columns that hold the same samples in every row come out the same: the first
                // is spread alone, in the same order, and copied.
                const std::int32_t spread = sameAcross(in.data(), height, cols) ? 1 : kColumnBatch;
                // Each inner row spreads itself with its own kernel; rows within h of an end add
                // nothing. Every output sums its sources in row order, as a column at a time would.
                for (std::int32_t s = h; s < height - h && spread == 1; ++s) {
                    const double v = in[std::size_t(s) * kColumnBatch];
                    if (v == 0.0)
                        continue;
                    const double* k = kernels.level(s - h);
                    const std::int32_t n = kernels.used[std::size_t(s - h)];
                    double* o = out.data() + std::size_t(s) * kColumnBatch;
                    o[0] += k[0] * v;
                    for (std::int32_t t = 1; t < n; ++t) {
                        o[-std::ptrdiff_t(t) * kColumnBatch] += k[t] * v;
                        o[std::ptrdiff_t(t) * kColumnBatch] += k[t] * v;
                    }
                }
                for (std::int32_t s = h; s < height - h && spread > 1; ++s) {
                    const double* k = kernels.level(s - h);
                    const std::int32_t n = kernels.used[std::size_t(s - h)];
                    const double* v = in.data() + std::size_t(s) * kColumnBatch;
                    // A row of zeros would add exact zeros to every output: nothing changes without it.
                    if (allZero(v))
                        continue;
                    double* o = out.data() + std::size_t(s) * kColumnBatch;
                    for (std::int32_t i = 0; i < kColumnBatch; ++i)
                        o[i] += k[0] * v[i];
                    for (std::int32_t t = 1; t < n; ++t) {
                        double* up = o - std::ptrdiff_t(t) * kColumnBatch;
                        double* down = o + std::ptrdiff_t(t) * kColumnBatch;
                        const double kt = k[t];
                        for (std::int32_t i = 0; i < kColumnBatch; ++i) {
                            up[i] += kt * v[i];
                            down[i] += kt * v[i];
                        }
                    }
                }
                for (std::int32_t y = 0; y < height; ++y) {
                    T* p = image.rowPtr(bounds.top + y) + std::ptrdiff_t(x0 - bounds.left) * pixelStride + c;
                    const double* d = out.data() + std::size_t(y) * kColumnBatch;
                    for (std::int32_t i = 0; i < cols; ++i)
                        p[std::ptrdiff_t(i) * pixelStride] = storeSample<T>(d[spread == 1 ? 0 : i]);
                }
            }
        });
    }
}

} // namespace

void variableRadiusBlurImage8(Image<uchar>& image, double startRadius, double endRadius, int steps,
                              const AbortTester& abortTester, ProgressUpdateSink* sink) {
    blurChannels(image, startRadius, endRadius, steps, abortTester, sink);
}

void variableRadiusBlurImage16(Image<ushort>& image, double startRadius, double endRadius, int steps,
                               const AbortTester& abortTester, ProgressUpdateSink* sink) {
    blurChannels(image, startRadius, endRadius, steps, abortTester, sink);
}

void variableRadiusBlurMask8(SingleChannelImage<uchar>& image, double startRadius, double endRadius,
                             int steps, const AbortTester& abortTester, ProgressUpdateSink* sink) {
    blurChannels<uchar>(image, startRadius, endRadius, steps, abortTester, sink);
}

void variableRadiusBlurMask16(SingleChannelImage<ushort>& image, double startRadius, double endRadius,
                              int steps, const AbortTester& abortTester, ProgressUpdateSink* sink) {
    blurChannels<ushort>(image, startRadius, endRadius, steps, abortTester, sink);
}

} // namespace lustrane
