/*
 * Checks the HSV, Lab and CMYK conversions in three ways: against fixed values, against formulas
 * that reach the result by another route, and by converting there and back. Hues are in turns, so
 * 1/3 is green and 1 meets 0 at red. The reference functions at the top serve only the HSV tests;
 * Lab is held by known values, round trips and the order of the greys.
 */
#include "image/ColorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace lustrane;

namespace {

void expectNear(const Color3& actual, const Color3& expected, double tolerance, const char* what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i << " of (" << actual.x
                                                       << ", " << actual.y << ", " << actual.z << ")";
}

// Hue to RGB through chroma and the distance to the nearest primary, a different route from the
// sector table.
Color3 referenceHsvToRgb(double h, double s, double v) {
    // For (0.5, 0.5, 0.8), c is 0.4, hp is 3 and x is 0.4. That picks {0, x, c}, and adding m =
    // 0.4 gives (0.4, 0.8, 0.8), as in the table of known values.
    const double c = v * s;
    // The outer fmod brings hue 1 back to 0, so both ends of the range give red.
    const double hp = std::fmod(h * 6.0, 6.0);
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    Color3 rgb;
    if (hp < 1)
        rgb = {c, x, 0};
    else if (hp < 2)
        rgb = {x, c, 0};
    else if (hp < 3)
        rgb = {0, c, x};
    else if (hp < 4)
        rgb = {0, x, c};
    else if (hp < 5)
        rgb = {x, 0, c};
    else
        rgb = {c, 0, x};
    const double m = v - c;
    return {rgb.x + m, rgb.y + m, rgb.z + m};
}

// Hue by atan2 over the opponent axes of the hexcone, in turns.
double referenceHue(double r, double g, double b) {
    // For a grey both axes are 0 apart from rounding and the angle means nothing, which is why the
    // caller asks for a saturation above 0 first.
    const double alpha = r - 0.5 * (g + b);
    const double beta = std::sqrt(3.0) / 2.0 * (g - b);
    double h = std::atan2(beta, alpha) / (2.0 * 3.14159265358979323846);
    // atan2 gives -1/2 to 1/2 turn: green comes out as 1/3, while blue comes out as -1/3 and is
    // moved up to 2/3.
    return h < 0 ? h + 1.0 : h;
}

// Takes the shorter way round the circle: 0.99 and 0.01 are 0.02 apart, not 0.98. Both hues must
// lie within 0 to 1.
double hueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

} // namespace

TEST(ColorMath, HsvToRgbKnownValues) {
    struct Case {
        Color3 hsv, rgb;
    } cases[] = {
        {{0, 1, 1}, {1, 0, 0}},
        {{1, 1, 1}, {1, 0, 0}},
        {{1.0 / 3, 1, 1}, {0, 1, 0}},
        {{2.0 / 3, 1, 1}, {0, 0, 1}},
        {{1.0 / 6, 1, 1}, {1, 1, 0}},
        {{0.5, 0.5, 0.8}, {0.4, 0.8, 0.8}},
        {{0.25, 0, 0.3}, {0.3, 0.3, 0.3}},
        {{0.9, 1, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases)
        expectNear(hsvToRgb(c.hsv), c.rgb, 1e-12, "hsvToRgb");
}

TEST(ColorMath, HsvToRgbMatchesChromaFormulaOnAGrid) {
    for (int hi = 0; hi < 360; ++hi)
        for (int si = 0; si <= 16; ++si)
            for (int vi = 0; vi <= 16; ++vi) {
                // 360 hues make 60 steps per sector, so the grid meets the sector borders as well
                // as their insides. Sixteenths are exact in binary.
                const double h = hi / 360.0, s = si / 16.0, v = vi / 16.0;
                const Color3 got = hsvToRgb({h, s, v});
                const Color3 want = referenceHsvToRgb(h, s, v);
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(got[i], want[i], 1e-12) << h << " " << s << " " << v;
            }
}

TEST(ColorMath, HsvToRgbLeavesHuesOutsideTheSectorsUnchanged) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Color3 outside[] = {{1.5, 0.5, 0.5}, {-1.0, 0.5, 0.5}, {7.0, 1, 1}, {1e300, 1, 1}, {-1e300, 1, 1}};
    // Compared exactly, since the input is to come back as it is. Values like 1e300 do not fit an
    // int, so the range has to be settled before a sector number is formed.
    for (const Color3& c : outside)
        EXPECT_EQ(hsvToRgb(c), c) << c.x;
    // NaN is unequal to itself and needs a separate check; the other two components must still
    // pass through.
    const Color3 n = hsvToRgb({nan, 0.5, 0.25});
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_EQ(n.y, 0.5);
    EXPECT_EQ(n.z, 0.25);
}

// Black and the greys have no hue of their own and must give 0 for it. The last row shows that
// even a red of 1e-8 keeps full saturation and is not rounded to black.
TEST(ColorMath, RgbToHsvKnownValues) {
    struct Case {
        Color3 rgb, hsv;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, 1}, {4.0 / 6, 1, 1}},
        {{1, 0, 0}, {0, 1, 1}},
        {{1, 0, 1}, {5.0 / 6, 1, 1}},
        {{1, 1, 1}, {0, 0, 1}},
        {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
        {{0.2, 0.4, 0.4}, {0.5, 0.5, 0.4}},
        {{1e-8, 0, 0}, {0, 0, 1e-8}},
    };
    for (const auto& c : cases)
        expectNear(rgbToHsv(c.rgb), c.hsv, 1e-12, "rgbToHsv");
}

TEST(ColorMath, HsvRoundTripsEveryEightBitColour) {
    // Every 8-bit colour: hue in [0, 1), hue against an independent formula, and back to the
    // same colour.
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const Color3 rgb{r / 255.0, g / 255.0, b / 255.0};
                const Color3 hsv = rgbToHsv(rgb);
                const Color3 back = hsvToRgb(hsv);
                // Written as a negated conjunction so that a NaN, for which every comparison is
                // false, fails as well. One plain test per colour also keeps the 16.7 million
                // rounds quick.
                if (!(hsv.x >= 0 && hsv.x < 1 && hsv.y >= 0 && hsv.y <= 1 &&
                      std::fabs(back.x - rgb.x) < 1e-12 && std::fabs(back.y - rgb.y) < 1e-12 &&
                      std::fabs(back.z - rgb.z) < 1e-12))
                    FAIL() << r << " " << g << " " << b << " -> " << hsv.x << " " << hsv.y << " " << hsv.z;
                // The hexcone hue and the circular hue agree only at the sector edges and centres.
                if ((r == g || g == b || r == b) && hsv.y > 0 &&
                    hueDistance(hsv.x, referenceHue(rgb.x, rgb.y, rgb.z)) > 1e-9)
                    FAIL() << "hue of " << r << " " << g << " " << b << ": " << hsv.x;
            }
}

TEST(ColorMath, SrgbToLabKnownValues) {
    expectNear(srgbToLab({0, 0, 0}), {0, 0, 0}, 1e-12, "black");
    // White does not land on a = b = 0 here, so the conversion's reference white is not that of
    // sRGB. Lab figures based on another white will not match these.
    const Color3 white = srgbToLab({1, 1, 1});
    EXPECT_NEAR(white.x, 100.0, 1e-5);
    EXPECT_NEAR(white.y, -6.036, 5e-4);
    EXPECT_NEAR(white.z, 12.406, 5e-4);
    expectNear(labToSrgb(white), {1, 1, 1}, 1e-7, "white back");
    // L* of sRGB mid grey and of the primaries depends only on Y.
    EXPECT_NEAR(srgbToLab({0.5, 0.5, 0.5}).x, 53.389, 1e-3);
    // Turned back with ((L + 16) / 116)^3, the three lightnesses give Y of about 0.2225, 0.7169
    // and 0.0606, which add up to the 1 of white.
    EXPECT_NEAR(srgbToLab({1, 0, 0}).x, 54.29, 1e-2);
    EXPECT_NEAR(srgbToLab({0, 1, 0}).x, 87.82, 1e-2);
    EXPECT_NEAR(srgbToLab({0, 0, 1}).x, 29.57, 1e-2);
}

TEST(ColorMath, LabRoundTripsEightBitColours) {
    // Every grey, and a lattice through the cube that includes both ends of each axis.
    auto check = [](int r, int g, int b) {
        const Color3 rgb{r / 255.0, g / 255.0, b / 255.0};
        const Color3 lab = srgbToLab(rgb);
        const Color3 back = labToSrgb(lab);
        ASSERT_GE(lab.x, 0.0);
        ASSERT_LE(lab.x, 100.0);
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(back[i], rgb[i], 2e-6) << r << " " << g << " " << b;
    };
    for (int v = 0; v < 256; ++v)
        check(v, v, v);
    // 255 is 17 * 15, so each axis has 18 steps, 5832 colours in all.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
                check(r, g, b);
}

TEST(ColorMath, LabLightnessRisesAlongTheGreys) {
    // Starts below 0 so that black, with a lightness of 0, passes the strict comparison.
    double previous = -1;
    for (int v = 0; v < 256; ++v) {
        const double L = srgbToLab({v / 255.0, v / 255.0, v / 255.0}).x;
        EXPECT_GT(L, previous) << v;
        previous = L;
    }
}

TEST(ColorMath, LabToSrgbClampsOutOfGamutValues) {
    // Includes lightnesses of -10 and 150, outside the 0..100 of Lab itself, besides colours too
    // strong for sRGB.
    const Color3 extremes[] = {{100, 200, 200}, {100, -200, -200}, {0, 100, -100}, {50, 127, -128},
                               {-10, 0, 0},     {150, 0, 0},       {5, 80, 80}};
    for (const Color3& lab : extremes) {
        const Color3 rgb = labToSrgb(lab);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(rgb[i], 0.0) << lab.x << " " << lab.y << " " << lab.z;
            EXPECT_LE(rgb[i], 1.0) << lab.x << " " << lab.y << " " << lab.z;
        }
    }
    expectNear(labToSrgb({0, 0, 0}), {0, 0, 0}, 1e-12, "black");
}

// Each channel is (1 - ink) * (1 - k): cyan 0.5 with k 0.5 gives a red of 0.25. The last two rows
// go beyond 0..1, and the result must still stay within it.
TEST(ColorMath, CmykToRgb) {
    struct Case {
        double c, m, y, k;
        Color3 rgb;
    } cases[] = {
        {0, 0, 0, 0, {1, 1, 1}},
        {0, 0, 0, 1, {0, 0, 0}},
        {1, 0, 0, 0, {0, 1, 1}},
        {0, 1, 0, 0, {1, 0, 1}},
        {0, 0, 1, 0, {1, 1, 0}},
        {0.5, 0, 0, 0.5, {0.25, 0.5, 0.5}},
        {0.2, 0.4, 0.6, 0, {0.8, 0.6, 0.4}},
        {1.5, -0.5, 0, 0, {0, 1, 1}},
        {0, 0, 0, 1.2, {0, 0, 0}},
    };
    for (const auto& c : cases)
        expectNear(cmykToRgb(c.c, c.m, c.y, c.k), c.rgb, 1e-12, "cmykToRgb");
}
