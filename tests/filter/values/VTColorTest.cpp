/*
 * Checks how a VTColor is made from a QColor and how it is written into pixels of 8-bit and 16-bit
 * samples. The 8-bit fill copies components unchanged; the 16-bit fill maps 0..255 onto 0..32768.
 */
#include "filter/values/VTColor.h"

#include <QColor>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

TEST(VTColor, FromQColorTakesRedGreenAndBlue) {
    const struct {
        QColor in;
        int r, g, b;
    } cases[] = {{QColor(0, 0, 0), 0, 0, 0},
                 {QColor(255, 128, 1), 255, 128, 1},
                 {QColor(10, 20, 30, 0), 10, 20, 30}, // alpha is not part of a VTColor
                 {QColor::fromHsv(120, 255, 255), 0, 255, 0}};
    for (const auto& c : cases) {
        const VTColor v = VTColor::fromQColor(c.in);
        EXPECT_EQ(v, VTColor(VTColor::RGB, c.r, c.g, c.b, 0)) << c.in.name().toStdString();
    }
}

TEST(VTColor, FillPixelBySampleTypeIsTheEightOrSixteenBitFill) {
    const VTColor colour = VTColor::fromRgb(254, 0, 128);
    Pixel<uchar> p8(PixelFormat::rgb(true)), q8(PixelFormat::rgb(true));
    Pixel<ushort> p16(PixelFormat::rgb(true)), q16(PixelFormat::rgb(true));
    // All samples start at 7, so a fourth sample that is still 7 afterwards proves the fill leaves
    // alpha alone.
    p8.fill(7), q8.fill(7), p16.fill(7), q16.fill(7);
    colour.fillPixel(p8);
    colour.fillPixel8(q8);
    colour.fillPixel(p16);
    colour.fillPixel16(q16);
    // 254 × 32768 / 255 = 32639.498 rounds down, to 32639; 128 gives 16448.25.
    const int expected8[4] = {254, 0, 128, 7}, expected16[4] = {32639, 0, 16448, 7};
    // Comparing with the explicitly named fill shows which one the sample type selected; the fixed
    // numbers then check the fill itself.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p8.samples[i], q8.samples[i]) << i;
        EXPECT_EQ(p16.samples[i], q16.samples[i]) << i;
        EXPECT_EQ(p8.samples[i], expected8[i]) << i;
        EXPECT_EQ(p16.samples[i], expected16[i]) << i;
    }
}

} // namespace
} // namespace lustrane
