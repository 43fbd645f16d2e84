/*
 * Builds what every part of a snow render shares, before any part is drawn. prepareSnowDrift reads
 * the settings, traces the selection's edge runs, derives the drift heights from the widest run,
 * places the clumps and sets up the noise fields; the blurred speckles come last, since they need
 * both the clumps and the noise. The random draws and noise start from the same seed, so a
 * repeated render gives the same snow. Dust and drifts are prepared independently, and either may
 * be left out.
 */
#include "effects/snowdrift/SnowDriftPreparation.h"

#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// Walks the runs in order and draws from one generator, so the order and number of draws decide
// the result: an added or skipped draw changes every later clump. Needs edges, widest and
// heightPixels to be set already.
void placeSnowClumps(SnowDriftPreparation& p, const AbortTester& abort) {
    const SnowDriftSettings& s = p.settings;
    const double c = s.clumping;
    const double Hp = p.heightPixels;
    p.clumps.clear();
    RandomGenerator random(s.seed);
    for (std::size_t i = 0; i < p.edges.runs.size(); ++i) {
        abort.checkAbort();
        const Rect& r = p.edges.runs[i].bounds;
        const std::int32_t w = r.right - r.left;
        // Narrow runs are passed over before any draw, and this keeps w and hr above zero for the
        // divisions below.
        if (w < 5)
            continue;
        // A run's drift is at most three quarters as high as the run is wide, and the droop
        // shrinks with it.
        const double hr = std::min(Hp, 0.75 * w);
        const double dr = s.droop / 200.0 * hr;
        const double q = double(w) / p.widest;
        // With clumping 50, w = 200 and hr = 27 this is floor(5.56 + 1.5) = 7 clumps. Clumping 0
        // gives one clump, so n is at least 1. Several clumps are made four times their even share
        // wide, here about 114 pixels, so that they overlap.
        const int n = static_cast<int>(std::floor(1.5 * c * 0.01 * w / hr + 1.5));
        double b = double(w) / n;
        if (n > 1)
            b *= 4.0;
        // Low drifts get wider clumps: hr = 2.5 multiplies the width by 3, while the factor nears
        // 1 as hr nears 5.
        if (hr < 5.0)
            b *= 1.0 + 2.0 * (5.0 - hr) / hr;
        const std::int32_t top = r.top - static_cast<std::int32_t>(std::ceil(hr + s.headroom));
        const std::int32_t bottom = r.bottom + static_cast<std::int32_t>(std::ceil(dr));
        const int full = random.between(0, n);
        for (int j = 0; j < n; ++j) {
            // The clump at index full keeps the whole height and makes no draw here; the others
            // shrink by up to c / 2 percent.
            const double a = j == full ? 1.0 : random.uniformBetween(1.0 - c * 0.005, 1.0);
            double ch = a * hr;
            double cw = a * b;
            if (n > 1)
                cw *= random.uniformBetween(1.0 - c * 0.005, 1.0 + c * 0.005);
            // Runs under a fifth of the widest one get drifts a fifth as high.
            if (q < 0.2)
                ch *= 0.2;
            // Centres the clump in its share of the run: for w = 200 and n = 7 the first centre
            // lies 14 pixels in.
            const std::int32_t cl = r.left +
                                    static_cast<std::int32_t>(std::floor((2.0 * j + 1.0) * w / (2.0 * n))) -
                                    static_cast<std::int32_t>(std::floor(0.5 * cw));
            // How far a clump may stick out past the ends of its run.
            const double m = std::min(0.05 * cw, 0.25 * Hp);
            SnowClump clump;
            clump.run = i;
            clump.rect = Rect(std::max(static_cast<std::int32_t>(std::ceil(r.left - m)), cl), top,
                              std::min(static_cast<std::int32_t>(std::floor(r.right + m)),
                                       cl + static_cast<std::int32_t>(std::floor(cw))),
                              bottom);
            // Width and centre follow the clipped rectangle, not cw. The -1 puts the centre on a
            // pixel: columns 10 to 14 have their centre at 12.
            clump.width = clump.rect.right - clump.rect.left;
            clump.centre = clump.rect.left + (clump.width - 1.0) / 2.0;
            clump.height = ch;
            clump.droop = dr;
            clump.single = n == 1;
            p.clumps.push_back(clump);
        }
    }
}

double snowSpeckleSigma(int roughness, double heightPixels) {
    // The floor of 1 keeps sigma at 0.95 or more; roughness 100 at height 100 gives E = 1.5 and
    // sigma 1.175.
    const double E = std::max(1.0, roughness * std::sqrt(heightPixels) * 0.0015);
    return 0.45 * E + 0.5;
}

namespace {

// Speckles wherever the snow may come to lie: the clumps, the box mean's two columns and
// the clean edge's ramp around them, inside the picture.
void makeSpeckles(SnowDriftPreparation& p, const Rect& picture, const AbortTester& abort) {
    const SnowDriftSettings& s = p.settings;
    Rect area;
    for (const SnowClump& clump : p.clumps)
        area = Rect::united(area, clump.rect.inflated(5));
    const double sigma = snowSpeckleSigma(s.roughness, p.heightPixels);
    const std::int32_t margin = static_cast<std::int32_t>(std::ceil(3.0 * sigma)) + 2;
    area = Rect::intersected(area.inflated(margin), picture.inflated(margin));
    // The speckles stay null, which the drawing task takes as a sign to skip the drifts.
    if (area.isEmpty())
        return;
    p.speckles = std::make_shared<SingleChannelImage<float>>(area);
    p.speckles->outsideValue = 0.0f;
    const double R = s.roughness;
    // A larger sq lowers the threshold below and so lets more speckles through: roughness 50 gives
    // 0.1 + 0.4 = 0.5.
    const double sq = R == 0.0 ? 0.0 : std::sqrt(R * 0.0002) + 0.4;
    // Every pixel on its own: the set-up task runs alone, so the parts take the whole pool.
    SingleChannelImage<float>& speckles = *p.speckles;
    ParallelParts::forEachPart(area, [&](const Rect& part) {
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            abort.checkAbort();
            for (std::int32_t x = part.left; x < part.right; ++x) {
                const double nD = p.speckleMask.atPixel(x, y) + 0.5;
                const double nE = p.speckleValue.atPixel(x, y) + 0.5;
                speckles.at(x, y) =
                    nD > 1.0 - sq ? float(std::min(std::max(nE * (1.0 - sq / 120.0) + sq / 120.0, 0.0), 1.0))
                                  : 0.0f;
            }
        }
    });
    throwOnRenderResult(recursiveGaussianBlurFloat(*p.speckles, sigma, abort, true, nullptr, 0.0, 1.0));
}

void makeNoise(OptionalNoise& noise, double width, double height, double amplitude, int seed, double scale) {
    noise.field = std::make_unique<NoiseField<double>>(CellSize{width, height}, amplitude, seed, scale, false,
                                                       TileSize{}, false);
}

} // namespace

template <class T>
void prepareSnowDrift(SnowDriftPreparation& p, const RenderContext<T>& context, ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    const double scale = context.inverseScale;
    p.settings = renderSettings<SnowDriftSettings>(context);
    const SnowDriftSettings& s = p.settings;
    if (s.dusts()) {
        // The patch cell takes the image's width but the selection's height, as the
        // stored settings were made with.
        const double D =
            std::max(50.0, 0.15 * std::min(context.imageBounds.width(), context.maskRect.height()));
        makeNoise(p.grain, 1.0, 0.75, 0.5, s.seed, scale);
        makeNoise(p.patch, D, 0.5 * D, 0.5, s.seed, scale);
    }
    if (s.drifts()) {
        {
            // Without a mask the whole image stands in for the selection.
            const std::shared_ptr<SingleChannelImage<T>> shape = makeSelectionMask<T>(
                context.mask, context.mask ? context.maskRect : context.wholeImageBounds);
            std::int32_t result = 0;
            ProgressRange range(sink, 0.1, 0.8);
            const T half = SampleTraits<T>::full / 2;
            p.edges.build(&result, abort, sink ? &range : nullptr, 0, context.maskRect, *shape, half,
                          s.fromBottom, EdgeProfiles::kOrderBottomDescending, 0.15, scale);
            throwOnRenderResult(result);
        }
        p.widest = p.edges.widestRun();
        // Capped by the widest run, so an excessive height setting cannot outgrow a small shape,
        // and at least 1 because later code divides by it.
        p.heightPixels = std::max(1.0, std::min(s.height, 0.75 * p.widest));
        p.heightFull = std::max(1.0, std::min(s.heightFull, 0.75 * p.widest * scale));
        // Snow higher than this is opaque. Clumping 50 at height 100 gives 0.75 * 100 * 0.005 =
        // 0.375; it stays above zero, as compositeSnow divides by it.
        p.opacityHeight = (1.0 - s.clumping * 0.005) * p.heightPixels * 0.005;
        placeSnowClumps(p, abort);

        const double Hf = p.heightFull;
        const double Hc = (1.0 - s.clumping * 0.005) * Hf;
        const double r = std::max(1.0, std::sqrt(Hf) * s.roughness * 0.0015);
        makeNoise(p.driftShape, 2.0 * Hc, 4.0 * Hc, 0.5, s.seed, scale);
        makeNoise(p.lump, Hc, Hc, 0.25, s.seed, scale);
        makeNoise(p.roughness, r, r, 0.5, s.seed, scale);
        makeNoise(p.speckleMask, 0.5 * r, r, 0.5, s.seed, scale);
        makeNoise(p.speckleValue, 50.0 * r, 30.0 * r, 0.5, s.seed, scale);
        makeSpeckles(p, context.scaledImageBounds, abort);
    }
    if (sink)
        sink->update(1.0);
    // Reached only when nothing above has thrown, so an aborted build is never taken for a
    // finished one.
    p.ready = true;
}

template void prepareSnowDrift(SnowDriftPreparation&, const RenderContext<uchar>&, ProgressUpdateSink*);
template void prepareSnowDrift(SnowDriftPreparation&, const RenderContext<ushort>&, ProgressUpdateSink*);

} // namespace lustrane
