#include "BenchShared.h"

#include "image/ParallelParts.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "renderkit/smoothing/SmearAlongField.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// The smear's picture: an RGB ramp with a swirl about its centre as the field.
struct SwirlScene {
    Rect bounds{0, 0, kWidth, kHeight};
    Image<uchar> source{PixelFormat::rgb(false), bounds};
    Image<uchar> destination{PixelFormat::rgb(false), bounds};
    SingleChannelImage<uchar> mask{bounds};
    SingleChannelImage<Vector2<float>> field{bounds};

    SwirlScene() {
        mask.fill(255);
        for (int y = 0; y < kHeight; ++y) {
            uchar* s = source.rowPtr(y);
            Vector2<float>* f = field.rowPtr(y);
            for (int x = 0; x < kWidth; ++x) {
                s[3 * x] = static_cast<uchar>(x * 7 + y);
                s[3 * x + 1] = static_cast<uchar>(x ^ y);
                s[3 * x + 2] = static_cast<uchar>(y * 3);
                const float dx = x - kWidth * 0.5f, dy = y - kHeight * 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy) + 1.0f;
                f[x] = {-dy / r, dx / r};
            }
        }
    }
};

SwirlScene& scene() {
    static SwirlScene s;
    return s;
}

double g_blurSeconds = 0.0;

// The anchor: one sigma 10 recursive Gaussian blur of the smear's picture, on all cores.
void BM_SmearAnchorBlur8(benchmark::State& state) {
    SwirlScene& s = scene();
    Image<uchar> image(s.source.format, s.bounds);
    const DummyAbortTester never;
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        image.copyOverlapFrom(s.source);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        recursiveGaussianBlurImage8(image, 10.0, never, true, nullptr, 0, 1);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(image.data());
    }
    g_blurSeconds = best;
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_SmearAnchorBlur8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An RGB image smeared along a swirl about its centre, length 50, in parts on the thread pool as a
// render's tasks would.
void BM_SmearSwirl8(benchmark::State& state) {
    SwirlScene& s = scene();
    const DummyAbortTester never;
    const double seconds = bestSeconds(state, [&] {
        ParallelParts::forEachPart(s.bounds, [&](const Rect& part) {
            VTResult result = 0;
            smearAlongField8(SmearDirection{}, result, s.source, s.mask, s.field, s.destination, part, 50,
                             false, s.bounds, never, nullptr, 0, 1);
        });
        benchmark::DoNotOptimize(s.destination.data());
    });
    reportMegapixels(state, double(kWidth) * kHeight);
    if (g_blurSeconds > 0)
        state.counters["x blur"] = seconds / g_blurSeconds;
}
BENCHMARK(BM_SmearSwirl8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same smear with the walk data a render makes once for its parts: the field, the source and the
// selection side by side.
void BM_SmearSwirlWalkData8(benchmark::State& state) {
    SwirlScene& s = scene();
    const DummyAbortTester never;
    const SmearWalkData walk(s.source, s.mask, s.field);
    const double seconds = bestSeconds(state, [&] {
        ParallelParts::forEachPart(s.bounds, [&](const Rect& part) {
            VTResult result = 0;
            smearAlongField8(SmearDirection{}, result, s.source, s.mask, s.field, s.destination, part, 50,
                             false, s.bounds, never, nullptr, 0, 1, &walk);
        });
        benchmark::DoNotOptimize(s.destination.data());
    });
    reportMegapixels(state, double(kWidth) * kHeight);
    if (g_blurSeconds > 0)
        state.counters["x blur"] = seconds / g_blurSeconds;
}
BENCHMARK(BM_SmearSwirlWalkData8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
