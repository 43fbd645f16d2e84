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

    PartProgress progress(sink, 0.0, 1.0, h);
    ParallelParts::forEachRect(passBands(field.bounds(), true), [&](const Rect& part) {
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            abortTester.checkAbort();
            progress.step();
            float* out = field.rowPtr(y) + (part.left - field.bounds().left);
            const float* centre = copy.at(part.left - field.bounds().left, y - field.bounds().top, r);
            for (std::int32_t x = 0, n = part.width(); x < n; ++x, ++centre) {
                const double c = *centre;
                float sum = 0.0f;
                int count = 0;
                for (const std::ptrdiff_t o : offsets) {
                    const float v = centre[o];
                    if (accept(c, v)) {
                        sum += v;
                        ++count;
                    }
                }
                out[x] = count > 0 ? sum / float(count) : 0.0f;
            }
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
