#include "BenchShared.h"

#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/TurbulenceField.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// One thread, so that the comparison with GEGL (also held to one thread) is like for like.
void BM_Turbulence5Octaves(benchmark::State& state) {
    const TurbulenceField<double> field({120, 120}, 1.0, 4711, 0.5, 1.0, false, {0, 0}, true);
    std::vector<float> out(static_cast<std::size_t>(kWidth) * kHeight);
    const double best = bestSeconds(state, [&] {
        std::vector<double> row(kWidth);
        float* p = out.data();
        for (int y = 0; y < kHeight; ++y) {
            field.turbulenceRow(0, y, kWidth, row.data());
            for (int x = 0; x < kWidth; ++x)
                *p++ = static_cast<float>(row[x]);
        }
        benchmark::DoNotOptimize(out.data());
    });
    recordSeconds("turbulence5", best);
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_Turbulence5Octaves)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The fractal sums at given positions of a row (as textures read them at the pixels a test keeps),
// five octaves from a first cell of range(0) / 4 pixels, one thread, over 6000 × 400 pixels.
void BM_FractalPoints5Octaves(benchmark::State& state) {
    const double cell = double(state.range(0)) / 4.0;
    const FBMField<double> field({cell, cell}, 1.0, 4711, 0.5, 1.0, false, {0, 0}, false);
    constexpr int kRows = kHeight / 10;
    std::vector<double> xs(kWidth), out(kWidth);
    for (int x = 0; x < kWidth; ++x)
        xs[x] = x;
    double sum = 0;
    const double best = bestSeconds(state, [&] {
        for (int y = 0; y < kRows; ++y) {
            field.fbmPoints(xs.data(), y, kWidth, out.data());
            sum += out[y];
        }
        benchmark::DoNotOptimize(sum);
    });
    state.counters["ns/sample"] = best * 1e9 / (double(kWidth) * kRows * field.octaveCount);
    reportMegapixels(state, double(kWidth) * kRows);
}
BENCHMARK(BM_FractalPoints5Octaves)->Arg(2)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->MinTime(1.0);

#ifdef LUSTRANE_HAVE_GEGL
void BM_GeglPerlinNoise5(benchmark::State& state) {
    GeglNode* graph = newSingleThreadGeglGraph();
    GeglNode* noise = gegl_node_new_child(graph, "operation", "gegl:perlin-noise", "n", 5, "scale", 1.0 / 120,
                                          nullptr);
    const double best = bestGeglBlitSeconds(state, graph, noise);
    recordSeconds("gegl_perlin5", best);
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_GeglPerlinNoise5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

} // namespace
