/*
 * Generates the pictures that the benchmarks share and collects their timings for the closing
 * table. Each source is built on first use, kept in a function-local static and handed out by
 * const reference; the float field is derived from the 8-bit picture. A RowTimer reads the clock
 * when made and again when destroyed, then files the seconds per iteration under its row name in
 * one process-wide map. printComparisons pairs the rows of that map by the text of their names, so
 * it has to run after the benchmarks.
 */
#include "BenchImages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace lustrane::bench {

namespace {

// The state must not start at zero, since the shifts and xors would then return zero for ever.
struct XorShift {
    std::uint64_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 16);
    }
};

// full is the sample value for 1.0. The seed and the order of draws are fixed, so both depths show
// the same picture: v = 0.5 becomes 128 at full 255 and 16384 at full 32768.
template <class T>
std::unique_ptr<Image<T>> makeRgb(double full) {
    auto image = std::make_unique<Image<T>>(PixelFormat::rgb(false), Rect(0, 0, kWidth, kHeight));
    XorShift rng{0x9E3779B97F4A7C15ull};
    for (int y = 0; y < kHeight; ++y) {
        T* row = image->rowPtr(y);
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const double base = 0.5 + 0.35 * std::sin(x * 0.003 * (c + 1) + y * 0.002);
                const double noise = (rng.next() % 1024) / 1024.0 - 0.5;
                // base stays within 0.15 to 0.85 and the noise adds at most 0.075 either way, so
                // the clamp is only a guard for changed constants.
                const double v = std::clamp(base + 0.15 * noise, 0.0, 1.0);
                row[3 * x + c] = static_cast<T>(v * full + 0.5);
            }
    }
    return image;
}

std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

const Image<uchar>& sourceRgb8() {
    static const auto image = makeRgb<uchar>(255.0);
    return *image;
}

const Image<ushort>& sourceRgb16() {
    static const auto image = makeRgb<ushort>(32768.0);
    return *image;
}

const SingleChannelImage<float>& sourceField() {
    static const auto field = [] {
        auto f = std::make_unique<SingleChannelImage<float>>(Rect(0, 0, kWidth, kHeight));
        const Image<uchar>& rgb = sourceRgb8();
        for (int y = 0; y < kHeight; ++y) {
            const uchar* s = rgb.rowPtr(y);
            float* d = f->rowPtr(y);
            // Takes the green sample of each pixel, index 3 * x + 1.
            for (int x = 0; x < kWidth; ++x)
                d[x] = s[3 * x + 1] / 255.0f;
        }
        return f;
    }();
    return *field;
}

RowTimer::RowTimer(benchmark::State& state, std::string row, double pixels)
    : m_state(state), m_row(std::move(row)), m_pixels(pixels), m_start(now()) {}

// Everything between the timer's construction and the end of its scope is counted, so set-up
// belongs before it. Without a finished iteration no time is recorded, which also avoids dividing
// by zero.
RowTimer::~RowTimer() {
    const double seconds = now() - m_start;
    const auto iterations = static_cast<double>(m_state.iterations());
    m_state.counters["MP/s"] = benchmark::Counter(m_pixels * 1e-6 * iterations, benchmark::Counter::kIsRate);
    if (iterations > 0)
        recordSeconds(m_row, seconds / iterations);
}

void recordSeconds(const std::string& row, double secondsPerIteration) {
    // The library may run a benchmark several times with growing iteration counts; assignment
    // keeps the last run.
    results()[row] = secondsPerIteration;
}

void printComparisons() {
    const auto& r = results();
    // Returns 0.0 for a row that did not run, which the callers test for before dividing.
    auto find = [&](const std::string& name) -> double {
        const auto it = r.find(name);
        return it == r.end() ? 0.0 : it->second;
    };
    // Row names are "ours|<case>" and "anchor|<case>|<library call>".
    std::printf("\nMegapixels per second of the %dx%d source, all cores\n%-34s %10s  %-34s %10s  %s\n", kWidth, kHeight,
                "ours", "MP/s", "anchor", "MP/s", "ours/anchor (speed)");
    for (const auto& [name, seconds] : r) {
        if (name.rfind("ours|", 0) != 0)
            continue;
        const std::string key = name.substr(5);
        const double ours = kPixels * 1e-6 / seconds;
        bool any = false;
        for (const auto& [other, theirSeconds] : r) {
            if (other.rfind("anchor|", 0) != 0)
                continue;
            // An anchor's case is our key or its start up to a space (one resize serves every kind).
            const size_t bar = other.find('|', 7);
            // From "anchor|resample 8-bit RGB 1/2|vips_resize" this cuts "resample 8-bit RGB 1/2",
            // which matches our key "resample 8-bit RGB 1/2 kind 1". The space demanded after it
            // keeps 1/2 from matching a case such as 1/20.
            const std::string anchorCase = other.substr(7, bar - 7);
            if (key != anchorCase && key.rfind(anchorCase + " ", 0) != 0)
                continue;
            const double theirs = kPixels * 1e-6 / theirSeconds;
            // The ratio is of speeds, so above 1 ours is faster: 0.05 s against 0.1 s gives 480
            // and 240 MP/s, hence 2.00x.
            std::printf("%-34s %10.1f  %-34s %10.1f  %6.2fx\n", key.c_str(), ours, other.substr(bar + 1).c_str(),
                        theirs, ours / theirs);
            any = true;
        }
        if (!any)
            std::printf("%-34s %10.1f  %-34s\n", key.c_str(), ours, "(no anchor built)");
    }
    for (const char* depth : {"8", "16"}) {
        const double s10 = find(std::string("ours|recursive blur ") + depth + "-bit RGB s=10");
        const double s50 = find(std::string("ours|recursive blur ") + depth + "-bit RGB s=50");
        if (s10 > 0 && s50 > 0)
            std::printf("recursive blur %s-bit RGB: time at sigma 50 / time at sigma 10 = %.3f\n", depth, s50 / s10);
    }
}

} // namespace lustrane::bench
