/*
 * Computes two pictures from arithmetic alone, an RGB landscape and an RGBA star, and writes them
 * as JPEG and TIFF when the environment asks for it. In either case the files on disk are then
 * read back and checked for format, size and transparency. The landscape rests on layered noise:
 * hashed lattice values are interpolated, summed over octaves and used as outlines, clouds and
 * ripples. Fixed seeds make the pixels repeatable from run to run.
 */
#include "app/codecs/ImageIO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace lustrane;

// The sample images under resources/samples/ are made here:
// LUSTRANE_UPDATE_SAMPLES=1 test_app --gtest_filter='SampleImages*' writes
// them anew; otherwise the test checks that the shipped ones read as meant.

namespace {

QString samplePath(const char* name) { return QString(LUSTRANE_SOURCE_DIR "/resources/samples/") + name; }

// Smooth value noise in [0, 1], several octaves.
double hashNoise(int x, int y, int seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates are valid too and a lattice
    // point gives the same value each time. Dividing by 2^32 - 1 makes both 0 and 1 reachable.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 4294967295.0;
}

double valueNoise(double x, double y, int seed) {
    // floor, not a plain cast, because x can be negative where ripples reach past the left edge:
    // -0.25 must give cell -1 and fraction 0.75, while truncation would give cell 0 and fraction
    // -0.25.
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    // The weight 3t^2 - 2t^3 is flat at both ends, which hides the cell borders; a fraction of
    // 0.25 becomes about 0.156.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hashNoise(xi, yi, seed), b = hashNoise(xi + 1, yi, seed);
    const double c = hashNoise(xi, yi + 1, seed), d = hashNoise(xi + 1, yi + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double fractal(double x, double y, int seed, int octaves) {
    double sum = 0, amplitude = 0.5, total = 0;
    // Each octave has its own seed, about twice the frequency and half the weight. Dividing by the
    // summed weights (0.875 for three octaves) keeps the result in [0, 1]. At least one octave is
    // needed, or this would be 0 / 0.
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(x, y, seed + o);
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
    // Callers rely on this clamp: several pass weights that can leave 0..1.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A lake below hills and mountains under an evening sky with a low sun.
std::shared_ptr<VTImageBuffer> landscape(int w, int h) {
    auto b = std::make_shared<VTImageBuffer>(Rect(0, 0, w, h), 1, 3);
    const double horizon = h * 0.62;
    const Rgb skyTop{40, 80, 160}, skyLow{250, 200, 150}, sun{255, 240, 200};
    const double sunX = w * 0.68, sunY = h * 0.27;
    auto skyAt = [&](double x, double y) {
        // y must not be negative, since pow of a negative base with exponent 1.6 is NaN. Both
        // callers keep it between 0 and the horizon.
        Rgb c = mix(skyTop, skyLow, std::pow(y / horizon, 1.6));
        const double d = std::hypot(x - sunX, y - sunY) / h;
        // d is a fraction of the picture's height, so at 800 rows the solid disc has a radius of
        // 28 pixels and the glow fades outside it.
        c = mix(c, sun, std::exp(-d * 9.0) * 0.9);
        if (d < 0.035)
            c = sun;
        const double cloud = fractal(x / 220.0, y / 60.0, 11, 5);
        return mix(c, Rgb{255, 230, 215}, std::max(0.0, cloud - 0.55) * 1.6 * (1 - y / horizon));
    };
    auto above = [&](double x, double y) {
        // Rows count downwards, so a smaller y is higher up. Mountains rise 0.10 to 0.26 of the
        // height above the horizon and hills 0.02 to 0.09, so the ridge stays above the hills and
        // the two tests below split a column cleanly. The fixed second noise coordinate makes each
        // outline depend on x alone.
        const double mountain = horizon - h * (0.10 + 0.16 * fractal(x / 260.0, 0.5, 3, 6));
        const double hill = horizon - h * (0.02 + 0.07 * fractal(x / 150.0, 7.5, 5, 5));
        if (y < mountain)
            return skyAt(x, y);
        if (y < hill) {
            const double shade = fractal(x / 40.0, y / 40.0, 9, 4);
            return mix(Rgb{95, 105, 150}, Rgb{160, 150, 175}, shade * 0.7 + (y - mountain) / h);
        }
        const double grass = fractal(x / 12.0, y / 12.0, 21, 4);
        const Rgb c = mix(Rgb{40, 85, 35}, Rgb{110, 140, 60}, grass);
        return mix(c, Rgb{20, 45, 25}, (y - hill) / (horizon - hill + 1) * 0.6);
    };
    for (int y = 0; y < h; ++y) {
        uchar* row = b->pixelAddress(0, y);
        for (int x = 0; x < w; ++x) {
            Rgb c;
            if (y < horizon) {
                c = above(x, y);
            } else {
                // The lake mirrors the land and sky, broken up by ripples.
                const double depth = (y - horizon) / (h - horizon);
                // The sideways swing grows from 2 pixels at the shore to nearly 16 at the bottom
                // edge.
                const double ripple = std::sin(y * 0.9 + fractal(x / 50.0, y / 4.0, 31, 3) * 9.0) * (2.0 + 14.0 * depth);
                // Reflects the row about the horizon: with h = 800 the horizon is 496, so row 596
                // shows row 396 before the ripple. The clamp keeps the result on land or sky,
                // where above() is defined.
                const double my = std::clamp(2 * horizon - y + ripple * 0.3, 0.0, horizon - 1);
                c = mix(above(x + ripple, my), Rgb{20, 50, 80}, 0.2 + depth * 0.45);
            }
            // One value within 3 either way goes to all three channels, which varies brightness
            // rather than hue. The clamps below matter because converting an out-of-range double
            // to uchar is undefined.
            const double grain = (hashNoise(x, y, 77) - 0.5) * 6.0;
            row[x * 3 + 0] = uchar(std::clamp(c.r + grain, 0.0, 255.0));
            row[x * 3 + 1] = uchar(std::clamp(c.g + grain, 0.0, 255.0));
            row[x * 3 + 2] = uchar(std::clamp(c.b + grain, 0.0, 255.0));
        }
    }
    return b;
}

// Inside a five-pointed star centred at (cx, cy).
bool inStar(double x, double y, double cx, double cy, double outer, double inner) {
    // The quarter turn puts angle 0 straight up, so one point of the star faces the top of the
    // picture.
    const double angle = std::atan2(y - cy, x - cx) + M_PI / 2;
    const double r = std::hypot(x - cx, y - cy);
    const double sector = 2 * M_PI / 5;
    // Adding 10 pi, exactly 25 sectors, makes the angle positive without shifting the pattern;
    // fmod would otherwise return negative remainders.
    double a = std::fmod(angle + 10 * M_PI, sector) / sector; // 0..1 within one point
    a = std::abs(a - 0.5) * 2;                                 // 1 at the tip, 0 between
    // Straight edges between tip (outer) and notch (inner).
    const double edge = inner * outer / (inner * a + outer * (1 - a));
    // The extra term vanishes at notch and tip and bulges the edge slightly between them. With
    // outer 270, inner 114 and a = 0.5, the edge moves from about 160.3 to 162.0.
    return r < edge + (outer - edge) * std::pow(a, 6);
}

// A gold star on a transparent background, edges antialiased.
std::shared_ptr<VTImageBuffer> star(int w, int h) {
    auto b = std::make_shared<VTImageBuffer>(Rect(0, 0, w, h), 1, 4);
    // The centre sits a little low because a star reaches less far down than up; at 600 rows the
    // margins come to about 48 above and 64 below.
    const double cx = w / 2.0, cy = h / 2.0 + h * 0.03, outer = h * 0.45, inner = h * 0.19;
    for (int y = 0; y < h; ++y) {
        uchar* row = b->pixelAddress(0, y);
        for (int x = 0; x < w; ++x) {
            // Coverage is counted on a 4 by 4 grid inside the pixel, so 8 hits give alpha 127 and
            // all 16 give 255. The colour is not multiplied by it.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inStar(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, cx, cy, outer, inner);
            const double t = (y - (cy - outer)) / (2 * outer);
            const Rgb c = mix(Rgb{255, 220, 90}, Rgb{200, 110, 20}, t);
            row[x * 4 + 0] = uchar(c.r);
            row[x * 4 + 1] = uchar(c.g);
            row[x * 4 + 2] = uchar(c.b);
            row[x * 4 + 3] = uchar(hits * 255 / 16);
        }
    }
    return b;
}

} // namespace

TEST(SampleImagesTest, ShippedSamplesReadAsMeant) {
    if (qEnvironmentVariableIntValue("LUSTRANE_UPDATE_SAMPLES") == 1) {
        QDir().mkpath(QFileInfo(samplePath("x")).path());
        ImageFileInfo photo;
        photo.xResolution = photo.yResolution = 150;
        photo.creatorTool = "Lustrane 7 sample generator";
        ImageIO::writeFile(samplePath("landscape.jpg"), *landscape(1200, 800), PixelFormat::rgb(), photo, 0.88f);
        ImageFileInfo shape = photo;
        shape.compression = ImageFileInfo::Compression::Lzw;
        shape.storedFormat = PixelFormat::rgb(true);
        ImageIO::writeFile(samplePath("star.tif"), *star(600, 600), PixelFormat::rgb(true), shape, 1.0f);
    }
    ImageIO io;
    io.readImage(samplePath("landscape.jpg"));
    EXPECT_EQ(io.currentFormat(), PixelFormat::rgb());
    EXPECT_EQ(io.currentImageBuffer()->width(), 1200);
    EXPECT_LT(QFileInfo(samplePath("landscape.jpg")).size(), 400 * 1024);

    io.readImage(samplePath("star.tif"));
    // This has to stop the test on failure: with three channels, index 3 below would be the next
    // pixel's red instead of alpha.
    ASSERT_EQ(io.currentFormat(), PixelFormat::rgb(true));
    auto b = io.currentImageBuffer();
    EXPECT_EQ(b->pixelAddress(0, 0)[3], 0);              // transparent corner
    EXPECT_EQ(b->pixelAddress(300, 320)[3], 255);        // opaque centre
    EXPECT_LT(QFileInfo(samplePath("star.tif")).size(), 400 * 1024);
}
