/*
 * Draws the icicles and the ice sheet into a coverage map, then uses the slopes of that map to
 * refract, tint and light the picture. The set-up task fills the shared IciclesPreparation and its
 * blurred picture; each strip task reads them and builds its own coverage over its tile plus a
 * margin. Within a strip the icicles and the coat only add coverage, and shade() must come last
 * because it reads the finished map. Geometry is measured on whole icicles and runs, not on their
 * clipped parts, so that neighbouring strips agree.
 */
#include "effects/icicles/IciclesRenderStageTask.h"

#include "effects/icicles/IciclesRenderPipeline.h"

#include "effects/frame/BiasCurve.h"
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
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/math/StableMath.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace lustrane {

namespace {

// The premultiplied picture blurred for the refraction, over the picture, the working margin and the
// blur's reach around it: made once per render, so that no strip or tile reads another copy. The
// pipeline's spare lends the memory of the last render's copy when there is one of the same size.
template <class T>
std::shared_ptr<const Image<T>> refractionCopy(const IciclesPreparation& p, const Image<T>& input,
                                               const Rect& picture, const AbortTester& abort,
                                               IciclesRefractionSpare<T>* spare) {
    // The lock is held for the whole build, so strips that arrive meanwhile wait and then share
    // the one copy.
    const std::lock_guard<std::mutex> lock(p.refractionMutex);
    if (!p.refraction) {
        const IciclesSettings& s = p.settings;
        const Rect& area = picture.isEmpty() ? input.bounds() : picture;
        const Rect bounds = area.inflated(kIciclesWorkMargin + s.blurMargin());
        std::unique_ptr<Image<T>> copy =
            spare ? spare->take(input.format, bounds) : std::make_unique<Image<T>>(input.format, bounds);
        // In parts, so that the pages fault in on every core rather than this one; each sample is
        // written once, zero where the input does not reach.
        ParallelParts::forEachPart(copy->bounds(), [&](const Rect& part) {
            // Memory lent by the spare may still hold an earlier picture, so what lies outside the
            // input is cleared explicitly.
            const Rect inside = Rect::intersected(part, input.bounds());
            for (const Rect& outside : subtractRect(part, inside))
                copy->fillRect(T(0), outside);
            if (inside.isEmpty())
                return;
            copyFromInRect(*copy, input, inside);
            // The view limits premultiplying to this part; working on the whole copy here would
            // multiply samples again for every part.
            Image<T> view(*copy, inside);
            premultiply(view);
        });
        if (copy->format.hasAlpha) // as premultiply leaves a whole image
            copy->format.straightAlpha = 0;
        // The result is stored only after the blur has succeeded. If this throws, p.refraction
        // stays empty and a later caller builds it again.
        throwOnRenderResult(recursiveGaussianBlurImage(*copy, s.blurSigma(), abort, true, nullptr, 0.0, 1.0));
        p.refraction =
            spare ? spare->lend(std::move(copy)) : std::shared_ptr<const Image<T>>(std::move(copy));
    }
    // The pointer is stored without its type. The cast holds as long as one preparation is used
    // with a single sample type.
    return std::static_pointer_cast<const Image<T>>(p.refraction);
}

// The pipeline's spare for the refraction copy; none for a stage outside an Icicles pipeline.
template <class T> IciclesRefractionSpare<T>* refractionSpare(const RenderStage<T>* stage) {
    // The dynamic_cast gives null for any other pipeline, and the copy is then allocated afresh.
    const auto* pipeline = stage ? dynamic_cast<const IciclesRenderPipeline<T>*>(stage->pipeline) : nullptr;
    return pipeline ? pipeline->refractionSpare().get() : nullptr;
}

} // namespace

template <class T> void IciclesSetupStageTask<T>::run() {
    // The slot is filled only if it is not ready yet. Without parameters it stays unready, and the
    // strips return early for the same reason.
    IciclesPreparation& p = this->template renderSlot<IciclesPreparation>();
    if (!p.ready && this->context->parameters)
        prepareIcicles(p, *this->context, this->sink.get());
    // The refraction's copy while this task has the pool to itself, so that the blur takes every core.
    if (p.ready && this->context->input)
        refractionCopy(p, *this->context->input, this->context->scaledImageBounds,
                       abortTesterOrNever(this->context->abortTester), refractionSpare(this->stage));
    this->reportProgress(1.0);
}

namespace {

// One strip's working data and passes.
template <class T> class IciclesStrip {
public:
    static constexpr int S = SampleTraits<T>::full;

    // The coverage reaches beyond the output by the working margin, so that slopes at the strip's
    // border are taken from drawn neighbours instead of from an artificial edge. Coverage starts
    // at 0 and reads as 0 outside the map.
    IciclesStrip(const IciclesPreparation& p, const RenderContext<T>& context, Image<T>& out,
                 ProgressUpdateSink* sink, IciclesRefractionSpare<T>* spare)
        : m_p(p), m_s(p.settings), m_context(context), m_out(out), m_sink(sink), m_spare(spare),
          m_work(out.bounds().inflated(kIciclesWorkMargin)), m_coverage(m_work) {
        m_renderMask = makeSelectionMask<T>(context.scaledMask, context.input->bounds());
        m_coverage.fill(0.0f);
        m_coverage.outsideValue = 0.0f;
    }

    void drawIcicles();
    void drawCoat();
    void drawEntireSelection();
    void shade();

private:
    double maskValue(std::int32_t x, std::int32_t y) const {
        return double(m_renderMask->valueAt(IntPoint{x, y})) / S;
    }
    // Joins two coverages without passing 1: 0.5 added to 0.5 gives 0.75, and adding 0 changes
    // nothing. Apart from rounding, the order of the additions does not matter, so overlapping
    // icicles leave no seams.
    void add(std::int32_t x, std::int32_t y, float a) {
        float& c = m_coverage.at(x, y);
        c = a + (1.0f - a) * c;
    }
    void report(double fraction) const {
        if (m_sink)
            m_sink->update(fraction);
    }
    void drawIcicle(const IcicleShape& ic, const Rect& clip, ProgressRange& range);

    const IciclesPreparation& m_p;
    const IciclesSettings& m_s;
    const RenderContext<T>& m_context;
    Image<T>& m_out;
    ProgressUpdateSink* m_sink;
    IciclesRefractionSpare<T>* m_spare;
    // Must stay declared before m_coverage, which is constructed from it.
    Rect m_work; // V
    SingleChannelImage<float> m_coverage;
    std::shared_ptr<SingleChannelImage<T>> m_renderMask;
    // Scratch row reused by drawIcicle and drawCoat; index 0 is the left column of the current
    // clip, not of the run.
    std::vector<double> m_profile;
};

// The run's edge height in each column of clip: e(x, y) = profile(x) − y.
template <class T>
void IciclesStrip<T>::drawIcicle(const IcicleShape& ic, const Rect& c, ProgressRange& range) {
    const EdgeRun& run = m_p.edges.runs[ic.run];
    m_profile.resize(std::size_t(c.width()));
    for (std::int32_t x = c.left; x < c.right; ++x) {
        const double at[2] = {double(x), 0.0};
        m_profile[std::size_t(x - c.left)] = interpolateRowProfile(run, at);
    }
    // The edge's range and the centre over the whole icicle, wherever the strip cuts it.
    double emin = std::numeric_limits<double>::infinity();
    double emax = -emin;
    // Sampling starts at the icicle's own left side and takes every second column, so each strip
    // looks at the same columns and finds the same range.
    for (std::int32_t x = ic.rect.left; x < ic.rect.right; x += 2) {
        const double at[2] = {double(x), 0.0};
        const double e = x >= c.left && x < c.right ? m_profile[std::size_t(x - c.left)]
                                                    : interpolateRowProfile(run, at);
        emin = std::min(emin, e);
        emax = std::max(emax, e);
    }
    const double wPrime = ic.rect.width();
    const double h = 0.5 * wPrime, r = ic.tipShare * h;
    // The body starts two rows above the highest edge point, and its length includes the edge's
    // own rise. With emin 100, emax 106 and a cap of 50, Y0 is 98, K is 56 and the tip ends at
    // 154.
    const double Y0 = emin - 2.0, K = ic.lengthCap + (emax - emin);
    // Chosen so that the pieces of the outline meet. With wPrime 20 and r 2 the shoulder is 6, and
    // the half width goes from 10 at the run's top to 8 at Y0, 2 at Yc and 0 at Ye, the last
    // stretch being a circular arc.
    const double shoulder = h - r - 0.1 * wPrime;
    const double Yc = Y0 + K - r, Ye = Y0 + K;
    // The centre lies between pixel positions for even widths: columns 0 to 9 give 4.5.
    const double cx = ic.rect.left + (ic.rect.right - ic.rect.left - 1) * 0.5;
    const double u = ic.rootHeight;
    const double runTop = run.bounds.top;
    const double wobble = 5.0 * ic.taper;
    const double cA = m_s.jitterA(), cB = m_s.jitterB();
    for (std::int32_t y = c.top; y < c.bottom; ++y) {
        range.update(double(y - c.top) / c.height());
        // The half width of the body at this row; ≤ 0 where the body is not.
        double half;
        if (y < Y0)
            half = (1.0 - stablePow(clampValue((y - runTop) / (Y0 - runTop), 0.0, 1.0), 2)) * 0.1 * wPrime +
                   (h - 0.1 * wPrime);
        else if (y < Yc)
            half = (1.0 - std::sqrt((y - Y0) / (K - r))) * shoulder + r;
        else if (y < Ye)
            half = std::sqrt(r * r - (y - Yc) * (y - Yc));
        else
            half = 0.0;
        for (std::int32_t x = c.left; x < c.right; ++x) {
            const double e = m_profile[std::size_t(x - c.left)] - y;
            // The wobble is zero at the edge and grows with the distance from it, reaching its
            // full size at K, so an icicle stays attached where it hangs.
            const double d = std::sqrt(clampValue(std::fabs(e) / K, 0.0, 1.0));
            const double xs =
                x + (m_p.wobbleA.atPixel(x, y) * cA + m_p.wobbleB.atPixel(x, y) * cB) * wobble * d;
            const double at[2] = {xs, double(y)};
            // Positive g lies inside the shape, more than two rows above the edge as seen from the
            // wobbled column; negative g belongs to the hanging body.
            const double g = interpolateRowProfile(run, at) - 2.0;
            // This also protects the division by u below: with a root height of 0, no pixel gets
            // past here with g at 0 or more.
            if (g >= u)
                continue;
            double f;
            if (g >= 0.0) {
                const double across = (xs - cx) / h;
                f = smoothFalloff(g / u) * (1.0 - across * across);
                // From five rows above that line on, the root follows the selection's own
                // softness; nearer the edge it stays unmasked, so the join with the body is not
                // thinned.
                if (g >= 5.0 && m_renderMask->bounds().contains(IntPoint{x, y}))
                    f *= maskValue(x, y);
            } else {
                // Rows beyond the tip have no width, and dividing by it must be avoided. Written
                // this way, the test skips NaN as well.
                if (!(half > 0.0))
                    continue;
                const double across = (xs - cx) / half;
                // A parabola across the body: 1 on the centre line, 0.75 halfway out and 0 at the
                // outline. Its slope is what shade() later lights as a rounded surface.
                f = clampValue(1.0 - across * across, 0.0, 1.0);
            }
            // The texture varies the coverage only slightly: noise of -0.5, 0 and 0.5 gives
            // factors of 0.8, 0.9 and 1.0.
            const float a =
                float(clampValue(f * ((m_p.texture.atPixel(x, y) + 0.5) * (1.0 - 0.8) + 0.8), 0.0, 1.0));
            add(x, y, a);
        }
    }
}

template <class T> void IciclesStrip<T>::drawIcicles() {
    const std::size_t runs = m_p.edges.runs.size();
    for (const IcicleShape& ic : m_p.icicles) {
        m_context.checkAbort();
        const Rect c = Rect::intersected(ic.rect, m_work);
        if (c.isEmpty())
            continue;
        const double from = 0.4 + 0.1 * ic.run / runs;
        ProgressRange range(m_sink, from, from + 0.1 / runs);
        drawIcicle(ic, c, range);
    }
}

template <class T> void IciclesStrip<T>::drawCoat() {
    const double H = m_s.iceHeight, W = m_s.width;
    // No coat without a height: the fades below would divide by it.
    if (!(H > 0.0))
        return;
    // The share of the height after which the coat fades out. Above a height of 20 the fade takes
    // the last five pixels, so 50 gives 0.9; smaller heights fade over their last quarter.
    const double theta = H > 20.0 ? 1.0 - 5.0 / H : 0.75;
    const std::size_t runs = m_p.edges.runs.size();
    for (std::size_t b = 0; b < runs; ++b) {
        const EdgeRun& run = m_p.edges.runs[b];
        // The run's ends fade the coat wherever the strip cuts it.
        const std::int32_t runLeft = run.bounds.left, runRight = run.bounds.right;
        Rect q = run.bounds;
        q.top -= static_cast<std::int32_t>(std::ceil(H));
        q.intersect(m_work);
        if (q.isEmpty())
            continue;
        ProgressRange range(m_sink, 0.7 + 0.2 * b / runs, 0.7 + 0.2 * (b + 1) / runs);
        m_profile.resize(std::size_t(q.width()));
        for (std::int32_t x = q.left; x < q.right; ++x) {
            const double at[2] = {double(x), 0.0};
            m_profile[std::size_t(x - q.left)] = interpolateRowProfile(run, at);
        }
        for (std::int32_t y = q.top; y < q.bottom; ++y) {
            m_context.checkAbort();
            range.update(double(y - q.top) / q.height());
            for (std::int32_t x = q.left; x < q.right; ++x) {
                // Outside the selection the coat adds nothing.
                const double m = maskValue(x, y);
                if (m == 0.0)
                    continue;
                // The noise moves the coat's lower border by a share of the width: at W = 40,
                // noise of 0 shifts it by 10 pixels and 0.5 by 20.
                const double yd = y - (m_p.border.atPixel(x, y) + 0.5) * 0.5 * W;
                const double v = m_profile[std::size_t(x - q.left)] - yd;
                if (v < 0.0)
                    continue;
                const double c = clampValue(v / H, 0.0, 1.0);
                // Sampling at the shifted row makes the lumps follow the uneven border. Noise of
                // -0.5, 0 and 0.5 gives 0.2, 0.6 and 1.0.
                double a = (m_p.coat.atPoint(x, yd) + 0.5) * 0.8 + 0.2;
                if (c > theta) {
                    const double t = (c - theta) / (1.0 - theta);
                    a *= clampValue(1.0 - t * t, 0.0, 1.0);
                }
                // Fades over the first 20 columns of the run: 0 at the end itself, 0.5 five
                // columns in. Runs under 40 columns wide have columns where both fades apply.
                if (x < runLeft + 20)
                    a *= std::sqrt((x - runLeft) / 20.0);
                if (x > runRight - 20)
                    a *= std::sqrt((runRight - x) / 20.0);
                add(x, y, float(a * m));
            }
        }
    }
}

// Uses the same lumps as drawCoat but no edge runs, so there is no fade towards the top or the
// sides; only the mask limits the sheet. It replaces the coat and is added to the icicles already
// drawn.
template <class T> void IciclesStrip<T>::drawEntireSelection() {
    const double W = m_s.width;
    ProgressRange range(m_sink, 0.5, 0.7);
    for (std::int32_t y = m_work.top; y < m_work.bottom; ++y) {
        m_context.checkAbort();
        range.update(double(y - m_work.top) / m_work.height());
        for (std::int32_t x = m_work.left; x < m_work.right; ++x) {
            // Outside the selection the coat adds nothing.
            const double m = maskValue(x, y);
            if (m == 0.0)
                continue;
            const double yd = y - (m_p.border.atPixel(x, y) + 0.5) * 0.5 * W;
            const double a = (m_p.coat.atPoint(x, yd) + 0.5) * 0.8 + 0.2;
            add(x, y, float(a * m));
        }
    }
}

// The refracted picture behind the ice, tinted, shaded and laid over the input.
template <class T> void IciclesStrip<T>::shade() {
    const Image<T>& input = *m_context.input;
    const AbortTester& abort = abortTesterOrNever(m_context.abortTester);
    // Pixels without coverage are never touched again, so they keep the input exactly.
    m_out.copyOverlapFrom(input);
    if (m_out.bounds().isEmpty())
        return;

    const PixelFormat layout = withAlphaLast(input.format);
    LightingValue lighting(m_s.lighting);
    // Directions above 180 are mirrored into the range below it: 300 becomes 60.
    if (lighting.direction > 180.0)
        lighting.direction = 360.0 - lighting.direction;
    const LightSource<double> light(lighting, layout);
    Pixel<double> shadow(layout), highlight(layout);
    fillPixelDouble(m_s.shadowColor, shadow);
    *shadow.alphaSample() = 1.0;
    for (int k = 0; k < layout.colourChannels; ++k)
        highlight.colorSamples()[k] = light.color.colorSamples()[k];
    *highlight.alphaSample() = 1.0;
    Pixel<T> ice(layout);
    // The alpha is set from the opacity right after this: 20 gives about 0.17 and 100 about 0.83,
    // so some of the picture shows through even at the highest setting.
    fillPixel(m_s.iceColor, ice);
    *ice.alphaSample() = toSampleValue<T>(m_s.opacity / 120.0);
    const double strength = m_s.shadowStrength * 0.01;
    // Below it the highlight's step is 0 without the power.
    const double highlightFloor = thresholdHighlightFloor(light, 0.0);

    const std::shared_ptr<const Image<T>> refracted =
        refractionCopy(m_p, input, m_context.scaledImageBounds, abort, m_spare);
    const Image<T>& copy = *refracted;

    const double W = m_s.width, L = m_s.length;
    // Icicles that are long for their width bend the picture less. A W / L of 0.1 or more gives 1,
    // 0.05 gives 0.5, and the factor never drops below 0.25.
    const double ad = W / L < 0.1 ? clampValue((W / L) / 0.1, 0.25, 1.0) : 1.0;
    const double cd = 0.05 * m_s.refraction * ad;
    // Ice hanging outside the selection shifts the picture in proportion to the icicle sizes, ice
    // on the selection in proportion to the widest run.
    const double gOut = std::max(2.0 * W, L) * cd;
    const double gIn = m_p.widest * cd;
    const double slopeScale = 0.015 * W;
    const double kd = 0.1 * W / 200.0 + 0.5;
    const BiasCurve<double> maskCurve(0.65);
    const bool copyAlpha = copy.format.hasAlpha;
    const int copyAlphaIndex = copy.format.alphaIndex();

    Pixel<T> sample(layout), target(m_out.format);
    Pixel<double> colour(layout);
    const Rect& r = m_out.bounds();
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        m_context.checkAbort();
        report(0.9 + 0.1 * (y - r.top) / r.height());
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const float k = m_coverage.at(x, y);
            if (!(k > 0.0f))
                continue;
            const DoublePoint slope = m_coverage.gradientAtDouble(IntPoint{x, y});
            const double gx = slope.x * slopeScale, gy = slope.y * slopeScale;
            double g = gOut;
            if (m_renderMask->bounds().contains(IntPoint{x, y})) {
                // The stronger the mask, the smaller the curve's input: a full mask gives 0.3 and
                // a faint one almost 1. A mask of 0 keeps the outside strength.
                const T m = m_renderMask->at(x, y);
                if (m != 0)
                    g = maskCurve.apply(1.0 - 0.7 * m / S) * gIn;
            }
            const double at[2] = {x + gx * kd * g, y + gy * kd * g};
            if (containsPointHalfOpen(copy.bounds(), at) &&
                (!copyAlpha || copy.pixelPtr(x, y)[copyAlphaIndex] != 0)) {
                // A clear neighbourhood leaves the colour alone: start it from black.
                for (int i = 0; i < layout.totalChannels; ++i)
                    sample.samples[i] = 0;
                *sample.alphaSample() = T(S);
                sampleBilinearOrClear(copy, at, sample);
            } else {
                // A clear sample leaves only the ice tint after the compositing below.
                for (int i = 0; i < layout.totalChannels; ++i)
                    sample.samples[i] = 0;
            }
            compositeOver(sample, ice, sample);
            for (int i = 0; i < layout.totalChannels; ++i)
                colour.samples[i] = double(sample.samples[i]) / S;
            // The shadow and the highlight share this steeper slope and its squared length, so
            // both see the same surface. Only the result of both is brought back to the sample
            // type.
            const double sx = 5.0 * gx, sy = 5.0 * gy;
            const double q = sx * sx + sy * sy;
            applyDiffuseShadow(colour, shadow, 1.0, sx, sy, &q, light, strength);
            addThresholdHighlight(colour, highlight, sx, sy, q, light, 0.0, 1.0, highlightFloor);
            for (int i = 0; i < layout.totalChannels; ++i)
                sample.samples[i] = toSampleValue<T>(colour.samples[i]);
            T& alpha = *sample.alphaSample();
            // Thin coverage fades the ice out: 0.1 halves the alpha, and from 0.2 upwards it stays
            // whole.
            alpha = T(alpha * clampValue(double(k) / 0.2, 0.0, 1.0));
            target.attach(m_out.pixelPtr(x, y));
            compositeOver(target, sample, target);
        }
    }
}

} // namespace

// Uses the shared preparation if it is ready and otherwise builds a private one, which is declared
// before the strip because the strip keeps references into it. Icicles are always drawn; the
// setting only chooses between the full sheet and the coat along the edge.
template <class T> void IciclesRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    Image<T>& out = *this->outputView;
    // An empty strip writes nothing.
    if (!context.input || !context.parameters || out.bounds().isEmpty())
        return;
    IciclesPreparation local;
    const IciclesPreparation* p = this->template findRenderSlot<IciclesPreparation>();
    if (!p || !p->ready) {
        prepareIcicles(local, context, nullptr);
        p = &local;
    }
    this->reportProgress(0.05);
    IciclesStrip<T> strip(*p, context, out, this->sinkPointer(), refractionSpare(this->stage));
    strip.drawIcicles();
    if (p->settings.entireSelection)
        strip.drawEntireSelection();
    else
        strip.drawCoat();
    strip.shade();
    this->reportProgress(1.0);
}

// The member functions are defined in this source file, so the tasks are instantiated here for
// both sample types.
template class IciclesSetupStageTask<uchar>;
template class IciclesSetupStageTask<ushort>;
template class IciclesRenderStageTask<uchar>;
template class IciclesRenderStageTask<ushort>;

} // namespace lustrane
