#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#ifdef LUSTRANE_HAVE_GEGL
#include <gegl.h>
#endif

namespace lustrane::bench {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Seconds per run of a named benchmark, kept so that comparisons can be printed after the run.
void recordSeconds(const std::string& name, double seconds);
// Prints "ours vs theirs" ratios for every pair that ran.
void printComparisons();

// Megapixels per second over pixels processed per iteration.
inline void reportMegapixels(benchmark::State& state, double pixelsPerIteration) {
    state.counters["MP/s"] = benchmark::Counter(pixelsPerIteration * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// Runs work once per iteration; the fastest run in seconds.
template <class F> double bestSeconds(benchmark::State& state, F&& work) {
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

#ifdef LUSTRANE_HAVE_GEGL
// An empty GEGL graph, GEGL held to one thread like our side of each comparison.
GeglNode* newSingleThreadGeglGraph();
// The fastest blit of node's kWidth × kHeight "Y float" output; unrefs graph afterwards.
double bestGeglBlitSeconds(benchmark::State& state, GeglNode* graph, GeglNode* node);
#endif

} // namespace lustrane::bench
