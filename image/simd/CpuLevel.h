#pragma once

// The one place that reads the processor: every kernel with vector lanes asks here which lanes it may use.
//
// The level is the machine's, capped by the environment variable "LUSTRANE_CPU" ("plain", "sse4", "avx2",
// "avx512"), read once; a cap above what the machine has changes nothing. Every path gives the plain path's
// pixels, so the knob changes only the speed. Tests lower it further in-process with CpuLevelCap.

#include <atomic>

namespace lustrane {
namespace simd {

enum class CpuLevel {
    Plain = 0,
    Sse4 = 1,   // SSE4.2 and POPCNT
    Avx2 = 2,   // AVX2 and POPCNT
    Avx512 = 3, // AVX-512 F, VL, BW and DQ besides AVX2
};

// What the processor has, whatever the knob says.
CpuLevel machineLevel();

namespace detail {
// Set from the machine and the knob while the program starts (plain until then, which gives the same
// pixels); kernels read it at every call, so that a cap takes effect at once.
extern std::atomic<int> g_level;
} // namespace detail

// The level kernels use now: the machine's, under "LUSTRANE_CPU" and any CpuLevelCap.
inline CpuLevel level() {
    return static_cast<CpuLevel>(detail::g_level.load(std::memory_order_relaxed));
}

inline bool allows(CpuLevel wanted) {
    return static_cast<int>(level()) >= static_cast<int>(wanted);
}

// The knob's words, "plain" to "avx512"; parseLevel gives false for any other text.
const char* levelName(CpuLevel level);
bool parseLevel(const char* text, CpuLevel& level);

// Caps the level for its lifetime (never raising it) and puts the earlier cap back; for tests, which
// compare every level the machine has with the plain one. Not for use while a render runs.
class CpuLevelCap {
public:
    explicit CpuLevelCap(CpuLevel cap);
    ~CpuLevelCap();
    CpuLevelCap(const CpuLevelCap&) = delete;
    CpuLevelCap& operator=(const CpuLevelCap&) = delete;

private:
    int m_earlier;
};

} // namespace simd
} // namespace lustrane
