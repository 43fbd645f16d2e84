#pragma once

#include "image/SampleTraits.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace lustrane {

// sample / full as an R, for loops that read every sample as a fraction: 8-bit samples by a
// table of their 256 quotients, 16-bit samples by a division; the same quotient either way.
template <class T, class R> class SampleFractions;

template <class R> class SampleFractions<uchar, R> {
public:
    SampleFractions() {
        for (int v = 0; v < 256; ++v)
            m_table[v] = static_cast<R>(v) / static_cast<R>(SampleTraits<uchar>::full);
    }
    R operator()(uchar v) const { return m_table[v]; }

private:
    R m_table[256];
};

template <class R> class SampleFractions<ushort, R> {
public:
    SampleFractions() {}
    R operator()(ushort v) const { return static_cast<R>(v) / static_cast<R>(SampleTraits<ushort>::full); }
};

// The output sample of each input sample along a run of pixels that share one shading, for a
// shading that treats every sample alike. An 8-bit sample has few enough values to remember
// each; a 16-bit one is never remembered (knows is always false).
template <class T> class SampleShadeMemo;

template <> class SampleShadeMemo<uchar> {
public:
    static constexpr bool kRemembers = true;

    // A new run: nothing is known.
    void forget() {
        if (++m_stamp == 0) {
            std::fill(std::begin(m_knownIn), std::end(m_knownIn), 0u);
            m_stamp = 1;
        }
    }
    bool knows(uchar v) const { return m_knownIn[v] == m_stamp; }
    uchar shaded(uchar v) const { return m_known[v]; }
    void remember(uchar v, uchar shaded) {
        m_knownIn[v] = m_stamp;
        m_known[v] = shaded;
    }

private:
    std::uint32_t m_knownIn[256] = {};
    uchar m_known[256] = {};
    std::uint32_t m_stamp = 0;
};

template <> class SampleShadeMemo<ushort> {
public:
    static constexpr bool kRemembers = false;

    void forget() {}
    bool knows(ushort) const { return false; }
    ushort shaded(ushort v) const { return v; }
    void remember(ushort, ushort) {}
};

} // namespace lustrane
