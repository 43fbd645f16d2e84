#include "BenchShared.h"

#include "renderkit/shading/BevelHeightMap.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// The distance map and profile of a 6000 × 4000 shape (a rounded rectangle with a hole)
// with a bevel 50 pixels wide, as one task would build it for the whole image.
void BM_BevelHeightMap50(benchmark::State& state) {
    const Rect bounds(0, 0, kWidth, kHeight);
    SingleChannelImage<uchar> mask(bounds);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool body = x > 300 && x < kWidth - 300 && y > 300 && y < kHeight - 300;
            const bool hole = std::hypot(x - kWidth / 2.0, y - kHeight / 2.0) < 800.0;
            mask.at(x, y) = body && !hole ? 255 : 0;
        }
    BevelHeightMapSettings s;
    s.width = 50.0f;
    s.mask8 = &mask;
    s.bounds = bounds;
    s.edgeSmoothing = 0.5f;
    s.topSmoothing = 0.35f * 50.0f * 0.5f;
    DummyAbortTester never;
    s.abortTester = &never;
    for (auto _ : state) {
        SingleChannelImage<float> distances(bevelHeightMapBounds(s));
        buildBevelHeightMap8(s, distances);
        SingleChannelImage<float> heights(distances.bounds());
        float scale = 0;
        applyBevelCurve8(s, scale, distances, heights);
        benchmark::DoNotOptimize(heights.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_BevelHeightMap50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
