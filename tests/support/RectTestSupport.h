#pragma once

#include "image/geometry/Rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace lustrane {
// Readable failure output for Rects.
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
} // namespace lustrane

namespace lustrane::test {

inline std::int64_t area(const Rect& r) {
    return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height();
}

// Parts must lie inside the Rect, never overlap and cover it exactly: every pixel
// of the Rect is counted once (a pixel count, so that many small tiles stay cheap).
inline void expectExactTiling(const Rect& whole, const RectList& parts) {
    std::vector<int> hits(static_cast<std::size_t>(area(whole)), 0);
    for (const Rect& part : parts) {
        if (part.isEmpty())
            continue;
        ASSERT_TRUE(part.isInside(whole)) << part << " outside " << whole;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                ++hits[static_cast<std::size_t>(y - whole.top) * whole.width() + (x - whole.left)];
    }
    for (std::size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i], 1) << "pixel " << i << " of " << whole;
}

} // namespace lustrane::test
