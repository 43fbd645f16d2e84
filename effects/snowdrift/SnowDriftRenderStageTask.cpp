/*
 * Draws the snow of one part of a tile over a copy of the input. The drawing task takes the shared
 * SnowDriftPreparation from the render slot, or builds its own if none is ready, and hands it to a
 * SnowDriftPart. Dust comes first: a noise map is blurred and laid on through the selection mask.
 * Drifts follow: clumps are summed into a height field, which is smoothed, roughened, given a
 * clean edge by the distance transform and composited as white snow plus speckles. Both fields
 * reach beyond the part, so that neighbouring parts meet without seams.
 */
#include "effects/snowdrift/SnowDriftRenderStageTask.h"
#include "effects/snowdrift/SnowDriftRenderPipeline.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "filter/values/VTColorPixels.h"
#include "image/ParallelParts.h"
#include "image/PixelOperations.h"
#include "image/ProgressRange.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/math/StableMath.h"
#include "renderkit/shading/ShadingHelpers.h"
#include "renderkit/smoothing/WindowFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lustrane {

// Must run before compute, since setDistance reads the cap and ramp stored here. The cap passes
// through float because the heights are floats: the contour is then compared at the precision they
// are stored in.
void SnowDriftDistanceTransform::setUp(double maxDistance, double capHeight, double rampWidth) {
    m_cap = capHeight;
    m_ramp = rampWidth;
    initialize(m_target, maxDistance, m_target.bounds(), double(float(capHeight)));
}

void SnowDriftDistanceTransform::setDistance(const IntPoint& pixel, const Point&, double signedDistance) {
    // Pixels with a negative distance keep their height; written this way round, the test turns
    // away a NaN as well.
    if (!(signedDistance >= 0.0))
        return;
    // Replaces the height by a ramp from the cap at the contour down to 0 at m_ramp. With a ramp
    // of 1.5, distance 0.75 gives half the cap, which compositeSnow draws at half alpha.
    const double t = std::min(signedDistance / m_ramp, 1.0);
    m_target.at(pixel.x, pixel.y) = float((1.0 - t) * m_cap);
}

template <class T> void SnowDriftSetupStageTask<T>::run() {
    SnowDriftPreparation& p = this->template renderSlot<SnowDriftPreparation>();
    // Later tiles find the slot ready and go straight to reporting the stage as done.
    if (!p.ready && this->context->parameters)
        prepareSnowDrift(p, *this->context, this->sink.get());
    this->reportProgress(1.0);
}

namespace {

// The bright-dust curve: 0 to 0, 1 to 1, steep near 1.
double dustCurve(double t) {
    // Halfway in, the curve has risen to just 0.1: 0.140625 / 0.625 - 0.125.
    return clamp01(0.14062499999999997 / (1.0 - t + 0.12499999999999997) - 0.12499999999999997);
}

// Brightness of a pixel's colour samples on the sample scale, by colour mode.
template <class T> std::int64_t brightness(const PixelFormat& f, const T* p) {
    constexpr std::int64_t S = SampleTraits<T>::full;
    const T* c = p + f.colourStart();
    auto weigh = [](std::int64_t r, std::int64_t g, std::int64_t b) {
        // The weights add up to 32768, so equal samples come back unchanged; adding 16384 rounds
        // to nearest before the shift.
        return (9798 * r + 19234 * g + 3736 * b + 16384) >> 15;
    };
    switch (f.mode) {
    case PixelFormat::kModeRGB:
        return f.colourChannels >= 3 ? weigh(c[0], c[1], c[2]) : c[0];
    case 1:
        return f.colourChannels >= 3 ? c[2] : c[0];
    case PixelFormat::kModeCMYK:
        // Multiplies each ink sample by the fourth one, in 64 bits, before weighing, so a fourth
        // sample of 0 gives brightness 0.
        return f.colourChannels >= 4 ? weigh(c[0] * std::int64_t(c[3]) / S, c[1] * std::int64_t(c[3]) / S,
                                             c[2] * std::int64_t(c[3]) / S)
                                     : 0;
    case PixelFormat::kModeLab:
    case PixelFormat::kModeGray:
    case PixelFormat::kModeDuotone:
        return c[0];
    default:
        return 0;
    }
}

// A Gaussian of sigma cut at four sigma, with the image's edges repeated: every pixel from its own
// neighbourhood alone, so that a part's map, however far beyond the part it reaches, blurs as the
// whole render's does (a recursive blur's tail would carry the crop's edge into every pixel). The
// weights come from + and × alone, the same on every processor.
template <class T>
VTResult blurFloat(SingleChannelImage<float>& image, double sigma, const AbortTester& abort) {
    const Rect b = image.bounds();
    if (b.isEmpty() || !(sigma > 0.0))
        return kResultDone;
    // Sigma 0.8 gives a radius of 4 and so 9 taps.
    const int radius = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> taps(std::size_t(2 * radius + 1));
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        // e^-t as (e^(-t / 1024))^1024, the small power from its series.
        const double t = i * i / (2.0 * sigma * sigma) / 1024.0;
        // The division by 1024 makes t small enough for a few terms of the series; the ten
        // squarings below raise the result to the power 1024 again.
        double v = 1.0 - t * (1.0 - t * (0.5 - t * (1.0 / 6.0 - t / 24.0)));
        for (int k = 0; k < 10; ++k)
            v *= v;
        total += taps[std::size_t(i + radius)] = v;
    }
    // Weights that sum to 1 leave a flat area at its own value.
    for (double& t : taps)
        t /= total;
    const std::int32_t w = b.width(), h = b.height();
    const auto clampTo = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::clamp(v, lo, hi - 1); };
    // The row pass writes here in double, so the column pass can overwrite the image while still
    // reading unblurred-by-column values, and rounding to float happens once.
    std::vector<double> across(std::size_t(w) * std::size_t(h));
    for (std::int32_t y = 0; y < h; ++y) {
        abort.checkAbort();
        const float* row = &image.at(b.left, b.top + y);
        for (std::int32_t x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int i = -radius; i <= radius; ++i)
                sum += taps[std::size_t(i + radius)] * row[clampTo(x + i, 0, w)];
            across[std::size_t(y) * std::size_t(w) + std::size_t(x)] = sum;
        }
    }
    for (std::int32_t y = 0; y < h; ++y) {
        abort.checkAbort();
        float* row = &image.at(b.left, b.top + y);
        for (std::int32_t x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int i = -radius; i <= radius; ++i)
                sum += taps[std::size_t(i + radius)] *
                       across[std::size_t(clampTo(y + i, 0, h)) * std::size_t(w) + std::size_t(x)];
            row[x] = float(sum);
        }
    }
    return kResultDone;
}

// One part's working data and passes.
template <class T> class SnowDriftPart {
public:
    static constexpr int S = SampleTraits<T>::full;

    SnowDriftPart(const SnowDriftPreparation& p, const RenderContext<T>& context, Image<T>& out,
                  ProgressUpdateSink* sink)
        : m_p(p), m_s(p.settings), m_context(context), m_input(*context.input), m_out(out), m_sink(sink),
          m_abort(abortTesterOrNever(context.abortTester)), m_layout(withAlphaLast(context.input->format)),
          m_shadow(m_layout) {
        // Covers the whole input tile, margin included; dust() looks up its alpha here.
        m_mask = makeSelectionMask<T>(context.scaledMask, m_input.bounds());
        LightingValue light;
        light.direction = m_s.lightDirection;
        light.inclination = 45.0;
        m_light = LightSource<double>(light, m_layout);
        // Filled from a colour, then made fully opaque, so the shadow's weight comes from the
        // strength alone.
        fillPixelDouble(m_s.shadowColor, m_shadow);
        *m_shadow.alphaSample() = 1.0;
    }

    void dust(double end);
    void snow(double from, double share);

private:
    void report(double fraction) const {
        if (m_sink)
            m_sink->update(fraction);
    }
    void dustMap(SingleChannelImage<float>& map, double end);
    // Row y of part r of the map; grainRow holds r's width (grain may be null: no grain).
    void dustRow(SingleChannelImage<float>& map, const Rect& r, std::int32_t y,
                 const NoiseField<double>* grain, double* grainRow);
    void drawClumps(SingleChannelImage<float>& heights, double from, double share);
    // What clump adds to the height at (x, y).
    double clumpHeight(const SnowClump& clump, const EdgeRun& run, std::int32_t x, std::int32_t y) const;
    void roughen(SingleChannelImage<float>& heights, double from, double to);
    void compositeSnow(const SingleChannelImage<float>& heights, const SingleChannelImage<float>& speckles,
                       double from);
    // The white layer shaded by slope (sx, sy) at strength, as samples of T, with the given alpha.
    void shadedWhite(Pixel<T>& out, double sx, double sy, double strength, T alpha) {
        Pixel<double> white(m_layout);
        for (int i = 0; i < m_layout.totalChannels; ++i)
            white.samples[i] = 1.0;
        const double q = sx * sx + sy * sy;
        // Works on a copy: pool threads share this part, and m_shadow has to stay the same for all
        // of them.
        Pixel<double> shadow = m_shadow;
        applyDiffuseShadow(white, shadow, 1.0, sx, sy, &q, m_light, strength);
        // Colour channels only, as the alpha passed in decides how much of the layer shows.
        for (int i = 0; i < m_layout.colourChannels; ++i)
            out.colorSamples()[i] = toSampleValue<T>(white.colorSamples()[i]);
        *out.alphaSample() = alpha;
    }
    void layOver(std::int32_t x, std::int32_t y, const Pixel<T>& top) {
        Pixel<T> target(m_out.format);
        // Attached to the output's own memory, so compositing writes straight into the picture,
        // with the target as both backdrop and result.
        target.attach(m_out.pixelPtr(x, y));
        compositeOver(target, top, target);
    }

    // Held by reference, so the preparation, shared or local, must outlive the part.
    const SnowDriftPreparation& m_p;
    const SnowDriftSettings& m_s;
    const RenderContext<T>& m_context;
    const Image<T>& m_input;
    Image<T>& m_out;
    ProgressUpdateSink* m_sink;
    const AbortTester& m_abort;
    // The input's format with alpha last, used for every scratch pixel. Declared ahead of
    // m_shadow, whose initialiser reads it.
    PixelFormat m_layout;
    std::shared_ptr<SingleChannelImage<T>> m_mask;
    LightSource<double> m_light;
    Pixel<double> m_shadow;
};

template <class T> void SnowDriftPart<T>::dustMap(SingleChannelImage<float>& map, double end) {
    const NoiseField<double>* grain = m_p.grain.field.get();
    report(0.0);
    // Parts on whatever pool threads are idle; the grain a row at a time, in vector lanes.
    ParallelParts::forEachPart(map.bounds(), [&](const Rect& r) {
        // One buffer per part of the map, so threads never share it. Its zeros stand in for a
        // missing grain field and give a grain of 0.5 at every pixel.
        std::vector<double> grainRow(static_cast<std::size_t>(r.width()), 0.0);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            dustRow(map, r, y, grain, grainRow.data());
    });
    report(0.5 * end);
}

template <class T>
void SnowDriftPart<T>::dustRow(SingleChannelImage<float>& map, const Rect& r, std::int32_t y,
                               const NoiseField<double>* grain, double* grainRow) {
    // Adds two kinds of dust to a row: an even dusting, thickest near the selection's top, and
    // extra dust on bright pixels. Both take their coverage from the grain and their amount from
    // the patch noise. The patch field must exist, which holds because dust() is called only when
    // the settings ask for dust.
    const double du = m_s.dustAll, di = m_s.dustBright, dt = m_s.brightThreshold;
    // The selection at render scale, or the image without one.
    const Rect& q =
        m_context.scaledMaskRect.isEmpty() ? m_context.scaledImageBounds : m_context.scaledMaskRect;
    // Dust 10 gives A = 0.316, floorEven = 0.05 and a = 0.95: more dust raises the amount and
    // lowers the grain threshold.
    const double A = std::sqrt(du * 0.01), floorEven = du * 0.005, a = 1.0 - du * 0.005, v = 1.0 - du / 130.0;
    const double w = 1.0 - di * 0.009, floorBright = di * 0.003;
    // Threshold 70 gives t0 = 0.3, so dust fades in between brightness 0.27 and 0.301. The added
    // 0.001 keeps hi above lo even at threshold 100, where both would be 0 and the ramp would
    // divide by zero.
    const double t0 = 1.0 - dt * 0.01, lo = 0.9 * t0, hi = t0 + 0.001;
    const std::int32_t y0 = q.top;
    const NoiseField<double>& patch = *m_p.patch.field;
    const bool alpha = m_input.format.hasAlpha;
    const int ia = m_input.format.alphaIndex();
    m_context.checkAbort();
    if (grain)
        grain->valueRow(r.left, y, r.width(), grainRow);
    const double rr = std::fabs((y - y0) * v / (q.bottom - q.top));
    // Falls smoothly from 1 at the selection's top to 0; the two curves meet at 0.5 when rr = 0.5.
    // With dust 10 the grain has to exceed 0.57 at the top and 0.95 where F is 0.
    const double F = rr >= 1.0 ? 0.0 : rr < 0.5 ? 1.0 - 2.0 * rr * rr : 2.0 - 4.0 * rr + 2.0 * rr * rr;
    for (std::int32_t x = r.left; x < r.right; ++x) {
        float& value = map.at(x, y);
        const double nF = grainRow[x - r.left] + 0.5;
        // Each patch value is read only where it is laid on.
        if (du > 0.0 && nF > (1.0 - 0.4 * F) * a && y >= y0) {
            const double nP = m_p.patch.atPixel(x, y) + 0.5;
            const double amount = (nP * (1.0 - floorEven) + floorEven) * A;
            value = float(clamp01(value + amount));
        }
        const T* px = m_input.pixelPtr(x, y);
        // Fully transparent pixels get no bright dust, whatever colour their samples hold.
        if (di > 0.0 && (!alpha || px[ia] != 0)) {
            const double L = double(brightness(m_input.format, px)) / S;
            // Brighter pixels need less grain: at strength 20 a pixel of brightness 0.5 needs a
            // curve value above 0.41, one of full brightness anything above 0.
            if (dustCurve(nF) > (1.0 - L) * w) {
                const double nL = patch.clampValue(patch.noiseAtPointWithPeriod(
                    x * patch.inverseCellWidth, y * patch.inverseCellHeight, patch.periodX, patch.periodY));
                const double b = (nL + 0.5) * (1.0 - floorBright) + floorBright;
                double s;
                if (L < lo)
                    s = 0.0;
                else if (L > hi)
                    s = 1.0;
                else {
                    const double u = (L - lo) / (hi - lo);
                    s = u * u * (3.0 - 2.0 * u);
                }
                // Added on top of the even dust and clamped to 1. The curve holds back the middle
                // of the ramp: s = 0.5 counts as 0.1.
                value = float(clamp01(value + b * dustCurve(s)));
            }
        }
    }
}

template <class T> void SnowDriftPart<T>::dust(double end) {
    // Larger than the part by the input margin, so the blur and the slopes at the part's border
    // see real dust, but cut to the input, whose pixels dustRow reads.
    SingleChannelImage<float> map(
        Rect::intersected(m_out.bounds().inflated(kSnowDriftInputMargin), m_input.bounds()));
    map.fill(0.0f);
    dustMap(map, end);
    // Blurred before any slope is taken, since the shading reads the map's gradient and raw grain
    // would give harsh jumps.
    throwOnRenderResult(blurFloat<T>(map, 0.8, m_abort));
    const double k = m_s.strength();
    report(0.6 * end);
    ParallelParts::forEachPart(Rect::intersected(m_out.bounds(), m_mask->bounds()), [&](const Rect& r) {
        Pixel<T> top(m_layout);
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            m_context.checkAbort();
            for (std::int32_t x = r.left; x < r.right; ++x) {
                const float d = map.valueAt(IntPoint{x, y});
                // Doubled and scaled by the selection: a map value of 0.25 under a full mask gives
                // alpha 0.5.
                const double alpha = clamp01(double(d * 2.0f) * m_mask->at(x, y) / S);
                if (!(alpha > 0.0))
                    continue;
                const DoublePoint g = map.gradientAtDouble(IntPoint{x, y});
                shadedWhite(top, g.x, g.y, k, T(alpha * S));
                layOver(x, y, top);
            }
        }
    });
    report(end);
}

template <class T>
void SnowDriftPart<T>::drawClumps(SingleChannelImage<float>& heights, double from, double share) {
    // Parts of the field on whatever pool threads are idle (the last parts of a render find most
    // so), each adding every clump in order over its own rows: the sums are those of one pass.
    report(from);
    ParallelParts::forEachPart(heights.bounds(), [&](const Rect& part) {
        for (const SnowClump& clump : m_p.clumps) {
            // Clipped to the part's rows and columns, so concurrent parts never write the same
            // pixel.
            const Rect c = Rect::intersected(clump.rect, part);
            if (c.isEmpty())
                continue;
            const EdgeRun& run = m_p.edges.runs[clump.run];
            for (std::int32_t y = c.top; y < c.bottom; ++y) {
                m_context.checkAbort();
                for (std::int32_t x = c.left; x < c.right; ++x)
                    heights.at(x, y) += float(clumpHeight(clump, run, x, y));
            }
        }
    });
    report(from + share);
}

template <class T>
double SnowDriftPart<T>::clumpHeight(const SnowClump& clump, const EdgeRun& run, std::int32_t x,
                                     std::int32_t y) const {
    // Finds the clump's height from the pixel's signed distance to the run's edge. Noise first
    // shifts the sampling point in proportion to that distance, so the outline wavers far from the
    // edge and stays put on it: d0 = 20 and nA = 0.5 move the point by 2 across and -2.5 down.
    const double at0[2] = {double(x), double(y)};
    const double d0 = interpolateRowProfile(run, at0);
    const double nA = m_p.driftShape.atPixel(x, y);
    const double at[2] = {x + 0.2 * nA * d0, y - 0.25 * nA * d0};
    const double d = interpolateRowProfile(run, at);
    // Depth as a share of the droop below the edge or of the height above it. With a droop of 0 a
    // negative d divides to infinity, which the minimum turns into 1, so nothing is drawn below.
    const double t = std::min(std::fabs(d / (d < 0.0 ? clump.droop : clump.height)), 1.0);
    // Narrows the clump like an ellipse: t = 0.6 leaves 0.8 of the width.
    const double e = std::sqrt(1.0 - t * t);
    // Returns before the division by e, and also keeps the square root at the end from a negative
    // argument, as t below 1 means d lies above -droop.
    if (!(e > 0.0))
        return 0.0;
    const double u = std::fabs(at[0] - clump.centre) / (0.5 * e * clump.width);
    // A lone clump stays broad and flat across its run; clumps that share a run get a bell shape,
    // whose two halves meet at 0.5, so that their overlapping sums blend.
    double f;
    if (clump.single)
        f = 1.0 - stablePow(std::min(u, 1.0), 3);
    else
        f = u < 0.5 ? 1.0 - 2.0 * u * u : u < 1.0 ? 2.0 * (1.0 - u) * (1.0 - u) : 0.0;
    // The last factor grows from 0 at the lowest point to 1 at the top: with droop 4 and height
    // 12, a pixel on the edge itself gets sqrt(4 / 16) = 0.5.
    return (1.0 + m_p.lump.atPixel(x, y)) * clump.height * f * (1.0 - t * t * t) *
           std::sqrt((d + clump.droop) / (clump.droop + clump.height));
}

template <class T>
void SnowDriftPart<T>::roughen(SingleChannelImage<float>& heights, double from, double to) {
    const double R = m_s.roughness, Hp = m_p.heightPixels, o = m_p.opacityHeight;
    // Bump height in pixels: roughness 50 at drift height 100 gives 1.
    const double A = 0.002 * R * std::sqrt(Hp);
    // Bumps over the whole field, so that the clean edge sees the same heights from every part.
    report(from);
    ParallelParts::forEachPart(heights.bounds(), [&](const Rect& f) {
        for (std::int32_t y = f.top; y < f.bottom; ++y) {
            m_context.checkAbort();
            for (std::int32_t x = f.left; x < f.right; ++x) {
                float& h = heights.at(x, y);
                // Leaves bare and nearly bare pixels alone; otherwise the bumps would spread snow
                // over the whole field.
                if (h > 0.5 * o)
                    h += float((m_p.roughness.atPixel(x, y) + 0.5) * A);
            }
        }
    });
    report(to);
}

template <class T>
void SnowDriftPart<T>::compositeSnow(const SingleChannelImage<float>& heights,
                                     const SingleChannelImage<float>& speckles, double from) {
    // Lays two layers on each snowy pixel: white snow shaded by the slope of the height field,
    // then speckles shaded by their own slope. The selection mask plays no part here, as drifts
    // rise beyond the selection.
    const double o = m_p.opacityHeight, k = m_s.strength(), R = m_s.roughness;
    report(from);
    ParallelParts::forEachPart(m_out.bounds(), [&](const Rect& r) {
        Pixel<T> top(m_layout);
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            m_context.checkAbort();
            for (std::int32_t x = r.left; x < r.right; ++x) {
                const double h = heights.at(x, y);
                // No snow: both layers would be clear.
                if (!(h > 0.0))
                    continue;
                const DoublePoint g = heights.gradientAtDouble(IntPoint{x, y});
                // Below the opacity height the alpha is proportional: h = 0.15 with o = 0.375
                // gives 0.4. This is where the ramp of the distance transform becomes a soft edge.
                shadedWhite(top, g.x, g.y, k, h > o ? T(S) : toSampleValue<T>(h / o));
                layOver(x, y, top);
                const DoublePoint gs = speckles.gradientAtDouble(IntPoint{x, y});
                const float speckle = speckles.valueAt(IntPoint{x, y});
                // Speckles show more on slopes facing the light: roughness 50 gives 0.2 + 0.4 =
                // 0.6 there and 0.2 elsewhere.
                const double m = lightFacing(g.x, g.y, m_light) > 0.0 ? 0.2 + 0.8 * R * 0.01 : 0.2;
                shadedWhite(top, 0.1 * gs.x, 0.1 * gs.y, 2.0 * k, toSampleValue<T>(2.0 * speckle * m));
                // Laid on second, so that the speckles lie over the snow rather than under it.
                layOver(x, y, top);
            }
        }
    });
    report(1.0);
}

template <class T> void SnowDriftPart<T>::snow(double from, double share) {
    const double Hp = m_p.heightPixels, o = m_p.opacityHeight;
    // A drift height of 100 looks 20 pixels far; heights up to 50 use the minimum of 10.
    const double reach = std::max(0.2 * Hp, 10.0);
    // The clean edge of a part's pixels looks as far as reach for the contour, through the
    // box mean's two columns: the field covers all of that, so parts and tiles agree.
    SingleChannelImage<float> heights(
        m_out.bounds().inflated(static_cast<std::int32_t>(std::ceil(reach)) + 4));
    heights.fill(0.0f);
    drawClumps(heights, from + 0.3 * share, 0.4 * share);
    double P = from + 0.7 * share;
    // Smooths the seams between clumps. It has to come before roughen, or it would flatten the
    // fresh bumps too.
    horizontalBoxMean(heights, Hp > 20.0 ? 5 : 3, m_abort, nullptr);
    roughen(heights, P + 0.05 * share, P + 0.15 * share);

    // The soft edge widens with the drift: 1.5 pixels at height 50, 2 from height 100 on.
    const double ramp = Hp < 100.0 ? 1.0 + Hp / 100.0 : 2.0;
    // Changes heights in place, after the bumps, so that the clean edge follows the final outline
    // and compositeSnow sees the result.
    SnowDriftDistanceTransform edge(heights);
    edge.setConcurrentHooks(true); // each hook writes its own pixel
    edge.setUp(reach, o, ramp);
    ProgressRange range(m_sink, P + 0.15 * share, P + 0.2 * share);
    edge.compute(m_abort, &range);
    compositeSnow(heights, *m_p.speckles, P + 0.2 * share);
}

template <class T> void copyInput(Image<T>& out, const Image<T>& input) {
    // Limited to the overlap, because the output may reach past the input.
    copyFromInRect(out, input, Rect::intersected(out.bounds(), input.bounds()));
}

} // namespace

template <class T> void SnowDriftRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    Image<T>& out = *this->outputView;
    if (!context.input || !context.parameters || out.bounds().isEmpty())
        return;
    // Used when the slot holds no finished preparation. Declared out here because p and the part
    // below may point into it until the end.
    SnowDriftPreparation local;
    const SnowDriftPreparation* p = this->template findRenderSlot<SnowDriftPreparation>();
    if (!p || !p->ready) {
        prepareSnowDrift(local, context, nullptr);
        p = &local;
    }
    const SnowDriftSettings& s = p->settings;
    // Comes before the drawing, which composites onto these pixels.
    copyInput(out, *context.input);
    SnowDriftPart<T> part(*p, context, out, this->sinkPointer());
    // Shares of the progress range: with both kinds of snow, dust runs to 0.3 and the drifts get
    // 0.65 after it; a kind on its own gets the whole range. Dust is drawn first so that drifts
    // cover it.
    double h = 0.0, g = s.drifts() ? 1.0 : 0.0;
    if (s.dusts()) {
        h = s.drifts() ? 0.3 : 1.0;
        g = s.drifts() ? 0.65 : 0.0;
        part.dust(h);
    }
    // Without speckles no clump reaches the picture.
    if (s.drifts() && p->speckles)
        part.snow(h, g);
    this->reportProgress(1.0);
}

// The templates are defined in this source file, so the sample types in use are instantiated here
// for other files to link to.
template class SnowDriftSetupStageTask<uchar>;
template class SnowDriftSetupStageTask<ushort>;
template class SnowDriftRenderStageTask<uchar>;
template class SnowDriftRenderStageTask<ushort>;

} // namespace lustrane
