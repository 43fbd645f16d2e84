/*
 * Blurs one channel in place with a square box, split into a vertical pass into a temporary image
 * and a horizontal pass back into the original. Strips of rows run in parallel within a pass, and
 * the second pass needs the finished rows of the first. The strips share only the progress
 * counters, which a mutex guards.
 */
#include "image/blur/BoxBlur.h"

#include "image/BadAllocation.h"
#include "image/ParallelParts.h"

#include <algorithm>
#include <memory>
#include <mutex>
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
    // Size 5 gives h = 2 and a window of c - 2 to c + 2.
    const std::int32_t h = size / 2;
    const std::int32_t w = b.width(), rows = b.height();
    std::unique_ptr<SingleChannelImage<T>> temp;
    try {
        temp = std::make_unique<SingleChannelImage<T>>(b);
    } catch (const std::bad_alloc&) {
        // Nothing has been written yet, so the image is unchanged when this is thrown.
        throw BadAllocation();
    }
    const std::int64_t outside = image.outsideValue;
    const std::ptrdiff_t srcStride = image.rowStride, tmpStride = temp->rowStride;
    // Whole sums of integers: the order they are added in changes nothing, so the passes run
    // along the rows (in strips on the pool), where the memory lies. Progress still counts the
    // columns of each pass, once each and in order, as the share of rows done passes them.
    const RectList strips = b.splitIntoStrips(std::min(4 * ParallelParts::defaultPartCount(), rows));
    std::mutex progressMutex;
    std::int32_t rowsDone = 0, columnsReported = 0;
    auto reportColumns = [&](double from, std::int32_t finishedRows) {
        if (!sink)
            return;
        // The lock also covers the sink call, so updates from different strips arrive one at a
        // time and in column order.
        std::lock_guard<std::mutex> lock(progressMutex);
        rowsDone += finishedRows;
        // With 10 rows and w = 100, three finished rows give 30, so columns 0 to 29 have been
        // reported. The minimum of 1 reports column 0 before a row is done.
        const std::int64_t target = std::max<std::int64_t>(1, std::int64_t(rowsDone) * w / rows);
        for (; columnsReported < target; ++columnsReported)
            sink->update(from + 0.5 * (static_cast<double>(columnsReported) / w));
    };
    // Resets the counters outside the lock, so it must run only while no strip is working.
    auto startPass = [&](double from) {
        rowsDone = 0;
        columnsReported = 0;
        reportColumns(from, 0);
    };

    // Vertical pass: rows beyond the image read its outside value.
    startPass(0.0);
    ParallelParts::forEachRect(strips, [&](const Rect& strip) {
        std::vector<std::int64_t> sums(static_cast<std::size_t>(w));
        for (std::int32_t r = strip.top - b.top; r < strip.bottom - b.top; ++r) {
            abortTester.checkAbort();
            // Each row is summed afresh, so a strip needs nothing from its neighbours.
            std::fill(sums.begin(), sums.end(), 0);
            for (std::int32_t k = r - h; k <= r + h; ++k) {
                if (k < 0 || k >= rows) {
                    for (std::int32_t c = 0; c < w; ++c)
                        sums[static_cast<std::size_t>(c)] += outside;
                    continue;
                }
                const T* src = image.data() + k * srcStride;
                for (std::int32_t c = 0; c < w; ++c)
                    sums[static_cast<std::size_t>(c)] += static_cast<std::int64_t>(src[c]);
            }
            T* dst = temp->data() + r * tmpStride;
            for (std::int32_t c = 0; c < w; ++c)
                dst[c] = static_cast<T>(sums[static_cast<std::size_t>(c)] / size);
            reportColumns(0.0, 1);
        }
    });
    // Horizontal pass: columns beyond the image count 0.
    startPass(0.5);
    ParallelParts::forEachRect(strips, [&](const Rect& strip) {
        for (std::int32_t r = strip.top - b.top; r < strip.bottom - b.top; ++r) {
            abortTester.checkAbort();
            // Reading from temp lets dst overwrite the image without disturbing later sums.
            const T* row = temp->data() + r * tmpStride;
            T* dst = image.data() + r * srcStride;
            for (std::int32_t c = 0; c < w; ++c) {
                // The window is cut at the edge but the divisor stays: for size 3 and a flat 90,
                // column 0 gets 180 / 3 = 60.
                const std::int32_t from = std::max(c - h, 0), to = std::min(c + h, w - 1);
                std::int64_t sum = 0;
                for (std::int32_t k = from; k <= to; ++k)
                    sum += row[k];
                dst[c] = static_cast<T>(sum / size);
            }
            reportColumns(0.5, 1);
        }
    });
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
