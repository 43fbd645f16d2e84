/*
 * Paints strands with StrandPainter into small images and checks the traced points, the shaded
 * vertices and the pixels. Most tests take a StrandPainterCanvas, change the painter's settings
 * and then call paintStrand or paintStrands; points() and vertices() are read straight after,
 * since they describe the strand painted last. Some tests work out the expected values themselves.
 * Others compare two results sample by sample: a list with single strands, a window with the whole
 * canvas, a reused painter with a fresh one.
 */
#include "effects/animalfur/StrandPainter.h"

#include "renderkit/shading/PixelHelpers.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lustrane;

namespace {

// A clear canvas with a painter aimed at it. The painter holds the address of the image member, so
// a copy of this struct would still paint into the original's image.
template <class T> struct StrandPainterCanvas {
    Image<T> image{PixelFormat::rgb(true), Rect(0, 0, 40, 30)};
    StrandPainter<T> painter;
    Pixel<T> colour{PixelFormat::rgb(true)};

    StrandPainterCanvas() {
        image.fillRect(T(0), image.bounds());
        painter.target = &image;
        painter.lightColour = Pixel<T>(PixelFormat::rgb());
        painter.lightColour.fill(SampleTraits<T>::full);
        // The edges lie 2 on either side of the strand's axis: a strand along y = 15 has its
        // vertices at y = 13 and y = 17.
        painter.width = 4.0;
        painter.edgeSoftness = 1.0;
        painter.length = 10.0;
        // For 8-bit samples this is 255 / 2 = 127, the value the shading test starts its
        // expectations from.
        colour.fill(SampleTraits<T>::full / 2);
        colour.setOpaque();
    }
    // Counts pixels with any alpha at all, which works because the constructor clears the image.
    // The loop limits repeat the image's rectangle and have to change with it.
    int painted() const {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                n += image.pixelPtr(x, y)[3] > 0;
        return n;
    }
};

TEST(StrandPainter, TraceHasOnePointPerStepAndVerticesAtTheMiddles) {
    StrandPainterCanvas<uchar> c;
    c.painter.rootFadeLength = 20.0;
    c.painter.paintStrand(c.colour, {5.0, 15.0}, {1.0, 0.0});
    // Length 10 at the painter's own step gives ten steps and the root, so 11 points from x = 5 to
    // x = 15.
    ASSERT_EQ(c.painter.points().size(), 11u);
    ASSERT_EQ(c.painter.vertices().size(), 11u);
    for (int k = 0; k <= 10; ++k) {
        EXPECT_DOUBLE_EQ(c.painter.points()[std::size_t(k)].x, 5.0 + k);
        // The root fade reads the vertex position (k + 0.5) along the strand.
        // The last vertex lies past the tip and is clear.
        const int expected = k == 10 ? 0 : static_cast<int>(255 * ((k + 0.5) / 20.0) + 0.5);
        // With a fade length of 20, vertex 0 has 255 * 0.5 / 20 + 0.5 = 6.875, cut to 6, and
        // vertex 9 has 121.625, cut to 121.
        EXPECT_EQ(*c.painter.vertices()[std::size_t(k)].colour.alphaSample(), expected) << k;
        EXPECT_DOUBLE_EQ(c.painter.vertices()[std::size_t(k)].left.y, 13.0);
        EXPECT_DOUBLE_EQ(c.painter.vertices()[std::size_t(k)].right.y, 17.0);
    }
    EXPECT_GT(c.painted(), 20);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (c.image.pixelPtr(x, y)[3] > 0) {
                // No pixel may lie outside the stretch from root to tip, and the edge rows 13 and
                // 17 must stay clear, which leaves rows 14 to 16.
                ASSERT_TRUE(x >= 5 && x <= 15 && y > 13 && y < 17) << x << "," << y;
            }
}

TEST(StrandPainter, ZeroOrNegativeLengthPaintsNothing) {
    // NaN is listed because every ordered comparison with it is false, so a check for length <= 0
    // alone would let it through.
    for (double length : {0.0, -3.0, std::nan("")}) {
        StrandPainterCanvas<ushort> c;
        c.painter.length = length;
        c.painter.paintStrand(c.colour, {5.0, 15.0}, {1.0, 0.0});
        // The root is still recorded, with one vertex, so callers can rely on the lists not being
        // empty; a single vertex gives no section to fill.
        EXPECT_EQ(c.painter.points().size(), 1u);
        EXPECT_EQ(c.painter.vertices().size(), 1u);
        EXPECT_EQ(c.painted(), 0);
    }
    StrandPainterCanvas<uchar> c;
    c.painter.step = 0.0; // never reaches the tip: nothing traced
    c.painter.paintStrand(c.colour, {5.0, 15.0}, {1.0, 0.0});
    EXPECT_EQ(c.painter.points().size(), 1u);
}

TEST(StrandPainter, ShadeSheenAndTipFade) {
    struct Case {
        double rootShade;
        double intensity;
        Vector2<double> light;
    } cases[] = {
        {0.0, 0.0, {1.0, 0.0}}, {1.0, 0.0, {1.0, 0.0}}, {0.0, 1.0, {0.0, 1.0}}, {0.0, 1.0, {1.0, 0.0}}};
    // The four cases are no shading, full root shade, light along the normal and light along the
    // strand. The last one must leave the colour at 127, because light at right angles to the
    // normal gives no sheen.
    for (const Case& k : cases) {
        StrandPainterCanvas<uchar> c;
        c.painter.rootShade = k.rootShade;
        c.painter.shadeLength = 8.0;
        c.painter.lightIntensity = k.intensity;
        c.painter.lightExponent = 1.0;
        c.painter.lightDirection = k.light;
        c.painter.tipFadeLength = 4.0;
        c.painter.paintStrand(c.colour, {5.0, 15.0}, {1.0, 0.0});
        const auto& v = c.painter.vertices();
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double s = i + 0.5;
            // Brightness rises from the root and stays at 1 from 8 units on: the first vertex, at
            // s = 0.5, has B = 0.0625.
            const double B = std::min(1.0, s / 8.0);
            // The shade level is rounded but the sheen level is cut off, and the results depend on
            // it. At the first vertex the shade is floor(16.4375) = 16, giving 16 * 127 / 255 = 7.
            // The sheen is 15 (from 15.9375), adding 15 * 128 / 255 = 7 to 127 for 134.
            int expected = 127;
            if (k.rootShade > 0)
                expected = static_cast<int>(std::floor(B * 255 + 0.5)) * 127 / 255;
            // The strand runs along x, so its normal is (0, -1): light along y shines fully.
            if (k.intensity > 0 && k.light.y != 0.0)
                expected += static_cast<int>(B * 255) * (255 - expected) / 255;
            EXPECT_EQ(v[i].colour.colorSamples()[0], expected) << i;
            // The tip fade covers the last 4 units. At s = 9.5 it is 0.125, so alpha is 31.875 +
            // 0.5, cut to 32; the last vertex, at 10.5, would go negative and is held at 0.
            const double tip = std::min(1.0, std::max(0.0, (10.0 - s) / 4.0));
            EXPECT_EQ(*v[i].colour.alphaSample(), static_cast<int>(255 * tip + 0.5)) << i;
        }
        EXPECT_EQ(*v.back().colour.alphaSample(), 0);
    }
}

TEST(StrandPainter, DriftThatCancelsTheDirectionTurnsToX) {
    StrandPainterCanvas<uchar> c;
    c.painter.length = 3.0;
    // Drift is added to the direction after a step, not before it. The first step therefore still
    // goes straight to y = 14, and only the second meets the cancelled direction.
    c.painter.drift = {0.0, 1.0};
    c.painter.paintStrand(c.colour, {5.0, 15.0}, {0.0, -1.0});
    const auto& p = c.painter.points();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_DOUBLE_EQ(p[1].y, 14.0);
    EXPECT_DOUBLE_EQ(p[2].x, 6.0); // (0, -1) + (0, 1) has no length: (1, 0)
    EXPECT_DOUBLE_EQ(p[2].y, 14.0);
}

// Strands painted as one list (traced several at a time, in vector lanes where the processor has
// them) give the pixels of strands painted one by one, each in its own colour, and leave the last
// strand's polyline behind.
// A list paints as its strands one after the other on the plain path, at every level of lanes.
template <class T> void expectListPaintsAsOneStrandAfterTheOther(simd::CpuLevel level) {
    StrandPainterCanvas<T> single, listed;
    const int count = 13; // a whole batch, then four lanes and a strand on its own
    // Each strand keeps a pointer into this vector, so it gets its full size here and must neither
    // grow nor go away until both canvases are painted.
    std::vector<Pixel<T>> colours(count, single.colour);
    std::vector<typename StrandPainter<T>::Strand> strands;
    for (int i = 0; i < count; ++i) {
        // Only the first channel differs between strands. The largest value for 8-bit samples is
        // 19 * 12 = 228, so the cast loses nothing.
        colours[std::size_t(i)][0] = static_cast<T>(19 * i * (SampleTraits<T>::full / 255));
        const double angle = 0.9 * i;
        // The products are taken before the remainders, which keeps the roots on the canvas:
        // strand 7 starts at x = 4 + 35 % 32 = 7 and y = 3 + 28 % 24 = 7.
        strands.push_back({&colours[std::size_t(i)],
                           {4.0 + 5 * i % 32, 3.0 + 4 * i % 24},
                           {std::cos(angle), std::sin(angle)}});
    }
    // One direction the drift cancels at the first step: it turns to x.
    strands[2].direction = {-0.02, -0.05};
    for (StrandPainterCanvas<T>* c : {&single, &listed}) {
        c->painter.drift = {0.02, 0.05};
        c->painter.rootShade = 0.4;
        c->painter.shadeLength = 7.0;
        c->painter.lightIntensity = 0.6;
        c->painter.lightExponent = 2.0;
    }
    {
        // The block ends this cap's life before the cap for the level under test is made, so the
        // single strands are painted on the plain path and the list is not.
        const simd::CpuLevelCap plain(simd::CpuLevel::Plain);
        for (const auto& strand : strands)
            single.painter.paintStrand(*strand.colour, strand.root, strand.direction);
    }
    const simd::CpuLevelCap cap(level);
    listed.painter.paintStrands(strands.data(), strands.size());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(listed.image.pixelPtr(x, y)[k], single.image.pixelPtr(x, y)[k]) << x << "," << y;
    ASSERT_EQ(listed.painter.points().size(), single.painter.points().size());
    // The points are compared without a tolerance, so the lanes have to round exactly as the plain
    // path does.
    for (std::size_t k = 0; k < single.painter.points().size(); ++k)
        EXPECT_EQ(listed.painter.points()[k], single.painter.points()[k]);
    EXPECT_GT(single.painted(), 100);
}

TEST(StrandPainter, AListPaintsAsOneStrandAfterTheOther) {
    for (simd::CpuLevel level : test::cpuLevels()) {
        SCOPED_TRACE(simd::levelName(level));
        // A failed ASSERT returns from the helper only, so the other sample type and the remaining
        // levels are still tried.
        expectListPaintsAsOneStrandAfterTheOther<uchar>(level);
        expectListPaintsAsOneStrandAfterTheOther<ushort>(level);
    }
}

// A strand wraps into the tile in seamless mode instead of being cut at its edge.
TEST(StrandPainter, WrapsIntoTheTile) {
    StrandPainterCanvas<uchar> c;
    c.painter.wrap = true;
    c.painter.tileRect = Rect(0, 0, 40, 30);
    // From x = 36 a strand of length 10 ends at 46, 6 past the tile's right edge, so that part has
    // to show up at the left, within the 8 columns counted below.
    c.painter.paintStrand(c.colour, {36.0, 15.0}, {1.0, 0.0});
    int wrapped = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 8; ++x)
            wrapped += c.image.pixelPtr(x, y)[3] > 0;
    EXPECT_GT(wrapped, 10);
}

// Sections whose quads miss the target are left unshaded: a window onto the canvas must still
// receive exactly the pixels the whole canvas gets there.
TEST(StrandPainter, AWindowGetsTheSamePixelsAsTheWholeCanvas) {
    const Rect whole(0, 0, 60, 50);
    // One window lies inside the canvas, one runs down its left edge, one fills its bottom right
    // corner, and the last is only 7 by 8 pixels.
    const Rect windows[] = {Rect(20, 10, 35, 30), Rect(0, 0, 7, 50), Rect(40, 31, 60, 50),
                            Rect(45, 8, 52, 16)};
    const struct {
        Vector2<double> root, direction;
    } strands[] = {
        {{5, 25}, {0.96, 0.28}}, {{30, 45}, {0.0, -1.0}}, {{55, 5}, {-0.6, 0.8}}, {{59, 49}, {-1.0, 0.0}}};
    for (const Rect& window : windows) {
        SCOPED_TRACE(testing::Message() << window.left << "," << window.top);
        // The small image keeps the canvas's coordinates, so the same roots and the same pixelPtr
        // arguments serve both images.
        Image<ushort> big(PixelFormat::rgb(true), whole), small(PixelFormat::rgb(true), window);
        big.fillRect(0, whole);
        small.fillRect(0, window);
        StrandPainter<ushort> painter;
        painter.lightColour = Pixel<ushort>(PixelFormat::rgb());
        painter.lightColour.fill(30000);
        painter.lightIntensity = 0.8;
        painter.lightExponent = 3.0;
        painter.lightDirection = {0.6, 0.8};
        painter.rootShade = 0.5;
        painter.shadeLength = 20.0;
        painter.rootFadeLength = 9.0;
        painter.tipFadeLength = 6.0;
        painter.width = 5.0;
        painter.edgeSoftness = 1.7;
        painter.length = 30.0;
        painter.drift = {0.0, 0.03};
        Pixel<ushort> colour(PixelFormat::rgb(true));
        colour[0] = 20000;
        colour[1] = 9000;
        colour[2] = 1000;
        colour.setOpaque();
        // One painter serves both targets in turn, so nothing it keeps from the whole canvas may
        // affect what it paints into the window.
        for (Image<ushort>* target : {&big, &small}) {
            painter.target = target;
            for (const auto& strand : strands)
                painter.paintStrand(colour, strand.root, strand.direction);
        }
        int painted = 0;
        for (int y = window.top; y < window.bottom; ++y)
            for (int x = window.left; x < window.right; ++x) {
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(small.pixelPtr(x, y)[c], big.pixelPtr(x, y)[c]) << x << "," << y << " " << c;
                painted += small.pixelPtr(x, y)[3] > 0;
            }
        // Two clear images would match as well, so at least one strand has to reach each window.
        EXPECT_GT(painted, 0);
    }
}

TEST(StrandPainter, ChangedSettingsShadeAsAFreshPainter) {
    // One painter goes through all the settings in turn; every strand must be shaded as a painter
    // made for its settings alone would shade it.
    struct Setting {
        double rootShade, shadeLength, rootFadeLength, tipFadeLength, length, step;
    } settings[] = {
        {0.6, 8.0, 3.0, 4.0, 10.0, 1.0}, {0.6, 8.0, 3.0, 4.0, 10.0, 1.0},  {0.2, 8.0, 3.0, 4.0, 10.0, 1.0},
        {0.2, 5.0, 3.0, 4.0, 10.0, 1.0}, {0.2, 5.0, 0.0, 4.0, 10.0, 1.0},  {0.2, 5.0, 0.0, 1.5, 10.0, 1.0},
        {0.2, 5.0, 0.0, 1.5, 10.5, 1.0}, {0.2, 5.0, 0.0, 1.5, 10.5, 0.75}, {0.6, 8.0, 3.0, 4.0, 10.0, 1.0}};
    StrandPainterCanvas<uchar> reused;
    // The second row repeats the first, the next six each change one value, and the last returns
    // to the first. Whatever the painter keeps between strands must therefore be renewed for each
    // value by itself; a stale entry would differ from the fresh painter's vertex.
    for (const Setting& t : settings) {
        StrandPainterCanvas<uchar> fresh;
        for (StrandPainter<uchar>* painter : {&reused.painter, &fresh.painter}) {
            painter->rootShade = t.rootShade;
            painter->shadeLength = t.shadeLength;
            painter->rootFadeLength = t.rootFadeLength;
            painter->tipFadeLength = t.tipFadeLength;
            painter->length = t.length;
            painter->step = t.step;
            painter->paintStrand(fresh.colour, {5.0, 15.0}, {1.0, 0.0});
        }
        const auto& a = reused.painter.vertices();
        const auto& b = fresh.painter.vertices();
        // The loop below indexes both lists by the first one's size, so a difference in length has
        // to stop the test here.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(a[i].colour.samples[c], b[i].colour.samples[c])
                    << "root shade " << t.rootShade << " " << i;
    }
}

TEST(StrandPainter, RootShadeDarkensAsScaleIntensityInEveryModel) {
    const PixelFormat formats[] = {
        PixelFormat::make(PixelFormat::kModeRGB, 3, true), PixelFormat::make(PixelFormat::kModeGray, 1, true),
        PixelFormat::make(PixelFormat::kModeLab, 3, true), PixelFormat::make(PixelFormat::kModeCMYK, 4, true),
        PixelFormat::make(PixelFormat::kModeDuotone, 2, true)};
    for (const PixelFormat& format : formats) {
        // No target is set, since this test reads the vertices and no pixels.
        StrandPainter<ushort> painter;
        painter.rootShade = 0.7;
        painter.shadeLength = 12.0;
        painter.length = 16.0;
        painter.lightColour = Pixel<ushort>(PixelFormat::make(format.mode, format.colourChannels, false));
        Pixel<ushort> colour(format);
        // The channels get 31000, 24000, 17000 and 10000 as far as the format has them. All
        // differ, so swapped channels would show.
        for (int c = 0; c < format.colourChannels; ++c)
            colour.colorSamples()[c] = static_cast<ushort>(31000 - 7000 * c);
        colour.setOpaque();
        painter.paintStrand(colour, {0.0, 0.0}, {1.0, 0.0});
        const auto& v = painter.vertices();
        for (std::size_t i = 0; i < v.size(); ++i) {
            Pixel<ushort> expected(format);
            for (int c = 0; c < format.totalChannels; ++c)
                expected.samples[c] = colour.samples[c];
            const double B = std::min(1.0, (i + 0.5) / 12.0);
            // A root shade of 0.7 leaves 0.3 of the intensity at the root. Vertex 0 has B = 0.5 /
            // 12 and a factor of about 0.329; from vertex 12 on B is 1, the factor is 1.0 and the
            // colour must come through untouched.
            const double factor = 0.3 + 0.7 * B;
            if (factor != 1.0)
                scaleIntensity(expected, factor);
            for (int c = 0; c < format.colourChannels; ++c)
                ASSERT_EQ(v[i].colour.colorSamples()[c], expected.colorSamples()[c])
                    << "mode " << format.mode << " vertex " << i << " channel " << c;
        }
    }
}

} // namespace
