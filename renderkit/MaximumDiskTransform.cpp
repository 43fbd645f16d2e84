/*
 * Measures how far a shape's pixels lie from its edge, inside and outside, up to a limit for each
 * side. The mask is copied or widened into a 16-bit work image, the base transform reports a
 * signed distance per pixel to setDistance, and rounded distances are counted in two histograms.
 * While bands run in parallel each has its own counts, which are added up once all are done. The
 * measures are then read from the totals, so they must be asked for after the computation.
 */
#include "renderkit/MaximumDiskTransform.h"

#include "image/IndexRanges.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lustrane {
namespace ResolutionIndependence {

namespace {

// One bin per whole distance from 0 up to the rounded-up limit. Limit 3 gives 4 bins: a distance
// of 2.9 is below the limit but rounds to 3, which needs the last one. A negative limit still
// gives one bin.
std::size_t histogramSize(float limit) {
    return static_cast<std::size_t>(std::max(0.0f, std::ceil(limit))) + 1;
}

} // namespace

template <class T>
MaximumDiskTransform<T>::MaximumDiskTransform(float insideLimit, float outsideLimit)
    : m_insideLimit(insideLimit), m_outsideLimit(outsideLimit), m_insideHistogram(histogramSize(insideLimit), 0),
      m_outsideHistogram(histogramSize(outsideLimit), 0) {}

// Negative distances are inside the shape; zero and above are outside. Distances at or past their
// side's limit are not counted but passed to setFarInside or setFarOutside, and this also keeps
// the histogram index in range.
template <class T> void MaximumDiskTransform<T>::setDistance(const IntPoint& pixel, const Point&, float d) {
    std::vector<int>* insideHistogram = &m_insideHistogram;
    std::vector<int>* outsideHistogram = &m_outsideHistogram;
    int* insideCount = &m_insideCount;
    int* outsideCount = &m_outsideCount;
    // Band counts exist just during computeOnAllCores; otherwise the totals are updated directly.
    // The increments take no lock, so the rows of one band must stay on one thread at a time.
    if (!m_bandCounts.empty()) {
        Counts& c = m_bandCounts[static_cast<std::size_t>(
            m_rowBand[static_cast<std::size_t>(pixel.y - this->m_targetRect.top)])];
        insideHistogram = &c.inside;
        outsideHistogram = &c.outside;
        insideCount = &c.insideCount;
        outsideCount = &c.outsideCount;
    }
    if (d >= 0.0f) {
        if (d < m_outsideLimit) {
            // Rounds to the nearest bin, halves upward: 2.4 goes to bin 2 and 2.5 to bin 3.
            ++(*outsideHistogram)[static_cast<std::size_t>(std::floor(d + 0.5f))];
            ++*outsideCount;
        } else {
            setFarOutside(pixel);
        }
        return;
    }
    const float a = -d;
    if (a < m_insideLimit) {
        ++(*insideHistogram)[static_cast<std::size_t>(std::floor(a + 0.5f))];
        ++*insideCount;
    } else {
        setFarInside(pixel);
    }
}

// Needs initialize() first, since the target rectangle and its bands are read here.
template <class T>
void MaximumDiskTransform<T>::computeOnAllCores(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    const RectList bands = this->bands();
    const Rect& target = this->m_targetRect;
    m_bandCounts.assign(bands.size(), Counts());
    // Maps each row, counted from the target's top, to its band, so setDistance finds its counts
    // without a search.
    m_rowBand.assign(static_cast<std::size_t>(std::max(target.height(), 0)), 0);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        m_bandCounts[i].inside.assign(m_insideHistogram.size(), 0);
        m_bandCounts[i].outside.assign(m_outsideHistogram.size(), 0);
        for (std::int32_t y = bands[i].top; y < bands[i].bottom; ++y)
            m_rowBand[static_cast<std::size_t>(y - target.top)] = static_cast<std::int32_t>(i);
    }
    // Runs on every way out, also when compute() throws, so that later calls count into the totals
    // again. On a normal return it runs after the band counts have been added.
    struct Release {
        MaximumDiskTransform& t;
        ~Release() {
            t.m_bandCounts.clear();
            t.m_rowBand.clear();
            t.setConcurrentHooks(false);
        }
    } release{*this};
    this->setConcurrentHooks(true);
    this->compute(abortTester, sink);
    // Whole counts add up alike in any order.
    for (const Counts& c : m_bandCounts) {
        for (std::size_t k = 0; k < c.inside.size(); ++k)
            m_insideHistogram[k] += c.inside[k];
        for (std::size_t k = 0; k < c.outside.size(); ++k)
            m_outsideHistogram[k] += c.outside[k];
        m_insideCount += c.insideCount;
        m_outsideCount += c.outsideCount;
    }
}

// Counts {3, 0, 2, 0} with count 5 give running sums 3, 3, 5, so the result is 2. With nothing
// counted the target is 0 and the first bin already meets it, giving 0.
template <class T> float MaximumDiskTransform<T>::histogramMeasure(const std::vector<int>& histogram, int count) {
    // The first index where the running sum reaches every counted pixel: the
    // largest rounded distance that occurred.
    const float target = std::floor(static_cast<float>(count) + 0.5f);
    long long sum = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        sum += histogram[i];
        if (static_cast<float>(sum) >= target)
            return static_cast<float>(i);
    }
    return static_cast<float>(histogram.size() - 1);
}

// The inside result is raised by a fifth, so 10 becomes 12; the outside result is returned as
// found.
template <class T> float MaximumDiskTransform<T>::insideMeasure() const {
    return histogramMeasure(m_insideHistogram, m_insideCount) * 1.2f;
}

template <class T> float MaximumDiskTransform<T>::outsideMeasure() const {
    return histogramMeasure(m_outsideHistogram, m_outsideCount);
}

// The member definitions are in this source file, so other sample types do not link; 8-bit masks
// are widened to ushort instead.
template class MaximumDiskTransform<ushort>;

namespace {

// fn(row) for every row of r, strips of rows on the thread pool.
template <class Fn> void forRowStrips(const Rect& r, const Fn& fn) {
    // The row range travels in the left and right of each Rect, not in top and bottom. fn runs on
    // several threads at once and must write to its own row alone.
    ParallelParts::forEachRect(splitIndexRange(r.top, r.bottom, ParallelParts::defaultPartCount()),
                               [&](const Rect& rows) {
                                   for (std::int32_t y = rows.left; y < rows.right; ++y)
                                       fn(y);
                               });
}

void measure(const SingleChannelImage<ushort>& work, const Rect& shapeBounds, float insideLimit, float outsideLimit,
             float& insideMeasure, float& outsideMeasure, const AbortTester& abortTester) {
    const float reach = std::max(insideLimit, outsideLimit);
    // Widened by the larger limit, rounded up, so pixels outside the shape but within reach are
    // searched: limits 2 and 2.5 add 3 pixels on each side.
    const Rect search = shapeBounds.inflated(static_cast<std::int32_t>(std::ceil(reach)));
    DummyProgressUpdateSink quiet;
    ProgressRange progress(&quiet, 0.0, 1.0);
    MaximumDiskTransform<ushort> transform(insideLimit, outsideLimit);
    transform.initialize(work, reach, search, 16384.0f);
    transform.computeOnAllCores(abortTester, &progress);
    insideMeasure = transform.insideMeasure();
    outsideMeasure = transform.outsideMeasure();
}

} // namespace

void maximumDiskTransform16(const SingleChannelImage<ushort>& mask, const Rect& shapeBounds, float insideLimit,
                            float outsideLimit, float& insideMeasure, float& outsideMeasure,
                            const AbortTester& abortTester) {
    SingleChannelImage<ushort> work(mask.bounds());
    // Set on the working copy, so the caller's mask and its own outside value stay untouched.
    work.outsideValue = 0;
    const Rect& r = mask.bounds();
    forRowStrips(r, [&](std::int32_t y) { std::copy(mask.rowPtr(y), mask.rowPtr(y) + r.width(), work.rowPtr(y)); });
    measure(work, shapeBounds, insideLimit, outsideLimit, insideMeasure, outsideMeasure, abortTester);
}

void maximumDiskTransform8(const SingleChannelImage<uchar>& mask, const Rect& shapeBounds, float insideLimit,
                           float outsideLimit, float& insideMeasure, float& outsideMeasure,
                           const AbortTester& abortTester) {
    SingleChannelImage<ushort> work(mask.bounds());
    work.outsideValue = 0;
    const Rect& r = mask.bounds();
    forRowStrips(r, [&](std::int32_t y) {
        const uchar* in = mask.rowPtr(y);
        ushort* out = work.rowPtr(y);
        // Maps 0..255 to 0..32768: 255 gives 32768, 128 gives 16448 and 127 gives 16320, so the
        // 16384 passed to initialize() falls between 127 and 128. The largest intermediate value,
        // 8355968, fits an unsigned 32-bit integer.
        for (std::int32_t i = 0; i < r.width(); ++i)
            out[i] = static_cast<ushort>((in[i] * 32768u + 128u) / 255u);
    });
    measure(work, shapeBounds, insideLimit, outsideLimit, insideMeasure, outsideMeasure, abortTester);
}

} // namespace ResolutionIndependence
} // namespace lustrane
