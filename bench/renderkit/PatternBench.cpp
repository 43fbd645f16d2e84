/*
 * Times two procedural patterns, cell noise and bricks, by filling a float picture of kWidth ×
 * kHeight on the calling thread. With LUSTRANE_HAVE_GEGL defined, a GEGL graph draws cell noise as
 * well, and its time is divided by the one that the first benchmark left in a global. That ratio
 * needs BM_CellNoise to have run earlier in the same process.
 */
#include "BenchShared.h"

#include "filter/values/FourCC.h"
#include "renderkit/fields/BrickField.h"
#include "renderkit/fields/CellNoiseField.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// Seconds measured by BM_CellNoise. It stays 0 when a benchmark filter leaves that one out, and
// then no ratio is printed.
double g_cellNoiseSeconds = 0.0;

// One thread, like GEGL below, so that the ratio compares the algorithms.
void BM_CellNoise(benchmark::State& state) {
    const CellNoiseField field({50, 50}, 1.0, 4711, 1.0, false, {0, 0});
    std::vector<float> out(static_cast<std::size_t>(kWidth) * kHeight);
    std::vector<double> row(kWidth);
    const double best = bestSeconds(state, [&] {
        float* p = out.data();
        for (int y = 0; y < kHeight; ++y) {
            // One call evaluates a whole row into doubles, which are narrowed to float afterwards;
            // the buffer is reused for the next y.
            field.valuesInRow(0, y, kWidth, row.data());
            for (int x = 0; x < kWidth; ++x)
                *p++ = static_cast<float>(row[x]);
        }
        benchmark::DoNotOptimize(out.data());
    });
    g_cellNoiseSeconds = best;
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_CellNoise)->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef LUSTRANE_HAVE_GEGL
void BM_GeglCellNoise(benchmark::State& state) {
    GeglNode* graph = newSingleThreadGeglGraph();
    GeglNode* noise = gegl_node_new_child(graph, "operation", "gegl:cell-noise", "scale", 1.0, nullptr);
    const double best = bestGeglBlitSeconds(state, graph, noise);
    reportMegapixels(state, double(kWidth) * kHeight);
    if (g_cellNoiseSeconds > 0)
        std::printf("cell noise %dx%d: %.3f s, gegl:cell-noise: %.3f s, speed-up %.2fx\n", kWidth, kHeight,
                    g_cellNoiseSeconds, best, best / g_cellNoiseSeconds);
}
BENCHMARK(BM_GeglCellNoise)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

void BM_BrickField(benchmark::State& state) {
    const BrickField field(120, 40, fourCC("BPru"), 4711, 1.0, false, 0, 0);
    std::vector<float> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        float* p = out.data();
        BrickSample s;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Both edge distances and the hash go into the stored value, so none of them is
                // computed without being used.
                field.valueAt(x, y, s);
                *p++ = static_cast<float>(std::min(s.edgeDistanceX, s.edgeDistanceY) + s.brickHash);
            }
        benchmark::DoNotOptimize(out.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_BrickField)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
