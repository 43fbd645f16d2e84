/*
 * Checks the reflection map renderer, its height gradient and the bilinear map sampler against
 * values worked out by hand or by a second route. A renderer is built from a map, an object
 * rectangle, a tile and a height field, and then shades pixels one by one. Pixel samples run from
 * 0 to 1 and map samples to 255, hence the divisions by 255. Expected colours are taken from the
 * sampler itself, so the last test pins that sampler down with plain numbers.
 */
#include "ShadingTestSupport.h"

#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

// The field reaches one pixel past the object on each side and reads the same 3 beyond that, so
// the slopes are zero everywhere and only the position can move the map point.
TEST(ReflectionMapRendererTest, FlatSurfaceSamplesTheCentreOrTheOffsetPoint) {
    const ReflectionMapCache map = makeMap(60, 40);
    SingleChannelImage<float> flat(Rect(-1, -1, 41, 31));
    flat.fill(3.0f);
    flat.outsideValue = 3.0f;
    const Rect object(0, 0, 40, 30);
    const Rect tile(10, 5, 30, 25);
    const ReflectionMapRenderer<float> r(1.0f, map, PixelFormat::rgb(), object, tile, 3.0f, flat, 0.5f);
    EXPECT_FLOAT_EQ(29.5f, r.mapCentreX);
    EXPECT_FLOAT_EQ(20.0f, r.mapRadius);
    EXPECT_FLOAT_EQ(std::sqrt(22.0f * 22.0f + 17.0f * 17.0f + 25.0f), r.sphereRadius);
    // mapRadius ÷ sphereRadius < 1: neighbouring map points closer than a pixel, level 0 only.
    EXPECT_EQ(0.0f, r.levelOfDetail(15, 15));

    float centre[3];
    sampleBilinearSamples<float>(*map.levels[0], r.mapCentreX, r.mapCentreY, centre);
    for (int y = 5; y < 25; y += 4)
        for (int x = 10; x < 30; x += 3) {
            Pixel<float> flatPixel(PixelFormat::rgb());
            r.shadeFlat(flatPixel, x, y, 1.0f);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(centre[c] / 255.0f, flatPixel[c], 1e-5f);
            Pixel<float> moved(PixelFormat::rgb());
            r.shadeAtPosition(moved, x, y, 1.0f);
            // Map pixels per image pixel: 20 / sqrt(798), about 0.708. Offsets run from the
            // object's centre at (19.5, 14.5), so x = 10 lands at -9.5 * 0.708 + 29.5, about 22.8.
            const float scale = r.mapRadius / r.sphereRadius;
            float expected[3];
            sampleBilinearSamples<float>(*map.levels[0], (x - 19.5f) * scale + r.mapCentreX,
                                         (y - 14.5f) * scale + r.mapCentreY, expected);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(expected[c] / 255.0f, moved[c], 1e-4f) << x << "," << y;
        }
}

TEST(ReflectionMapRendererTest, CoverageAndAlphaComposite) {
    const ReflectionMapCache map = makeMap(64, 64);
    const auto dome = makeDome<double>(Rect(-1, -1, 33, 33), 16, 16, 14, 12);
    const ReflectionMapRenderer<double> r(0.8, map, PixelFormat::rgb(true), Rect(0, 0, 32, 32), Rect(0, 0, 32, 32),
                                          12.0, *dome, 1.0);
    EXPECT_DOUBLE_EQ(2.0, r.normalZ);
    // Coverage 0 must leave the samples exactly as they were, with or without alpha, hence the
    // exact comparisons.
    Pixel<double> opaque(PixelFormat::rgb());
    opaque.setColorSamples(0.25);
    r.shadeAtPosition(opaque, 10, 12, 0.0);
    EXPECT_EQ(0.25, opaque[0]);
    Pixel<double> withAlpha(PixelFormat::rgb(true));
    withAlpha.setColorSamples(0.25);
    withAlpha[3] = 0.6;
    r.shadeAtPosition(withAlpha, 10, 12, 0.0);
    EXPECT_EQ(0.25, withAlpha[1]);
    EXPECT_EQ(0.6, withAlpha[3]);
    // Alpha 0 under source alpha a = strength × coverage: the map colour with alpha a.
    Pixel<double> clear(PixelFormat::rgb(true));
    Pixel<double> plain(PixelFormat::rgb());
    r.shadeAtPosition(clear, 10, 12, 0.5);
    // Coverage 1 / 0.8 cancels the strength of 0.8, so the opaque pixel takes the bare map colour.
    // The clear pixel gets alpha 0.8 * 0.5 = 0.4 and must hold that same colour, not a darkened
    // one.
    r.shadeAtPosition(plain, 10, 12, 1.0 / 0.8);
    EXPECT_DOUBLE_EQ(0.4, clear[3]);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(plain[c], clear[c], 1e-12);
    // The dome's slopes move the map point fast near its rim: a coarser level there.
    EXPECT_GT(r.levelOfDetail(3, 16), r.levelOfDetail(16, 16));
}

TEST(ReflectionMapRendererTest, GradientReadsOutsideValuesBeyondTheField) {
    SingleChannelImage<float> h(Rect(0, 0, 3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            h.at(x, y) = float(x * 10 + y);
    h.outsideValue = 100.0f;
    float gx, gy;
    // Half the difference of the two neighbours: (21 - 1) / 2 = 10 across, (12 - 10) / 2 = 1 down.
    gradientAt(h, 1, 1, gx, gy);
    EXPECT_EQ(10.0f, gx);
    EXPECT_EQ(1.0f, gy);
    // The left and upper neighbours lie outside and read 100, which gives -45 and -49.5.
    gradientAt(h, 0, 0, gx, gy);
    EXPECT_EQ((10.0f - 100.0f) * 0.5f, gx);
    EXPECT_EQ((1.0f - 100.0f) * 0.5f, gy);
}

TEST(MapSamplingTest, EdgesAndAlpha) {
    Image<uchar> plain(PixelFormat::make(PixelFormat::kModeGray, 1, false), Rect(0, 0, 4, 2));
    for (int x = 0; x < 4; ++x) {
        *plain.pixelPtr(x, 0) = static_cast<uchar>(x * 10);
        *plain.pixelPtr(x, 1) = static_cast<uchar>(x * 10 + 100);
    }
    float s[1];
    sampleBilinearSamples<float>(plain, 3.5f, 0.0f, s); // right edge: the last column twice
    EXPECT_FLOAT_EQ(30.0f, s[0]);
    sampleBilinearSamples<float>(plain, 1.0f, 5.0f, s); // below: clamped to bottom - 0.01, the last row
    EXPECT_FLOAT_EQ(110.0f, s[0]);
    Image<uchar> alpha(PixelFormat::rgb(true), Rect(0, 0, 2, 2));
    alpha.fillRect(200, alpha.bounds());
    float a[4];
    sampleBilinearSamples<float>(alpha, 10.0f, 10.0f, a); // wholly outside: zeros
    EXPECT_EQ(0.0f, a[0]);
    EXPECT_EQ(0.0f, a[3]);
    // Half the weight falls outside, so alpha drops from 200 to 100; the colour must not fade with
    // it.
    sampleBilinearSamples<float>(alpha, -0.5f, 0.0f, a); // half outside: alpha halves, colour kept
    EXPECT_FLOAT_EQ(100.0f, a[3]);
    EXPECT_FLOAT_EQ(200.0f, a[0]);
}
