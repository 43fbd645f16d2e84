/*
 * Checks the shading helpers against results worked out in plain arithmetic. The light and pixel
 * builders supply the inputs, lightFacing gives the raw facing value b, and the tests rebuild the
 * expected blends from the same slopes, ambient share and strength k. The squared slope length q
 * is handed over by pointer beside sx and sy and has to agree with them, since the expected facing
 * is b / sqrt(1 + q).
 */
#include "renderkit/shading/ShadingHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

// The light of direction d and elevation e degrees, intensity and exponent as given.
template <class T> LightSource<T> light(double d, double e, T intensity, T exponent) {
    LightSource<T> l;
    const double rd = d * M_PI / 180, re = e * M_PI / 180;
    l.lightVector[0] = T(std::cos(rd) * std::cos(re));
    // y grows downwards in the picture, hence the minus sign: direction 135 with elevation 45
    // gives about (-0.5, -0.5, 0.707), a light at the upper left.
    l.lightVector[1] = T(-std::cos(re) * std::sin(rd));
    l.lightVector[2] = T(std::sin(re));
    l.intensity = intensity;
    l.exponent = exponent;
    l.color = Pixel<T>(PixelFormat::rgb());
    l.color.setColorSamples(T(1));
    return l;
}

template <class T> Pixel<T> pixel(bool alpha, T value, T a = T(1)) {
    Pixel<T> p(PixelFormat::rgb(alpha));
    p.setColorSamples(value);
    // Without alpha in the format there is no such sample to write, and a is ignored.
    if (alpha)
        *p.alphaSample() = a;
    return p;
}

} // namespace

TEST(ShadingHelpersTest, FlatSurfaceUnderTheDefaultLight) {
    const LightSource<double> l = light(135, 45, 0.8, 10.0);
    const double b = lightFacing(0.0, 0.0, l);
    EXPECT_NEAR(b, std::sqrt(0.5), 1e-12);
    // Lit flat: the ambient share and k × (1 - d) of shadow, then k × intensity × r^exponent of highlight.
    Pixel<double> c = pixel(false, 0.5), h = pixel(true, 1.0), s = pixel(true, 0.0);
    const double q = 0.0;
    applyShadowAndHighlight(c, h, s, 0.6, 0.0, 0.0, &q, l, 0.9);
    // Each blend acts on the result of the one before, so the order counts: 0.5 falls to 0.32 by
    // the ambient share of 0.36, then to about 0.236 by the facing shadow, and the highlight of
    // 0.0225 lifts it to about 0.253.
    double want = 0.5;
    want += (0.0 - want) * (0.4 * 0.9);
    want += (0.0 - want) * (0.9 * (1 - std::sqrt(0.5)));
    want += (1.0 - want) * (0.9 * 0.8 * std::pow(std::sqrt(0.5), 10.0));
    EXPECT_NEAR(c[0], want, 1e-12);
    // The helper leaves the highlight's strength in the alpha of h, in place of the 1 it was built
    // with.
    EXPECT_NEAR(*h.alphaSample(), 0.9 * 0.8 * std::pow(std::sqrt(0.5), 10.0), 1e-12);

    Pixel<float> cf = pixel(false, 0.5f), hf = pixel(true, 1.0f), sf = pixel(true, 0.0f);
    const float qf = 0;
    applyShadowAndHighlightFloat(cf, hf, sf, 0.6f, 0, 0, &qf, light(135, 45, 0.8f, 10.0f), 0.9f);
    EXPECT_NEAR(cf[0], want, 1e-6);
}

TEST(ShadingHelpersTest, SurfacesTurnedAwayGetTheFullShadowOnly) {
    const LightSource<double> l = light(0, 30, 1.0, 5.0);
    const double sx = 5.0, sy = 0.0, q = 25.0; // steeply facing away from a light on the right
    ASSERT_LE(lightFacing(sx, sy, l), 0.0);
    const double k = 0.7;
    // The three helpers must agree here: the ambient 0.5 drops out and k alone is the shadow's
    // share, 0.8 - 0.7 × 0.7 = 0.31.
    for (int helper = 0; helper < 3; ++helper) {
        Pixel<double> c = pixel(false, 0.8), h = pixel(true, 1.0), s = pixel(true, 0.1);
        if (helper == 0)
            applyDiffuseShadow(c, s, 0.5, sx, sy, &q, l, k);
        else if (helper == 1)
            applyShadowAndHighlight(c, h, s, 0.5, sx, sy, &q, l, k);
        else
            applyLambertShading(c, s, 0.5, sx, sy, l.lightVector, &l.intensity, &l.exponent, k);
        EXPECT_NEAR(c[0], 0.8 + (0.1 - 0.8) * k, 1e-12) << helper;
        EXPECT_EQ(*s.alphaSample(), k);
    }
}

TEST(ShadingHelpersTest, DiffuseShadowAndLambertOnTheLitSide) {
    // Ambient 1 leaves only the facing-dependent shadow k × (1 - d).
    const LightSource<double> l = light(90, 60, 1.0, 4.0);
    const double sx = 0.2, sy = -0.1, q = sx * sx + sy * sy;
    const double b = lightFacing(sx, sy, l);
    ASSERT_GT(b, 0.0);
    Pixel<double> c = pixel(true, 0.6, 1.0), s = pixel(true, 0.0);
    applyDiffuseShadow(c, s, 1.0, sx, sy, &q, l, 0.5);
    // b is not yet divided by the length of the surface normal; sqrt(1 + q) does that.
    const double alpha = 0.5 * (1 - b / std::sqrt(1 + q));
    // c is opaque, so the divisor, its alpha after the blend, comes to 1 and (1 - alpha) × 0.6
    // remains.
    EXPECT_NEAR(c[0], alpha * 0 + (1 - alpha) * 0.6 / (alpha + (1 - alpha)), 1e-12);

    // Straight from above onto a flat surface: nothing changes.
    const LightSource<double> top = light(0, 90, 1.0, 4.0);
    Pixel<double> flat = pixel(false, 0.3);
    const double zero = 0.0;
    applyDiffuseShadow(flat, s, 1.0, 0.0, 0.0, &zero, top, 1.0);
    EXPECT_NEAR(flat[0], 0.3, 1e-12);

    // Lambert: the ambient shadow, then the colour scaled by d + brightness × r^exponent.
    Pixel<double> lam = pixel(false, 0.5);
    const double brightness = 0.4, exponent = 3.0;
    applyLambertShading(lam, s, 1.0, sx, sy, l.lightVector, &brightness, &exponent, 1.0);
    // The upward part of the light mirrored at the surface; at zero or below there is no
    // highlight.
    const double r = 2 * b / (1 + q) - l.lightVector[2];
    EXPECT_NEAR(lam[0], 0.5 * (b / std::sqrt(1 + q) + (r > 0 ? brightness * std::pow(r, exponent) : 0.0)),
                1e-12);
}

TEST(ShadingHelpersTest, LightingBallKeepsAlphaAndBlackensTheUnlitHalf) {
    const LightSource<double> l = light(135, 45, 1.0, 20.0);
    Pixel<uchar> lit(PixelFormat::rgb(true));
    lit.setColorSamples(200);
    *lit.alphaSample() = 77;
    shadeLightingBall(lit, 0.0, 0.0, l);
    const double d = std::sqrt(0.5);
    // sqrt(0.5) to the power 20 is 1/1024, which truncates to 0 of 255, so the expected sample is
    // 141 from the facing alone.
    const int h = int(std::min(1.0, std::pow(d, 20.0)) * 255);
    EXPECT_EQ(lit[0], int(std::min(255.0, int(200 * d + 0.5) + h + 0.5)));
    EXPECT_EQ(*lit.alphaSample(), 77);

    Pixel<uchar> dark(PixelFormat::rgb(true));
    dark.setColorSamples(200);
    *dark.alphaSample() = 99;
    shadeLightingBall(dark, -4.0, -4.0, l); // the normal leans away from a light at the upper left
    EXPECT_EQ(dark[0], 0);
    EXPECT_EQ(dark[2], 0);
    EXPECT_EQ(*dark.alphaSample(), 99);
}
