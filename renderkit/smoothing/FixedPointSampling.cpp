#include "renderkit/smoothing/FixedPointSampling.h"

#include <algorithm>

namespace lustrane {

namespace {

struct Weights {
    std::uint32_t w00, w01, w10, w11;
};

Weights weightsOf(std::int64_t fx, std::int64_t fy) {
    const std::int64_t gx = 65536 - fx;
    const std::int64_t gy = 65536 - fy;
    return {std::uint32_t((gx * gy) >> 16), std::uint32_t((gx * fy) >> 16), std::uint32_t((fx * gy) >> 16),
            std::uint32_t((fx * fy) >> 16)};
}

ushort blend(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10, std::uint32_t p11, const Weights& w) {
    return ushort((p00 * w.w00 + p01 * w.w01 + p10 * w.w10 + p11 * w.w11) >> 16);
}

} // namespace

void sampleBilinearFixed(const Image<ushort>& image, std::int32_t x, std::int32_t y, Pixel<ushort>& out) {
    const Rect& b = image.bounds();
    const std::int64_t cx =
        std::min(std::max<std::int64_t>(x, std::int64_t(b.left) * 65536), std::int64_t(b.right) * 65536 - 50);
    const std::int64_t cy =
        std::min(std::max<std::int64_t>(y, std::int64_t(b.top) * 65536), std::int64_t(b.bottom) * 65536 - 50);
    const auto ix = std::int32_t(cx >> 16);
    const auto iy = std::int32_t(cy >> 16);
    const Weights w = weightsOf(cx - std::int64_t(ix) * 65536, cy - std::int64_t(iy) * 65536);
    const std::int32_t ix1 = std::min(ix + 1, b.right - 1);
    const std::int32_t iy1 = std::min(iy + 1, b.bottom - 1);
    const ushort* p00 = image.pixelPtr(ix, iy);
    const ushort* p10 = image.pixelPtr(ix1, iy);
    const ushort* p01 = image.pixelPtr(ix, iy1);
    const ushort* p11 = image.pixelPtr(ix1, iy1);
    const int n = std::min(image.format.totalChannels, out.format.totalChannels);
    for (int c = 0; c < n; ++c)
        out.samples[c] = blend(p00[c], p01[c], p10[c], p11[c], w);
}

ushort sampleBilinearFixed(const SingleChannelImage<ushort>& mask, std::int32_t x, std::int32_t y) {
    const std::int32_t ix = x >> 16;
    const std::int32_t iy = y >> 16;
    const std::uint32_t p00 = mask.valueAt({ix, iy});
    const std::uint32_t p10 = mask.valueAt({ix + 1, iy});
    const std::uint32_t p01 = mask.valueAt({ix, iy + 1});
    const std::uint32_t p11 = mask.valueAt({ix + 1, iy + 1});
    if (p00 == p10 && p00 == p01 && p00 == p11)
        return ushort(p00);
    const Weights w = weightsOf(x - std::int64_t(ix) * 65536, y - std::int64_t(iy) * 65536);
    return blend(p00, p01, p10, p11, w);
}

} // namespace lustrane
