#include "renderkit/smoothing/FixedPointSampling.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

constexpr std::int32_t fixed(double v) {
    return std::int32_t(v * 65536);
}

} // namespace

TEST(FixedPointSamplingTest, ImageSamplesClampAndRepeatTheLastColumnAndRow) {
    Image<ushort> image(PixelFormat::rgb(true), Rect(2, 3, 6, 7));
    for (int y = 3; y < 7; ++y)
        for (int x = 2; x < 6; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixelPtr(x, y)[c] = ushort(1000 * x + 100 * y + c);
    Pixel<ushort> out(image.format);

    // Fraction 0.5 on an inner pixel: the four-sample mean, truncated.
    sampleBilinearFixed(image, fixed(3.5), fixed(4.5), out);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(out[c], (3000 + 400 + c + 4000 + 400 + c + 3000 + 500 + c + 4000 + 500 + c) / 4) << c;

    // Right of the image: the last column, between the last two rows it falls between.
    sampleBilinearFixed(image, fixed(40.0), fixed(5.25), out);
    const std::uint32_t w = (65536u * 49152u) >> 16, v = (65536u * 16384u) >> 16;
    EXPECT_NEAR(out[0], (5500u * w + 5600u * v) >> 16, 1);

    // The bottom-right corner clamps 50 units inside and reads the corner pixel throughout.
    sampleBilinearFixed(image, fixed(100.0), fixed(100.0), out);
    EXPECT_NEAR(out[1], 5601, 1);
    sampleBilinearFixed(image, fixed(-10.0), fixed(-10.0), out);
    EXPECT_EQ(out[2], 2302);
}

TEST(FixedPointSamplingTest, MaskSamplesReadTheOutsideValue) {
    SingleChannelImage<ushort> mask(Rect(0, 0, 8, 8));
    mask.fill(32768);
    mask.outsideValue = 0;
    EXPECT_EQ(sampleBilinearFixed(mask, fixed(3.3), fixed(4.7)), 32768);
    // Half a pixel right of the last column: half of the edge value.
    EXPECT_NEAR(sampleBilinearFixed(mask, fixed(7.5), fixed(3.0)), 16384, 1);
    EXPECT_EQ(sampleBilinearFixed(mask, fixed(-3.0), fixed(3.0)), 0);
    mask.at(4, 4) = 0;
    EXPECT_NEAR(sampleBilinearFixed(mask, fixed(3.5), fixed(3.5)), 32768 * 3 / 4, 1);
}

// The row form gives every point the taps of the point form, inside, at the edges and far outside.
TEST(FixedPointSamplingTest, RowTapsMatchThePointSamples) {
    Image<ushort> image(PixelFormat::rgb(true), Rect(-3, 2, 9, 8));
    for (int y = 2; y < 8; ++y)
        for (int x = -3; x < 9; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixelPtr(x, y)[c] = ushort((x + 3) * 2111 + y * 733 + c * 5000);
    Pixel<ushort> point(image.format);
    for (std::int32_t y : {fixed(-1.0), fixed(2.0), fixed(4.3), fixed(7.999), fixed(9.0)}) {
        const FixedBilinearRow row(image, y);
        for (std::int32_t x = fixed(-6.0); x < fixed(12.0); x += 9973) {
            sampleBilinearFixed(image, x, y, point);
            const FixedBilinearTap tap = row.at(x);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(tap(c), point[c]) << x << " " << y << " " << c;
        }
    }
}
