#include "renderkit/shading/MaximumDiskTransform.h"

#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "image/geometry/IndexRanges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>

namespace lustrane {
namespace ResolutionIndependence {

namespace {

std::size_t histogramSize(float limit) {
    return static_cast<std::size_t>(std::max(0.0f, std::ceil(limit))) + 1;
}

// The highest bin a distance below limit can reach.
std::size_t topBin(float limit) {
    if (!(limit > 0.0f))
        return 0;
    const float below = std::nextafter(limit, 0.0f);
    return std::min(static_cast<std::size_t>(std::floor(below + 0.5f)), histogramSize(limit) - 1);
}

// Thrown by a hook once both top bins are filled; ends every band.
struct TopBinsFilled {};

// fn(row) for every row of r, strips of rows on the thread pool.
template <class Fn> void forRowStrips(const Rect& r, const Fn& fn) {
    ParallelParts::forEachRect(splitIndexRange(r.top, r.bottom, ParallelParts::defaultPartCount()),
                               [&](const Rect& rows) {
                                   for (std::int32_t y = rows.left; y < rows.right; ++y)
                                       fn(y);
                               });
}

} // namespace

template <class T>
MaximumDiskTransform<T>::MaximumDiskTransform(float insideLimit, float outsideLimit)
    : m_insideLimit(insideLimit), m_outsideLimit(outsideLimit),
      m_insideHistogram(histogramSize(insideLimit), 0), m_outsideHistogram(histogramSize(outsideLimit), 0) {}

template <class T> void MaximumDiskTransform<T>::setDistance(const IntPoint& pixel, const Point&, float d) {
    std::vector<int>* insideHistogram = &m_insideHistogram;
    std::vector<int>* outsideHistogram = &m_outsideHistogram;
    if (!m_bandCounts.empty()) {
        Counts& c = m_bandCounts[static_cast<std::size_t>(
            m_rowBand[static_cast<std::size_t>(pixel.y - this->m_targetRect.top)])];
        insideHistogram = &c.inside;
        outsideHistogram = &c.outside;
    }
    if (d >= 0.0f) {
        if (d < m_outsideLimit) {
            const auto bin = static_cast<std::size_t>(std::floor(d + 0.5f));
            ++(*outsideHistogram)[bin];
            if (m_stopAtTop && bin == m_outsideTop)
                m_outsideTopFilled.store(true, std::memory_order_relaxed);
        } else {
            setFarOutside(pixel);
        }
    } else {
        const float a = -d;
        if (a < m_insideLimit) {
            const auto bin = static_cast<std::size_t>(std::floor(a + 0.5f));
            ++(*insideHistogram)[bin];
            if (m_stopAtTop && bin == m_insideTop)
                m_insideTopFilled.store(true, std::memory_order_relaxed);
        } else {
            setFarInside(pixel);
        }
    }
    if (m_stopAtTop && m_insideTopFilled.load(std::memory_order_relaxed) &&
        m_outsideTopFilled.load(std::memory_order_relaxed))
        throw TopBinsFilled();
}

template <class T> void MaximumDiskTransform<T>::allowEarlyStop(bool waitInside, bool waitOutside) {
    m_stopAtTop = true;
    m_waitInside = waitInside;
    m_waitOutside = waitOutside;
    // Top-bin pixels lie anywhere along the shape: bands spread over it find them sooner.
    this->setSpreadBands(true);
    m_insideTop = topBin(m_insideLimit);
    m_outsideTop = topBin(m_outsideLimit);
}

template <class T>
void MaximumDiskTransform<T>::computeOnAllCores(const AbortTester& abortTester, ProgressUpdateSink* sink) {
    const RectList bands = this->bands();
    const Rect& target = this->m_targetRect;
    m_bandCounts.assign(bands.size(), Counts());
    m_rowBand.assign(static_cast<std::size_t>(std::max(target.height(), 0)), 0);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        m_bandCounts[i].inside.assign(m_insideHistogram.size(), 0);
        m_bandCounts[i].outside.assign(m_outsideHistogram.size(), 0);
        for (std::int32_t y = bands[i].top; y < bands[i].bottom; ++y)
            m_rowBand[static_cast<std::size_t>(y - target.top)] = static_cast<std::int32_t>(i);
    }
    struct Release {
        MaximumDiskTransform& t;
        ~Release() {
            t.m_bandCounts.clear();
            t.m_rowBand.clear();
            t.setConcurrentHooks(false);
        }
    } release{*this};
    this->setConcurrentHooks(true);
    // A side not waited for counts as filled.
    m_insideTopFilled = !m_waitInside;
    m_outsideTopFilled = !m_waitOutside;
    try {
        this->compute(abortTester, sink);
    } catch (const TopBinsFilled&) {
        // Every band has ended; the top bins make the measures.
    }
    // Whole counts add up alike in any order.
    for (const Counts& c : m_bandCounts) {
        for (std::size_t k = 0; k < c.inside.size(); ++k)
            m_insideHistogram[k] += c.inside[k];
        for (std::size_t k = 0; k < c.outside.size(); ++k)
            m_outsideHistogram[k] += c.outside[k];
    }
}

template <class T> float MaximumDiskTransform<T>::histogramMeasure(const std::vector<int>& histogram) {
    // The largest rounded distance that occurred; 0 when none did.
    for (std::size_t i = histogram.size(); i-- > 0;)
        if (histogram[i] > 0)
            return static_cast<float>(i);
    return 0.0f;
}

template <class T> float MaximumDiskTransform<T>::insideMeasure() const {
    return histogramMeasure(m_insideHistogram) * 1.2f;
}

template <class T> float MaximumDiskTransform<T>::outsideMeasure() const {
    return histogramMeasure(m_outsideHistogram);
}

template class MaximumDiskTransform<ushort>;

namespace {

constexpr float kThreshold = 16384.0f;

// Two small patches of the search, one a little more than the inside limit
// into the shape from the first crossing of its middle row, one as far out of
// it, where most shapes that reach the limits have pixels in both top bins.
RectList probePatches(const SingleChannelImage<ushort>& work, const Rect& shapeBounds, const Rect& search,
                      float insideLimit, float outsideLimit) {
    const Rect row = Rect::intersected(shapeBounds, work.bounds());
    if (row.isEmpty())
        return {};
    const std::int32_t y = row.top + row.height() / 2;
    const ushort* p = work.rowPtr(y);
    const auto walk = static_cast<ushort>(kThreshold);
    std::int32_t x = row.left;
    while (x < row.right && !(walk < p[x - work.bounds().left]))
        ++x;
    if (x == row.right)
        return {};
    constexpr std::int32_t kBefore = 40, kAfter = 88, kHalfRows = 32;
    const auto in = static_cast<std::int32_t>(topBin(insideLimit));
    const auto out = static_cast<std::int32_t>(topBin(outsideLimit));
    RectList patches;
    for (const Rect& r : {Rect(x + in - kBefore, y - kHalfRows, x + in + kAfter, y + kHalfRows),
                          Rect(x - out - kAfter, y - kHalfRows, x - out + kBefore, y + kHalfRows)}) {
        const Rect clipped = Rect::intersected(r, search);
        if (!clipped.isEmpty())
            patches.push_back(clipped);
    }
    return patches;
}

// Which sides the patches find pixels in the top bins of. A pixel's distance
// does not depend on the target around it, so a full run that stops at the top
// bins would give the largest measures there too.
struct SidesFound {
    bool inside = false;
    bool outside = false;
};
SidesFound probeTopBins(const SingleChannelImage<ushort>& work, const RectList& patches, float insideLimit,
                        float outsideLimit, float reach, const AbortTester& abortTester) {
    const std::size_t insideTop = topBin(insideLimit), outsideTop = topBin(outsideLimit);
    std::atomic<bool> inside{false}, outside{false};
    ParallelParts::forEachRect(patches, [&](const Rect& patch) {
        DummyProgressUpdateSink quiet;
        ProgressRange progress(&quiet, 0.0, 1.0);
        MaximumDiskTransform<ushort> probe(insideLimit, outsideLimit);
        probe.initialize(work, reach, patch, kThreshold);
        probe.computeOnAllCores(abortTester, &progress);
        if (probe.insideHistogram()[insideTop] > 0)
            inside = true;
        if (probe.outsideHistogram()[outsideTop] > 0)
            outside = true;
    });
    return SidesFound{inside, outside};
}

// The box of the samples above `below` in rows [top, bottom).
Rect boxAbove(const SingleChannelImage<ushort>& work, std::int32_t top, std::int32_t bottom, ushort below) {
    const Rect& r = work.bounds();
    Rect box;
    for (std::int32_t y = top; y < bottom; ++y) {
        const ushort* p = work.rowPtr(y);
        std::int32_t first = 0;
        while (first < r.width() && p[first] <= below)
            ++first;
        if (first == r.width())
            continue;
        std::int32_t last = r.width();
        while (p[last - 1] <= below)
            --last;
        box = Rect::united(box, Rect(r.left + first, y, r.left + last, y + 1));
    }
    return box;
}

// The box of the samples that may lie inside the shape; every sample beyond it
// is below the threshold, the mask's outside value too.
Rect insideBox(const SingleChannelImage<ushort>& work) {
    constexpr ushort kBelow = 16000;
    const Rect& r = work.bounds();
    std::mutex joined;
    Rect box;
    const RectList parts = splitIndexRange(r.top, r.bottom, ParallelParts::defaultPartCount());
    ParallelParts::forEachRect(parts, [&](const Rect& rows) {
        const Rect own = boxAbove(work, rows.left, rows.right, kBelow);
        const std::lock_guard<std::mutex> lock(joined);
        box = Rect::united(box, own);
    });
    return box;
}

// The inside measure from the pixels deep in the shape only. From every inside
// pixel a straight line to the box's edge crosses the contour, so a pixel
// within top - kDeepMargin of that edge lies no further from the contour and
// counts no higher than bin top - kDeepMargin: when the deep pixels reach bin
// top - 2, as a shape with pixels beyond the limit always does, their highest
// bin is the shape's. A shape with straight edges may leave the top bin empty,
// and without this its measure would walk every pixel of the search. False
// when the deep pixels cannot tell.
constexpr std::int32_t kDeepMargin = 4;
bool deepInsideMeasure(const SingleChannelImage<ushort>& work, const Rect& search, float insideLimit,
                       float reach, float& insideMeasure, const AbortTester& abortTester) {
    const auto top = static_cast<std::int32_t>(topBin(insideLimit));
    if (top <= kDeepMargin + 2 || !(work.outsideValue < kThreshold))
        return false;
    const Rect deep = insideBox(work).inflated(kDeepMargin - top).intersected(search);
    if (deep.isEmpty())
        return false;
    DummyProgressUpdateSink quiet;
    ProgressRange progress(&quiet, 0.0, 1.0);
    MaximumDiskTransform<ushort> transform(insideLimit, 0.0f);
    transform.initialize(work, reach, deep, kThreshold);
    transform.allowEarlyStop(true, false);
    transform.computeOnAllCores(abortTester, &progress);
    const float highest = MaximumDiskTransform<ushort>::histogramMeasure(transform.insideHistogram());
    if (highest < static_cast<float>(top - 2))
        return false;
    insideMeasure = transform.insideMeasure();
    return true;
}

void measure(const SingleChannelImage<ushort>& work, const Rect& shapeBounds, float insideLimit,
             float outsideLimit, float& insideMeasure, float& outsideMeasure, const AbortTester& abortTester,
             MeasuredSides sides) {
    const float reach = std::max(insideLimit, outsideLimit);
    const Rect search = shapeBounds.inflated(static_cast<std::int32_t>(std::ceil(reach)));
    const RectList patches = probePatches(work, shapeBounds, search, insideLimit, outsideLimit);
    const SidesFound found = probeTopBins(work, patches, insideLimit, outsideLimit, reach, abortTester);
    float largestInside = 0, largestOutside = 0;
    largestMeasures(insideLimit, outsideLimit, largestInside, largestOutside);
    bool inside = sides != MeasuredSides::kOutside, outside = sides != MeasuredSides::kInside;
    if (inside && found.inside) {
        insideMeasure = largestInside;
        inside = false;
    }
    if (outside && found.outside) {
        outsideMeasure = largestOutside;
        outside = false;
    }
    if (inside && deepInsideMeasure(work, search, insideLimit, reach, insideMeasure, abortTester))
        inside = false;
    if (!inside && !outside)
        return;
    // Every pixel of the search, each side counted only when it is still wanted.
    DummyProgressUpdateSink quiet;
    ProgressRange progress(&quiet, 0.0, 1.0);
    MaximumDiskTransform<ushort> transform(inside ? insideLimit : 0.0f, outside ? outsideLimit : 0.0f);
    transform.initialize(work, reach, search, kThreshold);
    transform.allowEarlyStop(inside, outside);
    transform.computeOnAllCores(abortTester, &progress);
    if (inside)
        insideMeasure = transform.insideMeasure();
    if (outside)
        outsideMeasure = transform.outsideMeasure();
}

} // namespace

void maximumDiskTransform16(const SingleChannelImage<ushort>& mask, const Rect& shapeBounds,
                            float insideLimit, float outsideLimit, float& insideMeasure,
                            float& outsideMeasure, const AbortTester& abortTester, MeasuredSides sides) {
    // The transform copies what it reads of the mask.
    measure(mask, shapeBounds, insideLimit, outsideLimit, insideMeasure, outsideMeasure, abortTester, sides);
}

void largestMeasures(float insideLimit, float outsideLimit, float& insideMeasure, float& outsideMeasure) {
    insideMeasure = static_cast<float>(topBin(insideLimit)) * 1.2f;
    outsideMeasure = static_cast<float>(topBin(outsideLimit));
}

void maximumDiskTransform8(const SingleChannelImage<uchar>& mask, const Rect& shapeBounds, float insideLimit,
                           float outsideLimit, float& insideMeasure, float& outsideMeasure,
                           const AbortTester& abortTester, MeasuredSides sides) {
    SingleChannelImage<ushort> work(mask.bounds());
    work.outsideValue = 0;
    const Rect& r = mask.bounds();
    forRowStrips(r, [&](std::int32_t y) {
        const uchar* in = mask.rowPtr(y);
        ushort* out = work.rowPtr(y);
        for (std::int32_t i = 0; i < r.width(); ++i)
            out[i] = static_cast<ushort>((in[i] * 32768u + 128u) / 255u);
    });
    measure(work, shapeBounds, insideLimit, outsideLimit, insideMeasure, outsideMeasure, abortTester, sides);
}

} // namespace ResolutionIndependence
} // namespace lustrane
