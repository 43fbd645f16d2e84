#include "plugin/TransferGeometry.h"

#include <limits>

namespace lustrane::plugin {

bool fitsBuffer(const PixelRect& r, std::int64_t pixelBytes, std::int64_t rowBytes, std::int64_t size) {
    if (r.isEmpty() || pixelBytes <= 0 || rowBytes <= 0 || size < 0)
        return false;
    // Every factor within 31 bits, so that no product below can overflow.
    const std::int64_t max32 = std::numeric_limits<std::int32_t>::max();
    if (rowBytes > max32 || pixelBytes > rowBytes)
        return false;
    // The peer's corners: their differences need 33 bits.
    const std::int64_t width = std::int64_t(r.right) - r.left;
    const std::int64_t height = std::int64_t(r.bottom) - r.top;
    if (width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max())
        return false;
    if (width * pixelBytes > rowBytes)
        return false;
    return rowBytes * height <= size;
}

} // namespace lustrane::plugin
