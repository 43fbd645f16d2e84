/*
 * Times the smoothing routines: blurs whose radius changes from top to bottom, an edge-preserving
 * smoother, and bilinear sampling at fixed-point positions. Most inputs are seeded noise; the
 * shadow benchmarks use a computed soft-edged mask instead. In-place blurs get their input copied
 * back in each iteration, while the smoother and the sampler leave theirs untouched. The
 * perspective blur of the mask is reported as a multiple of a plain Gaussian blur, which has to
 * run before it.
 */
#include "BenchShared.h"

#include "image/RandomGenerator.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "renderkit/smoothing/BilateralSmoother.h"
#include "renderkit/smoothing/FixedPointSampling.h"
#include "renderkit/smoothing/VariableRadiusBlur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

const DummyAbortTester kNoAbort;

// Fills the samples of a kWidth × kHeight picture, alpha included, with values from one generator.
// The callers pass different seeds, so their pictures differ while a benchmark keeps its own.
template <class T> std::unique_ptr<Image<T>> noiseImage(const PixelFormat& format, int seed) {
    auto image = std::make_unique<Image<T>>(format, Rect(0, 0, kWidth, kHeight));
    RandomGenerator random(seed);
    for (int y = 0; y < kHeight; ++y) {
        T* row = image->rowPtr(y);
        for (int x = 0; x < kWidth * format.totalChannels; ++x)
            row[x] = T(random.below(int(SampleTraits<T>::full) + 1));
    }
    return image;
}

// The shadow's perspective blur: radius 4 at the top rising to 24 at the bottom, RGBA 8-bit.
void BM_VariableRadiusBlurRgba8(benchmark::State& state) {
    const auto source = noiseImage<uchar>(PixelFormat::rgb(true), 1);
    Image<uchar> image(source->format, source->bounds());
    for (auto _ : state) {
        // The blur overwrites its image, and without this copy the second iteration would blur an
        // already blurred picture. The copy counts towards the time.
        image.copyOverlapFrom(*source);
        variableRadiusBlurImage8(image, 4.0, 24.0, kHeight, kNoAbort, nullptr);
        benchmark::DoNotOptimize(image.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_VariableRadiusBlurRgba8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VariableRadiusBlurMask16(benchmark::State& state) {
    const auto source = noiseImage<ushort>(PixelFormat::singleChannel(), 2);
    SingleChannelImage<ushort> mask(source->bounds());
    for (auto _ : state) {
        mask.copyOverlapFrom(*source);
        variableRadiusBlurMask16(mask, 4.0, 24.0, kHeight, kNoAbort, nullptr);
        benchmark::DoNotOptimize(mask.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_VariableRadiusBlurMask16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shadow's mask over its blur rectangle at the effects bench's shape (3600 × 2400, grown by 147):
// a rounded rectangle with a soft edge, faded 40 % toward the top, zeros around it.
std::unique_ptr<SingleChannelImage<uchar>> shadowMask() {
    // This gives 3894 × 2694 pixels with the centre at (1947, 1347). The half sizes of 1760 and
    // 1160 leave 187 pixels between the shape's nominal edge and the border.
    const Rect bounds(0, 0, 3600 + 2 * 147, 2400 + 2 * 147);
    auto mask = std::make_unique<SingleChannelImage<uchar>>(bounds);
    const double cx = bounds.width() / 2.0, cy = bounds.height() / 2.0, hx = 1760, hy = 1160, radius = 400;
    for (int y = 0; y < bounds.bottom; ++y) {
        // Runs from 0.6 in the first row to just under 1 in the last.
        const double fade = 0.6 + 0.4 * y / bounds.height();
        for (int x = 0; x < bounds.right; ++x) {
            // Distance beyond the inner box whose corners are the centres of the rounding; it is 0
            // within 1360 pixels of the centre line. At x = 0 it is 1946.5 - 1360 = 586.5.
            const double qx = std::max(std::abs(x + 0.5 - cx) - (hx - radius), 0.0);
            const double qy = std::max(std::abs(y + 0.5 - cy) - (hy - radius), 0.0);
            // The edge is 40 pixels wide and centred on the outline: 20 pixels inside alpha is 1,
            // on the outline 0.5, 20 pixels outside 0.
            const double alpha = std::clamp(0.5 - (std::sqrt(qx * qx + qy * qy) - radius) / 40.0, 0.0, 1.0);
            // Alpha is rounded but the fade is cut to a whole number, so even the last row, with a
            // fade of about 0.9999, is scaled by 254 / 255.
            mask->at(x, y) = uchar(int(alpha * 255 + 0.5) * int(fade * 255) / 255);
        }
    }
    return mask;
}

// Set by BM_ShadowMaskAnchorBlur8 and read by BM_ShadowMaskPerspectiveBlur8. While it is 0 the
// ratio is left out, which avoids a division by zero.
double g_anchorSeconds = 0.0;

// The anchor: one recursive Gaussian blur of sigma 10 over the same mask.
void BM_ShadowMaskAnchorBlur8(benchmark::State& state) {
    const auto source = shadowMask();
    SingleChannelImage<uchar> mask(source->bounds());
    g_anchorSeconds = bestSeconds(state, [&] {
        mask.copyOverlapFrom(*source);
        recursiveGaussianBlur8(mask, 10.0, kNoAbort, true, nullptr, 0, 1);
    });
}
BENCHMARK(BM_ShadowMaskAnchorBlur8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Shadow's default perspective blur of that mask: radius 146 on the top row of the shape down to 0.
void BM_ShadowMaskPerspectiveBlur8(benchmark::State& state) {
    const auto source = shadowMask();
    SingleChannelImage<uchar> mask(source->bounds());
    // The restoring copy is inside the timed work here and in the anchor, so both sides of the
    // ratio carry it.
    const double seconds = bestSeconds(state, [&] {
        mask.copyOverlapFrom(*source);
        // 2400 is the height of the shape's picture before it was grown by 147 on each side, not
        // the 2694 rows of the mask.
        variableRadiusBlurMask8(mask, 146.2, 0.0, 2400, kNoAbort, nullptr);
    });
    if (g_anchorSeconds > 0)
        state.counters["x anchor"] = seconds / g_anchorSeconds;
}
BENCHMARK(BM_ShadowMaskPerspectiveBlur8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Extrude's smoothing at a smoothness of 2 pixels (a 5 × 5 window), RGB 8-bit and 16-bit.
void BM_BilateralSmootherRgb8(benchmark::State& state) {
    const auto source = noiseImage<uchar>(PixelFormat::rgb(false), 3);
    Image<uchar> out(source->format, source->bounds());
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 25.0);
    // The table is made once before the loop, so its cost stays out of the measured time.
    s.makeGaussianTable8();
    for (auto _ : state) {
        s.smooth8(out, *source, source->bounds(), kNoAbort, nullptr, 0, 1);
        benchmark::DoNotOptimize(out.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_BilateralSmootherRgb8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BilateralSmootherRgb16(benchmark::State& state) {
    const auto source = noiseImage<ushort>(PixelFormat::rgb(false), 4);
    Image<ushort> out(source->format, source->bounds());
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 3276.0);
    s.makeGaussianTable16();
    for (auto _ : state) {
        s.smooth16(out, *source, source->bounds(), kNoAbort, nullptr, 0, 1);
        benchmark::DoNotOptimize(out.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_BilateralSmootherRgb16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Motion Trail's sampler: every point of a 16-bit RGBA picture read at a scale of 0.73, one point
// at a time and along rows (the row form does the row's part once); compare the two MP/s.
void fixedBilinearSweep(benchmark::State& state, bool rows) {
    const auto source = noiseImage<ushort>(PixelFormat::rgb(true), 5);
    // Positions have 16 fractional bits, and 0.73 becomes 47841. Pixel 100 then reads at 4784100 /
    // 65536, just under 73. A scale below 1 keeps the positions inside the picture.
    const std::int32_t step = std::int32_t(0.73 * 65536);
    Pixel<ushort> out(source->format);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            // The product is 32 bits wide, which holds for rows up to 44887 at this step.
            const std::int32_t v = y * step;
            if (rows) {
                // Built once per y, so what depends on v alone is not repeated for each x. Both
                // branches must visit the same positions, or the two rates could not be compared.
                const FixedBilinearRow row(*source, v);
                for (int x = 0; x < kWidth; ++x) {
                    const FixedBilinearTap tap = row.at(std::int64_t(x) * step);
                    sum += tap(0) + tap(1) + tap(2) + tap(3);
                }
            } else {
                for (int x = 0; x < kWidth; ++x) {
                    sampleBilinearFixed(*source, x * step, v, out);
                    sum += out[0] + out[1] + out[2] + out[3];
                }
            }
        }
        // The sum uses every channel read, which keeps the compiler from dropping the sampling.
        benchmark::DoNotOptimize(sum);
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
void BM_FixedBilinearPoints16(benchmark::State& state) {
    fixedBilinearSweep(state, false);
}
BENCHMARK(BM_FixedBilinearPoints16)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_FixedBilinearRows16(benchmark::State& state) {
    fixedBilinearSweep(state, true);
}
BENCHMARK(BM_FixedBilinearRows16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
