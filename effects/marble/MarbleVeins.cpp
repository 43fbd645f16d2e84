/*
 * Places random cracks, rasterises them into one image and derives a blurred halo from it. build
 * gets the number of cracks from veinCount, places each with numbers from one seeded generator and
 * draws it into coverage; glow is then a scaled copy of coverage, blurred in place. The blur has
 * to come last, because it needs the finished cracks.
 */
#include "effects/marble/MarbleVeins.h"

#include "effects/marble/MarbleSettings.h"
#include "image/RandomGenerator.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/math/StableMath.h"
#include "renderkit/raster/BoltGenerator.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
constexpr double kBlurRadius = 3.0;
constexpr double kGlowFactor = 1.0;
} // namespace

int MarbleVeins::veinCount(int coverage, double featureSize, bool seamless) {
    // Feature sizes under 30 count as 30, those above 300 as 300. At coverage 40 and feature size
    // 30, q is 0.1 and n is floor(75 + 5.5) = 80, or 20 when seamless.
    const double q = std::min(std::max(std::max(15.0, featureSize) / 300.0, 0.1), 1.0);
    int n = static_cast<int>(std::floor(75.0 * (coverage / 400.0) / q + 5.0 + 0.5));
    if (seamless)
        n = std::max(2, n / 4);
    return n;
}

void MarbleVeins::build(const MarbleSettings& s, const AbortTester& abortTester, ProgressUpdateSink* sink) {
    const Rect area = s.scaledImageBounds.inflated(kMargin);
    coverage = std::make_unique<SingleChannelImage<float>>(area);
    coverage->fill(0.0f);

    Rect bolts = s.imageBounds;
    if (!s.seamless)
        bolts.inflateXY(static_cast<std::int32_t>(std::ceil(0.5 * bolts.width())),
                        static_cast<std::int32_t>(std::ceil(0.5 * bolts.height())));
    const int count = veinCount(s.coverage, s.featureSize, s.seamless);
    const double T = s.thickness / 100.0 * 4.5 + 0.5;
    const double J = s.roughness / 100.0 * 75.0 + 25.0;
    const double L0 = std::max(60.0, 4.0 * s.featureSize);
    RandomGenerator g(s.seed);
    std::uint32_t h = static_cast<std::uint32_t>(s.seed);
    const double drawn = 0.55;
    for (int i = 0; i < count; ++i, ++h) {
        BoltGenerator generator(bolts, 35, 90, J, 6);
        // The order of these draws is part of the result: adding, dropping or moving one changes
        // the later cracks of the same seed.
        const double x0 = g.uniformBetween(bolts.left, bolts.right);
        const double y0 = g.uniformBetween(bolts.top, bolts.bottom);
        const double phi = g.uniformBetween(0.0, 6.283185308);
        const double f = g.uniformBetween(0.0, 0.5);
        const double L = (1.0 + f) * L0;
        const double x1 = x0 + L * stableCos(phi);
        const double y1 = y0 + L * stableSin(phi);
        const double wm = g.uniformTo(T);
        const double w0 = g.uniformTo(0.3 * wm);
        const double w1 = g.uniformTo(0.3 * wm);
        const BoltPoint start{x0, y0, w0, false};
        const BoltPoint middle{(x0 + x1) * 0.5, (y0 + y1) * 0.5, wm, false};
        const BoltPoint end{x1, y1, w1, false};
        // Both halves run from an outer end to the shared middle, where the crack has its full
        // width wm.
        generator.generateBolt(start, middle, true, static_cast<int>(h));
        generator.generateBolt(end, middle, true, static_cast<int>(h));
        throwOnRenderResult(generator.drawVeins(*coverage, s.inverseScale, s.seamless, s.scaledImageBounds,
                                                abortTester, sink, drawn * (i + 1) / count));
    }

    // Thin cracks get a relatively stronger halo.
    const float c = static_cast<float>(0.5 * T);
    // Thickness 0 gives c = 0.25 and k = (12 - 1) * 0.5 + 1 = 6.5; thickness 100 gives c = 2.5 and
    // k = 1.1.
    const float k =
        static_cast<float>(kGlowFactor) * ((std::max(1.0f, float(kBlurRadius) / c) - 1.0f) * 0.5f + 1.0f);
    glow = std::make_unique<SingleChannelImage<float>>(area);
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        abortTester.checkAbort();
        const float* from = coverage->pixelPtr(area.left, y);
        float* to = glow->pixelPtr(area.left, y);
        for (std::int32_t x = 0; x < area.width(); ++x)
            to[x] = k * from[x];
    }
    // The radius follows the render size: at an inverse scale of 2 it is 1.5. Progress goes on
    // from where the last crack left it.
    throwOnRenderResult(recursiveGaussianBlurFloat(*glow, kBlurRadius / s.inverseScale, abortTester, false,
                                                   sink, drawn, 1.0));
}

} // namespace lustrane
