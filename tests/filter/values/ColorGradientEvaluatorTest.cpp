/*
 * Checks how a gradient becomes colours, opacities and finished pixels. Each test fills a
 * ColorGradient with stops, assigns it to a ColorGradientEvaluator made for one pixel format, and
 * samples it at locations from 0 to 65536. Expected values come from hand-worked numbers or from a
 * separate formula in floating point. The last test needs a live filter service, because the
 * conversion to CMYK goes through its host.
 */
#include "TestSupport.h"

#include "filter/values/ColorGradientEvaluator.h"
#include "filter/GeneralFilter.h"

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {
// The midpoint of the left stop shapes the blend up to the right stop. The right stop's own
// midpoint has nothing after it to shape.
ColorGradient redToBlue(std::int32_t leftMidpoint, std::int32_t smoothness) {
    ColorGradient g;
    g.setColorStop(0, {VTColor(0, 255, 0, 0, 0), leftMidpoint});
    g.setColorStop(65536, {VTColor(0, 0, 0, 255, 0), 32768});
    g.smoothness = smoothness;
    return g;
}

VTColor rgb(int r, int g, int b) {
    return VTColor(0, r, g, b, 0);
}
} // namespace

TEST(ColorGradientEvaluator, ColourSamplesMatchTheWorkedValues) {
    // At a quarter of the way, blue is 255 * 0.25 = 63.75, cut to 63. Full smoothness turns 0.25
    // into 0.15625, which gives 39. With the midpoint at 16384, location 32768 is a third of the
    // way through the second half: 0.5 + 0.5 / 3 = 0.667, so blue is 169. Locations past the last
    // stop keep its colour.
    struct Case {
        std::int32_t midpoint, smoothness, location;
        VTColor expected;
    } cases[] = {
        {32768, 0, 16384, rgb(191, 0, 63)},     {32768, 0, 32768, rgb(127, 0, 127)},
        {32768, 0, 49152, rgb(63, 0, 191)},     {32768, 65536, 16384, rgb(215, 0, 39)},
        {32768, 65536, 49152, rgb(39, 0, 215)}, {16384, 0, 16384, rgb(127, 0, 127)},
        {16384, 0, 32768, rgb(85, 0, 169)},     {32768, 0, 0, rgb(255, 0, 0)},
        {32768, 0, 65536, rgb(0, 0, 255)},      {32768, 0, 70000, rgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        ColorGradientEvaluator evaluator(PixelFormat::rgb());
        evaluator.assign(redToBlue(c.midpoint, c.smoothness));
        EXPECT_EQ(evaluator.colorAt(c.location), c.expected)
            << c.midpoint << " " << c.smoothness << " " << c.location;
    }
}

TEST(ColorGradientEvaluator, OpacityFadesAfterTheLastStop) {
    ColorGradientEvaluator single(PixelFormat::rgb());
    single.assign(ColorGradient()); // one opacity stop at 0, opaque
    EXPECT_EQ(single.opacityAt(0), 65536);
    EXPECT_EQ(single.opacityAt(32768), 32768);
    EXPECT_EQ(single.opacityAt(65536), 0);
    EXPECT_EQ(single.opacityAt(90000), 0);

    ColorGradient g;
    g.setOpacityStop(0, {65536, 40960});
    g.setOpacityStop(65536, {0, 32768});
    ColorGradientEvaluator two(PixelFormat::rgb());
    two.assign(g);
    EXPECT_EQ(two.opacityAt(40960), 32768);
    // 16384 is 0.4 of the way to the midpoint, so 0.2 of the fade is done: 65536 - 13107 = 52429.
    // Location 49152 is a third of the way from the midpoint to the end, so two thirds are done:
    // 65536 - 43690 = 21846.
    EXPECT_EQ(two.opacityAt(16384), 52429);
    EXPECT_EQ(two.opacityAt(49152), 21846);

    ColorGradientEvaluator faded(PixelFormat::rgb());
    faded.assignWithFadeOut(g);
    // A stop of zero opacity is added ahead of the end, so the gradient is already transparent
    // from 64225 on, while the stop at 0 stays.
    EXPECT_EQ(faded.opacityStops().count(64225), 1u);
    EXPECT_EQ(faded.opacityStops().at(64225).opacity, 0);
    EXPECT_EQ(faded.opacityStops().at(65536).opacity, 0);
    EXPECT_EQ(faded.opacityStops().count(0), 1u);
}

TEST(ColorGradientEvaluator, SmoothedPositionAgainstAPlainFormula) {
    // Any midpoint and smoothness: the blend stays between the two colours and
    // matches the curve through (0,0), (m,0.5), (1,1) computed here.
    for (std::int32_t midpoint : {8192, 20000, 32768, 50000}) {
        ColorGradientEvaluator e(PixelFormat::rgb());
        e.assign(redToBlue(midpoint, 65536));
        for (std::int32_t x = 1024; x < 65536; x += 4096) {
            const double m = midpoint / 65536.0, u = x / 65536.0;
            double y = u;
            // At a midpoint of exactly one half, k would divide by zero, and the position needs no
            // bending anyway.
            if (std::abs(0.5 - m) >= 1e-5) {
                const double k = (1 - m) * 0.5 / (0.5 - m);
                // For midpoint 8192, m is 0.125 and k is 1.1667, so at u = m the result is -0.6667
                // + 1.1667 = 0.5. The divisor cannot reach zero, because k is above 1 for m below
                // one half and negative for m above it.
                y = std::clamp((k - 1) * k / (1 - u - k) + k, 0.0, 1.0);
            }
            const double s = y * y * (3 - 2 * y);
            // The evaluator cuts to whole components, so it may lie up to 1 below the exact value.
            EXPECT_NEAR(e.colorAt(x).components[2], 255 * s, 1.01) << midpoint << " " << x;
        }
    }
}

TEST(ColorGradientEvaluator, PixelsGetConvertedColourAndAlpha) {
    ColorGradient g;
    g.setColorStop(0, {VTColor(0, 10, 20, 30, 0), 32768});
    ColorGradientEvaluator e(PixelFormat::rgb(true));
    e.assign(g);
    struct Case {
        std::int32_t opacity;
        int alpha8, alpha16;
    } cases[] = {{65536, 255, 32768}, {32768, 128, 16384}, {256, 1, 128}, {0, 0, 0}};
    for (const Case& c : cases) {
        ColorGradient withOpacity = g;
        withOpacity.setOpacityStop(0, {c.opacity, 32768});
        e.assign(withOpacity);
        Pixel<uchar> p8(PixelFormat::rgb(true));
        e.pixel8(0, p8);
        EXPECT_EQ(p8[3], c.alpha8) << c.opacity;
        // The colour stays the same at every opacity, so it is not multiplied by alpha.
        EXPECT_EQ(p8[0], 10);
        EXPECT_EQ(p8[2], 30);
        Pixel<ushort> p16(PixelFormat::rgb(true));
        e.pixel16(0, p16);
        EXPECT_EQ(p16[3], c.alpha16) << c.opacity;
        // Scales 0 to 255 up to 0 to 32768 with rounding: 20 becomes 2570.
        EXPECT_EQ(p16[1], (20 * 32768 + 127) / 255);
    }
}

TEST(ColorGradientEvaluator, ColoursAreConvertedThroughTheHostOnce) {
    ScopedEnvironment scoped;
    FakeHost host;
    IGeneralFilter* service = createGeneralFilter(&host, 0);
    ASSERT_TRUE(service);
    ColorGradient g; // blue
    PixelFormat cmyk = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    ColorGradientEvaluator e(cmyk);
    e.assign(g);
    // The single colour stop is converted during assign, so sampling afterwards costs no host
    // call.
    EXPECT_EQ(host.conversions, 1);
    // The fake host inverts blue (0, 0, 255, 0) to (255, 255, 0, 255).
    EXPECT_EQ(e.colorAt(100), VTColor(PixelFormat::kModeCMYK, 255, 255, 0, 255));
    Pixel<uchar> pixel(cmyk);
    e.pixel8(100, pixel);
    EXPECT_EQ(host.conversions, 1); // already in the pixel's mode
    EXPECT_EQ(pixel[3], 255);
    destroyGeneralFilter(service);
}
