/*
 * Times the recursive Gaussian blur on the generated RGB pictures, in both depths and at three
 * sigmas. Registration happens during static initialisation; each run then copies the source,
 * blurs that copy repeatedly and files its time through RowTimer. The row names are looked up by
 * text in printComparisons, both to find the anchors and to compare sigma 50 with sigma 10.
 */
#include "BenchImages.h"

#include "image/AbortTester.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <string>

namespace lustrane::bench {
namespace {

std::string sigmaName(double sigma) {
    return "s=" + std::to_string(static_cast<int>(sigma));
}

// Blurs in place, again and again: the cost does not depend on the content.
template <class T> void recursiveBlurRgb(benchmark::State& state, double sigma) {
    // The blur overwrites its image, so it works on a copy and leaves the shared source intact for
    // other benchmarks.
    Image<T> image(PixelFormat::rgb(false), sourceRgb<T>().bounds());
    copyPixels(sourceRgb<T>(), image);
    DummyAbortTester never;
    const std::string depth = sizeof(T) == 1 ? "8" : "16";
    RowTimer timer(state, "ours|recursive blur " + depth + "-bit RGB " + sigmaName(sigma));
    for (auto _ : state) {
        // Only the branch for T is compiled, as the 8-bit and 16-bit functions take different
        // image types.
        if constexpr (sizeof(T) == 1)
            recursiveGaussianBlurImage8(image, sigma, never, true, nullptr, 0, 1);
        else
            recursiveGaussianBlurImage16(image, sigma, never, true, nullptr, 0, 1);
        benchmark::ClobberMemory();
    }
}

void registerAll() {
    for (double sigma : {2.0, 10.0, 50.0}) {
        benchmark::RegisterBenchmark(("recursiveBlur8/" + sigmaName(sigma)).c_str(),
                                     [sigma](benchmark::State& s) { recursiveBlurRgb<uchar>(s, sigma); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("recursiveBlur16/" + sigmaName(sigma)).c_str(),
                                     [sigma](benchmark::State& s) { recursiveBlurRgb<ushort>(s, sigma); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
    }
}

const bool registered = (registerAll(), true);

} // namespace
} // namespace lustrane::bench
