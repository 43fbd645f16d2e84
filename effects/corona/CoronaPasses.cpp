/*
 * Computes the corona as a field of intensities from 0 to 1 and turns it into pixels through a
 * colour table. CoronaShared::build runs once per render slot under a lock and prepares the table,
 * the noise and the scaled selection; when the corona radiates from the selection it also builds
 * one field per selected part. Otherwise CoronaCentreField::make builds a field for each tile
 * around a central point. Both routes start from a distance transform, choose a noise sample point
 * for each pixel, combine distance with noise, and blur last. compositeCorona then looks up each
 * intensity and lays the colour over or behind the picture.
 */
#include "effects/corona/CoronaPasses.h"

#include "effects/corona/CoronaDistanceTransform.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TileField.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "image/MaskComponents.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/math/StableMath.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/progress/PartProgress.h"
#include "renderkit/smoothing/WindowFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <immintrin.h>

namespace lustrane {

namespace {

// Used both as the sample value of full opacity and as the number of entries in the colour table.
template <class T> constexpr int kFull = SampleTraits<T>::full;

// Unit length, (1, 0) for a vector too short to have a direction.
void normalise(double& x, double& y) {
    // The threshold also keeps the divisions below from dividing by zero, as for a pixel lying
    // exactly on its edge point or on the centre.
    const double l = std::sqrt(x * x + y * y);
    if (l < 1e-10) {
        x = 1.0;
        y = 0.0;
        return;
    }
    x /= l;
    y /= l;
}

// rowFn(y) for every row of rect, in strips over the pool; rows are independent. More strips
// than threads, so that a thread the render shares with others does not hold up the rest.
template <class Fn> void forEachRowStrip(const Rect& rect, const Fn& rowFn) {
    // With 8 parts, a rectangle 1000 rows high gives 32 strips, and one 20 rows high gives 20. The
    // inner max keeps the count at 1 or more for an empty rectangle.
    ParallelParts::forEachRect(
        rect.splitIntoStrips(std::min(4 * ParallelParts::defaultPartCount(), std::max(rect.height(), 1))),
        [&](const Rect& strip) {
            for (std::int32_t y = strip.top; y < strip.bottom; ++y)
                rowFn(y);
        });
}

// image.fill(value) in strips over the pool: the fresh pages of a large field fault in on every
// thread at once rather than one after another.
template <class S> void fillInStrips(SingleChannelImage<S>& image, S value) {
    const Rect& b = image.bounds();
    forEachRowStrip(b, [&](std::int32_t y) { image.fillRect(value, Rect(b.left, y, b.right, y + 1)); });
}

// x^p; the default stretch gives p = 1, where x itself is what pow returns, without its cost per pixel.
double powerOf(double x, double p) {
    return p == 1.0 ? x : stablePow(x, p);
}

// Where the streaky flares of pixels [0, n) of row y sample their noise, four pixels at a time:
// the plain loop's operations in its order (no fused multiply-adds), so its very values. Gives
// the pixels done.
struct CentreRays {
    // The centre, the selection's width and height, and the radius of the circle on which the
    // noise is sampled. Pixels on one ray from the centre land on the same point of that circle,
    // so they share their noise and form a streak; only the waver moves them apart.
    double cx, cy, w, h, r0;
};
// normalise() of (x, y) in lanes.
__attribute__((target("avx2"), always_inline)) inline void unitAvx2(__m256d& x, __m256d& y, __m256d one,
                                                                   __m256d zero, __m256d tiny) {
    const __m256d l = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)));
    // A lane shorter than the threshold may hold infinity or NaN after the division; the blends
    // replace it with (1, 0), so no branch is needed.
    const __m256d small = _mm256_cmp_pd(l, tiny, _CMP_LT_OQ);
    x = _mm256_blendv_pd(_mm256_div_pd(x, l), one, small);
    y = _mm256_blendv_pd(_mm256_div_pd(y, l), zero, small);
}
// Must run only on a processor with AVX2, which streakyPoints checks before calling. Any change to
// the formula has to be made in the scalar loop of buildCenterField too, or the last pixels of a
// row would no longer match the rest.
__attribute__((target("avx2"))) std::int32_t streakyPointsAvx2(std::int32_t left, std::int32_t y, std::int32_t n,
                                                               const CentreRays& c, const double* waver,
                                                               double* px, double* py) {
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd(), tiny = _mm256_set1_pd(1e-10);
    // Flipping the sign bit with -0.0 negates a lane exactly as the scalar minus does, zero
    // included.
    const __m256d sign = _mm256_set1_pd(-0.0), cx = _mm256_set1_pd(c.cx), r0 = _mm256_set1_pd(c.r0);
    const __m256d halfW = _mm256_set1_pd(0.5 * c.w);
    // These two depend on the row alone, so they are computed once for all its pixels.
    const __m256d sx0 = _mm256_set1_pd(y - c.cy), uy0 = _mm256_set1_pd((y - c.cy) / (0.5 * c.h));
    std::int32_t i = 0;
    // Only whole groups of four are done: for n = 10 the loop stops at 8 and the caller finishes
    // pixels 8 and 9.
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_add_pd(_mm256_set1_pd(double(left + i)), _mm256_setr_pd(0, 1, 2, 3));
        const __m256d dx = _mm256_sub_pd(x, cx);
        __m256d sx = sx0, sy = _mm256_xor_pd(dx, sign);
        unitAvx2(sx, sy, one, zero, tiny);
        __m256d ux = _mm256_div_pd(dx, halfW), uy = uy0;
        unitAvx2(ux, uy, one, zero, tiny);
        const __m256d wv = _mm256_loadu_pd(waver + i);
        _mm256_storeu_pd(px + i, _mm256_add_pd(_mm256_mul_pd(ux, r0), _mm256_mul_pd(sx, wv)));
        _mm256_storeu_pd(py + i, _mm256_add_pd(_mm256_mul_pd(uy, r0), _mm256_mul_pd(sy, wv)));
    }
    return i;
}

// Returns 0 where AVX2 is not allowed, which leaves the whole row to the caller's scalar loop.
std::int32_t streakyPoints(std::int32_t left, std::int32_t y, std::int32_t n, const CentreRays& c,
                           const double* waver, double* px, double* py) {
    return simd::allows(simd::CpuLevel::Avx2) ? streakyPointsAvx2(left, y, n, c, waver, px, py) : 0;
}

// partCount 0 spreads the lines over the pool, 1 keeps them on this thread.
void blurField(SingleChannelImage<float>& field, const CoronaSettings& s, const AbortTester& abort,
               int partCount) {
    // With no blur asked for, the field keeps its unblurred values.
    if (s.blurPercent <= 0)
        return;
    const VTResult r = recursiveGaussianBlurFloat(field, s.blur, abort, true, nullptr, 0.0, 1.0, partCount);
    if (r != 0)
        throwOnRenderResult(r);
}

} // namespace

// Turns the gradient text into a ready list of colours with the overall opacity already in their
// alpha, so that compositing needs only a lookup per pixel.
template <class T> void CoronaColorTable<T>::build(const CoronaSettings& s, const PixelFormat& outputFormat) {
    format = outputFormat;
    // The corona's fading lives in alpha, so the table needs that channel even when the output has
    // none; its format may therefore differ from the output's.
    if (!format.hasAlpha) {
        format.hasAlpha = true;
        format.alphaLast = 1;
    }
    format = format.normalized();
    ColorGradientRecord record;
    record.fromString(s.gradient);
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(format);
    evaluator.assignWithFadeOut(gradient);
    entries = kFull<T>;
    const int n = format.totalChannels;
    samples.assign(std::size_t(entries) * std::size_t(n), T(0));
    Pixel<T> p(format);
    for (int i = 0; i < entries; ++i) {
        // Spreads the entries over 0 to 65536 with both ends included: with 255 entries, i = 127
        // gives 127 * 65536 / 254 = 32768. The product reaches 2^31 at i = 32768, hence the 64-bit
        // arithmetic.
        const std::int32_t location = static_cast<std::int32_t>(std::int64_t(i) * 65536 / (entries - 1));
        evaluator.pixel(location, p);
        T& alpha = *p.alphaSample();
        alpha = T(int(alpha * s.opacityFactor));
        // Stored back to front: location 0, the start of the gradient, goes to the last entry,
        // which is the one intensity 1 selects. The far end of the gradient goes to entry 0, for
        // intensity 0.
        std::copy(p.samples, p.samples + n, samples.begin() + std::ptrdiff_t(entries - 1 - i) * n);
    }
}

// Returns a pointer into the table, good until the next build. Intensities outside 0 to 1 take the
// end entries; with 255 entries, 0.5 gives index 127.
template <class T> const T* CoronaColorTable<T>::entry(float intensity) const {
    const float v = clampValue(intensity, 0.0f, 1.0f);
    return samples.data() + std::size_t(int(v * float(entries - 1))) * std::size_t(format.totalChannels);
}

// Sets up the three noise fields from one seed. Streaky flares are drawn from the fractal and
// turbulent ones from the turbulence, so the field that the chosen type does not sample gets a
// plain 1 by 1 cell. The waver's cells are several times larger than the flares', so that it bends
// them gradually.
CoronaNoise::CoronaNoise(const CoronaSettings& s, double inverseScale) {
    const double g = s.flareWidth;
    const TileSize tile{1, 1};
    if (!s.turbulent) {
        fractal = std::make_unique<FBMField<double>>(CellSize{g, g}, 0.5, s.seed, 0.5, inverseScale, false,
                                                     tile, true);
        turbulence = std::make_unique<TurbulenceField<double>>(CellSize{1, 1}, 0.5, s.seed, 0.5, inverseScale,
                                                               false, tile, true);
        // A flare width of 10 gives waver cells of 40 and, with a waver of 29 at full size, a
        // strength of 10 * 29 / 65, about 4.5 pixels. An inverse scale of 2 halves that strength.
        const double c = std::max(1.0, 4.0 * g);
        // The waver moves sample points by full-size pixels: at a reduced scale by fewer.
        waver = std::make_unique<NoiseField<double>>(CellSize{c, c}, g * s.waver / 65.0 / inverseScale, s.seed,
                                                     inverseScale, false, tile, true);
        return;
    }
    // Turbulent cells are wider than the flare width itself: a width of 10 gives 18, and waver
    // cells of 3.5 * 18 = 63.
    const double gt = (g + 2.0) * 1.5;
    fractal =
        std::make_unique<FBMField<double>>(CellSize{1, 1}, 0.5, s.seed, 0.5, inverseScale, false, tile, true);
    turbulence = std::make_unique<TurbulenceField<double>>(CellSize{gt, gt}, 0.5, s.seed, 0.5, inverseScale,
                                                           false, tile, true);
    const double c = std::max(1.0, 3.5 * gt);
    // The waver moves sample points by full-size pixels: at a reduced scale by fewer.
    waver = std::make_unique<NoiseField<double>>(CellSize{c, c}, gt * s.waver / 25.0 / inverseScale, s.seed,
                                                 inverseScale, false, tile, true);
}

namespace {

// Per-row working arrays of the intensity passes; every entry is written before it is read, so
// they start unset. Each thread keeps its arrays from row to row: a fresh allocation as wide as
// the picture would fault in fresh pages for every row. A row's work runs nothing else on its
// thread, so no two rows share them at once.
struct CoronaRowScratch {
    explicit CoronaRowScratch(std::int32_t width) {
        // One vector per thread serves every caller on that thread. It only grows, and growing can
        // move it, so the pointers of an earlier scratch must not be used after a wider one is
        // made on the same thread.
        thread_local std::vector<double> kept;
        const std::size_t n = std::size_t(std::max(width, 0)) * 5;
        if (kept.size() < n)
            kept.resize(n);
        // Five arrays lie end to end in one block: at a width of 1000, px starts at 1000 and extra
        // at 4000.
        waver = kept.data();
        px = waver + width;
        py = px + width;
        noise = py + width;
        extra = noise + width;
    }
    double *waver, *px, *py, *noise, *extra;
};

// The intensity of one part's pixels from their distances and nearest edge points. The noise of
// a row is taken for all its pixels at once; every value is as the pixel on its own would have it.
void selectionIntensity(SingleChannelImage<float>& distance, const SingleChannelImage<float>& nearestX,
                        const SingleChannelImage<float>& nearestY, const SingleChannelImage<float>& reach,
                        double deepest, const CoronaNoise& noise, const CoronaSettings& s,
                        const AbortTester& abort, ProgressUpdateSink* sink) {
    // distance is both input and output: each row is read as distances and then overwritten with
    // intensities.
    const Rect& rc = distance.bounds();
    const std::int32_t width = rc.width();
    // Stretch 0 gives a pull of 0.7 and stretch 100 one of 0.1. The turbulent branch multiplies
    // the offset from the edge by it, so a smaller pull spreads the same noise over a longer way
    // outward.
    const double pull = 1.0 - (s.stretch + 50) * 0.006;
    // Falls from 1 at stretch 0 to 0.2 at stretch 100. The noise it is applied to is at most 1, so
    // a smaller power lifts weak values: 0.5 becomes about 0.87, and streaks grow longer.
    const double power = 1.0 - 0.008 * s.stretch;
    PartProgress progress(sink, 0.0, 1.0, rc.height());
    // Every pixel on its own: rows in strips over the pool.
    forEachRowStrip(rc, [&](std::int32_t y) {
        abort.checkAbort();
        progress.step();
        CoronaRowScratch row(width);
        // t per pixel, and where streaky the length the flare may reach.
        double* const ts = row.extra;
        // Borrows the noise array for the lengths. The noise itself is later written over
        // row.waver, which is free once the loop below has used it for the sample points.
        double* const ls = row.noise;
        noise.waver->valueRow(rc.left, y, width, row.waver);
        // The three fields share the rectangle.
        const float *const ts0 = distance.rowPtr(y), *const xs = nearestX.rowPtr(y), *const ys = nearestY.rowPtr(y);
        for (std::int32_t i = 0; i < width; ++i) {
            const std::int32_t x = rc.left + i;
            double t = ts0[i];
            // The nearest edge point is stored relative to the rectangle's corner; adding the
            // corner gives image coordinates like those of x and y.
            const double ex = rc.left + xs[i], ey = rc.top + ys[i];
            const double dx = x - ex, dy = y - ey;
            if (s.turbulent) {
                // Negative distances lie inside the selection and are rescaled by its depth: with
                // a deepest distance of 20, t = -7 becomes -0.5. A depth of zero gives -1 instead
                // of a division by zero.
                if (t < 0.0)
                    t = deepest > 0.0 ? t / (0.7 * deepest) : -1.0;
                // The direction along the edge, at right angles to the offset from it. That offset
                // points the opposite way inside the selection, so the signs are swapped there and
                // the waver pushes the same way on both sides.
                double ux = t > 0.0 ? dy : -dy, uy = t > 0.0 ? -dx : dx;
                normalise(ux, uy);
                // The waver is weighted by a falloff of the distance, through 1 - |t|.
                const double a = smoothFalloffBiased(1.0 - std::fabs(t), 0.8) * row.waver[i];
                row.px[i] = ex + dx * pull + ux * a;
                row.py[i] = ey + dy * pull + uy * a;
            } else {
                const double at[2] = {ex, ey};
                // The reach is taken at the edge point, not at the pixel, so pixels that share an
                // edge point get the same flare length. A reach of zero is replaced by the full
                // length 1.
                double b = clampValue(double(sampleBilinear(reach, at)), 0.0, 1.0);
                if (b == 0.0)
                    b = 1.0;
                ls[i] = t < 0.0 ? 0.75 * deepest : b;
                double ux = dy, uy = -dx;
                normalise(ux, uy);
                const double w = row.waver[i];
                // The sample starts from the edge point itself, so pixels in line with one edge
                // point share their noise and form a streak. The waver differs from pixel to pixel
                // and shifts the sample along the edge, which bends the streak.
                row.px[i] = ex + ux * w;
                row.py[i] = ey + uy * w;
            }
            ts[i] = t;
        }
        float* const out = distance.rowPtr(y);
        if (s.turbulent) {
            noise.turbulence->turbulenceAtPoints(row.px, row.py, width, row.waver);
            for (std::int32_t i = 0; i < width; ++i)
                out[i] = float(1.0 - clampValue(ts[i] * ts[i] + row.waver[i], 0.0, 1.0));
            return;
        }
        noise.fractal->fbmAtPoints(row.px, row.py, width, row.waver);
        for (std::int32_t i = 0; i < width; ++i) {
            const double t = ts[i];
            // The lower bound of 0.1 keeps a short flare even where the noise is weakest.
            const double f = clampValue(row.waver[i] + 0.5, 0.1, 1.0);
            const double gl = powerOf(f, power) * ls[i];
            // Brightness falls in a straight line to zero at the flare's length: noise 0 at
            // stretch 0 with a reach of 0.8 gives a length of 0.4, so t = 0.1 yields 0.75 and t =
            // 0.4 yields 0. The test avoids dividing by a zero length, which a negative t meets
            // when the deepest distance is 0.
            out[i] = float(gl > 0.0 ? 1.0 - clampValue(std::fabs(t / gl), 0.0, 1.0) : (t == 0.0 ? 1.0 : 0.0));
        }
    });
}

// The field of one part of the selection over its working rectangle.
template <class T>
std::shared_ptr<SingleChannelImage<float>>
partField(const RenderContext<T>& context, const CoronaSettings& s, const CoronaNoise& noise,
          const MaskComponents& parts, const MaskComponent& part, const SingleChannelImage<T>& selection,
          ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    // Leaves room around the part for its reach and three times the blur, cut to the image. A part
    // whose grown rectangle misses the image gives a null field, which the caller skips.
    const Rect rc = Rect::intersected(
        part.bounds.inflated(static_cast<std::int32_t>(std::ceil(3.0 * s.blur + s.reach)) + 6),
        context.scaledImageBounds);
    if (rc.isEmpty())
        return nullptr;
    auto distance = std::make_shared<SingleChannelImage<float>>(rc);
    SingleChannelImage<float> nearestX(rc), nearestY(rc), reach(rc);
    fillInStrips(*distance, 0.0f);
    fillInStrips(nearestX, 0.0f);
    fillInStrips(nearestY, 0.0f);
    fillInStrips(reach, 0.0f);
    SingleChannelImage<T> mask(rc);
    fillInStrips(mask, T(0));
    // Only pixels carrying this part's label are copied, so a neighbouring part inside the same
    // rectangle does not affect the distances. Everything else stays zero.
    const Rect copy = Rect::intersected(rc, selection.bounds());
    forEachRowStrip(copy, [&](std::int32_t y) {
        abort.checkAbort();
        for (std::int32_t x = copy.left; x < copy.right; ++x)
            if (part.bounds.contains(IntPoint{x, y}) && parts.labels &&
                parts.labels->valueAt(IntPoint{x, y}) == ushort(part.index))
                mask.at(x, y) = selection.at(x, y);
    });
    // Fills the distance, the nearest edge point and the reach together. setUp has to come before
    // computeFields, and deepestInside is read only after the fields are done.
    CoronaDistanceTransform<T> transform(mask, s.turbulent, true, *distance, &nearestX, &nearestY, &reach);
    transform.setUp(context.scaledImageBounds, s.reach, rc);
    // Built on the set-up stage, with the pool to itself; the reach and the deepest distance
    // only grow, so the order of the bands does not show.
    transform.setConcurrentHooks(true);
    {
        ProgressRange range(sink, 0.1, 0.6);
        transform.computeFields(abort, &range);
    }
    // One padded copy for all the smoothing, the widest window first so that it is allocated once.
    WindowScratch scratch;
    // The nearest-edge coordinates place the noise samples, so smoothing them softens jumps
    // between neighbouring pixels. This has to happen before selectionIntensity reads them.
    if (s.turbulent) {
        const int k = s.waver > 0 ? 7 : 5;
        similarNeighbourMean(nearestX, k, 9.0, abort, nullptr, &scratch);
        similarNeighbourMean(nearestY, k, 9.0, abort, nullptr, &scratch);
    } else {
        // The vertical field goes first here because its window of 9 is the widest of the three.
        similarNeighbourMean(nearestY, 9, 7.0, abort, nullptr, &scratch);
        similarNeighbourMean(nearestX, 7, 9.0, abort, nullptr, &scratch);
        meanAboveThreshold(reach, 7, 0.0, abort, nullptr, &scratch);
    }
    ProgressRange range(sink, 0.8, 0.9);
    selectionIntensity(*distance, nearestX, nearestY, reach, transform.deepestInside(), noise, s, abort,
                       &range);
    // The blur works on intensities, so it must follow selectionIntensity, which still needs sharp
    // distances.
    blurField(*distance, s, abort, 0);
    return distance;
}

} // namespace

template <class T>
void buildSelectionFields(CoronaShared<T>& shared, const RenderContext<T>& context, const CoronaSettings& s,
                          ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    // The split into parts uses the full-size mask, while the fields are built from the scaled
    // selection; the inverse scale passed below links the two.
    const auto full = makeSelectionMask<T>(context.mask, context.wholeImageBounds);
    MaskComponents parts;
    std::int32_t result = 0;
    {
        ProgressRange range(sink, 0.1, 0.2);
        // The order decides the stacking when the fields are composited in list order. Behind the
        // layer the first one drawn stays on top, in front the last one does, so both choices
        // leave the part with the lowest count uppermost.
        splitMaskToComponents(parts, &result, abort, &range, 0, *full,
                              shared.behind ? MaskComponents::kOrderCountAscending
                                            : MaskComponents::kOrderCountDescending,
                              context.inverseScale);
    }
    // No part selected: no corona, and nothing failed.
    if (result == -1 || parts.components.empty())
        return;
    if (result != 0)
        throwOnRenderResult(result);
    // The parts divide the progress from 0.2 to 0.9 evenly: seven parts get 0.1 each.
    const double share = 0.7 / double(parts.components.size());
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        abort.checkAbort();
        ProgressRange range(sink, 0.2 + i * share, 0.2 + (i + 1) * share);
        auto field =
            partField(context, s, *shared.noise, parts, parts.components[i], *shared.selection, &range);
        if (field)
            shared.components.push_back(CoronaComponentField{field});
    }
}

template <class T>
std::shared_ptr<SingleChannelImage<float>>
buildCenterField(const CoronaShared<T>& shared, const RenderContext<T>& context, const CoronaSettings& s,
                 const Rect& rect, ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    // The tile is widened so that the blur finds real neighbours across its border, then cut to
    // the image; null means nothing is left.
    const Rect rd = Rect::intersected(rect.inflated(static_cast<std::int32_t>(std::ceil(3.0 * s.blur)) + 2),
                                      context.scaledImageBounds);
    if (rd.isEmpty())
        return nullptr;
    auto field = std::make_shared<SingleChannelImage<float>>(rd);
    fillInStrips(*field, 0.0f);
    // Works on the whole selection at once and asks for no nearest points or reach, since the
    // flares here follow rays from the centre.
    CoronaDistanceTransform<T> transform(*shared.selection, s.turbulent, false, *field, nullptr, nullptr,
                                         nullptr);
    transform.setUp(context.scaledImageBounds, s.reach, rd);
    // Each hook writes its own pixel.
    transform.setConcurrentHooks(true);
    {
        ProgressRange range(sink, 0.1, 0.5);
        transform.computeFields(abort, &range);
    }
    // With nothing selected the whole image stands in for the selection.
    const Rect& sel = context.scaledMaskRect.isEmpty() ? context.scaledImageBounds : context.scaledMaskRect;
    // A selection a pixel thin still has a centre and a size.
    const double w = std::max(sel.width(), 1), h = std::max(sel.height(), 1);
    // The middle of the pixel positions: edges at 10 and 20 cover pixels 10 to 19 and give 14.5.
    double cx = (sel.right - sel.left - 1) * 0.5 + sel.left;
    double cy = (sel.bottom - sel.top - 1) * 0.5 + sel.top;
    if (s.offsetCenter) {
        cx += s.horizontalOffset;
        cy -= s.verticalOffset;
    }
    const double r0 = 0.1 * std::min(w, h);
    const double power = 1.0 - s.stretch / 100.0 * 0.8;
    // The complement of the pull in selectionIntensity: 0.3 at stretch 0 and 0.9 at stretch 100,
    // here the share by which a radius moves toward 1.
    const double pull = (s.stretch + 50) * 0.006;
    const CoronaNoise& noise = *shared.noise;
    const std::int32_t width = rd.width();
    fillRowsInParallel(*field, [&](std::int32_t y, float* out) {
        abort.checkAbort();
        CoronaRowScratch row(width);
        noise.waver->valueRow(rd.left, y, width, row.waver);
        // The vector version covers the streaky type only; the loop below picks up from the pixel
        // where it stopped, or from 0.
        const std::int32_t done =
            s.turbulent ? 0 : streakyPoints(rd.left, y, width, CentreRays{cx, cy, w, h, r0}, row.waver, row.px, row.py);
        for (std::int32_t i = done; i < width; ++i) {
            const std::int32_t x = rd.left + i;
            const double wv = row.waver[i];
            if (!s.turbulent) {
                // At right angles to the ray from the centre, so the waver moves the sample
                // sideways and bends the streak.
                double sx = y - cy, sy = -(x - cx);
                normalise(sx, sy);
                double ux = (x - cx) / (0.5 * w), uy = (y - cy) / (0.5 * h);
                normalise(ux, uy);
                row.px[i] = ux * r0 + sx * wv;
                row.py[i] = uy * r0 + sy * wv;
            } else {
                // Measured in half widths and half heights, so a radius of 1 is the ellipse that
                // fits the selection's rectangle.
                double nx = (x - cx) / (0.5 * w), ny = (y - cy) / (0.5 * h);
                double dx = ny, dy = -nx;
                normalise(dx, dy);
                const double r = std::sqrt(nx * nx + ny * ny);
                // At the exact centre the direction stays (0, 0), so the sample is the centre
                // itself plus the waver.
                if (r != 0.0) {
                    nx /= r;
                    ny /= r;
                }
                // Radius 1 stays where it is and others draw closer to it: radius 3 becomes 2.4 at
                // stretch 0 and 1.2 at stretch 100. Noise is thereby stretched away from the
                // selection's ellipse.
                const double rr = r * (1.0 - pull) + pull;
                row.px[i] = nx * rr * 0.5 * w + cx + dx * wv;
                row.py[i] = ny * rr * 0.5 * h + cy + dy * wv;
            }
        }
        if (!s.turbulent) {
            noise.fractal->fbmAtPoints(row.px, row.py, width, row.noise);
            for (std::int32_t i = 0; i < width; ++i) {
                // The row still holds the transform's result, which is 1 at full strength, so base
                // grows with distance. A value of 0.8 with noise 0 at stretch 0 gives base 0.2, g
                // = 0.5 and an intensity of 0.6. A g that is not above zero gives 0 without a
                // division.
                const double base = 1.0 - out[i];
                const double g = powerOf(row.noise[i] + 0.5, power);
                out[i] = float(g > 0.0 ? 1.0 - clampValue(base / g, 0.0, 1.0) : 0.0);
            }
        } else {
            noise.turbulence->turbulenceAtPoints(row.px, row.py, width, row.noise);
            for (std::int32_t i = 0; i < width; ++i) {
                const double base = 1.0 - out[i];
                // Noise adds to the distance directly, without the squaring used in
                // selectionIntensity.
                out[i] = float(1.0 - clampValue(base + row.noise[i], 0.0, 1.0));
            }
        }
    });
    if (sink)
        sink->update(0.8);
    blurField(*field, s, abort, 0);
    return field;
}

// The first caller builds while others wait on the lock and then return at once. Once ready is
// set, later calls ignore their settings, so one slot must serve one set of settings.
template <class T>
void CoronaShared<T>::build(const RenderContext<T>& context, const CoronaSettings& s,
                            ProgressUpdateSink* sink) {
    std::lock_guard<std::mutex> guard(mutex);
    if (ready)
        return;
    // A build an abort cut short starts again from nothing.
    components.clear();
    // Set before buildSelectionFields, which reads it to order the parts; the noise and the
    // selection must exist by then too.
    behind = s.maskSelection && context.transparencyIsMask;
    table.build(s, context.output->format);
    noise = std::make_unique<CoronaNoise>(s, context.inverseScale);
    selection = makeSelectionMask<T>(context.scaledMask, context.scaledImageBounds);
    if (s.radiate)
        buildSelectionFields(*this, context, s, sink);
    // Set last: if a step above throws, the flag stays false and the next caller builds again.
    ready = true;
}

// The slot is chosen by type, so each sample type has its own shared data within a render.
template <class T>
CoronaShared<T>& coronaShared(const RenderContext<T>& context, const CoronaSettings& s,
                              ProgressUpdateSink* sink) {
    CoronaShared<T>& shared = context.renderSlots->template slot<CoronaShared<T>>();
    shared.build(context, s, sink);
    return shared;
}

template <class T>
void CoronaCentreField::make(const RenderContext<T>& context, const Rect& tile, CoronaCentreField& made,
                             ProgressUpdateSink* sink) {
    const CoronaSettings& s = renderSettings<CoronaSettings>(context);
    // Comes first because buildCenterField needs the shared noise and selection. When radiating,
    // the fields are already in the shared data and made is left untouched.
    const CoronaShared<T>& shared = coronaShared(context, s, sink);
    if (!s.radiate)
        made.intensity = buildCenterField(shared, context, s, tile, sink);
}

template <class T>
void compositeCorona(const CoronaShared<T>& shared, const RenderContext<T>& context, const CoronaSettings& s,
                     const SingleChannelImage<float>& field, bool behind, Image<T>& out, const Rect& rect,
                     ProgressUpdateSink* sink, double from, double to) {
    constexpr int S = kFull<T>;
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    const SingleChannelImage<T>& selection = *shared.selection;
    // Hides the corona inside the selection by lowering its alpha. When the layer's transparency
    // is the mask, CoronaShared::build sets behind for the same setting, and the layer itself
    // covers the corona.
    const bool hide = !context.transparencyIsMask && s.maskSelection;
    // The layer in front needs its own alpha; an opaque layer hides the corona behind it.
    if (behind && !out.format.hasAlpha)
        return;
    Pixel<T> c(shared.table.format), target(out.format);
    const int channels = c.format.totalChannels;
    // The alpha's offset within a pixel, which also holds for the table's entries because c has
    // the table's format.
    const std::ptrdiff_t alphaAt = c.alphaSample() - c.samples;
    const Rect& fb = field.bounds();
    const Rect& sb = selection.bounds();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        abort.checkAbort();
        if (sink)
            sink->update(from + (to - from) * (y - rect.top) / rect.height());
        // The field and the selection along the row, where the row crosses them.
        const bool inField = y >= fb.top && y < fb.bottom, inSelection = hide && y >= sb.top && y < sb.bottom;
        // Shifted by the left edge so that the image coordinate x indexes the row directly; valid
        // only for x inside the bounds tested below.
        const float* const fieldRow = inField ? field.rowPtr(y) - fb.left : nullptr;
        const T* const selectionRow = inSelection ? selection.rowPtr(y) - sb.left : nullptr;
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // Pixels beyond the field take its outside value, so rect may be larger than the
            // field.
            const float v = inField && x >= fb.left && x < fb.right ? fieldRow[x] : field.outsideValue;
            const T* e = shared.table.entry(v);
            // A clear corona pixel over the picture leaves it as it is.
            if (!behind && e[alphaAt] == 0)
                continue;
            // Copied because the alpha may be changed next, and the table entry is shared by all
            // pixels of that intensity.
            std::copy(e, e + channels, c.samples);
            if (inSelection && x >= sb.left && x < sb.right) {
                T& a = c.samples[alphaAt];
                // Scales the alpha by the unselected share: with S = 255, an alpha of 200 under a
                // selection of 128 becomes 200 * 127 / 255 = 99, and a fully selected pixel
                // becomes 0.
                a = T(int(a) * (S - int(selectionRow[x])) / S);
            }
            target.attach(out.pixelPtr(x, y));
            if (behind)
                compositeOver(target, Pixel<T>(target), c);
            else
                compositeOver(target, c, target);
        }
    }
}

// The template bodies live in this source file, so the sample types used elsewhere must be
// instantiated here; another type would need its own line for each of these templates.
template CoronaShared<uchar>& coronaShared(const RenderContext<uchar>&, const CoronaSettings&,
                                           ProgressUpdateSink*);
template CoronaShared<ushort>& coronaShared(const RenderContext<ushort>&, const CoronaSettings&,
                                            ProgressUpdateSink*);
template void CoronaCentreField::make(const RenderContext<uchar>&, const Rect&, CoronaCentreField&,
                                      ProgressUpdateSink*);
template void CoronaCentreField::make(const RenderContext<ushort>&, const Rect&, CoronaCentreField&,
                                      ProgressUpdateSink*);
template struct CoronaShared<uchar>;
template struct CoronaShared<ushort>;
template struct CoronaColorTable<uchar>;
template struct CoronaColorTable<ushort>;
template void buildSelectionFields(CoronaShared<uchar>&, const RenderContext<uchar>&, const CoronaSettings&,
                                   ProgressUpdateSink*);
template void buildSelectionFields(CoronaShared<ushort>&, const RenderContext<ushort>&, const CoronaSettings&,
                                   ProgressUpdateSink*);
template std::shared_ptr<SingleChannelImage<float>> buildCenterField(const CoronaShared<uchar>&,
                                                                     const RenderContext<uchar>&,
                                                                     const CoronaSettings&, const Rect&,
                                                                     ProgressUpdateSink*);
template std::shared_ptr<SingleChannelImage<float>> buildCenterField(const CoronaShared<ushort>&,
                                                                     const RenderContext<ushort>&,
                                                                     const CoronaSettings&, const Rect&,
                                                                     ProgressUpdateSink*);
template void compositeCorona(const CoronaShared<uchar>&, const RenderContext<uchar>&, const CoronaSettings&,
                              const SingleChannelImage<float>&, bool, Image<uchar>&, const Rect&,
                              ProgressUpdateSink*, double, double);
template void compositeCorona(const CoronaShared<ushort>&, const RenderContext<ushort>&,
                              const CoronaSettings&, const SingleChannelImage<float>&, bool, Image<ushort>&,
                              const Rect&, ProgressUpdateSink*, double, double);

} // namespace lustrane
