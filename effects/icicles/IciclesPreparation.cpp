/*
 * Works out, once per render, everything the strips share: it finds the lower edge runs of the
 * shape, sorts them, places icicles along them with seeded random draws and creates the noise
 * fields. The steps depend on each other, since placement needs the sorted runs and the widest
 * width, and each icicle refers to its run by index. The ready flag is set last, so a build that
 * throws is not taken for a finished one.
 */
#include "effects/icicles/IciclesPreparation.h"

#include "effects/frame/BiasCurve.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/ProgressRange.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace lustrane {

void sortIcicleRuns(std::vector<EdgeRun>& runs) {
    std::sort(runs.begin(), runs.end(), [](const EdgeRun& a, const EdgeRun& b) {
        const Rect& r = a.bounds;
        const Rect& s = b.bounds;
        if (r.bottom != s.bottom)
            return r.bottom > s.bottom;
        if (std::tie(r.left, r.top, r.right) != std::tie(s.left, s.top, s.right))
            return std::tie(r.left, r.top, r.right) < std::tie(s.left, s.top, s.right);
        // std::sort does not keep the order of equal elements, so runs with the same rectangle are
        // told apart by their profiles.
        return a.depthProfile < b.depthProfile;
    });
}

namespace {

// How many icicles a run of w columns carries; draws chance only where the rule reaches it.
int icicleCount(std::int32_t w, std::int32_t widest, double width, double p, RandomGenerator& random) {
    // For example, 100 columns at width 30 hold m = 3 icicles; with p = 0.5 that makes 1.5,
    // rounded up to 2. When m * p is 1 or less, a run as wide as the widest still gets one and
    // others depend on a single draw.
    const bool isWidest = w == widest;
    if (width <= w) {
        const double m = std::floor(w / width + 0.5);
        if (m * p > 1.0)
            return static_cast<int>(std::ceil(m * p));
    }
    if (isWidest)
        return 1;
    return random.chance(p) ? 1 : 0;
}

} // namespace

void placeIcicles(IciclesPreparation& p, const AbortTester& abort) {
    const IciclesSettings& s = p.settings;
    p.icicles.clear();
    if (!s.hasIcicles())
        return;
    const double W = s.width, L = s.length, H = s.iceHeight;
    const double q = s.sameness();
    const double pr = s.probability();
    const double tip = s.tipFactor();
    const BiasCurve<double> taperCurve(0.8);
    RandomGenerator random(s.seed);
    for (std::size_t i = 0; i < p.edges.runs.size(); ++i) {
        const Rect& r = p.edges.runs[i].bounds;
        const std::int32_t w = r.right - r.left;
        // Narrow runs are skipped before any draw, so they do not shift the random sequence of the
        // runs after them.
        if (w < 5)
            continue;
        const int n = icicleCount(w, p.widest, W, pr, random);
        const double u = std::min(double(r.bottom - r.top), 0.15 * H);
        std::int32_t previousEnd = r.left;
        for (int k = 0; k < n; ++k) {
            abort.checkAbort();
            // Each icicle takes four draws in this order. Adding, removing or swapping one changes
            // all later icicles for a given seed.
            const double g1 = random.uniformBetween(0.6 * q + 0.1, 1.0);
            const double g2 = random.uniformBetween(0.8, 1.2);
            const double s1 = random.uniformBetween(-0.5, 0.5);
            const double s2 = random.uniformBetween(-0.5, 0.5);
            IcicleShape ic;
            ic.run = i;
            ic.rootHeight = u;
            // A run 20 columns wide holds its icicles to 60 rows, however large the maximum length
            // is.
            ic.lengthCap = std::min(3.0 * w, g1 * L);
            // Shorter icicles come out wider: at W = 40, g1 = 1 gives 44 and g1 = 0.25 gives 88,
            // if the run has that many columns.
            const double M = std::min(double(w), 1.1 * W / std::sqrt(g1));
            // At q = 1 the random part cancels out and leaves the plain tip factor; at q = 0 g2
            // applies in full.
            ic.tipShare = (g2 + (1.0 - g2) * q) * tip;
            const std::int32_t slotEnd =
                static_cast<std::int32_t>(std::floor(r.left + double(w) * (k + 1) / n)) +
                static_cast<std::int32_t>(std::floor(s1 * double(w / n) * (1.0 - q) + 0.5));
            std::int32_t left = static_cast<std::int32_t>(std::floor(
                0.5 * (previousEnd + slotEnd) + (slotEnd - previousEnd) * (1.0 - q) * s2 - 0.5 * M));
            left = std::max(left, r.left);
            std::int32_t right = static_cast<std::int32_t>(std::ceil(left + M));
            // M is at most the run's width, so moving the icicle back inside the right end cannot
            // push it past the left one.
            if (right > r.right) {
                left -= right - r.right;
                right = r.right;
            }
            previousEnd = right;
            ic.rect = Rect(left, r.top - static_cast<std::int32_t>(std::ceil(u)), right,
                           r.bottom + static_cast<std::int32_t>(std::ceil(ic.lengthCap)));
            const double wPrime = right - left;
            // Icicles narrower than W get a smaller taper, which also reduces their sideways
            // wobble when they are drawn.
            ic.taper = W > wPrime ? taperCurve.apply(wPrime / W) : 1.0;
            p.icicles.push_back(ic);
        }
    }
}

namespace {

void makeNoise(OptionalNoise& noise, double cellWidth, double cellHeight, bool quintic,
               const IciclesSettings& s, double scale, const Rect& maskRect) {
    noise.field =
        std::make_unique<NoiseField<double>>(CellSize{cellWidth, cellHeight}, 0.5, s.seed, scale, false,
                                             TileSize{maskRect.width(), maskRect.height()}, quintic);
}

} // namespace

template <class T>
void prepareIcicles(IciclesPreparation& p, const RenderContext<T>& context, ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    p.settings = renderSettings<IciclesSettings>(context);
    const IciclesSettings& s = p.settings;
    {
        const std::shared_ptr<SingleChannelImage<T>> shape =
            makeSelectionMask<T>(context.mask, context.mask ? context.maskRect : context.wholeImageBounds);
        std::int32_t result = 0;
        ProgressRange range(sink, 0.1, 0.8);
        const T half = SampleTraits<T>::full / 2;
        p.edges.build(&result, abort, sink ? &range : nullptr, 0, context.maskRect, *shape, half, true,
                      EdgeProfiles::kOrderBottomDescending, 0.0, context.inverseScale);
        throwOnRenderResult(result);
    }
    // Sorting must come before placement: the draws are used up in run order, and IcicleShape::run
    // is an index into this vector.
    sortIcicleRuns(p.edges.runs);
    p.widest = p.edges.widestRun();
    placeIcicles(p, abort);
    if (s.hasNoise()) {
        // The cells are sized from the full-size width, and the scale is handed to the field
        // separately.
        const double wf = s.widthFull;
        const double scale = context.inverseScale;
        makeNoise(p.wobbleA, 0.5 * wf, 0.18 * wf, false, s, scale, context.maskRect);
        makeNoise(p.wobbleB, wf, 5.0 * wf, false, s, scale, context.maskRect);
        makeNoise(p.texture, 0.18 * wf, 0.12 * wf, false, s, scale, context.maskRect);
        makeNoise(p.border, wf, wf, true, s, scale, context.maskRect);
        makeNoise(p.coat, 0.4 * wf, 0.3 * wf, true, s, scale, context.maskRect);
    }
    if (sink)
        sink->update(1.0);
    p.ready = true;
}

// The template is defined only in this source file, so both sample types are instantiated here for
// other files to link against.
template void prepareIcicles(IciclesPreparation&, const RenderContext<uchar>&, ProgressUpdateSink*);
template void prepareIcicles(IciclesPreparation&, const RenderContext<ushort>&, ProgressUpdateSink*);

} // namespace lustrane
