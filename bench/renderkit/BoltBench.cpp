/*
 * Times generating and drawing twenty bolts as one job: each iteration repaints the image, builds
 * a new generator, adds the bolts and renders them together in one call.
 */
#include "BenchShared.h"

#include "renderkit/raster/BoltGenerator.h"

#include <benchmark/benchmark.h>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// Twenty branching bolts across a 6000 × 4000 RGB image, generated and drawn with glow and flashes.
void BM_Bolts20(benchmark::State& state) {
    const Rect bounds(0, 0, kWidth, kHeight);
    Image<uchar> image(PixelFormat::rgb(false), bounds);
    SingleChannelImage<uchar> noMask(bounds);
    noMask.fill(0);
    const DummyAbortTester never;
    for (auto _ : state) {
        // Clears the previous iteration's bolts, so each one draws over the same flat background.
        image.fillRect(40, bounds);
        BoltGenerator g(bounds, 30, 60, 60, 4);
        // Start and end points move in opposite directions: bolt 4 goes from x = 1200 to x = 5000.
        for (int i = 0; i < 20; ++i)
            g.generateBolt({300.0 * i, 0, 8, false}, {kWidth - 250.0 * i, double(kHeight - 1), 1, false}, false,
                           1000 + i);
        g.render8(image, bounds, 1.0, 0.6, 60.0, 0.5, 0.3, 8.0, VTColor::fromRgb(255, 255, 255),
                  VTColor::fromRgb(60, 90, 255), false, noMask, never, nullptr, 0, 1);
        benchmark::DoNotOptimize(image.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_Bolts20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
