#pragma once

#include "image/simd/CpuLevel.h"

#include <vector>

namespace lustrane::test {

// The levels with lanes of their own that this machine has, plain first: a kernel's test renders at
// each under a CpuLevelCap and compares the bits with the plain level's.
inline std::vector<simd::CpuLevel> cpuLevels() {
    std::vector<simd::CpuLevel> levels;
    for (simd::CpuLevel l : {simd::CpuLevel::Plain, simd::CpuLevel::Avx2, simd::CpuLevel::Avx512})
        if (static_cast<int>(l) <= static_cast<int>(simd::level()))
            levels.push_back(l);
    return levels;
}

} // namespace lustrane::test
