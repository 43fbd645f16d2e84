#pragma once

#include "image/Image.h"

#include <benchmark/benchmark.h>

#include <string>

namespace lustrane::bench {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kPixels = double(kWidth) * kHeight;

// The generated inputs, made once from a fixed seed: smooth gradients with noise.
const Image<uchar>& sourceRgb8();
const Image<ushort>& sourceRgb16(); // 0 … 32768
const SingleChannelImage<float>& sourceField(); // 0 … 1

template <class T>
const Image<T>& sourceRgb();
template <>
inline const Image<uchar>& sourceRgb<uchar>() {
    return sourceRgb8();
}
template <>
inline const Image<ushort>& sourceRgb<ushort>() {
    return sourceRgb16();
}

// Copies every sample of source into target (same bounds and format).
template <class T>
void copyPixels(const Image<T>& source, Image<T>& target) {
    target.copyOverlapFrom(source);
}

// Times the loop itself (wall clock per iteration), sets the MP/s counter and
// keeps the time under `row` for the comparison table.
class RowTimer {
public:
    RowTimer(benchmark::State& state, std::string row, double pixels = kPixels);
    ~RowTimer();

private:
    benchmark::State& m_state;
    std::string m_row;
    double m_pixels;
    double m_start;
};

void recordSeconds(const std::string& row, double secondsPerIteration);
// After the run: every row of ours with its anchors and the throughput ratio.
void printComparisons();

} // namespace lustrane::bench
