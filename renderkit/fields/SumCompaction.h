#pragma once

#include <cstdint>

namespace lustrane {

// The step between two octaves of a fractal sum that stops early: the sums that may still end at
// or below a limit move down (with their pixel index and x), each of the others is written out,
// clamped to ±amplitude, at its pixel. Four sums at a time where the processor has AVX2.
class SumCompaction {
public:
    // Keeps the sums s with !(s - reach > threshold), in order, in the first entries of sums,
    // index and xs, and returns how many. out[index[m]] gets clamp(sums[m]) for every m; a sum
    // that is kept gets its final value later.
    static std::int32_t keepUpTo(double* sums, std::int32_t* index, double* xs, std::int32_t live,
                                 double reach, double threshold, double amplitude, double* out);
};

} // namespace lustrane
