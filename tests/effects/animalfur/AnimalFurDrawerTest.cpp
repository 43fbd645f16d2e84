/*
 * Tests how AnimalFurDrawer mixes a mark colour into single pixels by coverage, leaving their
 * alpha alone. Small hand-worked tables and a wrapped disc come first; then wide sweeps compare
 * draw with plainMix, a reference in 64-bit integers that repeats the same truncations, so results
 * must match exactly. Both sample depths are covered, with full scale at 255 and 32768. A draw
 * changes the pixel it mixes into, so the sweeps set or rebuild the pixel before each draw and
 * work out expectations from the original values.
 */
#include "effects/animalfur/patterns/AnimalFurDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace lustrane;

namespace {

// A mark carries colour samples only, without alpha, even when the canvas has one.
template <class T> Pixel<T> grey(T v) {
    Pixel<T> p(PixelFormat::make(PixelFormat::kModeGray, 1, false));
    p[0] = v;
    return p;
}

// A one-channel grey image, with or without alpha, every pixel (value, alpha).
template <class T> struct AnimalFurDrawerCanvas {
    Image<T> image;
    // The alpha argument a is ignored when the format has no alpha, since such a pixel has a
    // single sample.
    AnimalFurDrawerCanvas(bool alpha, T value, T a, const Rect& r = Rect(0, 0, 4, 3))
        : image(PixelFormat::make(PixelFormat::kModeGray, 1, alpha), r) {
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                T* p = image.pixelPtr(x, y);
                p[0] = value;
                if (alpha)
                    p[1] = a;
            }
    }
    T value(int x, int y) { return image.pixelPtr(x, y)[0]; }
    // Only for canvases made with alpha: without it, index 1 lies outside the pixel.
    T alpha(int x, int y) { return image.pixelPtr(x, y)[1]; }
};

} // namespace

TEST(AnimalFurDrawer, CoverageMixesTheMarkColourIn8Bits) {
    struct Case {
        const char* name;
        bool hasAlpha;
        uchar alpha;
        uchar value;
        uchar mark;
        double coverage;
        uchar expected;
    };
    // Half coverage truncates to 127 of 255. Opaque, 200 and 100 mix to 38300 / 255 = 150; without
    // alpha the step -12700 / 255 is cut to -49, giving 151. At alpha 128 the old colour keeps
    // weight 128 * 128 / 255 = 64, so the result is 12800 / 191 = 67.
    const Case cases[] = {
        {"full coverage, opaque", true, 255, 200, 40, 1.0, 40},
        {"more than full, no alpha", false, 0, 200, 40, 3.0, 40},
        {"no coverage", true, 255, 200, 40, 0.0, 200},
        {"negative coverage, no alpha", false, 0, 200, 40, -1.0, 200},
        {"half, opaque", true, 255, 200, 100, 0.5, uchar((128 * 200 + 127 * 100) / 255)},
        {"half, no alpha", false, 0, 200, 100, 0.5, 151},
        {"transparent takes the mark at the smallest alpha", true, 0, 200, 40, 1.0 / 255.0, 40},
        {"transparent below one step stays", true, 0, 200, 40, 0.5 / 255.0, 200},
        {"half transparent, half coverage", true, 128, 200, 0, 0.5, uchar(64 * 200 / (127 + 64))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimalFurDrawerCanvas<uchar> canvas(c.hasAlpha, c.value, c.alpha);
        AnimalFurDrawer<uchar> drawer(canvas.image, grey<uchar>(c.mark), false);
        drawer.draw(1, 2, c.coverage);
        EXPECT_EQ(canvas.value(1, 2), c.expected);
        // A neighbour must keep its value: the draw touches one pixel.
        EXPECT_EQ(canvas.value(0, 0), c.value);
        if (c.hasAlpha) {
            EXPECT_EQ(canvas.alpha(1, 2), c.alpha);
        }
    }
}

TEST(AnimalFurDrawer, OpaquePixelsMixLinearlyAtBothDepths) {
    // Inside the shape the result is the plain mix by coverage, within the two truncations
    // (of the alpha and of the mix).
    for (double coverage = 0.0; coverage <= 1.0; coverage += 1.0 / 64) {
        for (int p : {0, 77, 255}) {
            for (int m : {0, 13, 255}) {
                AnimalFurDrawerCanvas<uchar> c8(true, uchar(p), 255);
                AnimalFurDrawer<uchar>(c8.image, grey<uchar>(uchar(m)), false).draw(0, 0, coverage);
                // Cutting the alpha loses less than one step of 255, which moves the mix by less
                // than one level; cutting the mix loses less than one more. Together they stay
                // under 2.
                EXPECT_NEAR(c8.value(0, 0), p + (m - p) * coverage, 2.01) << p << " " << m << " " << coverage;

                // Scaling by 128 takes 255 to 32640, a little below the full 32768.
                const int p16 = p * 128, m16 = m * 128;
                AnimalFurDrawerCanvas<ushort> c16(true, ushort(p16), 32768);
                AnimalFurDrawer<ushort>(c16.image, grey<ushort>(ushort(m16)), false).draw(0, 0, coverage);
                EXPECT_NEAR(c16.value(0, 0), p16 + (m16 - p16) * coverage, 2.01);
                EXPECT_EQ(c16.alpha(0, 0), 32768);

                AnimalFurDrawerCanvas<ushort> plain(false, ushort(p16), 0);
                AnimalFurDrawer<ushort>(plain.image, grey<ushort>(ushort(m16)), false).draw(0, 0, coverage);
                EXPECT_NEAR(plain.value(0, 0), p16 + (m16 - p16) * coverage, 2.01);
            }
        }
    }
}

TEST(AnimalFurDrawer, SixteenBitTransparentPixelTakesTheMark) {
    AnimalFurDrawerCanvas<ushort> canvas(true, 1000, 0);
    AnimalFurDrawer<ushort> drawer(canvas.image, grey<ushort>(30000), false);
    // Half a step truncates to no coverage, so both weights are zero and the old value stays. One
    // whole step is then the only weight on a transparent pixel, and the mark replaces the colour
    // completely. Both draws use the same canvas, as the first leaves it unchanged.
    drawer.draw(0, 0, 0.5 / 32768.0);
    EXPECT_EQ(canvas.value(0, 0), 1000);
    drawer.draw(0, 0, 1.0 / 32768.0);
    EXPECT_EQ(canvas.value(0, 0), 30000);
    EXPECT_EQ(canvas.alpha(0, 0), 0);
}

TEST(AnimalFurDrawer, WrapsPointsIntoTheImage) {
    // The origin is away from zero, so wrapping has to work relative to the left and top edges: x
    // = 9 is offset -1, which must become 3 and so column 13. A bare remainder in C++ would leave
    // -1.
    const Rect r(10, 20, 14, 23);
    AnimalFurDrawerCanvas<uchar> canvas(false, 0, 0, r);
    AnimalFurDrawer<uchar> drawer(canvas.image, grey<uchar>(255), true);
    drawer.draw(9, 20, 1.0);              // one left of the left edge: the last column
    drawer.draw(14 + 4, 23 + 3 + 1, 1.0); // a whole tile beyond: same as (14, 24) -> (10, 21)
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const bool painted = (x == 13 && y == 20) || (x == 10 && y == 21);
            EXPECT_EQ(canvas.value(x, y), painted ? 255 : 0) << x << "," << y;
        }
}

TEST(AnimalFurDrawer, PaintsEveryColourChannelOfRgb) {
    Image<uchar> image(PixelFormat::rgb(true), Rect(0, 0, 2, 2));
    // Only the pixel that is drawn on gets set, to opaque white; the others are not read.
    std::fill(image.pixelPtr(0, 0), image.pixelPtr(0, 0) + 4, uchar(255));
    Pixel<uchar> mark(PixelFormat::rgb());
    mark[0] = 10;
    mark[1] = 20;
    mark[2] = 30;
    AnimalFurDrawer<uchar>(image, mark, false).draw(0, 0, 1.0);
    const uchar* p = image.pixelPtr(0, 0);
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 30);
    EXPECT_EQ(p[3], 255);
}

TEST(AnimalFurDrawer, PaintsARasterisedDiscWholeAcrossTheWrap) {
    // A disc centred on the left edge of a seamless tile shows up half on each side.
    const Rect r(0, 0, 40, 20);
    AnimalFurDrawerCanvas<uchar> canvas(true, 200, 255, r);
    AnimalFurDrawer<uchar> drawer(canvas.image, grey<uchar>(0), true);
    const LustraneRasterize::NullPerturber round;
    // Radius 5 with an edge of 1.5 leaves the mark solid up to 3.5 and nothing from 5 on. The
    // checks below skip the colours in between, where coverage is partial.
    LustraneRasterize::drawPerturbedDisc(drawer, r, {0.0, 10.0}, 5.0, round, 1.5, true, r);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x) {
            // Distance to the centre column by the shorter way round: column 39 is 1 away, not 39.
            // Rows need no such step, as the disc spans only 5 to 15 of 20.
            const int dx = std::min(x, 40 - x);
            const double d = std::hypot(dx, y - 10);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (d <= 3.5) {
                EXPECT_EQ(canvas.value(x, y), 0);
            } else if (d >= 5.0) {
                EXPECT_EQ(canvas.value(x, y), 200);
            }
            EXPECT_EQ(canvas.alpha(x, y), 255);
        }
}

// The mix in plain 64-bit integers: the existing colour weighted by what the coverage leaves of
// the alpha, the mark by the coverage.
template <class T>
int plainMix(bool hasAlpha, std::int64_t alpha, std::int64_t value, std::int64_t mark, double coverage) {
    const std::int64_t full = AnimalFurDrawer<T>::kFull;
    // Coverage is clamped before it is scaled and then truncated, so 3.0 counts as full and -1.0
    // as none.
    const std::int64_t a = static_cast<std::int64_t>(std::clamp(coverage, 0.0, 1.0) * double(full));
    // Without alpha the old value moves towards the mark. The division cuts towards zero, so a
    // falling value ends on the higher side.
    if (!hasAlpha)
        return static_cast<int>(value + (mark - value) * a / full);
    // The two depths divide differently: by 255 at 8 bits, by a shift of 15 at 16 bits, where full
    // is 2 to the 15th.
    const std::int64_t w = full == 255 ? alpha * (255 - a) / 255 : (alpha * (32768 - a)) >> 15;
    // A transparent pixel with no coverage has no weight at all; returning early keeps its value
    // and avoids dividing by zero.
    if (a + w <= 0)
        return static_cast<int>(value);
    return static_cast<int>((w * value + mark * a) / (a + w));
}

TEST(AnimalFurDrawer, EveryEightBitMixIsThePlainIntegerMix) {
    for (int mark : {0, 100, 255})
        for (bool hasAlpha : {true, false})
            for (int alpha = 0; alpha < 256; alpha += hasAlpha ? 1 : 256) {
                // One canvas holds every pair of old value (column) and coverage step (row).
                // Without alpha the alpha loop runs just once.
                AnimalFurDrawerCanvas<uchar> canvas(hasAlpha, 0, uchar(alpha), Rect(0, 0, 256, 256));
                AnimalFurDrawer<uchar> drawer(canvas.image, grey<uchar>(uchar(mark)), false);
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; ++x) {
                        canvas.image.pixelPtr(x, y)[0] = uchar(x);
                        // The half step keeps floating-point error away from the truncation: row y
                        // always gives alpha y. Row 255 asks for slightly more than full and is
                        // clamped.
                        drawer.draw(x, y, (y + 0.5) / 255.0);
                    }
                // Checking after all the draws also catches a draw that spills onto a pixel
                // finished earlier.
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; ++x)
                        ASSERT_EQ(canvas.value(x, y),
                                  plainMix<uchar>(hasAlpha, alpha, x, mark, (y + 0.5) / 255.0))
                            << "mark " << mark << " alpha " << alpha << " value " << x << " coverage step "
                            << y;
            }
}

TEST(AnimalFurDrawer, SixteenBitMixesAreThePlainIntegerMixUpToTheLargestSamples) {
    // Samples and alphas beyond full too, where the sums no longer fit 32 bits.
    const int samples[] = {0, 1, 255, 12345, 32767, 32768, 40000, 65535};
    // These truncate to 0, 0, 1, 8192, 16384, 32764 and 32768 steps; the last two are clamped to
    // full and to none.
    const double coverages[] = {0.0, 0.5 / 32768, 1.0 / 32768, 0.25, 0.5, 0.9999, 1.0, 2.0, -1.0};
    for (bool hasAlpha : {true, false})
        for (int alpha : samples)
            for (int value : samples)
                for (int mark : samples)
                    for (double coverage : coverages) {
                        // Each combination gets a fresh one-pixel canvas, because a draw
                        // overwrites the value the next one would start from.
                        AnimalFurDrawerCanvas<ushort> canvas(hasAlpha, ushort(value), ushort(alpha),
                                                             Rect(0, 0, 1, 1));
                        AnimalFurDrawer<ushort>(canvas.image, grey<ushort>(ushort(mark)), false)
                            .draw(0, 0, coverage);
                        // At alpha and value 65535 with no coverage, the weighted sum is 65535 *
                        // 65535 = 4294836225, beyond a signed 32-bit integer, and must still give
                        // back 65535.
                        ASSERT_EQ(canvas.value(0, 0),
                                  plainMix<ushort>(hasAlpha, alpha, value, mark, coverage))
                            << hasAlpha << " alpha " << alpha << " value " << value << " mark " << mark
                            << " coverage " << coverage;
                    }
}

// Three colour channels take their own unrolled path: each channel still mixes as the plain rule
// says, with a different mark value per channel, alpha or none.
template <class T> void checkThreeChannelMixes() {
    const std::int64_t full = AnimalFurDrawer<T>::kFull;
    Pixel<T> mark(PixelFormat::rgb());
    // Marks of none, a third and full make a swapped or reused channel show up.
    mark[0] = T(0);
    mark[1] = T(full / 3);
    mark[2] = T(full);
    for (bool hasAlpha : {true, false})
        for (std::int64_t alpha : {std::int64_t(0), full / 5, full - 1, full}) {
            Image<T> image(PixelFormat::rgb(hasAlpha), Rect(0, 0, 64, 33));
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 64; ++x) {
                    T* p = image.pixelPtr(x, y);
                    // A ramp over the full range, shifted by 7 per channel and wrapped: at 8 bits
                    // the last column holds 255, 6 and 13.
                    for (int c = 0; c < 3; ++c)
                        p[c] = T((x * full / 63 + c * 7) % (full + 1));
                    if (hasAlpha)
                        p[3] = T(alpha);
                }
            AnimalFurDrawer<T> drawer(image, mark, false);
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 64; ++x)
                    drawer.draw(x, y, y / 31.0 - 0.01);
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 64; ++x)
                    for (int c = 0; c < 3; ++c) {
                        // The old value is worked out again from the ramp, since the draw has
                        // already replaced it in the image.
                        const std::int64_t value = (x * full / 63 + c * 7) % (full + 1);
                        ASSERT_EQ(image.pixelPtr(x, y)[c],
                                  plainMix<T>(hasAlpha, alpha, value, mark[c], y / 31.0 - 0.01))
                            << sizeof(T) << " bytes, alpha " << hasAlpha << " " << alpha << " at " << x << ","
                            << y << " channel " << c;
                    }
        }
}

TEST(AnimalFurDrawer, ThreeChannelMixesAreThePlainIntegerMix) {
    checkThreeChannelMixes<uchar>();
    checkThreeChannelMixes<ushort>();
}
