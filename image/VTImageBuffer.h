#pragma once

#include "image/SampleTraits.h"
#include "image/geometry/Rect.h"

#include <cstdint>

namespace lustrane {

// A block of samples with its geometry. Frees its pixels only when it owns them.
// Strides count elements, not bytes.
class VTImageBuffer {
public:
    uchar* data = nullptr;
    std::int32_t rowBytes = 0;
    std::int32_t pixelBytes = 0;
    std::int32_t elementSize = 0;
    std::int32_t channels = 0;
    Rect bounds;
    bool ownsData = false;
    std::int32_t pixelStride = 0;
    std::int32_t rowStride = 0;
    std::int32_t rowPlusPixelStride = 0;

    // Owning: allocates height × rowBytes uninitialised bytes, rows padded to a
    // multiple of 4 bytes. Throws BadAllocation when the array cannot be had.
    VTImageBuffer(const Rect& bounds, std::int32_t elementSize, std::int32_t channels);
    // Non-owning view over pixels that someone else keeps alive; data addresses
    // the sample block's pixel (bounds.left, bounds.top).
    VTImageBuffer(uchar* data, std::int32_t rowBytes, const Rect& bounds, std::int32_t elementSize,
                  std::int32_t channels);
    // Non-owning copy: same pixels and geometry.
    VTImageBuffer(const VTImageBuffer& other);
    VTImageBuffer& operator=(const VTImageBuffer&) = delete;
    virtual ~VTImageBuffer();

    // elementSize × channels × width rounded up to a multiple of 4.
    static std::int64_t paddedRowBytes(std::int32_t width, std::int32_t elementSize, std::int32_t channels);

    std::int32_t width() const { return bounds.width(); }
    std::int32_t height() const { return bounds.height(); }

    // Address of the pixel (x, y) in image coordinates.
    uchar* pixelAddress(std::int32_t x, std::int32_t y) const {
        return data + static_cast<std::ptrdiff_t>(y - bounds.top) * rowBytes +
               static_cast<std::ptrdiff_t>(x - bounds.left) * pixelBytes;
    }

    // Copies the pixels of rect, clipped to both buffers' bounds, row by row from
    // other at equal coordinates. Both buffers must have the same pixelBytes.
    void copyRectFrom(const Rect& rect, const VTImageBuffer& other);

private:
    void computeStrides();
};

} // namespace lustrane
