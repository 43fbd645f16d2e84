/*
 * Turns a selection mask into a bevel height map in stages. The mask is widened to 16 bits,
 * rounded and smoothed; a distance transform turns it into a height up the bevel per pixel; the
 * top is blended with a blurred copy of itself; and a curve, applied by a separate call, maps the
 * distances to final heights. A render in parts can prepare the mask and measure the distances
 * once, then pass them back through preparedMask and sharedDistances to skip those stages. Both
 * are plain pointers, so their images must outlive the calls that read them.
 */
#include "renderkit/shading/BevelHeightMap.h"

#include "image/ParallelParts.h"
#include "image/blur/ResamplingGaussian.h"
#include "image/distance/DistanceTransform.h"
#include "image/geometry/IndexRanges.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/shading/MaximumDiskTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lustrane {

namespace {

// The unblurred top's blend of one distance d towards t × width.
inline void blendTop(float& d, float t, float width) {
    const float v = d / width;
    // The weight climbs quickly from the foot: v = 0 gives 0, v = 0.5 gives 0.85 and v = 1 gives
    // 1, so the foot stays sharp while the top follows t. For v within 0..1 the divisor stays
    // between -1.214 and -0.214 and cannot reach zero; the clamp takes up rounding at the ends.
    const float w = std::min(std::max(0.2602041f / ((1.0f - v) - 1.2142857f) + 1.2142857f, 0.0f), 1.0f);
    // With width 10, d = 5 and t = 0.4 this gives 5 + (4 - 5) × 0.85 = 4.15.
    d = d + (t * width - d) * w;
}

// The distance transform's callbacks turned into the height up the bevel;
// with blend set, also through the unblurred top's blend.
class BevelDistanceTransform : public DistanceTransform<ushort, float> {
public:
    BevelDistanceTransform(SingleChannelImage<float>& heightMap, bool inside, float width, bool blend)
        : m_heightMap(heightMap), m_inside(inside), m_width(width), m_blend(blend) {
        // The cached blends go through the same blendTop call that store makes for other pixels,
        // so a cached value equals a freshly computed one.
        blendTop(m_blendedFoot, m_blendedFoot / m_width, m_width);
        blendTop(m_blendedTop, m_blendedTop / m_width, m_width);
    }

    // The distance a is negative within the shape and grows outwards. Half a pixel is worked in on
    // either placement, and the result is a height between 0 and the width.
    void setDistance(const IntPoint& p, const Point&, float a) override {
        if (m_inside) {
            if (a >= 0.5f) {
                setFarOutside(p);
                return;
            }
            // At a = -3 the height is 3.5; at a = 0.5 it would be 0, which the test above has
            // already stored.
            write(p, 0.5f - a);
        } else {
            if (a < -0.5f) {
                setFarInside(p);
                return;
            }
            // Outside the shape the bevel falls away from the edge: with width 10, a = 2 gives
            // 7.5, and from a = 9.5 outwards the height is 0.
            write(p, m_width - a - 0.5f);
        }
    }
    void setFarInside(const IntPoint& p) override { store(p, m_width); }
    void setFarOutside(const IntPoint& p) override { store(p, 0.0f); }

private:
    // Distances deeper than the width flatten out at the top, and those past the foot at 0, so
    // blendTop receives heights from 0 to the width.
    void write(const IntPoint& p, float v) { store(p, v < 0.0f ? 0.0f : std::min(m_width, v)); }
    // Most pixels lie at the foot or the top, whose blends are made once.
    void store(const IntPoint& p, float d) {
        if (m_blend) {
            // Comparing bits rather than values keeps -0.0 apart from 0.0, so the cached blend
            // replaces only the exact input it was made from.
            if (sameBits(d, 0.0f))
                d = m_blendedFoot;
            else if (sameBits(d, m_width))
                d = m_blendedTop;
            else
                blendTop(d, d / m_width, m_width);
        }
        m_heightMap.at(p.x, p.y) = d;
    }
    static bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

    SingleChannelImage<float>& m_heightMap;
    bool m_inside;
    float m_width;
    bool m_blend;
    float m_blendedFoot = 0.0f;
    // Must stay declared after m_width: members are initialized in declaration order and this one
    // reads it.
    float m_blendedTop = m_width;
};

// Swallows progress for callers that have no sink to report to, so the code below can pass a sink
// on without testing for null.
class NullSink : public ProgressUpdateSink {
public:
    void update(double) override {}
};

ushort widen(uchar v) {
    // Full scale becomes 32768: 255 gives 32768, 128 gives 16448 and 0 gives 0. The two middle
    // values 127 (16320) and 128 thus fall on either side of the 16384 passed to the distance
    // transform.
    return static_cast<ushort>((v * 32768 + 128) / 255);
}
// 16-bit samples pass unchanged, so such masks are expected on the same scale, with 32768 as full.
ushort widen(ushort v) {
    return v;
}

// The mask as the distance transform reads it: widened to 16 bits, its corners
// rounded and its edge smoothed over the whole mask. The same for every part of
// a render, so callers may make it once (prepareBevelMask8/16).
// fn(first row, end row) over strips of rows on the thread pool.
template <class Fn> void forRowStrips(const Rect& r, const Fn& fn) {
    // The parts come as rectangles, but here left and right carry the first and end row, not
    // columns.
    ParallelParts::forEachRect(splitIndexRange(r.top, r.bottom, ParallelParts::defaultPartCount()),
                               [&](const Rect& rows) { fn(rows.left, rows.right); });
}

// The largest sample within radius along each line of a strip: a run of n samples step
// apart, read from in and written to out, by a queue of falling maxima.
void lineMaxima(const ushort* in, ushort* out, std::ptrdiff_t step, int n, int radius,
                std::vector<int>& queue) {
    // Each index is queued once, so n entries are enough and the cost does not grow with the
    // radius. in and out must be different memory, because the queue looks back at samples whose
    // output is already written.
    queue.resize(static_cast<std::size_t>(n));
    int head = 0, tail = 0, next = 0;
    for (int i = 0; i < n; ++i) {
        for (const int last = std::min(n - 1, i + radius); next <= last; ++next) {
            // A sample no larger than the newcomer can never be a maximum again, as the newcomer
            // stays in the window longer. Dropping it keeps the queued samples strictly falling,
            // with the largest at the head.
            while (tail > head && in[queue[tail - 1] * step] <= in[next * step])
                --tail;
            queue[tail++] = next;
        }
        // Drops maxima that have left the window. The newest index is at least i, so the queue
        // never runs empty. For samples 1 5 2 0 and radius 1 the output is 5 5 5 2.
        while (queue[head] < i - radius)
            ++head;
        out[i * step] = in[queue[head] * step];
    }
}

// The largest sample of image within a square of radius around each pixel.
std::unique_ptr<SingleChannelImage<ushort>> localMaxima(const SingleChannelImage<ushort>& image, int radius) {
    const Rect r = image.bounds();
    // The square's maximum is found in two passes, along rows into this image and then down its
    // columns, which gives the same result as searching the whole square.
    SingleChannelImage<ushort> rows(r);
    auto maxima = std::make_unique<SingleChannelImage<ushort>>(r);
    SingleChannelImage<ushort>& both = *maxima;
    forRowStrips(r, [&](std::int32_t top, std::int32_t bottom) {
        std::vector<int> queue;
        for (std::int32_t y = top; y < bottom; ++y)
            lineMaxima(image.rowPtr(y), rows.rowPtr(y), 1, r.width(), radius, queue);
    });
    // The distance in samples between vertical neighbours is taken from the image itself, as rows
    // may be stored further apart than their width.
    const std::ptrdiff_t step = rows.pixelPtr(r.left, r.top + 1) - rows.pixelPtr(r.left, r.top);
    ParallelParts::forEachRect(
        splitIndexRange(r.left, r.right, ParallelParts::defaultPartCount()), [&](const Rect& columns) {
            // Each strip has its own queue, since strips run at the same time.
            std::vector<int> queue;
            for (std::int32_t x = columns.left; x < columns.right; ++x)
                lineMaxima(rows.pixelPtr(x, r.top), both.pixelPtr(x, r.top), step, r.height(), radius, queue);
        });
    return maxima;
}

// Rounding and smoothing lower a part of the shape thinner than the blurs below the
// threshold, and the bevel would erase it. Where no pixel within reach of the blurs stays
// near full scale, the blurred mask is raised by the share it lost, never above the shape
// itself: a thin part keeps its outline and gets a lower bevel instead of none.
template <class S>
void keepThinParts(const SingleChannelImage<S>& mask, SingleChannelImage<ushort>& work, float sigma) {
    // The search reaches two sigmas, rounded up: sigma 2.5 looks 5 pixels each way.
    const int radius = static_cast<int>(std::ceil(2.0f * sigma));
    if (radius < 1 || work.bounds().isEmpty())
        return;
    // The maxima are a separate image made before work changes, so the rows below can be raised in
    // place and in any order.
    const std::unique_ptr<SingleChannelImage<ushort>> maxima = localMaxima(work, radius);
    const SingleChannelImage<ushort>& reach = *maxima;
    constexpr float kTarget = 0.95f * 32768.0f;
    const Rect r = work.bounds();
    forRowStrips(r, [&](std::int32_t top, std::int32_t bottom) {
        for (std::int32_t y = top; y < bottom; ++y) {
            const S* in = mask.rowPtr(y);
            const ushort* most = reach.rowPtr(y);
            ushort* out = work.rowPtr(y);
            for (std::int32_t x = 0; x < r.width(); ++x) {
                // A zero maximum means nothing is near, and skipping it also avoids dividing by
                // zero. A maximum of 95% of full scale or more marks a part thick enough to have
                // survived the blurs.
                if (most[x] == 0 || float(most[x]) >= kTarget)
                    continue;
                // With a local maximum of 12000, a pixel at 12000 rises to 31129 and one at 6000
                // to 15564, if the mask allows it.
                const float raised = std::min(float(widen(in[x])), float(out[x]) * kTarget / float(most[x]));
                // Where the mask is lower than the blurred value, as in the blur's spill outside
                // the shape, the blurred value stays: this step only raises.
                out[x] = std::max(out[x], static_cast<ushort>(raised));
            }
        }
    });
}

// Runs in a fixed order: widen, blur and cut back for the corners, blur for the edge, then restore
// thin parts. The last two steps compare with the untouched mask, so it must not share memory with
// the work image.
template <class S>
std::unique_ptr<SingleChannelImage<ushort>>
prepareMask(const BevelHeightMapSettings& settings, const SingleChannelImage<S>& mask,
            const AbortTester& abortTester, ProgressUpdateSink* progress,
            std::unique_ptr<SingleChannelImage<ushort>> into = nullptr) {
    const Rect maskRect = mask.bounds();
    auto blur16 = [&](const ResamplingGaussian& blur, SingleChannelImage<ushort>& image,
                      ProgressUpdateSink* sink, double from) {
        if (settings.blurScratch)
            resamplingGaussianBlur16(blur, image, abortTester, sink, from, 0.5, 0, *settings.blurScratch);
        else
            resamplingGaussianBlur16(blur, image, abortTester, sink, from, 0.5);
    };
    // Every pixel is written over by the widening below.
    auto work = into && into->bounds() == maskRect ? std::move(into)
                                                   : std::make_unique<SingleChannelImage<ushort>>(maskRect);
    // Set on both paths, because a reused image may bring another outside value with it.
    work->outsideValue = 0;
    forRowStrips(maskRect, [&](std::int32_t top, std::int32_t bottom) {
        for (std::int32_t y = top; y < bottom; ++y) {
            const S* in = mask.rowPtr(y);
            ushort* out = work->rowPtr(y);
            for (std::int32_t x = 0; x < maskRect.width(); ++x)
                out[x] = widen(in[x]);
        }
    });

    double start = 0.0;
    if (settings.cornerRadius > 0.0f) {
        ProgressSubRange range(progress, 0.0, 0.3);
        if (settings.cornerRadius >= 0.01f) {
            ResamplingGaussian blur;
            blur.setUp(settings.cornerRadius, settings.cornerRadius, maskRect, 0);
            blur16(blur, *work, &range, 0.0);
        }
        // The blur lowers convex corners and keeps the interior at full scale: the minimum
        // with the mask rounds the corners off.
        forRowStrips(maskRect, [&](std::int32_t top, std::int32_t bottom) {
            for (std::int32_t y = top; y < bottom; ++y) {
                const S* in = mask.rowPtr(y);
                ushort* out = work->rowPtr(y);
                for (std::int32_t x = 0; x < maskRect.width(); ++x)
                    out[x] = std::min(out[x], widen(in[x]));
            }
        });
        range.update(1.0);
        start = 0.3;
    }
    // Corner rounding brings edge smoothing with it: sigma is then at least 2.5, even with
    // edgeSmoothing at 0. Without rounding, edgeSmoothing 0.25 gives 1.0.
    if (settings.edgeSmoothing > 0.0f || settings.cornerRadius > 0.0f) {
        const float sigma =
            std::max(2.0f * settings.edgeSmoothing + 0.5f, settings.cornerRadius > 0.0f ? 2.5f : 0.0f);
        if (sigma >= 0.01f) {
            ResamplingGaussian blur;
            blur.setUp(sigma, sigma, maskRect, 0);
            blur16(blur, *work, progress, start);
        }
        // The wider of the two blurs sets the reach, as either can have thinned the part.
        keepThinParts(mask, *work, std::max(sigma, settings.cornerRadius));
    }
    return work;
}

// Must match the progress prepareMask ends on, since the distance transform's range starts here.
double preparedMaskProgress(const BevelHeightMapSettings& settings) {
    return settings.edgeSmoothing > 0.0f || settings.cornerRadius > 0.0f ? 0.5 : 0.0;
}

// Fills distances with the transform's heights, the bands on all cores: every
// hook writes its own pixel only, and every pixel gets one hook.
void measureDistances(const SingleChannelImage<ushort>& work, std::int32_t placement, float width,
                      SingleChannelImage<float>& distances, const AbortTester& abortTester,
                      ProgressUpdateSink* progress, bool blend = false,
                      std::shared_ptr<DistanceTransform<ushort, float>::ScratchStore> scratch = nullptr) {
    BevelDistanceTransform transform(distances, placement == BevelHeightMapSettings::kInside, width, blend);
    transform.setConcurrentHooks(true);
    transform.setScratchStore(std::move(scratch));
    // The 16384 is half of the full scale of 32768.
    transform.initialize(work, width, distances.bounds(), 16384.0f);
    transform.compute(abortTester, progress);
}

bool covers(const Rect& outer, const Rect& inner) {
    return Rect::intersected(outer, inner) == inner;
}

// The mask is read only when neither sharedDistances covers the target nor preparedMask is set, so
// the pointer may be null in those cases. Shared distances must be unsmoothed, as the top
// smoothing below runs on them too.
template <class S>
void buildHeightMap(const BevelHeightMapSettings& settings, const SingleChannelImage<S>* mask,
                    SingleChannelImage<float>& distances) {
    const AbortTester& abortTester = abortTesterOrNever(settings.abortTester);
    NullSink nothing;
    ProgressUpdateSink* progress = settings.progress ? settings.progress : &nothing;
    const float W = settings.width;

    const SingleChannelImage<float>* shared = settings.sharedDistances;
    if (shared && !distances.bounds().isEmpty() && covers(shared->bounds(), distances.bounds())) {
        // The transform's result at a pixel does not depend on the target around it.
        const Rect r = distances.bounds();
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(r.width());
        RowProgress rows(progress, 0.0, 0.75, r.height());
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            std::memcpy(distances.rowPtr(y), shared->pixelPtr(r.left, y), bytes);
            rows.rowDone();
        }
    } else {
        // Keeps a mask made here alive until the transform has read it; work only points at it or
        // at the caller's.
        std::unique_ptr<SingleChannelImage<ushort>> own;
        const SingleChannelImage<ushort>* work = settings.preparedMask;
        if (!work) {
            own = prepareMask(settings, *mask, abortTester, progress);
            work = own.get();
        }
        ProgressSubRange range(progress, preparedMaskProgress(settings), 0.75);
        measureDistances(*work, settings.placement, W, distances, abortTester, &range);
    }
    smoothBevelTop(distances, W, settings.topSmoothing, abortTester, progress, 0.75, 1.0);
}

void applyCurve(BevelHeightMapSettings& settings, float& heightScale,
                const SingleChannelImage<float>& distances, SingleChannelImage<float>& heights) {
    const float W = settings.width;
    // Written before any pixel, so the caller gets it even for an empty map. Depth 0.5 and width
    // 10 give 6.
    heightScale = (settings.depth + 0.1f) * W;
    const Rect r = heights.bounds();
    const bool inside = r.isEmpty() || covers(distances.bounds(), r);
    // Most of a map is the foot or the top, one distance over long runs: the
    // last height is kept for the next equal distance.
    float lastDistance = 0.0f, lastHeight = 0.0f;
    // Without this flag a first pixel at distance 0 would match the initial lastDistance and take
    // a height never computed.
    bool last = false;
    auto heightOf = [&](float d) {
        if (!(last && d == lastDistance)) {
            // The curve runs downwards: it is read at 1 for the foot and at 0 for the top.
            lastHeight = settings.curve.valueAt(1.0f - d / W) * heightScale;
            lastDistance = d;
            last = true;
        }
        return lastHeight;
    };
    RowProgress rows(settings.progress, 0.0, 1.0, r.height());
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        float* h = heights.rowPtr(y);
        // When the distances cover the target, rows are read by pointer; otherwise each pixel goes
        // through valueAt, as it may lie beyond them.
        if (inside) {
            const float* d = distances.pixelPtr(r.left, y);
            for (std::int32_t i = 0; i < r.width(); ++i)
                h[i] = heightOf(d[i]);
        } else {
            for (std::int32_t x = r.left; x < r.right; ++x)
                h[x - r.left] = heightOf(distances.valueAt(IntPoint{x, y}));
        }
        rows.rowDone();
    }
}

} // namespace

// Width 10 at smoothness 100 gives 10 + 11 + 1 = 22 pixels; at 20 or below the middle term
// vanishes and it gives 11.
int bevelOutsideMargin(float width, double smoothness) {
    const float g = std::clamp((static_cast<float>(smoothness) - 20.0f) / 80.0f, 0.0f, 1.0f);
    const double extra = static_cast<double>(0.35f * width * g) * 3.0;
    return static_cast<int>(std::ceil(width)) + static_cast<int>(std::ceil(extra)) + 1;
}

// A 100 by 20 shape limits a width of 12 to 8, and an extent of zero gives 0.
float maxBevelWidth(const Rect& shapeBounds, float width) {
    return std::min({width, 0.4f * float(shapeBounds.right - shapeBounds.left),
                     0.4f * float(shapeBounds.bottom - shapeBounds.top)});
}

Rect bevelHeightMapBounds(const BevelHeightMapSettings& settings) {
    const float m = float(resamplingGaussianMargin(settings.topSmoothing));
    const std::int32_t n = static_cast<std::int32_t>(std::ceil(m + settings.width + 2.0f));
    return settings.bounds.inflated(n);
}

void buildBevelHeightMap8(const BevelHeightMapSettings& settings, SingleChannelImage<float>& distances) {
    buildHeightMap(settings, settings.mask8, distances);
}

void buildBevelHeightMap16(const BevelHeightMapSettings& settings, SingleChannelImage<float>& distances) {
    buildHeightMap(settings, settings.mask16, distances);
}

// Needs mask8 set. An into with other bounds is discarded and a new image returned.
std::unique_ptr<SingleChannelImage<ushort>>
prepareBevelMask8(const BevelHeightMapSettings& settings, std::unique_ptr<SingleChannelImage<ushort>> into) {
    NullSink nothing;
    return prepareMask(settings, *settings.mask8, abortTesterOrNever(settings.abortTester), &nothing,
                       std::move(into));
}

std::unique_ptr<SingleChannelImage<ushort>>
prepareBevelMask16(const BevelHeightMapSettings& settings, std::unique_ptr<SingleChannelImage<ushort>> into) {
    NullSink nothing;
    return prepareMask(settings, *settings.mask16, abortTesterOrNever(settings.abortTester), &nothing,
                       std::move(into));
}

std::unique_ptr<SingleChannelImage<float>> measureBevelDistances(const BevelHeightMapSettings& settings) {
    return measureBevelDistances(settings, bevelHeightMapBounds(settings));
}

// Smooths over the grown bounds, so the top blur has its margin around settings.bounds.
std::unique_ptr<SingleChannelImage<float>>
measureSmoothedBevelDistances(const BevelHeightMapSettings& settings) {
    std::unique_ptr<SingleChannelImage<float>> distances = measureBevelDistances(settings);
    ResolutionIndependence::DummyProgressUpdateSink quiet;
    smoothBevelTop(*distances, settings.width, settings.topSmoothing,
                   abortTesterOrNever(settings.abortTester), &quiet, 0.0, 1.0);
    return distances;
}

namespace {
// Reads preparedMask without making one, so it must be set, and distances must not be null.
std::unique_ptr<SingleChannelImage<float>>
measureDistancesOver(const BevelHeightMapSettings& settings,
                     std::unique_ptr<SingleChannelImage<float>> distances, bool blend) {
    NullSink nothing;
    distances->outsideValue = 0;
    measureDistances(*settings.preparedMask, settings.placement, settings.width, *distances,
                     abortTesterOrNever(settings.abortTester), &nothing, blend, settings.distanceScratch);
    return distances;
}
} // namespace

std::unique_ptr<SingleChannelImage<float>> measureBevelDistances(const BevelHeightMapSettings& settings,
                                                                 const Rect& target) {
    return measureDistancesOver(settings, std::make_unique<SingleChannelImage<float>>(target), false);
}

std::unique_ptr<SingleChannelImage<float>>
measureUnblurredBevelDistances(const BevelHeightMapSettings& settings, const Rect& target) {
    return measureUnblurredBevelDistances(settings, std::make_unique<SingleChannelImage<float>>(target));
}

// Does the blend inside the transform's hooks with the same arithmetic as smoothBevelTop's
// unblurred branch; a change to one must be made to the other.
std::unique_ptr<SingleChannelImage<float>>
measureUnblurredBevelDistances(const BevelHeightMapSettings& settings,
                               std::unique_ptr<SingleChannelImage<float>> into) {
    return measureDistancesOver(settings, std::move(into), true);
}

void applyBevelCurve8(BevelHeightMapSettings& settings, float& heightScale,
                      const SingleChannelImage<float>& distances, SingleChannelImage<float>& heights) {
    applyCurve(settings, heightScale, distances, heights);
}

void applyBevelCurve16(BevelHeightMapSettings& settings, float& heightScale,
                       const SingleChannelImage<float>& distances, SingleChannelImage<float>& heights) {
    applyCurve(settings, heightScale, distances, heights);
}

// The blur takes the first 30% of the progress range: 0.75 to 1.0 splits at 0.825.
void smoothBevelTop(SingleChannelImage<float>& distances, float width, float sigma,
                    const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to) {
    const Rect r = distances.bounds();
    const double split = from + (to - from) * 0.3;
    auto blend = [width](float& d, float t) { blendTop(d, t, width); };
    if (sigma < 0.01f) {
        // Unblurred, the top is the distance over the width, pixel by pixel.
        RowProgress rows(progress, split, to, r.height());
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            float* d = distances.rowPtr(y);
            for (std::int32_t x = 0; x < r.width(); ++x)
                blend(d[x], d[x] / width);
            rows.rowDone();
        }
        return;
    }
    // A render's whole map is large: its rows on all threads.
    SingleChannelImage<float> top(r);
    forRowStrips(r, [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t y = first; y < end; ++y) {
            const float* d = distances.rowPtr(y);
            float* t = top.rowPtr(y);
            for (std::int32_t x = 0; x < r.width(); ++x)
                t[x] = d[x] / width;
        }
    });
    ResamplingGaussian blur;
    blur.setUp(sigma, sigma, r, 0);
    resamplingGaussianBlur(blur, top, abortTester, progress, from, split);
    // The distances have only been read so far, so an abort here leaves them unchanged.
    abortTester.checkAbort();
    forRowStrips(r, [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t y = first; y < end; ++y) {
            float* d = distances.rowPtr(y);
            const float* t = top.rowPtr(y);
            for (std::int32_t x = 0; x < r.width(); ++x)
                blend(d[x], t[x]);
        }
    });
    if (progress)
        progress->update(to);
}

} // namespace lustrane
