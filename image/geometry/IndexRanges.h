#pragma once

#include "image/geometry/Rect.h"

#include <algorithm>

namespace lustrane {

// Cuts [begin, end) into at most `parts` consecutive ranges whose inner
// boundaries are multiples of `align` from begin, for ParallelParts. Each range
// is carried as the Rect {first, i, last, i + 1}, i being its index.
inline RectList splitIndexRange(int begin, int end, int parts, int align = 1) {
    RectList ranges;
    const int count = end - begin;
    if (count <= 0)
        return ranges;
    align = std::max(align, 1);
    const int units = (count + align - 1) / align;
    parts = std::max(1, std::min(parts, units));
    for (int i = 0; i < parts; ++i) {
        const int a = begin + static_cast<int>(static_cast<long long>(units) * i / parts) * align;
        const int b =
            std::min(end, begin + static_cast<int>(static_cast<long long>(units) * (i + 1) / parts) * align);
        if (a < b)
            ranges.push_back(
                Rect(a, static_cast<int>(ranges.size()), b, static_cast<int>(ranges.size()) + 1));
    }
    return ranges;
}

} // namespace lustrane
