#pragma once

#include "image/VTImageBuffer.h"

#include <cstddef>
#include <cstring>

namespace lustrane::test {

// Whether two buffers of one layout hold the same samples over a's bounds.
inline bool sameSamples(const VTImageBuffer& a, const VTImageBuffer& b) {
    const std::size_t bytes = static_cast<std::size_t>(a.bounds.width()) * a.elementSize * a.channels;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        if (std::memcmp(a.pixelAddress(a.bounds.left, y), b.pixelAddress(a.bounds.left, y), bytes) != 0)
            return false;
    return true;
}

} // namespace lustrane::test
