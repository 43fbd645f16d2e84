/*
 * Checks the frame effects' pixel helpers against values worked out by hand, and against a plain
 * reference or formula where many inputs are swept. It covers bilinear sampling with and without
 * alpha, premultiplying and its inverse, selection masks, filling around a copy, and reading an
 * edge profile. Much of it concerns borders: what a sampler reads off the image, when colour is
 * left alone, and how results are rounded or capped. Each test builds its own small images, though
 * steps within a test often reuse an image or output pixel changed by an earlier one.
 */
#include "effects/frame/ImageSampling.h"
#include "effects/frame/SelectionMask.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {
// A plain reference for the one-channel sampler.
double referenceBilinear(const SingleChannelImage<uchar>& img, double x, double y) {
    // Rounding down, not toward zero, keeps the weights within 0 to 1 left of and above the image:
    // x = -0.5 gives x0 = -1 and fx = 0.5.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto v = [&](int px, int py) { return double(img.valueAt(IntPoint{px, py})); };
    return (1 - fx) * (1 - fy) * v(x0, y0) + (1 - fx) * fy * v(x0, y0 + 1) + (1 - fy) * fx * v(x0 + 1, y0) +
           fx * fy * v(x0 + 1, y0 + 1);
}
} // namespace

TEST(FrameSampling, OneChannelBilinear) {
    SingleChannelImage<uchar> img(Rect(0, 0, 2, 2));
    img.outsideValue = 0;
    img.at(0, 0) = 0;
    img.at(1, 0) = 100;
    img.at(0, 1) = 200;
    img.at(1, 1) = 255;
    const struct {
        double x, y;
        // The sampler cuts off the fraction: at (0.5, 0.5) the mean of 0, 100, 200 and 255 is
        // 138.75, giving 138. At (1.5, 0.5) the two right-hand neighbours are outside and count as
        // 0, so (100 + 255) / 4 = 88.75 gives 88.
        int expected;
    } cases[] = {{0.5, 0.5, 138}, {1.5, 0.5, 88}, {-0.5, -0.5, 0}, {1, 1, 255}, {0, 1, 200}};
    for (const auto& c : cases) {
        const double p[2] = {c.x, c.y};
        EXPECT_EQ(sampleBilinear(img, p), c.expected) << c.x << "," << c.y;
    }
    // The sweep starts and ends beyond the 2 by 2 image, so it meets samples with some or all
    // neighbours outside.
    for (double y = -1.3; y < 3; y += 0.37)
        for (double x = -1.1; x < 3; x += 0.29) {
            const double p[2] = {x, y};
            EXPECT_EQ(sampleBilinear(img, p), int(referenceBilinear(img, x, y)));
        }
    // The all-equal shortcut returns the outside value itself.
    img.outsideValue = 9;
    const double far[2] = {-5.5, -5.5};
    EXPECT_EQ(sampleBilinear(img, far), 9);
    EXPECT_EQ(img.valueAt(IntPoint{2, 0}), 9);
    EXPECT_EQ(img.valueAt(IntPoint{0, 0}), 0);
}

TEST(FrameSampling, ColourSamplersWithAndWithoutAlpha) {
    Image<uchar> img(PixelFormat::rgb(true), Rect(0, 0, 2, 1));
    uchar* p = img.pixelPtr(0, 0);
    const uchar pixels[8] = {255, 0, 0, 255, 0, 0, 255, 0}; // opaque red, transparent blue
    std::copy(pixels, pixels + 8, p);
    Pixel<uchar> out(img.format);
    const double half[2] = {0.5, 0};
    sampleBilinearOrClear(img, half, out);
    // Alpha averages to 127.5 and is cut to 127. Colour is weighted by alpha, so the transparent
    // blue pixel adds nothing and red stays at 255 instead of halving.
    EXPECT_EQ(out.samples[3], 127);
    EXPECT_EQ(out.samples[0], 255);
    EXPECT_EQ(out.samples[2], 0);
    // This marker shows that a sample wholly outside clears alpha only and leaves the colour
    // already in the output.
    out.samples[0] = 42;
    const double outside[2] = {-10, -10};
    sampleBilinearOrClear(img, outside, out);
    EXPECT_EQ(out.samples[3], 0);
    EXPECT_EQ(out.samples[0], 42);

    // Without alpha: clamped, and on the last row the lower right neighbour is the pixel itself.
    Image<ushort> flat(PixelFormat::make(PixelFormat::kModeGray, 1, false), Rect(0, 0, 3, 2));
    const ushort values[6] = {0, 1000, 2000, 3000, 4000, 5000};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            *flat.pixelPtr(x, y) = values[y * 3 + x];
    Pixel<ushort> g(flat.format);
    // Column 8 clamps to the last column, whose value in row 0 is 2000.
    const double right[2] = {3 + 5, 0};
    sampleBilinearOrClear(flat, right, g);
    EXPECT_EQ(g.samples[0], 2000);
    const double lastRow[2] = {0.5, 1.5};
    sampleBilinearOrClear(flat, lastRow, g);
    // y clamps to 1.5 on the last row: p00 = 3000, p10 = 4000, p01 = p00, p11 = p00.
    EXPECT_EQ(g.samples[0],
              static_cast<ushort>(0.5 * 0.5 * 3000 + 0.5 * 0.5 * 3000 + 0.5 * 0.5 * 4000 + 0.5 * 0.5 * 3000));
    Pixel<float> f(flat.format);
    sampleBilinearFloat(flat, 0.5f, 1.5f, f);
    EXPECT_NEAR(f.samples[0], 3250.0f, 0.01f);
    // The whole-pixel sampler repeats the last row instead.
    sampleBilinear(flat, 0.5, 1.5, g);
    // Here the lower neighbours are 3000 and 4000 again, so the result is (3000 + 4000) / 2 =
    // 3500, against 3250 above.
    EXPECT_EQ(g.samples[0], 3500);

    Image<uchar> four(PixelFormat::make(PixelFormat::kModeGray, 1, false), Rect(0, 0, 2, 2));
    *four.pixelPtr(0, 0) = 0;
    *four.pixelPtr(1, 0) = 255;
    *four.pixelPtr(0, 1) = 0;
    *four.pixelPtr(1, 1) = 255;
    Pixel<uchar> c(four.format);
    sampleBilinear(four, 0.5, 0.5, c);
    EXPECT_EQ(c.samples[0], 127);
    sampleBilinear(four, -3, -3, c);
    EXPECT_EQ(c.samples[0], 0);

    Image<ushort> alpha16(PixelFormat::rgb(true), Rect(0, 0, 2, 1));
    const ushort px16[8] = {100, 200, 300, 32768, 9000, 9000, 9000, 0};
    std::copy(px16, px16 + 8, alpha16.pixelPtr(0, 0));
    Pixel<float> fa(alpha16.format);
    sampleBilinearFloat(alpha16, 0.5f, 0.0f, fa);
    EXPECT_FLOAT_EQ(fa.samples[3], 16384.0f);
    // The second pixel has alpha 0, so its 9000 must not leak into the colour.
    EXPECT_FLOAT_EQ(fa.samples[0], 100.0f);
    Pixel<double> da(alpha16.format);
    sampleBilinearOrClearDouble(alpha16, half, da);
    EXPECT_DOUBLE_EQ(da.samples[3], 16384.0);
}

TEST(FrameSampling, PremultiplyRoundTrip) {
    Image<uchar> img(PixelFormat::rgb(true), Rect(0, 0, 2, 1));
    const uchar px[8] = {255, 200, 0, 128, 200, 0, 0, 100};
    std::copy(px, px + 8, img.pixelPtr(0, 0));
    premultiply(img);
    EXPECT_EQ(img.pixelPtr(0, 0)[0], 128);
    EXPECT_EQ(img.format.straightAlpha, 0);
    unpremultiply(img);
    EXPECT_EQ(img.pixelPtr(0, 0)[0], 255);
    EXPECT_EQ(img.format.straightAlpha, 1);
    // Unpremultiplying a colour above its alpha is capped.
    img.pixelPtr(1, 0)[0] = 200;
    unpremultiply(img);
    // The image is already marked as straight here, yet the division still happens: 200 * 255 /
    // 100 = 510, capped at 255.
    EXPECT_EQ(img.pixelPtr(1, 0)[0], 255);

    Image<ushort> img16(PixelFormat::rgb(true), Rect(0, 0, 1, 1));
    const ushort p16[4] = {20000, 0, 0, 16384};
    std::copy(p16, p16 + 4, img16.pixelPtr(0, 0));
    unpremultiply(img16);
    // 20000 * 32768 / 16384 = 40000, capped at the 16-bit full value of 32768.
    EXPECT_EQ(img16.pixelPtr(0, 0)[0], 32768);

    // Every 8-bit colour and alpha: premultiply then unpremultiply comes back within rounding.
    Image<uchar> all(PixelFormat::make(PixelFormat::kModeGray, 1, true), Rect(0, 0, 256, 256));
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) {
            all.pixelPtr(v, a)[0] = uchar(v);
            all.pixelPtr(v, a)[1] = uchar(a);
        }
    premultiply(all);
    // Alpha 0 is skipped because it wipes out the colour. Adding 127 rounds to nearest: v = 200
    // and a = 100 give 20127 / 255 = 78.
    for (int a = 1; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(all.pixelPtr(v, a)[0], (v * a + 127) / 255);
    unpremultiply(all);
    // Dividing by alpha magnifies the earlier rounding error by 255 / a, so the tolerance widens
    // as alpha falls: 3 at a = 100, but 256 at a = 1.
    for (int a = 1; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            ASSERT_LE(std::abs(all.pixelPtr(v, a)[0] - v), 255 / a + 1) << v << " " << a;

    Image<uchar> opaque(PixelFormat::rgb(), Rect(0, 0, 1, 1));
    opaque.pixelPtr(0, 0)[0] = 77;
    // With no alpha channel, neither the samples nor the straight-alpha flag may change.
    premultiply(opaque);
    EXPECT_EQ(opaque.pixelPtr(0, 0)[0], 77);
    EXPECT_EQ(opaque.format.straightAlpha, 1);
}

TEST(FrameSampling, MasksAndFills) {
    // A null source means everything is selected. Rows of 5 and 10 bytes take 8 and 12, as padding
    // to a multiple of four gives.
    auto full8 = makeSelectionMask8(nullptr, Rect(0, 0, 5, 2));
    EXPECT_EQ(full8->buffer.rowBytes, 8);
    auto full16 = makeSelectionMask16(nullptr, Rect(0, 0, 5, 2));
    EXPECT_EQ(full16->buffer.rowBytes, 12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(full8->at(x, y), 255);
            EXPECT_EQ(full16->at(x, y), 32768);
        }
    auto none = makeSelectionMask<uchar>(nullptr, Rect());
    EXPECT_TRUE(none->bounds().isEmpty());

    SingleChannelImage<uchar> mask(Rect(2, 2, 4, 4));
    mask.fill(200);
    mask.outsideValue = 255;
    // The view shares the mask's pixels, so the mask must outlive it. It reads 0 outside them,
    // whatever the mask's own outside value, which stays at 255.
    auto view = makeSelectionMask8(&mask, Rect(0, 0, 9, 9));
    EXPECT_EQ(view->valueAt(IntPoint{3, 3}), 200);
    EXPECT_EQ(view->valueAt(IntPoint{0, 0}), 0);
    EXPECT_FALSE(view->ownsData());
    EXPECT_EQ(mask.outsideValue, 255);

    SingleChannelImage<uchar> target(Rect(0, 0, 6, 6));
    copyFromOrFill(target, mask, 7);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.at(x, y), Rect(2, 2, 4, 4).contains(IntPoint{x, y}) ? 200 : 7);
    // The rectangles do not meet, so nothing is copied and the whole target takes the fill value.
    SingleChannelImage<ushort> apart(Rect(10, 10, 12, 12)), source16(Rect(0, 0, 2, 2));
    source16.fill(5);
    copyFromOrFill(apart, source16, ushort(9));
    EXPECT_EQ(apart.at(10, 10), 9);
    EXPECT_EQ(apart.at(11, 11), 9);

    const double onRight[2] = {4, 2};
    const double onLeft[2] = {2, 2};
    const double nan[2] = {std::nan(""), 2};
    EXPECT_FALSE(containsPointHalfOpen(Rect(2, 2, 4, 4), onRight));
    EXPECT_TRUE(containsPointHalfOpen(Rect(2, 2, 4, 4), onLeft));
    // Comparisons with NaN are false, so such a point must count as outside.
    EXPECT_FALSE(containsPointHalfOpen(Rect(2, 2, 4, 4), nan));
}

TEST(FrameSampling, Profiles) {
    EdgeRun run;
    run.bounds = Rect(10, 0, 13, 5);
    // The three depths belong to columns 10, 11 and 12. At 11.25 the result is 2 + 0.25 * (4 - 2)
    // = 2.5, and beyond either end the nearest depth holds.
    run.depthProfile = {1, 2, 4};
    // Between samples, on them, just before the run and well before it.
    const struct {
        double x, expected;
    } cases[] = {{9.5, 1}, {11.25, 2.5},  {12, 4}, {12.5, 4}, {10, 1},
                 {11, 2},  {10.75, 1.75}, {9, 1},  {-3.7, 1}};
    for (const auto& c : cases) {
        const double p[2] = {c.x, 0.5};
        // The function returns the depth less the point's y, hence the 0.5 taken off each expected
        // value.
        EXPECT_DOUBLE_EQ(interpolateRowProfile(run, p), c.expected - 0.5) << c.x;
    }
}
