/*
 * Probes the processor once, lowers the result by the environment knob and keeps it in one atomic
 * integer. Dynamic initialisation fills that integer; scoped caps later save, lower and restore
 * it.
 */
#include "image/simd/CpuLevel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lustrane {
namespace simd {
namespace {

// Indexed by CpuLevel's values, so the order must match the enum.
const char* const kNames[] = {"plain", "sse4", "avx2", "avx512"};

CpuLevel detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool popcnt = __builtin_cpu_supports("popcnt");
    // Levels are cumulative: the first failed test settles the result, whatever higher features
    // are reported.
    if (!popcnt || !__builtin_cpu_supports("sse4.2"))
        return CpuLevel::Plain;
    if (!__builtin_cpu_supports("avx2"))
        return CpuLevel::Sse4;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
        return CpuLevel::Avx512;
    return CpuLevel::Avx2;
#else
    return CpuLevel::Plain;
#endif
}

// The machine's level under the knob, once per process.
int startLevel() {
    int start = static_cast<int>(machineLevel());
    if (const char* knob = std::getenv("LUSTRANE_CPU"); knob && *knob) {
        CpuLevel wanted;
        if (parseLevel(knob, wanted))
            start = std::min(start, static_cast<int>(wanted));
        else
            std::fprintf(stderr, "LUSTRANE_CPU=%s is not one of plain, sse4, avx2, avx512; ignored\n", knob);
    }
    return start;
}

std::atomic<int>& current() {
    return detail::g_level;
}

} // namespace

std::atomic<int> detail::g_level{startLevel()};

CpuLevel machineLevel() {
    // A function-local static, so startLevel() can call this during static initialisation.
    static const CpuLevel machine = detect();
    return machine;
}

const char* levelName(CpuLevel level) {
    return kNames[static_cast<int>(level)];
}

// Leaves level untouched on false; the match is exact and case-sensitive.
bool parseLevel(const char* text, CpuLevel& level) {
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(text, kNames[i]) == 0) {
            level = static_cast<CpuLevel>(i);
            return true;
        }
    return false;
}

CpuLevelCap::CpuLevelCap(CpuLevel cap) : m_earlier(current().load()) {
    // With 3 stored, a cap of Avx2 stores 2; a nested Avx512 cap keeps 2.
    current().store(std::min(m_earlier, static_cast<int>(cap)));
}

CpuLevelCap::~CpuLevelCap() {
    // Overlapping caps must end in reverse order, or a stale level is restored.
    current().store(m_earlier);
}

} // namespace simd
} // namespace lustrane
