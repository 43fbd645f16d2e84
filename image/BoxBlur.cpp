/*
 * Blurs a one-channel image in place with a box average, done as two one-dimensional passes. The
 * first sums along the columns of the image into a temporary of the same bounds; the second sums
 * along the rows of the temporary back into the image, so it never reads a sample it has already
 * overwritten. Both public overloads run the same template.
 */
#include "image/BoxBlur.h"

#include "image/BadAllocation.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace lustrane {

namespace {

template <class T>
void boxBlurImpl(SingleChannelImage<T>& image, std::int32_t size, const AbortTester& abortTester,
                 ProgressUpdateSink* sink) {
    const Rect b = image.bounds();
    if (b.isEmpty() || size <= 0)
        return;
    // An odd size such as 5 gives h = 2 and a window from r − 2 to r + 2, five samples, which
    // matches the divisor.
    const std::int32_t h = size / 2;
    const std::int32_t w = b.width(), rows = b.height();
    std::unique_ptr<SingleChannelImage<T>> temp;
    try {
        temp = std::make_unique<SingleChannelImage<T>>(b);
    } catch (const std::bad_alloc&) {
        // The image has not been written yet, so a failed allocation leaves it unchanged.
        throw BadAllocation();
    }
    const std::int64_t outside = image.outsideValue;
    const std::ptrdiff_t srcStride = image.rowStride, tmpStride = temp->rowStride;

    // Vertical pass: rows beyond the image read its outside value.
    for (std::int32_t c = 0; c < w; ++c) {
        abortTester.checkAbort();
        if (sink)
            sink->update(0.5 * (static_cast<double>(c) / w));
        const T* src = image.data() + c;
        T* dst = temp->data() + c;
        for (std::int32_t r = 0; r < rows; ++r) {
            std::int64_t sum = 0;
            for (std::int32_t k = r - h; k <= r + h; ++k)
                sum += (k < 0 || k >= rows) ? outside : static_cast<std::int64_t>(src[k * srcStride]);
            // Integer division rounds down: samples 10, 10 and 12 with size 3 give 32 / 3 = 10.
            dst[r * tmpStride] = static_cast<T>(sum / size);
        }
    }
    // Horizontal pass: columns beyond the image count 0.
    for (std::int32_t c = 0; c < w; ++c) {
        // An abort in this pass leaves the columns left of c blurred and the others as they were.
        abortTester.checkAbort();
        if (sink)
            sink->update(0.5 + 0.5 * (static_cast<double>(c) / w));
        const std::int32_t from = std::max(c - h, 0), to = std::min(c + h, w - 1);
        for (std::int32_t r = 0; r < rows; ++r) {
            const T* row = temp->data() + r * tmpStride;
            std::int64_t sum = 0;
            for (std::int32_t k = from; k <= to; ++k)
                sum += row[k];
            image.data()[r * srcStride + c] = static_cast<T>(sum / size);
        }
    }
}

} // namespace

void boxBlur(SingleChannelImage<uchar>& image, std::int32_t size, const AbortTester& abortTester,
             ProgressUpdateSink* sink) {
    boxBlurImpl(image, size, abortTester, sink);
}

void boxBlur(SingleChannelImage<ushort>& image, std::int32_t size, const AbortTester& abortTester,
             ProgressUpdateSink* sink) {
    boxBlurImpl(image, size, abortTester, sink);
}

} // namespace lustrane
