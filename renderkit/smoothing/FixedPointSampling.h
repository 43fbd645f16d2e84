#pragma once

#include "image/Image.h"
#include "image/Pixel.h"

#include <algorithm>
#include <cstdint>

namespace lustrane {

// Bilinear samples at points in 16.16 fixed point (the pixel in the high 16 bits, the fraction
// in the low 16), in integer arithmetic throughout.

// The four neighbours of a clamped point (as sampleBilinearFixed takes it) and
// their weights: one channel at a time, for a kernel that may stop after one.
struct FixedBilinearTap {
    const ushort* p00;
    const ushort* p10;
    const ushort* p01;
    const ushort* p11;
    std::uint32_t w00, w01, w10, w11;

    ushort operator()(int c) const {
        return ushort((p00[c] * w00 + p01[c] * w01 + p10[c] * w10 + p11[c] * w11) >> 16);
    }
};

// The taps of the points of one row (y in 16.16): the row's part of the work done
// once, for a kernel that samples many points of one y.
class FixedBilinearRow {
public:
    FixedBilinearRow(const Image<ushort>& image, std::int32_t y) {
        const Rect& b = image.bounds();
        const std::int64_t cy = std::min(std::max<std::int64_t>(y, std::int64_t(b.top) * 65536),
                                         std::int64_t(b.bottom) * 65536 - 50);
        const auto iy = std::int32_t(cy >> 16);
        m_fy = cy - std::int64_t(iy) * 65536;
        m_gy = 65536 - m_fy;
        m_row0 = image.rowPtr(iy);
        m_row1 = image.rowPtr(std::min(iy + 1, b.bottom - 1));
        m_left = b.left;
        m_last = b.right - 1;
        m_low = std::int64_t(b.left) * 65536;
        m_high = std::int64_t(b.right) * 65536 - 50;
        m_stride = image.pixelStride;
    }

    FixedBilinearTap at(std::int64_t x) const {
        const std::int64_t cx = std::min(std::max(x, m_low), m_high);
        const auto ix = std::int32_t(cx >> 16);
        const std::int64_t fx = cx - std::int64_t(ix) * 65536, gx = 65536 - fx;
        const std::ptrdiff_t o0 = std::ptrdiff_t(ix - m_left) * m_stride;
        const std::ptrdiff_t o1 = std::ptrdiff_t(std::min(ix + 1, m_last) - m_left) * m_stride;
        return {m_row0 + o0,
                m_row0 + o1,
                m_row1 + o0,
                m_row1 + o1,
                std::uint32_t((gx * m_gy) >> 16),
                std::uint32_t((gx * m_fy) >> 16),
                std::uint32_t((fx * m_gy) >> 16),
                std::uint32_t((fx * m_fy) >> 16)};
    }

private:
    const ushort* m_row0;
    const ushort* m_row1;
    std::int64_t m_fy, m_gy, m_low, m_high;
    std::int32_t m_left, m_last, m_stride;
};

// Every channel of image at (x, y), the point first clamped so that it names a pixel inside (50
// units short of the right and bottom edges); neighbours past the last column or row repeat it.
void sampleBilinearFixed(const Image<ushort>& image, std::int32_t x, std::int32_t y, Pixel<ushort>& out);

// The sample of mask at (x, y), unclamped: neighbours outside the bounds read the outside value.
// Where all four neighbours agree their value comes back unchanged.
ushort sampleBilinearFixed(const SingleChannelImage<ushort>& mask, std::int32_t x, std::int32_t y);

} // namespace lustrane
