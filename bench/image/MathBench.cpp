// ns per call of our processor-independent maths against the C library's, on the same arguments.
#include "image/math/StableMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace lustrane::bench {
namespace {

// A power of two, while the factor 397 in arguments is odd: i * 397 % 1024 therefore visits each
// of the 1024 steps exactly once, only in scattered order. An even factor would repeat some values
// and miss others.
constexpr int kCount = 1024;

template <class T>
const std::vector<T>& arguments(double from, double to) {
    static const std::vector<T> values = [=] {
        std::vector<T> v(kCount);
        for (int i = 0; i < kCount; ++i) // scattered, so that table look-ups are not always the same
            v[i] = T(from + (to - from) * double((i * 397) % kCount) / kCount);
        return v;
    }();
    return values;
}

// f is a template parameter, so the compiler can inline the lambda and no call through a pointer
// is added to the time. DoNotOptimize keeps each result alive; without it the whole loop could be
// removed.
template <class T, class F>
void runUnary(benchmark::State& state, F f) {
    const std::vector<T>& x = arguments<T>(0.001, 20.0);
    for (auto _ : state)
        for (const T v : x)
            benchmark::DoNotOptimize(f(v));
    // One iteration makes 1024 calls, so the time per call is the iteration time divided by
    // kCount: 10240 ns per iteration are 10 ns per call.
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The second argument reads the same table backwards, pairing element 0 with element 1023, so the
// two arguments vary independently of a second table. Adding 0.3 keeps it away from zero.
template <class T, class F>
void runBinary(benchmark::State& state, F f) {
    const std::vector<T>& x = arguments<T>(0.001, 4.0);
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(f(x[i], T(0.3) + x[kCount - 1 - i]));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_LogOurs(benchmark::State& s) { runUnary<double>(s, [](double v) { return stableLog(v); }); }
void BM_LogLibC(benchmark::State& s) { runUnary<double>(s, [](double v) { return std::log(v); }); }
void BM_LogfOurs(benchmark::State& s) { runUnary<float>(s, [](float v) { return stableLog(v); }); }
// The float argument selects the float overload of std::log, so this times the single-precision
// routine.
void BM_LogfLibC(benchmark::State& s) { runUnary<float>(s, [](float v) { return std::log(v); }); }
void BM_ExpOurs(benchmark::State& s) { runUnary<double>(s, [](double v) { return stableExp(v); }); }
void BM_ExpLibC(benchmark::State& s) { runUnary<double>(s, [](double v) { return std::exp(v); }); }
void BM_PowOurs(benchmark::State& s) { runBinary<double>(s, [](double x, double y) { return stablePow(x, y); }); }
void BM_PowLibC(benchmark::State& s) { runBinary<double>(s, [](double x, double y) { return std::pow(x, y); }); }
void BM_PowfOurs(benchmark::State& s) { runBinary<float>(s, [](float x, float y) { return stablePow(x, y); }); }
void BM_PowfLibC(benchmark::State& s) { runBinary<float>(s, [](float x, float y) { return std::pow(x, y); }); }
void BM_AtanOurs(benchmark::State& s) { runUnary<double>(s, [](double v) { return stableAtan(v); }); }
void BM_AtanLibC(benchmark::State& s) { runUnary<double>(s, [](double v) { return std::atan(v); }); }
// Both signs, so that every quadrant is taken.
void BM_Atan2Ours(benchmark::State& s) { runBinary<double>(s, [](double y, double x) { return stableAtan2(y - 2.0, x - 2.0); }); }
// The shift by 2.0 is inside the timed lambda here and in the version of ours, so it adds the same
// work to both.
void BM_Atan2LibC(benchmark::State& s) { runBinary<double>(s, [](double y, double x) { return std::atan2(y - 2.0, x - 2.0); }); }
void BM_Atan2fOurs(benchmark::State& s) { runBinary<float>(s, [](float y, float x) { return stableAtan2(y - 2.0f, x - 2.0f); }); }
void BM_Atan2fLibC(benchmark::State& s) { runBinary<float>(s, [](float y, float x) { return std::atan2(y - 2.0f, x - 2.0f); }); }

// Each of ours is registered directly before its C library counterpart, which puts the two next to
// each other in the report.
BENCHMARK(BM_LogOurs);
BENCHMARK(BM_LogLibC);
BENCHMARK(BM_LogfOurs);
BENCHMARK(BM_LogfLibC);
BENCHMARK(BM_ExpOurs);
BENCHMARK(BM_ExpLibC);
BENCHMARK(BM_PowOurs);
BENCHMARK(BM_PowLibC);
BENCHMARK(BM_PowfOurs);
BENCHMARK(BM_PowfLibC);
BENCHMARK(BM_AtanOurs);
BENCHMARK(BM_AtanLibC);
BENCHMARK(BM_Atan2Ours);
BENCHMARK(BM_Atan2LibC);
BENCHMARK(BM_Atan2fOurs);
BENCHMARK(BM_Atan2fLibC);

} // namespace
} // namespace lustrane::bench
