#pragma once

#include "image/Image.h"
#include "renderkit/smoothing/FixedPointSampling.h"

#include <cstdint>
#include <vector>

namespace lustrane {

// One copy over one row of the accumulator: where its samples lie in its two
// levels (16.16 fixed point from the copy's left edge), the accumulator
// pixels it covers, its level blend r16 and its weight j16 (out of 32768).
struct TrailCopyRow {
    const FixedBilinearRow& current;
    const FixedBilinearRow& next;
    std::int64_t currentLeft, nextLeft, currentStep, nextStep;
    int from, to, skip; // accumulator offsets from..to-1; skip is the copy's left edge
    std::int32_t r16;
    std::uint32_t j16;
};

// The first pixel at or after i (offsets in the row) that is not yet opaque;
// opaque ones point past themselves, and the walk shortens the chains it takes.
inline int firstOpen(std::vector<int>& open, int i) {
    int j = i;
    while (open[j] != j)
        j = open[j];
    while (open[i] != j) {
        const int k = open[i];
        open[i] = j;
        i = k;
    }
    return j;
}

// Lays the copy under the row of n channels (the last alpha), premultiplied,
// and marks the pixels it makes opaque in open. Four channels take vector
// lanes where the processor level allows, with the same integers.
void drawTrailCopyRow(const TrailCopyRow& copy, ushort* row, int n, std::vector<int>& open);

} // namespace lustrane
