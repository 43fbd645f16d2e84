/*
 * Times image reduction by ImageResampler and the resampling Gaussian blur of a float field.
 * Registration runs during static initialisation and captures divisor, kind and sigma for the
 * later runs. Each run prepares its images first, starts a RowTimer and then repeats the
 * operation, so the recorded time leaves the preparation out.
 */
#include "BenchImages.h"

#include "image/AbortTester.h"
#include "image/ImageResampler.h"
#include "image/blur/ResamplingGaussian.h"

#include <string>

namespace lustrane::bench {
namespace {

void configure(benchmark::internal::Benchmark* b, double minTime) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minTime);
}

// Part of the row name that the resize anchors spell out themselves, so a change here has to be
// made there too.
std::string depthName(int depth) {
    return std::to_string(depth) + "-bit RGB";
}

// Scaling the whole source to 1/divisor of its size, on all cores; MP/s count source pixels.
template <class T> void resampleRgb(benchmark::State& state, int divisor, int kind) {
    const Image<T>& source = sourceRgb<T>();
    const Rect to(0, 0, kWidth / divisor, kHeight / divisor);
    Image<T> destination(source.format, to);
    // The kind follows after a space, which lets the anchor case "resample 8-bit RGB 1/2" match as
    // the start of the name.
    RowTimer timer(state, "ours|resample " + depthName(sizeof(T) * 8) + " 1/" + std::to_string(divisor) +
                              " kind " + std::to_string(kind));
    for (auto _ : state) {
        ImageResampler::resampleInParts(destination, source, source.bounds(), to, kind);
        benchmark::ClobberMemory();
    }
}

void resamplingBlurField(benchmark::State& state, float sigma) {
    SingleChannelImage<float> field(sourceField().bounds());
    // The blur works in place, so it gets its own copy of the shared field.
    field.copyOverlapFrom(sourceField());
    DummyAbortTester never;
    ResamplingGaussian blur;
    // Done once before the timer starts; the loop reuses the prepared blur.
    blur.setUp(sigma, sigma, field.bounds(), 1);
    RowTimer timer(state, "ours|resampling blur float field s=" + std::to_string(int(sigma)));
    for (auto _ : state) {
        resamplingGaussianBlur(blur, field, never, nullptr, 0, 1);
        benchmark::ClobberMemory();
    }
}

void registerAll() {
    configure(benchmark::RegisterBenchmark("resamplingBlurField/s=50",
                                           [](benchmark::State& s) { resamplingBlurField(s, 50.0f); }),
              0.5);
    // Three divisors, three kinds and two depths make 18 benchmarks, each with a minimum time of
    // 0.3 s.
    for (int divisor : {2, 4, 8})
        for (int kind : {1, 2, 3}) {
            const std::string suffix = "1/" + std::to_string(divisor) + "/kind" + std::to_string(kind);
            configure(benchmark::RegisterBenchmark(
                          ("resample8/" + suffix).c_str(),
                          [=](benchmark::State& s) { resampleRgb<uchar>(s, divisor, kind); }),
                      0.3);
            configure(benchmark::RegisterBenchmark(
                          ("resample16/" + suffix).c_str(),
                          [=](benchmark::State& s) { resampleRgb<ushort>(s, divisor, kind); }),
                      0.3);
        }
}

const bool registered = (registerAll(), true);

} // namespace
} // namespace lustrane::bench
