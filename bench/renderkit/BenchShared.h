#pragma once

#include <benchmark/benchmark.h>

#include <string>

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

} // namespace lustrane::bench
