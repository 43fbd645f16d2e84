#pragma once

#include "image/ParallelParts.h"
#include "image/geometry/Rect.h"

#include <algorithm>

namespace lustrane {

// Full-width bands of rows (or full-height bands of columns) of rect for the pool: a few per
// worker so that uneven parts even out, each a multiple of align long except the last.
inline RectList passBands(const Rect& rect, bool rows, std::int32_t align = 1) {
    RectList out;
    const std::int32_t from = rows ? rect.top : rect.left;
    const std::int32_t to = rows ? rect.bottom : rect.right;
    if (to <= from || rect.isEmpty())
        return out;
    const std::int32_t parts = std::max(1, ParallelParts::defaultPartCount() * 4);
    std::int32_t step = std::max<std::int32_t>(1, (to - from + parts - 1) / parts);
    step = (step + align - 1) / align * align;
    for (std::int32_t a = from; a < to; a += step) {
        const std::int32_t b = std::min(to, a + step);
        out.push_back(rows ? Rect(rect.left, a, rect.right, b) : Rect(a, rect.top, b, rect.bottom));
    }
    return out;
}

} // namespace lustrane
