/*
 * Checks the conversion and blending of Pixel values, Rect::wrapPoint and
 * SingleChannelImage::gradientAtDouble against short tables of worked inputs. Results are compared
 * with exact equality, so the tests pin down the precision of the arithmetic as well as its value.
 * They share no state and can run in any order.
 */
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

TEST(PixelToDouble, EverySampleOverFullScaleAlphaIncluded) {
    PixelFormat alphaFirst = PixelFormat::rgb(true);
    alphaFirst.alphaLast = 0;
    Pixel<uchar> p8(alphaFirst);
    const int s8[4] = {255, 0, 128, 51};
    Pixel<ushort> p16(PixelFormat::rgb(true));
    const int s16[4] = {32768, 0, 16384, 1};
    for (int i = 0; i < 4; ++i) {
        p8.samples[i] = static_cast<uchar>(s8[i]);
        p16.samples[i] = static_cast<ushort>(s16[i]);
    }
    const Pixel<double> d8 = p8.toDouble();
    Pixel<double> d16(PixelFormat::make(PixelFormat::kModeGray, 1, false));
    p16.toDouble(d16);
    EXPECT_EQ(d8.format.alphaIndex(), 0);
    EXPECT_EQ(d16.format.totalChannels, 4);
    for (int i = 0; i < 4; ++i) {
        // The expected value is a single division, such as 51 / 255.0. Multiplying by a rounded
        // reciprocal could differ in the last bit and fail.
        EXPECT_EQ(d8.samples[i], s8[i] / 255.0) << i;
        EXPECT_EQ(d16.samples[i], s16[i] / 32768.0) << i;
    }
    EXPECT_EQ(d8.samples[0], 1.0);
    EXPECT_EQ(d16.samples[2], 0.5);
}

TEST(PixelLerp, EverySampleFromAToBAndOutMayBeA) {
    Pixel<double> a(PixelFormat::rgb(true)), b(PixelFormat::rgb(true));
    const double sa[4] = {0.0, 1.0, 0.25, 1.0}, sb[4] = {1.0, 0.0, 0.75, 0.0};
    for (int i = 0; i < 4; ++i) {
        a.samples[i] = sa[i];
        b.samples[i] = sb[i];
    }
    const struct {
        double w;
        double expected[4];
    } cases[] = {{0.0, {0.0, 1.0, 0.25, 1.0}},
                 {1.0, {1.0, 0.0, 0.75, 0.0}},
                 {0.5, {0.5, 0.5, 0.5, 0.5}},
                 {2.0, {2.0, -1.0, 1.25, -1.0}}};
    for (const auto& c : cases) {
        Pixel<double> out(PixelFormat::make(PixelFormat::kModeGray, 1, false));
        // The weight is not clamped: at 2.0 the third sample becomes 0.25 + 2 × (0.75 - 0.25) =
        // 1.25.
        Pixel<double>::lerp(out, c.w, a, b);
        EXPECT_EQ(out.format.totalChannels, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out.samples[i], c.expected[i]) << c.w << " " << i;
        Pixel<double> inPlace = a;
        // Output and first input are the same object here, so no sample may be overwritten before
        // it has been read.
        Pixel<double>::lerp(inPlace, c.w, inPlace, b);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(inPlace.samples[i], c.expected[i]) << "in place " << c.w << " " << i;
    }
}

TEST(RectWrapPoint, EachAxisModuloItsExtentFromTheLowerEdge) {
    const Rect r(5, -3, 15, 1); // 10 wide, 4 high
    const struct {
        IntPoint in, out;
    } cases[] = {{{5, -3}, {5, -3}},  {{14, 0}, {14, 0}},  {{15, 1}, {5, -3}},    {{4, -4}, {14, 0}},
                 {{-6, 9}, {14, -3}}, {{25, -7}, {5, -3}}, {{-100, 2}, {10, -2}}, {{7, -11}, {7, -3}}};
    for (const auto& c : cases) {
        // For x = -6 the offset from the left edge is -11, which must wrap to 9 and give 14. The %
        // operator alone would leave -1, a point outside the rectangle.
        const IntPoint w = r.wrapPoint(c.in);
        EXPECT_EQ(w, c.out) << c.in.x << "," << c.in.y << " -> " << w.x << "," << w.y;
    }
}

TEST(GradientAtDouble, CentralDifferencesWithTheOutsideValueBeyondTheBounds) {
    SingleChannelImage<float> s(Rect(0, 0, 3, 3));
    const float v[3][3] = {{1.0f, 2.0f, 4.0f}, {8.0f, 16.0f, 32.0f}, {64.0f, 128.0f, 0.1f}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            s.at(x, y) = v[y][x];
    s.outsideValue = 0.5f;
    const struct {
        IntPoint p;
        double dx, dy;
    } cases[] = {
        {{1, 1}, 0.5 * (32.0 - 8.0), 0.5 * (128.0 - 2.0)},
        {{0, 1}, 0.5 * (16.0 - 0.5), 0.5 * (64.0 - 1.0)}, // left edge: the outside value on the left
        {{2, 2}, 0.5 * (0.5 - 128.0), 0.5 * (0.5 - 32.0)},
        {{5, 5}, 0.0, 0.0},
    };
    // At (5, 5) all four neighbours lie outside the image, so the equal outside values cancel to
    // 0.
    for (const auto& c : cases) {
        const DoublePoint g = s.gradientAtDouble(c.p);
        EXPECT_EQ(g.x, c.dx) << c.p.x << "," << c.p.y;
        EXPECT_EQ(g.y, c.dy) << c.p.x << "," << c.p.y;
    }
    // The difference is taken in single precision before it is widened.
    const DoublePoint g = s.gradientAtDouble(IntPoint{2, 1});
    EXPECT_EQ(g.x, 0.5 * static_cast<double>(0.5f - 16.0f));
    EXPECT_EQ(g.y, 0.5 * static_cast<double>(0.1f - 4.0f));
    // Near 4 a float is too coarse to keep the low bits of 0.1f, so the single-precision
    // difference is rounded. This line makes sure that the chosen samples can tell the two
    // calculations apart.
    EXPECT_NE(g.y, 0.5 * (static_cast<double>(0.1f) - 4.0));
}

} // namespace
} // namespace lustrane
