/*
 * Gives blur tests an abort tester that counts how often it is polled, a progress sink that keeps
 * every value, and templates that fill, read out and copy image samples. The same seed fills an
 * image of the same shape with the same samples, and samplesOf flattens a result for an exact
 * comparison. T has to be the sample type behind the image's rowPtr.
 */
#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

namespace lustrane::blurtest {

// Aborts once it has been asked `allowed` times; safe to poll from several threads.
class CountingAbortTester : public AbortTester {
public:
    explicit CountingAbortTester(long long allowed = -1) : m_allowed(allowed) {}
    bool isAborted() const override {
        // fetch_add gives each caller its own number, so with allowed = 2 the answers are false,
        // false, true. A negative limit never aborts and only counts.
        const long long n = m_calls.fetch_add(1) + 1;
        return m_allowed >= 0 && n > m_allowed;
    }
    long long calls() const { return m_calls.load(); }

private:
    long long m_allowed;
    mutable std::atomic<long long> m_calls{0};
};

class RecordingSink : public ProgressUpdateSink {
public:
    void update(double value) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        values.push_back(value);
    }
    // Only update takes the lock, so read this once the reporting threads have finished.
    std::vector<double> values;

private:
    std::mutex m_mutex;
};

template <class T>
T randomSample(std::mt19937& rng) {
    // Bytes span 0..255, ushort samples 0..32768 inclusive, hence the 32769, and other types 0 to
    // 1.
    if constexpr (std::is_same_v<T, uchar>)
        return static_cast<uchar>(rng() % 256);
    else if constexpr (std::is_same_v<T, ushort>)
        return static_cast<ushort>(rng() % 32769);
    else
        return static_cast<T>(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
}

template <class T, class I>
void fillRandom(I& image, unsigned seed) {
    std::mt19937 rng(seed);
    const Rect b = image.bounds();
    const int n = b.width() * image.format.totalChannels;
    for (int y = b.top; y < b.bottom; ++y) {
        T* row = image.rowPtr(y);
        for (int i = 0; i < n; ++i)
            row[i] = randomSample<T>(rng);
    }
}

// Samples of an image, row by row, for exact comparisons.
template <class T, class I>
std::vector<T> samplesOf(const I& image) {
    std::vector<T> out;
    const Rect b = image.bounds();
    const int n = b.width() * image.format.totalChannels;
    for (int y = b.top; y < b.bottom; ++y) {
        const T* row = image.rowPtr(y);
        out.insert(out.end(), row, row + n);
    }
    return out;
}

template <class T, class I>
void copySamples(const I& from, I& to) {
    // The bounds and channel count of from drive the loop, so to must cover the same rectangle
    // with as many channels.
    const Rect b = from.bounds();
    const int n = b.width() * from.format.totalChannels;
    for (int y = b.top; y < b.bottom; ++y) {
        const T* s = from.rowPtr(y);
        T* d = to.rowPtr(y);
        for (int i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

} // namespace lustrane::blurtest
