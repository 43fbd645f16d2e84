/*
 * Checks the building blocks of the fur: strand sizes, the choice and shuffling of roots,
 * blending, and how far strands reach. Most of these compare a helper with its rule written out
 * again in the test, so the rounding must match to the last unit. The later tests draw whole coats
 * through CoatScene and count differing samples. They hold that a coat cut to a part, drawn in
 * bands or drawn over stale pixels equals the plain one, which is what lets tasks split the work.
 */
#include "AnimalFurPatternTestSupport.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/ProbabilityField.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPatternDispatch.h"
#include "filter/values/ScaledValue.h"
#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lustrane;
namespace fur = lustrane::animalfur;

namespace {

TEST(AnimalFurHelpers, StrandBasesFollowTheImageSize) {
    // A side of 2000 gives twice the width of a side of 500, and scale 4 brings it back to 32.
    // Smaller and empty rectangles still get 32. The softness is 7/16 of the width in each row: 32
    // gives 14 and 64 gives 28.
    struct Case {
        Rect basis;
        double scale;
        double width;
        double softness;
    } cases[] = {
        {Rect(0, 0, 500, 500), 1.0, 32.0, 14.0},
        {Rect(0, 0, 2000, 2000), 1.0, 64.0, 28.0},
        {Rect(0, 0, 2000, 2000), 4.0, 32.0, 14.0},
        {Rect(0, 0, 100, 100), 1.0, 32.0, 14.0},
        {Rect(), 1.0, 32.0, 14.0},
    };
    const ParameterMap none;
    for (const Case& c : cases) {
        EXPECT_NEAR(strandWidthBase(none, c.basis, c.scale), c.width, 1e-9);
        EXPECT_NEAR(strandSoftnessBase(none, c.basis, c.scale), c.softness, 1e-9);
    }
}

TEST(AnimalFurHelpers, RootProbabilityAndItsField) {
    ParameterMap map;
    map.insert(fur::HairLength, ScaledValue(ScaledValue::kFixed, 12).toString());
    const double p = strandRootProbability(map, Rect(0, 0, 500, 500), 1.0);
    EXPECT_NEAR(p, 8.0 / (12.0 * 1.1), 1e-12);
    // The field turns the probability into a whole number of hits out of 4096, rounding down: 8 /
    // 13.2 = 0.60606, times 4096 is 2482.4, so 2482.
    EXPECT_EQ(ProbabilityField(p, 7, false, 10, 10).yesCount(), 2482);

    // A zero length puts a zero in the divisor. The result is left non-finite, and the field has
    // to cope with it.
    map.insert(fur::HairLength, ScaledValue(ScaledValue::kFixed, 0).toString());
    const double none = strandRootProbability(map, Rect(0, 0, 500, 500), 1.0);
    EXPECT_FALSE(std::isfinite(none));
    // Values that are not finite count as no roots at all, while finite ones are held between 0
    // and 1: -1 gives 0 hits and 7 gives all 4096.
    struct Case {
        double p;
        int yes;
    } cases[] = {{none, 0},   {std::numeric_limits<double>::quiet_NaN(), 0},
                 {0.0, 0},    {-1.0, 0},
                 {1.0, 4096}, {7.0, 4096},
                 {0.5, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        const ProbabilityField field(c.p, 3, false, 1, 1);
        EXPECT_EQ(field.yesCount(), c.yes);
        // Only an empty or a full field has an answer known for each pixel; with 2048 hits it
        // depends on the seed. The range starts at -5 to cover negative coordinates.
        if (c.yes == 0 || c.yes == 4096) {
            for (int y = -5; y < 40; ++y)
                for (int x = -5; x < 40; ++x)
                    ASSERT_EQ(field.contains(x, y), c.yes == 4096);
        }
    }
}

// The answer depends on the pixel and seed only, repeats every 4096 pixels and is a fair share.
TEST(AnimalFurHelpers, ProbabilityFieldRepeatsAndIgnoresTheTile) {
    // a and b share probability and seed but differ in the tiling flag and size, which must not
    // matter. c differs from a in the seed alone.
    const ProbabilityField a(0.3, 11, false, 100, 50);
    const ProbabilityField b(0.3, 11, true, 7, 9);
    const ProbabilityField c(0.3, 12, false, 100, 50);
    int yes = 0, differs = 0;
    for (int y = -300; y < 300; ++y)
        for (int x = -300; x < 300; ++x) {
            const bool v = a.contains(x, y);
            ASSERT_EQ(v, b.contains(x, y));
            ASSERT_EQ(v, a.contains(x + 4096, y));
            ASSERT_EQ(v, a.contains(x, y - 4096));
            yes += v;
            differs += v != c.contains(x, y);
        }
    // The loops visit 600 * 600 = 360000 pixels.
    EXPECT_NEAR(yes / 360000.0, 0.3, 0.02);
    // A loose bound: two unrelated fields at 0.3 would differ in about 2 * 0.3 * 0.7 = 42 percent
    // of the pixels, some 151000.
    EXPECT_GT(differs, 10000);
}

TEST(AnimalFurHelpers, ShuffleDrawsOncePerRoot) {
    StrandRootList none;
    shuffleStrandRoots(none, 5);
    EXPECT_TRUE(none.empty());

    StrandRootList one(1);
    one[0].x = 9;
    shuffleStrandRoots(one, 5);
    EXPECT_EQ(one[0].x, 9);

    // Against the rule written out: swap i with a draw below n, i in order.
    StrandRootList roots(50);
    for (int i = 0; i < 50; ++i)
        roots[std::size_t(i)].x = i;
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[std::size_t(i)] = i;
    // Has to start from the seed passed to shuffleStrandRoots below, because the two sequences are
    // compared draw by draw.
    RandomGenerator g(17);
    // Each draw is below the full 50, not below a range that shrinks with i as in the usual
    // Fisher-Yates shuffle. Changing that would give another order for the same seed.
    for (int i = 0; i < 50; ++i)
        std::swap(expected[std::size_t(i)], expected[std::size_t(g.below(50))]);
    shuffleStrandRoots(roots, 17);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(roots[std::size_t(i)].x, expected[std::size_t(i)]);
}

TEST(AnimalFurHelpers, BlendTowardAndGrey) {
    Pixel<uchar> p(PixelFormat::rgb(true));
    p[0] = 10;
    p[1] = 200;
    p[2] = 99;
    p[3] = 77;
    Pixel<uchar> q(PixelFormat::rgb());
    q[0] = 250;
    q[1] = 0;
    q[2] = 100;
    Pixel<uchar> out = p;
    blendToward(0.0, p, q, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 99);
    // The output is also the first input here, so the blend must work in place. The target colour
    // has no alpha, and the 77 has to survive.
    blendToward(1.0, out, q, out);
    EXPECT_EQ(out[0], 250);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 100);
    EXPECT_EQ(out[3], 77);
    blendToward(0.5, p, q, out);
    // 10 + 0.5 * (250 - 10) = 130, with 0.5 added before truncating.
    EXPECT_EQ(out[0], 130);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 100); // 99.5 + 0.5 truncated

    Pixel<ushort> p16(PixelFormat::rgb());
    Pixel<ushort> q16(PixelFormat::rgb());
    q16.fill(40000); // beyond full scale: clamped
    blendToward(1.0, p16, q16, p16);
    EXPECT_EQ(p16[0], 32768);

    // Runs with alpha behind and in front of the colours, so setGray can't rely on the colours
    // starting at sample 0.
    for (bool alphaLast : {true, false}) {
        PixelFormat f = PixelFormat::rgb(true);
        f.alphaLast = alphaLast;
        Pixel<uchar> g(f);
        g.fill(5);
        *g.alphaSample() = 66;
        setGray(g, 255);
        EXPECT_EQ(*g.alphaSample(), 66);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g.colorSamples()[i], 255);
    }
    Pixel<ushort> g16(PixelFormat::rgb());
    setGray(g16, 32768);
    EXPECT_EQ(g16[0], 32768);
}

// Sets the one flag these tests vary; the other members keep their defaults, which is enough for
// applyPatternImage8 and applyPatternImage16.
template <class T> RenderContext<T> contextOf(bool transparencyIsMask) {
    RenderContext<T> cx;
    cx.transparencyIsMask = transparencyIsMask;
    return cx;
}

// Every pair of pattern alpha and target alpha at 8 bits, against the over rule written out.
TEST(AnimalFurHelpers, ApplyPatternImage8EveryAlphaPair) {
    // One pixel for each pair: the row is the pattern's alpha a, the column the target's alpha A.
    const Rect r(0, 0, 256, 256);
    PixelFormat pf = PixelFormat::rgb(true);
    pf.straightAlpha = 0;
    Image<uchar> pattern(pf, r);
    Image<uchar> target(PixelFormat::rgb(true), r);
    Image<uchar> opaque(PixelFormat::rgb(false), r);
    for (int a = 0; a < 256; ++a)
        for (int A = 0; A < 256; ++A) {
            uchar* s = pattern.pixelPtr(A, a);
            // The third colour follows the alphas as well, so the blend is tried over the whole
            // range of colour values and not just two fixed ones.
            s[0] = 200, s[1] = 13, s[2] = uchar(A), s[3] = uchar(a);
            uchar* d = target.pixelPtr(A, a);
            d[0] = 50, d[1] = 240, d[2] = uchar(a), d[3] = uchar(A);
            uchar* o = opaque.pixelPtr(A, a);
            o[0] = 50, o[1] = 240, o[2] = uchar(a);
        }
    applyPatternImage8(contextOf<uchar>(false), target, pattern, r);
    applyPatternImage8(contextOf<uchar>(false), opaque, pattern, r);
    for (int a = 0; a < 256; ++a)
        for (int A = 0; A < 256; ++A) {
            const int top[3] = {200, 13, A};
            const int bottom[3] = {50, 240, a};
            const uchar* d = target.pixelPtr(A, a);
            const uchar* o = opaque.pixelPtr(A, a);
            // w is what the target still contributes under the pattern, and s the combined alpha.
            // With a = A = 128, w = 128 * 127 / 255 = 63 and s = 191, so the first colour becomes
            // (63 * 50 + 128 * 200) / 191 = 150.
            const int w = A * (255 - a) / 255, s = a + w;
            for (int c = 0; c < 3; ++c) {
                // With a = 0 the target's colour stays. That also keeps the division away from s =
                // 0, which occurs when both alphas are zero.
                int expected = bottom[c];
                if (a == 255)
                    expected = top[c];
                else if (a > 0)
                    expected = (w * bottom[c] + a * top[c]) / s;
                ASSERT_EQ(d[c], expected) << a << " " << A << " " << c;
                // Without alpha in the target, the colour moves by a truncated step: a = 128 gives
                // 50 + 150 * 128 / 255 = 125. For falling colours the step is negative and C++
                // truncates it toward zero, so 240 goes to 240 - 113 = 127.
                ASSERT_EQ(o[c], bottom[c] + (top[c] - bottom[c]) * a / 255) << a << " " << c;
            }
            ASSERT_EQ(d[3], a == 0 ? A : a == 255 ? 255 : s);
        }
}

TEST(AnimalFurHelpers, ApplyPatternImageWithTransparencyAsShapeCopiesColourOnly) {
    const Rect r(0, 0, 4, 1);
    Image<ushort> pattern(PixelFormat::rgb(true), r);
    Image<ushort> target(PixelFormat::rgb(true), r);
    for (int x = 0; x < 4; ++x) {
        ushort* s = pattern.pixelPtr(x, 0);
        // The pattern's alpha is 0, so a blend would change nothing; the colours must arrive all
        // the same.
        s[0] = 100, s[1] = 200, s[2] = 300, s[3] = 0;
        ushort* d = target.pixelPtr(x, 0);
        // A different alpha in each pixel shows up a copy that overwrites the target's alpha.
        d[0] = d[1] = d[2] = 9, d[3] = ushort(x * 1000);
    }
    // The right edge is exclusive, so just pixels 1 and 2 are inside.
    applyPatternImage16(contextOf<ushort>(true), target, pattern, Rect(1, 0, 3, 1));
    for (int x = 0; x < 4; ++x) {
        const ushort* d = target.pixelPtr(x, 0);
        const bool inside = x == 1 || x == 2;
        EXPECT_EQ(d[0], inside ? 100 : 9);
        EXPECT_EQ(d[2], inside ? 300 : 9);
        EXPECT_EQ(d[3], x * 1000);
    }
}

TEST(AnimalFurHelpers, ApplyPatternImage16Arithmetic) {
    const Rect r(0, 0, 3, 1);
    Image<ushort> pattern(PixelFormat::rgb(true), r);
    Image<ushort> target(PixelFormat::rgb(true), r);
    // The first pair gives v = 16384, s = 32768 and a colour of 15500. The second has no alpha on
    // either side, so s is 0 and the colour must stay at 1000. The third checks truncation: v =
    // 10000 * 12768 / 32768 = 3896, s = 23896, colour 25271.
    const int alphas[3][2] = {{16384, 32768}, {0, 0}, {20000, 10000}};
    for (int x = 0; x < 3; ++x) {
        ushort* s = pattern.pixelPtr(x, 0);
        s[0] = s[1] = s[2] = 30000, s[3] = ushort(alphas[x][0]);
        ushort* d = target.pixelPtr(x, 0);
        d[0] = d[1] = d[2] = 1000, d[3] = ushort(alphas[x][1]);
    }
    applyPatternImage16(contextOf<ushort>(false), target, pattern, r);
    for (int x = 0; x < 3; ++x) {
        const long a = alphas[x][0], A = alphas[x][1];
        const long v = A * (32768 - a) / 32768, s = a + v;
        const ushort* d = target.pixelPtr(x, 0);
        EXPECT_EQ(d[3], s);
        EXPECT_EQ(d[0], s > 0 ? (v * 1000 + a * 30000) / s : 1000);
    }
}

TEST(AnimalFurHelpers, SetAlphaInRectLeavesColourAlone) {
    Image<uchar> image(PixelFormat::rgb(true), Rect(0, 0, 3, 2));
    image.fillRect(7, image.bounds());
    setAlphaInRect<uchar>(image, 0, Rect(1, 0, 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(image.pixelPtr(x, y)[3], x == 0 ? 7 : 0);
            EXPECT_EQ(image.pixelPtr(x, y)[1], 7);
        }
}

TEST(AnimalFurHelpers, WorkingMarginCoversAStrandAndASeedWraps) {
    EXPECT_EQ(workingMargin(12.0, 3.2), 49);
    // Short hairs of wide strands: one hair, a step and half a strand still reach.
    EXPECT_EQ(workingMargin(1.0, 10.0), 8);
    EXPECT_EQ(workingMargin(0.0, 0.0), 2);
    // The sum wraps at 32 bits: one step past 2147483647 is -2147483648, and the other 52 lead to
    // -2147483596. Plain signed addition would be undefined there.
    EXPECT_EQ(offsetSeed(2147483647, 53), -2147483596);
    // A scale of zero or infinity can't be divided by usefully, so it counts as full size.
    EXPECT_EQ(furScale(0.0), 1.0);
    EXPECT_EQ(furScale(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(furScale(2.0), 2.0);
}

// A seamless strand wraps into the tile, so the roots that reach an area are those within a
// strand's reach of it or of a copy of it one tile away, and no others: checked at every point.
TEST(AnimalFurHelpers, SeamlessRootsReachAnAreaAcrossTheTileEdges) {
    const Rect tile(10, 20, 81, 73); // 71 × 53
    const double length = 6.0, width = 3.0;
    const int reach = *strandReachPixels(length, width);
    struct Case {
        Rect area;
        Rect input;
        std::size_t rects;
    };
    // The count tells how many copies of the area contribute roots: an edge adds one copy, a
    // corner three. Copies that add nothing must not be listed, hence a single rectangle for the
    // whole tile and for the full-height column.
    const Case cases[] = {
        {Rect(30, 40, 50, 50), tile, 1},                 // far from every edge
        {Rect(10, 40, 20, 50), tile, 2},                 // on the left edge
        {Rect(70, 62, 81, 73), tile, 4},                 // in the bottom right corner
        {Rect(10, 20, 81, 73), tile, 1},                 // the whole tile
        {Rect(14, 24, 18, 28), Rect(10, 20, 40, 50), 1}, // copies outside the input are left out
        {Rect(40, 20, 41, 73), tile, 1},                 // a column: every row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.left << " " << c.area.top);
        const FurReach r = furReach(c.area, c.input, tile, length, width, &tile);
        EXPECT_EQ(r.roots.size(), c.rects);
        EXPECT_EQ(r.working, c.input);
        // Left unclipped, since the part that sticks out of the tile is what the shifted copies
        // have to cover.
        const Rect near = c.area.inflated(reach);
        // Goes five pixels past the tile on each side to show that no root is taken from outside
        // the input.
        for (int y = tile.top - 5; y < tile.bottom + 5; ++y)
            for (int x = tile.left - 5; x < tile.right + 5; ++x) {
                bool reaches = false;
                // Shifts the point by one tile each way instead of copying the area, which comes
                // to the same and doesn't repeat the way furReach builds its rectangles.
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        reaches =
                            reaches || near.contains(IntPoint{x + i * tile.width(), y + j * tile.height()});
                reaches = reaches && c.input.contains(IntPoint{x, y});
                ASSERT_EQ(anyContains(r.roots, IntPoint{x, y}), reaches) << x << " " << y;
            }
    }
    // Without wrapping, one rectangle around the area.
    const FurReach plain = furReach(Rect(10, 40, 20, 50), tile, tile, length, width, nullptr);
    ASSERT_EQ(plain.roots.size(), 1u);
    EXPECT_EQ(plain.roots[0], Rect(10, 40, 20, 50).inflated(reach).intersected(tile));
}

// A coat over bounds, drawn from a shape with every alpha, so the coat's alpha is blurred too.
template <class T> struct CoatScene {
    // Must stay ahead of mask, which is built from it, as members are initialised in the order of
    // declaration. In the same way coat has to come before parameters.
    const Rect bounds{0, 0, 560, 460};
    furtest::PresetCoat coat;
    ParameterMap parameters = coat.parameters();
    RenderContext<T> context;
    const Image<T> input{PixelFormat::rgb(), Rect(0, 0, 1, 1)};
    SingleChannelImage<T> mask{bounds};
    PixelFormat format = coatFormat(PixelFormat::rgb());

    CoatScene() {
        context.imageBounds = context.maskRect = context.wholeImageBounds = bounds;
        // The scaled rectangles equal the unscaled ones, so the scene is drawn at full size.
        context.scaledImageBounds = context.scaledMaskRect = bounds;
        // The context keeps a pointer to this scene's own map, so keys inserted later take effect
        // at the next read. A copied scene would still point at the map of the first one.
        context.parameters = &parameters;
        // The remainder runs from 0 to 255 and is stretched to full scale. As 7 is odd, any 256
        // neighbouring columns hold each remainder once, so the mask covers the whole range of
        // alphas.
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                mask.at(x, y) = static_cast<T>((x * 7 + y * 3) % 256 * furtest::kFull<T> / 255);
    }
    // Reads the coat parameters afresh on each call, which is why the tests can change the pattern
    // between draws. The sample size picks the 8 or 16 bit entry point.
    void draw(Image<T>& pattern) {
        if constexpr (sizeof(T) == 1)
            animalFurPattern8(context, AnimalFurCoatParameters::read(context), nullptr, input, mask, pattern,
                              0.0, 1.0);
        else
            animalFurPattern16(context, AnimalFurCoatParameters::read(context), nullptr, input, mask, pattern,
                               0.0, 1.0);
    }
};

// Compares four samples a pixel, so both images need an alpha channel and r must lie inside both.
template <class T> long differingSamples(const Image<T>& a, const Image<T>& b, const Rect& r) {
    long differing = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < 4; ++c)
                differing += a.pixelPtr(x, y)[c] != b.pixelPtr(x, y)[c];
    return differing;
}

// OriginalImage is left out; the input image of CoatScene is a single pixel.
const std::int32_t kCoats[] = {fur::Cheetah, fur::Dalmatian, fur::Giraffe,
                               fur::Leopard, fur::Tiger,     fur::Zebra};

// A task draws the coat only around the roots that reach its part: every coat drawn over a smaller
// rectangle must match the whole picture's coat wherever it lies kCoatBlurReach inside it.
template <class T> void expectCoatOfARectangleMatchesTheWholeCoat() {
    CoatScene<T> scene;
    // Sized so that 40 by 30 pixels remain once kCoatBlurReach is taken off each side.
    const Rect part(150, 120, 150 + 2 * kCoatBlurReach + 40, 120 + 2 * kCoatBlurReach + 30);
    for (std::int32_t key : kCoats) {
        SCOPED_TRACE(key);
        scene.parameters.insert(fur::PatternType, key);
        Image<T> whole(scene.format, scene.bounds), cut(scene.format, part);
        scene.draw(whole);
        scene.draw(cut);
        // Nearer to the edge the cut coat lacks the neighbours that the blur mixes in, so
        // differences there are expected and not counted.
        EXPECT_EQ(differingSamples(whole, cut, part.inflated(-kCoatBlurReach)), 0);
    }
}

TEST(AnimalFurHelpers, CoatOfARectangleMatchesTheWholeCoatInsideTheBlurReach) {
    expectCoatOfARectangleMatchesTheWholeCoat<uchar>();
    expectCoatOfARectangleMatchesTheWholeCoat<ushort>();
}

// The coat of a tile is drawn in bands side by side, each a view of the one image, and then
// blurred whole: every pixel must come out as from one draw of the whole image, tiled or not.
template <class T> void expectCoatDrawnInBandsMatchesOneDraw() {
    CoatScene<T> scene;
    for (bool seamless : {false, true})
        for (std::int32_t key : kCoats) {
            SCOPED_TRACE(testing::Message() << key << " " << seamless);
            scene.parameters.insert(fur::PatternType, key);
            scene.parameters.insert(fur::SeamlessTile, seamless);
            Image<T> whole(scene.format, scene.bounds), banded(scene.format, scene.bounds);
            Image<T> laidOutOnce(scene.format, scene.bounds);
            scene.draw(whole);
            const AnimalFurCoatParameters coat = AnimalFurCoatParameters::read(scene.context);
            // Depends on the pattern and the tiling flag, so it is worked out anew for each
            // combination and then shared by its seven bands.
            const AnimalFurCoatLayout layout = animalFurCoatLayout(scene.context, coat);
            for (const Rect& band : scene.bounds.splitIntoStrips(7)) {
                // A view onto the samples of banded, not a copy: what is drawn into it lands in
                // the full image.
                Image<T> view(banded, band);
                animalFurCoatMarks(scene.context, AnimalFurCoatParameters::read(scene.context), scene.input,
                                   scene.mask, view);
                // The bands of one coat sharing the marks' layout, as the coat task draws them.
                Image<T> shared(laidOutOnce, band);
                animalFurCoatMarks(scene.context, coat, scene.input, scene.mask, shared, &layout);
            }
            // The blur waits until all the bands are drawn. It reads across their borders, so
            // blurring band by band would leave seams.
            animalFurCoatBlur(scene.context, nullptr, banded, 0.0, 1.0);
            animalFurCoatBlur(scene.context, nullptr, laidOutOnce, 0.0, 1.0);
            EXPECT_EQ(differingSamples(whole, banded, scene.bounds), 0);
            EXPECT_EQ(differingSamples(whole, laidOutOnce, scene.bounds), 0);
        }
}

TEST(AnimalFurHelpers, CoatDrawnInBandsMatchesOneDraw) {
    expectCoatDrawnInBandsMatchesOneDraw<uchar>();
    expectCoatDrawnInBandsMatchesOneDraw<ushort>();
}

// A mask over part of the coat: whatever the coat held before, its alpha is the mask's over the
// overlap and zero around it, and the marks come out as on a cleared coat.
template <class T> void expectMarksTakeThePartialMaskAsAlpha() {
    CoatScene<T> scene;
    // Smaller than the bounds on all four sides, so there is a rim of coat that the mask doesn't
    // reach.
    const Rect inner(37, 50, 401, 333);
    SingleChannelImage<T> partial(inner);
    for (int y = inner.top; y < inner.bottom; ++y)
        for (int x = inner.left; x < inner.right; ++x)
            partial.at(x, y) = scene.mask.at(x, y);
    for (std::int32_t key : kCoats) {
        SCOPED_TRACE(testing::Message() << key);
        scene.parameters.insert(fur::PatternType, key);
        Image<T> stale(scene.format, scene.bounds), cleared(scene.format, scene.bounds);
        // Fills colour and alpha alike, so any sample the marks fail to reset shows up against the
        // cleared coat.
        stale.fillRect(T(77), stale.bounds());
        cleared.fillRect(T(0), cleared.bounds());
        animalFurCoatMarks(scene.context, AnimalFurCoatParameters::read(scene.context), scene.input, partial,
                           stale);
        animalFurCoatMarks(scene.context, AnimalFurCoatParameters::read(scene.context), scene.input, partial,
                           cleared);
        // Covers the rim outside the mask too, where the old 77 must be gone from the colours as
        // well.
        EXPECT_EQ(differingSamples(stale, cleared, scene.bounds), 0);
        // Asked of the format, so that the check doesn't depend on where the coat keeps its alpha.
        const int a = scene.format.alphaIndex();
        for (int y = scene.bounds.top; y < scene.bounds.bottom; ++y)
            for (int x = scene.bounds.left; x < scene.bounds.right; ++x)
                ASSERT_EQ(stale.pixelPtr(x, y)[a], inner.contains({x, y}) ? partial.at(x, y) : T(0))
                    << x << "," << y;
    }
}

TEST(AnimalFurHelpers, MarksTakeAPartialMaskAsAlpha) {
    expectMarksTakeThePartialMaskAsAlpha<uchar>();
    expectMarksTakeThePartialMaskAsAlpha<ushort>();
}

} // namespace
