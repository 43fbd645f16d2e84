#include "BenchShared.h"

#include "image/RandomGenerator.h"
#include "renderkit/smoothing/BilateralSmoother.h"
#include "renderkit/smoothing/FixedPointSampling.h"
#include "renderkit/smoothing/VariableRadiusBlur.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

const DummyAbortTester kNoAbort;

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

// Extrude's smoothing at a smoothness of 2 pixels (a 5 × 5 window), RGB 8-bit and 16-bit.
void BM_BilateralSmootherRgb8(benchmark::State& state) {
    const auto source = noiseImage<uchar>(PixelFormat::rgb(false), 3);
    Image<uchar> out(source->format, source->bounds());
    BilateralSmoother s = BilateralSmoother::withSigmas(2.0, 25.0);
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
    const std::int32_t step = std::int32_t(0.73 * 65536);
    Pixel<ushort> out(source->format);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            const std::int32_t v = y * step;
            if (rows) {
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
