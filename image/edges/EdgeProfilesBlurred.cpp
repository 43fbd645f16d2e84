/*
 * Turns a mask into per-column profiles of its edge runs. A copy of the mask is blurred, carried
 * through the transform and labelled into runs; the pixels of each run are then projected from an
 * eye point onto the row under the run, and the profiles are optionally reduced by a scale.
 * Mapping has to come before scaling, which works on the arrays that mapping filled. The 8-bit and
 * 16-bit entry points share one template, which picks its helpers by pixel type.
 */
#include "image/edges/EdgeProfiles.h"

#include "image/BadAllocation.h"
#include "image/ProgressRange.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace lustrane {

namespace {

template <class T>
std::shared_ptr<SingleChannelImage<T>> transformMaskOf(const EdgeProfiles::Transform& t, const Rect& region,
                                                       const SingleChannelImage<T>& mask);
template <>
std::shared_ptr<SingleChannelImage<uchar>>
transformMaskOf(const EdgeProfiles::Transform& t, const Rect& region, const SingleChannelImage<uchar>& mask) {
    return transformMask8(t, region, mask);
}
template <>
std::shared_ptr<SingleChannelImage<ushort>> transformMaskOf(const EdgeProfiles::Transform& t,
                                                            const Rect& region,
                                                            const SingleChannelImage<ushort>& mask) {
    return transformMask16(t, region, mask);
}

// Overloaded on the pixel type so that the template makes one call for both depths; the two bodies
// must keep the same arguments, or the depths would be blurred differently.
VTResult gaussian(SingleChannelImage<uchar>& image, const AbortTester& abortTester) {
    // A render task already runs on the pool: blur on its own thread.
    return recursiveGaussianBlur8(image, 1.0, abortTester, false, nullptr, 0.0, 1.0, 1);
}
VTResult gaussian(SingleChannelImage<ushort>& image, const AbortTester& abortTester) {
    return recursiveGaussianBlur16(image, 1.0, abortTester, false, nullptr, 0.0, 1.0, 1);
}

void report(ProgressUpdateSink* sink, double v) {
    if (sink)
        sink->update(v);
}

// Offset from the centre column c at which the line from an eye at
// (c, y0 + p) through (x, y) meets the row y0.
double perspectiveOffset(double x, double y, double c, double y0, double p) {
    return (x - c) * p / ((y0 - y) + p);
}

// The ends are rounded separately, so the span need not be centred on 0: -40 and 37 give a middle
// of -1.5 and a half span of 38.5.
void setSpan(EdgeRun& run) {
    run.middle = (run.firstOffset + run.lastOffset) / 2;
    run.halfSpan = std::max(run.lastOffset - run.middle, run.middle - run.firstOffset);
}

} // namespace

void EdgeProfiles::mapRunProfiles(EdgeRun& run, double expansion, double length) {
    const std::int32_t w = run.bounds.width();
    try {
        run.columnProfile.assign(static_cast<std::size_t>(w), EdgeRun::kUnset);
        run.depthProfile.assign(static_cast<std::size_t>(w), EdgeRun::kUnset);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    run.middle = run.halfSpan = 0;
    // The eye moves closer as expansion grows: width 100, length 20 and expansion 10 give 50 * 20
    // / 10 = 100, so a pixel 50 right of the centre and 25 above y0 lands at 50 * 100 / 125 = 40.
    // With no expansion the eye is so far away that offsets stay practically x - c.
    const double p = expansion != 0 ? std::fabs(w * 0.5 * length) / expansion : 1e9;
    run.perspective = p;
    const double c = run.bounds.left + (w - 1) * 0.5;
    const double y0 = run.bounds.bottom;
    // Rounding inward keeps both ends within the projection of the two corner pixels; the strict
    // test below then drops pixels that land on or beyond an end.
    run.firstOffset = std::ceil(perspectiveOffset(run.leftX, run.leftY, c, y0, p));
    run.lastOffset = std::floor(perspectiveOffset(run.rightX, run.rightY, c, y0, p));
    for (const IntPoint& pt : run.points) {
        const double m = perspectiveOffset(pt.x, pt.y, c, y0, p);
        if (run.firstOffset < m && m < run.lastOffset) {
            const double column = m + c - run.bounds.left;
            recordDepth(run.columnProfile, column, pt.x);
            recordDepth(run.depthProfile, column, pt.y);
        }
    }
    setSpan(run);
    smoothProfile(run.depthProfile);
    smoothProfile(run.columnProfile);
}

// Order matters here: the new bounds give the width for resampling, and the offsets need the
// already reduced perspective and corners. Bounds round outward but corner columns inward, so at
// scale 2 a leftX of 5 becomes 3 and a rightX of 21 becomes 10.
void EdgeProfiles::scaleMappedRun(EdgeRun& run, double scale) {
    run.bounds = run.bounds.scaleDownOutward(scale);
    const std::int32_t w = run.bounds.width();
    resampleProfile(run.columnProfile, scale, w);
    resampleProfile(run.depthProfile, scale, w);
    run.perspective /= scale;
    run.leftX = static_cast<std::int32_t>(std::ceil(run.leftX / scale));
    run.leftY = static_cast<std::int32_t>(std::ceil(run.leftY / scale));
    run.rightX = static_cast<std::int32_t>(std::floor(run.rightX / scale));
    run.rightY = static_cast<std::int32_t>(std::floor(run.rightY / scale));
    const double c = run.bounds.left + (w - 1) * 0.5;
    const double y0 = run.bounds.bottom;
    const double p = run.perspective;
    run.firstOffset = std::ceil(perspectiveOffset(run.leftX, run.leftY, c, y0, p)) + 1;
    run.lastOffset = std::floor(perspectiveOffset(run.rightX, run.rightY, c, y0, p)) - 1;
    setSpan(run);
}

template <class T>
void EdgeProfiles::buildBlurred(std::int32_t* result, const AbortTester& abortTester,
                                ProgressUpdateSink* sink, const Rect& region,
                                const SingleChannelImage<T>& mask, double expansion, double lengthArgument,
                                bool lowerEdges, double scale, double slope) {
    built = true;
    length = std::ceil(lengthArgument);

    std::unique_ptr<SingleChannelImage<T>> blurred;
    try {
        blurred = std::make_unique<SingleChannelImage<T>>(mask.bounds());
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    blurred->outsideValue = mask.outsideValue;
    blurred->copyOverlapFrom(mask);
    // Blurring before the transform keeps its reach in mask pixels, whatever the transform does to
    // their size.
    throwOnRenderResult(gaussian(*blurred, abortTester));

    std::shared_ptr<SingleChannelImage<T>> working = transformMaskOf(transform, region, *blurred);
    blurred.reset();
    frame = working->bounds();
    abortTester.checkAbort();

    // Half scale: 127 for 8-bit, 16384 for 16-bit masks.
    const T threshold = static_cast<T>(SampleTraits<T>::full / 2);
    {
        ProgressRange labelRange(sink, 0.0, 0.5);
        std::int32_t labelResult = 0;
        labelEdgeRuns(&labelResult, *working, lowerEdges, threshold, slope, abortTester,
                      sink ? &labelRange : nullptr);
        throwOnRenderResult(labelResult);
    }
    if (result)
        *result = 0;
    if (runs.empty())
        return;

    // Sorted on full-size tops; scaling rounds tops down monotonically, so it cannot upset this
    // order. Runs with equal tops come in no fixed order, as std::sort is not stable.
    std::sort(runs.begin(), runs.end(),
              [](const EdgeRun& a, const EdgeRun& b) { return a.bounds.top < b.bounds.top; });
    report(sink, 0.5);

    for (EdgeRun& run : runs) {
        abortTester.checkAbort();
        mapRunProfiles(run, expansion, length);
    }
    if (scale > 1.0) {
        for (EdgeRun& run : runs) {
            abortTester.checkAbort();
            scaleMappedRun(run, scale);
        }
    }
    report(sink, 1.0);
    // Swapping with an empty vector gives the memory back, which clear() need not do;
    // mapRunProfiles was the last step here to read the points.
    for (EdgeRun& run : runs)
        std::vector<IntPoint>().swap(run.points);
}

void EdgeProfiles::buildBlurred8(std::int32_t* result, const AbortTester& abortTester,
                                 ProgressUpdateSink* sink, std::int32_t, const Rect& region,
                                 const SingleChannelImage<uchar>& mask, double expansion, double length,
                                 bool lowerEdges, double scale, double slope) {
    buildBlurred(result, abortTester, sink, region, mask, expansion, length, lowerEdges, scale, slope);
}

void EdgeProfiles::buildBlurred16(std::int32_t* result, const AbortTester& abortTester,
                                  ProgressUpdateSink* sink, std::int32_t, const Rect& region,
                                  const SingleChannelImage<ushort>& mask, double expansion, double length,
                                  bool lowerEdges, double scale, double slope) {
    buildBlurred(result, abortTester, sink, region, mask, expansion, length, lowerEdges, scale, slope);
}

} // namespace lustrane
