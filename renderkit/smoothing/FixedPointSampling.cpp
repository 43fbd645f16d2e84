/*
 * Bilinear samples from 16-bit images and masks in integer arithmetic: the image form takes its
 * clamped corners and weights from FixedBilinearRow, while the mask form reads its corners
 * unclamped and weighs them here.
 */
#include "renderkit/smoothing/FixedPointSampling.h"

#include <algorithm>

namespace lustrane {

namespace {

struct Weights {
    std::uint32_t w00, w01, w10, w11;
};

// Every product is cut down on its own, so the weights can sum to less than 65536: fx = fy = 1
// gives 65534, 0, 0, 0.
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
    const FixedBilinearTap tap = FixedBilinearRow(image, y).at(x);
    const int n = std::min(image.format.totalChannels, out.format.totalChannels);
    for (int c = 0; c < n; ++c)
        out.samples[c] = tap(c);
}

ushort sampleBilinearFixed(const SingleChannelImage<ushort>& mask, std::int32_t x, std::int32_t y) {
    const std::int32_t ix = x >> 16;
    const std::int32_t iy = y >> 16;
    const std::uint32_t p00 = mask.valueAt({ix, iy});
    const std::uint32_t p10 = mask.valueAt({ix + 1, iy});
    const std::uint32_t p01 = mask.valueAt({ix, iy + 1});
    const std::uint32_t p11 = mask.valueAt({ix + 1, iy + 1});
    // Without this exit the short weights would darken flat areas: with that fraction four corners
    // of 65535 would blend to 65533.
    if (p00 == p10 && p00 == p01 && p00 == p11)
        return ushort(p00);
    const Weights w = weightsOf(x - std::int64_t(ix) * 65536, y - std::int64_t(iy) * 65536);
    return blend(p00, p01, p10, p11, w);
}

} // namespace lustrane
