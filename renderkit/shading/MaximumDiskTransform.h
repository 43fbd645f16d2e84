#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/distance/DistanceTransform.h"
#include "image/geometry/Rect.h"

#include <atomic>
#include <type_traits>
#include <vector>

namespace lustrane {
namespace ResolutionIndependence {

// Measures a shape by histograms of its inside and outside distances, so that
// a size in percent can follow the shape instead of the image. No distance
// image is kept: only counters up to each limit.
template <class T> class MaximumDiskTransform : public DistanceTransform<T, float> {
public:
    using Point = typename DistanceTransform<T, float>::Point;

    MaximumDiskTransform(float insideLimit, float outsideLimit);

    void setDistance(const IntPoint& pixel, const Point& nearest, float signedDistance) override;
    void setFarInside(const IntPoint&) override {}
    void setFarOutside(const IntPoint&) override {}

    // compute with the transform's bands on all cores: every band counts into
    // its own histograms, added up at the end, so the counts are those of one
    // thread. Call after initialize. Throws as compute does.
    void computeOnAllCores(const AbortTester& abortTester, ProgressUpdateSink* sink);
    // Lets computeOnAllCores stop once the highest bin below each limit waited
    // for holds a pixel: the measures are then those of a full run, though the
    // counts are not.
    void allowEarlyStop(bool waitInside = true, bool waitOutside = true);

    // 1.2 × the largest rounded inside distance below the limit, whatever the
    // count: a float running sum would no longer tell 2^24 pixels apart.
    float insideMeasure() const;
    // The largest rounded outside distance below the limit.
    float outsideMeasure() const;

    // The highest filled bin of a histogram, 0 for an empty one.
    static float histogramMeasure(const std::vector<int>& histogram);

    const std::vector<int>& insideHistogram() const { return m_insideHistogram; }
    const std::vector<int>& outsideHistogram() const { return m_outsideHistogram; }

private:
    // One set of counters; a band's own on its own cache lines.
    struct alignas(64) Counts {
        std::vector<int> inside;
        std::vector<int> outside;
    };

    float m_insideLimit;
    float m_outsideLimit;
    std::vector<int> m_insideHistogram;
    std::vector<int> m_outsideHistogram;
    // While computeOnAllCores runs: the counters of every band, and the band of
    // every target row.
    std::vector<Counts> m_bandCounts;
    std::vector<std::int32_t> m_rowBand;
    // The early stop: the highest bins, and whether a band has filled them.
    bool m_stopAtTop = false;
    bool m_waitInside = true;
    bool m_waitOutside = true;
    std::size_t m_insideTop = 0;
    std::size_t m_outsideTop = 0;
    std::atomic<bool> m_insideTopFilled{false};
    std::atomic<bool> m_outsideTopFilled{false};
};

extern template class MaximumDiskTransform<ushort>;

// Progress nobody listens to.
class DummyProgressUpdateSink : public ProgressUpdateSink {
public:
    void update(double) override {}
};

// Which of the two measures a caller reads; the other keeps what the caller put there.
enum class MeasuredSides { kBoth, kInside, kOutside };

// The shape's inside and outside measures (see MaximumDiskTransform) within the
// limits, searched over the shape bounds grown by the larger limit. The mask is
// read, not changed. Throws BadAllocation (the measures keep what the caller
// put there) and passes RenderAbortException through.
void maximumDiskTransform16(const SingleChannelImage<ushort>& mask, const Rect& shapeBounds,
                            float insideLimit, float outsideLimit, float& insideMeasure,
                            float& outsideMeasure, const AbortTester& abortTester,
                            MeasuredSides sides = MeasuredSides::kBoth);
// The measures of a shape whose inside and outside distances both reach the
// highest bins below the limits, as most shapes larger than the limits do.
void largestMeasures(float insideLimit, float outsideLimit, float& insideMeasure, float& outsideMeasure);
// The same for an 8-bit mask, widened to the 16-bit scale first.
void maximumDiskTransform8(const SingleChannelImage<uchar>& mask, const Rect& shapeBounds, float insideLimit,
                           float outsideLimit, float& insideMeasure, float& outsideMeasure,
                           const AbortTester& abortTester, MeasuredSides sides = MeasuredSides::kBoth);
// By the mask's sample type, for code templated over it.
template <class T>
void maximumDiskTransform(const SingleChannelImage<T>& mask, const Rect& shapeBounds, float insideLimit,
                          float outsideLimit, float& insideMeasure, float& outsideMeasure,
                          const AbortTester& abortTester) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        maximumDiskTransform8(mask, shapeBounds, insideLimit, outsideLimit, insideMeasure, outsideMeasure,
                              abortTester);
    else
        maximumDiskTransform16(mask, shapeBounds, insideLimit, outsideLimit, insideMeasure, outsideMeasure,
                               abortTester);
}

// Both limits at once, picked by the mask's type.
inline void measureShape(const SingleChannelImage<uchar>& mask, const Rect& shapeBounds, float limit,
                         float& insideMeasure, float& outsideMeasure, const AbortTester& abortTester,
                         MeasuredSides sides = MeasuredSides::kBoth) {
    maximumDiskTransform8(mask, shapeBounds, limit, limit, insideMeasure, outsideMeasure, abortTester, sides);
}
inline void measureShape(const SingleChannelImage<ushort>& mask, const Rect& shapeBounds, float limit,
                         float& insideMeasure, float& outsideMeasure, const AbortTester& abortTester,
                         MeasuredSides sides = MeasuredSides::kBoth) {
    maximumDiskTransform16(mask, shapeBounds, limit, limit, insideMeasure, outsideMeasure, abortTester,
                           sides);
}

} // namespace ResolutionIndependence
} // namespace lustrane
