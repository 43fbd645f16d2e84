/*
 * Checks the 8-bit and 16-bit pixel routines against results worked out independently: plain
 * reference formulas swept over wide value ranges, plus small tables of hand-picked numbers. Many
 * tests derive their samples from a pixel's x and y, so one image covers a whole grid of input
 * pairs and a single call can be compared pixel by pixel. Destinations are often prefilled with an
 * arbitrary constant, so that a write outside the expected area or channel shows up. Full scale is
 * 255 for 8-bit samples but 32768, not 65535, for 16-bit ones.
 */
#include "image/PixelOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace lustrane {
namespace {

const PixelFormat kPixelOperationsGray = PixelFormat::make(PixelFormat::kModeGray, 1, false);
const PixelFormat kPixelOperationsRgb = PixelFormat::rgb(false);
const PixelFormat kPixelOperationsRgba = PixelFormat::rgb(true);

// Takes the format by value, so the shared constant it is called with stays unchanged. Used to
// catch routines that assume alpha is at index 3 instead of asking the format.
PixelFormat pixelOperationsAlphaFirst(PixelFormat f) {
    f.alphaLast = 0;
    return f;
}

// Sets every sample, alpha included, so a test that needs a different alpha must write it
// afterwards. Rows run over bounds() rather than from 0, because several tests use images whose
// rectangle starts elsewhere.
template <class T> void fillSamples(Image<T>& image, T value) {
    for (std::int32_t y = image.bounds().top; y < image.bounds().bottom; ++y) {
        T* p = image.rowPtr(y);
        for (std::int32_t i = 0; i < image.width() * image.pixelStride; ++i)
            p[i] = value;
    }
}

// --- 16 -> 8 ---

TEST(CopyTo8, EverySampleRoundsToNearestHalvesUp) {
    // 0 to 32768 inclusive makes 32769 values, so one row holds every valid 16-bit sample and x
    // doubles as the sample value.
    const std::int32_t n = 32769;
    Image<ushort> src(kPixelOperationsGray, Rect(0, 0, n, 1));
    Image<uchar> dst(kPixelOperationsGray, Rect(0, 0, n, 1));
    for (std::int32_t x = 0; x < n; ++x)
        *src.pixelPtr(x, 0) = static_cast<ushort>(x);
    copyTo8(src, dst);
    for (std::int32_t s = 0; s < n; ++s) {
        // Sample 64 gives 0.498 and rounds to 0, 65 gives 0.506 and rounds to 1, and 16384 gives
        // exactly 127.5, which goes up to 128.
        const int expected = static_cast<int>(std::floor(s * 255.0 / 32768.0 + 0.5));
        ASSERT_EQ(*dst.pixelPtr(s, 0), expected) << "sample " << s;
    }
    // Literal results, so that a mistake in the formula above cannot hide the same mistake in the
    // routine.
    const struct {
        int in, out;
    } cases[] = {{0, 0}, {64, 0}, {65, 1}, {16384, 128}, {32767, 255}, {32768, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(*dst.pixelPtr(c.in, 0), c.out) << c.in;
}

// The source covers x 10..20 and y 10..20, the destination x 15..30 and y 5..15, ends exclusive.
// They share x 15..20 and y 10..15; there 32768 becomes 255, and elsewhere the prefilled 7 must
// survive.
TEST(CopyTo8, WorksOnOverlapOrGivenRectOnly) {
    Image<ushort> src(kPixelOperationsRgba, Rect(10, 10, 20, 20));
    fillSamples<ushort>(src, 32768);
    Image<uchar> dst(kPixelOperationsRgba, Rect(15, 5, 30, 15));
    fillSamples<uchar>(dst, 7);
    copyTo8(src, dst);
    for (std::int32_t y = 5; y < 15; ++y)
        for (std::int32_t x = 15; x < 30; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(dst.pixelPtr(x, y)[c], (x < 20 && y >= 10) ? 255 : 7) << x << "," << y;

    fillSamples<uchar>(dst, 7);
    // This rectangle lies inside the overlap and covers two pixels of row 11, so the rest of the
    // overlap must now stay 7 as well.
    copyTo8InRect(src, dst, Rect(16, 11, 18, 12));
    for (std::int32_t y = 5; y < 15; ++y)
        for (std::int32_t x = 15; x < 30; ++x)
            ASSERT_EQ(dst.pixelPtr(x, y)[3], (x >= 16 && x < 18 && y == 11) ? 255 : 7);
    copyTo8InRect(src, dst, Rect(16, 11, 18, 11)); // no rows
    // The images have no pixel in common, so the call just has to return. The temporary Image
    // lives until the end of the full expression and so outlasts the call.
    copyTo8(src, *Image<uchar>(kPixelOperationsRgba, Rect(40, 40, 41, 41)).subImage(Rect(40, 40, 41, 41)));
}

// --- Compositing ---

// Straight-alpha over of one 8-bit pixel with bottom alpha, from the integer
// formula alone (the fast paths must agree with it wherever it is defined).
void over8Reference(int at, int ab, const uchar* t, const uchar* b, uchar* out, int n) {
    // Two transparent pixels give a total alpha of 0, which the division below cannot take. The
    // colours in out are left as the caller set them. This is the sole case with a == 0, since at
    // == 0 makes w equal to ab.
    if (at == 0 && ab == 0) {
        out[n] = 0;
        return;
    }
    // Truncation happens here and again in the colour quotient, and both must be matched. With at
    // 128 and ab 1, w is 127 / 255 = 0, so the result is the top colour with alpha 128.
    const int w = ab * (255 - at) / 255;
    const int a = at + w;
    // The weights w and at add up to a, so the quotient lies between the two colours and fits a
    // byte.
    for (int c = 0; c < n; ++c)
        out[c] = static_cast<uchar>((w * b[c] + at * t[c]) / a);
    out[n] = static_cast<uchar>(a);
}

// The column is the top alpha and the row the bottom alpha, so 256 x 256 pixels hold each alpha
// pair once, with random colours.
TEST(CompositeOver8, AllAlphaPairsWithBottomAlpha) {
    const Rect r(0, 0, 256, 256);
    Image<uchar> top(kPixelOperationsRgba, r), bottom(kPixelOperationsRgba, r), out(kPixelOperationsRgba, r);
    // A fixed seed gives the same colours on each run, so a failing pixel can be reproduced.
    std::mt19937 rng(7);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uchar* t = top.pixelPtr(x, y);
            uchar* b = bottom.pixelPtr(x, y);
            uchar* o = out.pixelPtr(x, y);
            for (int c = 0; c < 3; ++c) {
                t[c] = static_cast<uchar>(rng());
                b[c] = static_cast<uchar>(rng());
                o[c] = 77;
            }
            t[3] = static_cast<uchar>(x);
            b[3] = static_cast<uchar>(y);
            o[3] = 77;
        }
    compositeOver8(r, top, bottom, out);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Starts from the same 77 as the output image, because at 0/0 the reference leaves the
            // colours alone and sets just the alpha.
            uchar expected[4] = {77, 77, 77, 77};
            over8Reference(x, y, top.pixelPtr(x, y), bottom.pixelPtr(x, y), expected, 3);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(out.pixelPtr(x, y)[c], expected[c]) << "at " << x << " ab " << y << " c " << c;
            // The resulting alpha is the exact over alpha, truncated.
            ASSERT_LE(std::fabs(out.pixelPtr(x, y)[3] - (x + y * (255 - x) / 255.0)), 1.0);
        }
}

// Without a bottom alpha the routine takes another rule: it moves the bottom colour towards the
// top by the top alpha and leaves the output's alpha alone.
TEST(CompositeOver8, AllAlphaAndColourPairsWithoutBottomAlpha) {
    const Rect r(0, 0, 256, 256);
    Image<uchar> top(kPixelOperationsRgba, r), bottom(kPixelOperationsRgb, r), out(kPixelOperationsRgba, r);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uchar* t = top.pixelPtr(x, y);
            uchar* b = bottom.pixelPtr(x, y);
            // Channel 0 is never above the bottom colour y and channel 1 never below it, while
            // channel 2 changes sides between y 127 and 128. Both signs of the difference are
            // therefore met at each alpha.
            t[0] = 0, t[1] = 255, t[2] = static_cast<uchar>(255 - y);
            t[3] = static_cast<uchar>(x);
            b[0] = b[1] = b[2] = static_cast<uchar>(y);
            out.pixelPtr(x, y)[3] = 9;
        }
    compositeOver8(r, top, bottom, out);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) {
                const int ct = top.pixelPtr(x, y)[c], cb = y;
                // The step is cut towards zero, not down. Top 0 over bottom 200 at alpha 100 gives
                // -78.43, so -78 and a result of 122; rounding down would give 121.
                const int expected = cb + static_cast<int>(std::trunc((ct - cb) * x / 255.0));
                ASSERT_EQ(out.pixelPtr(x, y)[c], expected) << "at " << x << " cb " << y << " ct " << ct;
                ASSERT_EQ(out.pixelPtr(x, y)[3], 9); // alpha not written
            }
}

TEST(CompositeOver8, NamedCases) {
    // init is prefilled into the output, and outA of -1 means its alpha must keep that value. In
    // the first row w is 127 and a is 255, giving 38300 / 255 = 150. In the third, both alphas are
    // 0, so the colour stays 33 and the alpha turns 0.
    const struct {
        int at, ab, ct, cb, init, outC, outA;
        bool bottomAlpha;
    } cases[] = {
        {128, 255, 200, 100, 0, (127 * 100 + 128 * 200) / 255, 255, true},
        {128, 0, 200, 100, 0, 200, 128, true},
        {0, 0, 200, 100, 33, 33, 0, true},
        {100, 0, 0, 200, 0, 122, -1, false},
    };
    for (const auto& c : cases) {
        const Rect r(0, 0, 1, 1);
        Image<uchar> top(kPixelOperationsRgba, r),
            bottom(c.bottomAlpha ? kPixelOperationsRgba : kPixelOperationsRgb, r),
            out(kPixelOperationsRgba, r);
        fillSamples<uchar>(top, static_cast<uchar>(c.ct));
        fillSamples<uchar>(bottom, static_cast<uchar>(c.cb));
        fillSamples<uchar>(out, static_cast<uchar>(c.init));
        // Has to follow fillSamples, which also wrote the colour value into the alpha sample.
        top.pixelPtr(0, 0)[3] = static_cast<uchar>(c.at);
        // An RGB pixel has just three samples, so index 3 would lie outside this one-pixel row's
        // samples.
        if (c.bottomAlpha)
            bottom.pixelPtr(0, 0)[3] = static_cast<uchar>(c.ab);
        compositeOver8(r, top, bottom, out);
        EXPECT_EQ(out.pixelPtr(0, 0)[0], c.outC) << c.at << "/" << c.ab;
        EXPECT_EQ(out.pixelPtr(0, 0)[3], c.outA < 0 ? c.init : c.outA) << c.at << "/" << c.ab;
    }
}

TEST(CompositeOver8, ConcurrentFirstUseSeesAFullTable) {
    // Every thread composites its own image at once, the first use of the table.
    const Rect r(0, 0, 256, 64);
    Image<uchar> top(kPixelOperationsRgba, r), bottom(kPixelOperationsRgba, r),
        reference(kPixelOperationsRgba, r);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            uchar* t = top.pixelPtr(x, y);
            uchar* b = bottom.pixelPtr(x, y);
            t[0] = t[1] = t[2] = static_cast<uchar>(x ^ y);
            b[0] = b[1] = b[2] = static_cast<uchar>(x + y);
            t[3] = static_cast<uchar>(x);
            // Gives 1, 5, ... 253, so the bottom alpha is never 0 and the reference fills all four
            // expected samples.
            b[3] = static_cast<uchar>(y * 4 + 1);
        }
    std::vector<std::unique_ptr<Image<uchar>>> outs;
    // The vector is complete before the first thread starts; growing it while threads read outs[i]
    // would be a data race.
    for (int i = 0; i < 8; ++i)
        outs.push_back(std::make_unique<Image<uchar>>(kPixelOperationsRgba, r));
    std::vector<std::thread> threads;
    // i is captured by value because the loop variable changes while threads run. The inputs are
    // shared but only read, and each thread writes to its own output.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { compositeOver8(r, top, bottom, *outs[i]); });
    // Joining makes the threads' writes visible to the checks below. A std::thread destroyed while
    // still joinable would end the program.
    for (auto& t : threads)
        t.join();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            uchar expected[4];
            over8Reference(x, y * 4 + 1, top.pixelPtr(x, y), bottom.pixelPtr(x, y), expected, 3);
            for (const auto& o : outs)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(o->pixelPtr(x, y)[c], expected[c]);
        }
}

TEST(CompositeOver16, MatchesFormulaOnAlphaGridAndNamedCases) {
    // Alphas on a grid through the whole range plus its ends, random colours.
    std::vector<int> alphas;
    // The grid gives 128 values, 0 to 32639. The ends are added after it, so index 0 is alpha 0
    // and index n - 1 is alpha 32768, which the last checks of this test rely on.
    for (int a = 0; a <= 32768; a += 257)
        alphas.push_back(a);
    alphas.push_back(1);
    alphas.push_back(32767);
    alphas.push_back(32768);
    const std::int32_t n = static_cast<std::int32_t>(alphas.size());
    const Rect r(0, 0, n, n);
    Image<ushort> top(kPixelOperationsRgba, r), bottom(kPixelOperationsRgba, r),
        bottomRgb(kPixelOperationsRgb, r), out(kPixelOperationsRgba, r), outRgb(kPixelOperationsRgba, r);
    std::mt19937 rng(3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            for (int c = 0; c < 3; ++c) {
                top.pixelPtr(x, y)[c] = static_cast<ushort>(rng() % 32769);
                // One draw goes into both bottoms, so the colour read back from bottom also serves
                // for the check without bottom alpha.
                bottom.pixelPtr(x, y)[c] = bottomRgb.pixelPtr(x, y)[c] = static_cast<ushort>(rng() % 32769);
                out.pixelPtr(x, y)[c] = 5;
            }
            top.pixelPtr(x, y)[3] = static_cast<ushort>(alphas[x]);
            bottom.pixelPtr(x, y)[3] = static_cast<ushort>(alphas[y]);
            // Only the alpha is preset here, since without a bottom alpha each colour is written
            // whatever the top alpha is.
            outRgb.pixelPtr(x, y)[3] = 11;
        }
    compositeOver16(r, top, bottom, out);
    compositeOver16(r, top, bottomRgb, outRgb);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::int64_t at = alphas[x], ab = alphas[y];
            // The product is at most 2^30 and the divisor a power of two, so the double is exact
            // and floor equals integer division. With both alphas 32767 the share is 0.99997, cut
            // to 0, and the total alpha stays 32767.
            const std::int64_t h = static_cast<std::int64_t>(std::floor(ab * (32768 - at) / 32768.0));
            const std::int64_t a = at + h;
            for (int c = 0; c < 3; ++c) {
                const std::int64_t ct = top.pixelPtr(x, y)[c], cb = bottom.pixelPtr(x, y)[c];
                // The total is 0 only if both alphas are 0, and then the prefilled 5 must remain.
                const std::int64_t expected = a > 0 ? (h * cb + at * ct) / a : 5;
                ASSERT_EQ(out.pixelPtr(x, y)[c], expected) << at << "/" << ab;
                const std::int64_t noAlpha =
                    cb + static_cast<std::int64_t>(std::trunc((ct - cb) * at / 32768.0));
                ASSERT_EQ(outRgb.pixelPtr(x, y)[c], noAlpha) << at;
            }
            ASSERT_EQ(out.pixelPtr(x, y)[3], a);
            ASSERT_EQ(outRgb.pixelPtr(x, y)[3], 11);
        }
    // Opaque top: the top's colours; both transparent: colours kept, alpha 0.
    EXPECT_EQ(out.pixelPtr(n - 1, 3)[0], top.pixelPtr(n - 1, 3)[0]);
    EXPECT_EQ(out.pixelPtr(n - 1, 3)[3], 32768);
    EXPECT_EQ(out.pixelPtr(0, 0)[0], 5);
    EXPECT_EQ(out.pixelPtr(0, 0)[3], 0);
}

TEST(Compositing, EmptyRectTouchesNothing) {
    const Rect r(0, 0, 2, 2);
    Image<uchar> a(kPixelOperationsRgba, r), b(kPixelOperationsRgba, r), o(kPixelOperationsRgba, r);
    fillSamples<uchar>(a, 1), fillSamples<uchar>(b, 2), fillSamples<uchar>(o, 3);
    // Zero columns but one row. The checks below look at pixel (1, 1), the corner where a loop
    // that ran once before testing its end would write.
    compositeOver8(Rect(1, 1, 1, 2), a, b, o);
    Image<ushort> a16(kPixelOperationsRgba, r), b16(kPixelOperationsRgba, r), o16(kPixelOperationsRgba, r);
    fillSamples<ushort>(a16, 1), fillSamples<ushort>(b16, 2), fillSamples<ushort>(o16, 3);
    compositeOver16(Rect(), a16, b16, o16);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.pixelPtr(1, 1)[i], 3);
        EXPECT_EQ(o16.pixelPtr(1, 1)[i], 3);
    }
}

// --- Selection mask and alpha products ---

TEST(ApplySelectionMask8, AllInputOutputPairsForEveryMaskValue) {
    const Rect r(0, 0, 256, 256);
    Image<uchar> in(kPixelOperationsGray, r), out(kPixelOperationsGray, r);
    SingleChannelImage<uchar> mask(r);
    for (int m = 0; m < 256; ++m) {
        // The images are refilled for each mask value because the previous call has overwritten
        // the output.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                *in.pixelPtr(x, y) = static_cast<uchar>(x);
                *out.pixelPtr(x, y) = static_cast<uchar>(y);
                mask.at(x, y) = static_cast<uchar>(m);
            }
        applySelectionMask8(r, in, mask, out);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Mask 255 keeps the output and mask 0 brings back the input. For input 200,
                // output 100 and mask 128 the step is -50.2, cut towards zero to -50, which gives
                // 150.
                const int expected = x + static_cast<int>(std::trunc((y - x) * m / 255.0));
                ASSERT_EQ(*out.pixelPtr(x, y), expected) << "in " << x << " out " << y << " m " << m;
            }
    }
}

TEST(ApplySelectionMask, NamedCasesAndPixelsOffTheMask) {
    const Rect r(0, 0, 4, 1);
    Image<uchar> in(kPixelOperationsRgba, r), out(kPixelOperationsRgba, r);
    fillSamples<uchar>(in, 0);
    fillSamples<uchar>(out, 255);
    // One column narrower than the images, so pixel 3 has no mask value and must keep its 255.
    SingleChannelImage<uchar> mask(Rect(0, 0, 3, 1));
    mask.at(0, 0) = 255, mask.at(1, 0) = 0, mask.at(2, 0) = 128;
    applySelectionMask8(Rect(0, 0, 4, 1), in, mask, out);
    // With input 0 and output 255 the result equals the mask value, in the alpha sample too.
    const int expected[4] = {255, 0, 128, 255};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out.pixelPtr(x, 0)[c], expected[x]) << x;

    Image<ushort> in16(kPixelOperationsRgb, r), out16(kPixelOperationsRgb, r);
    SingleChannelImage<ushort> mask16(r);
    // Scaled by 32768. For {32768, 0, 1} the step is -32768 * 1 / 32768 = -1, giving 32767; for
    // {100, 50, 16384} it is half of -50, giving 75.
    const struct {
        int in, out, m, expected;
    } cases[] = {{0, 32768, 32768, 32768},
                 {0, 32768, 0, 0},
                 {0, 32768, 16384, 16384},
                 {32768, 0, 1, 32767},
                 {100, 50, 16384, 75}};
    // Each pass checks another pixel of the four, so a fault limited to one position in the row is
    // seen.
    for (int i = 0; i < 4; ++i) {
        for (const auto& c : cases) {
            fillSamples<ushort>(in16, static_cast<ushort>(c.in));
            fillSamples<ushort>(out16, static_cast<ushort>(c.out));
            mask16.fill(static_cast<ushort>(c.m));
            applySelectionMask16(r, in16, mask16, out16);
            EXPECT_EQ(out16.pixelPtr(i, 0)[1], c.expected) << c.in << " " << c.out << " " << c.m;
        }
    }
}

// The mask holds the same y as the output's alpha, so both routines must give the same product x *
// y / 255, truncated: 200 and 100 give 78. Input colours are 1 and output colours 2, which shows
// that no colour is copied along.
TEST(AlphaProducts, AllPairs8AndNamedCases16) {
    const Rect r(0, 0, 256, 256);
    Image<uchar> in(kPixelOperationsRgba, r), out(kPixelOperationsRgba, r), out2(kPixelOperationsRgba, r);
    SingleChannelImage<uchar> mask(r);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            in.pixelPtr(x, y)[3] = static_cast<uchar>(x);
            in.pixelPtr(x, y)[0] = 1;
            out.pixelPtr(x, y)[3] = static_cast<uchar>(y);
            out.pixelPtr(x, y)[0] = out2.pixelPtr(x, y)[0] = 2;
            mask.at(x, y) = static_cast<uchar>(y);
        }
    multiplyAlpha8(r, in, out);
    // The test sets no alpha in out2 beforehand: this product comes from the input's alpha and the
    // mask, whereas multiplyAlpha8 takes the output's own alpha as a factor.
    alphaTimesMask8(r, in, mask, out2);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(out.pixelPtr(x, y)[3], x * y / 255);
            ASSERT_EQ(out2.pixelPtr(x, y)[3], x * y / 255);
            ASSERT_EQ(out.pixelPtr(x, y)[0], 2);
            ASSERT_EQ(out2.pixelPtr(x, y)[0], 2);
        }

    // The product is divided by 32768 and truncated: 32767 * 1 falls just short of one and gives
    // 0, while 32768 * 1 gives 1.
    const struct {
        int a, b, expected;
    } cases[] = {{32768, 32768, 32768}, {16384, 16384, 8192}, {0, 32768, 0}, {32767, 1, 0}, {32768, 1, 1}};
    const Rect one(0, 0, 1, 1);
    Image<ushort> in16(kPixelOperationsRgba, one), out16(kPixelOperationsRgba, one);
    SingleChannelImage<ushort> mask16(one);
    for (const auto& c : cases) {
        in16.pixelPtr(0, 0)[3] = static_cast<ushort>(c.a);
        out16.pixelPtr(0, 0)[3] = static_cast<ushort>(c.b);
        multiplyAlpha16(one, in16, out16);
        EXPECT_EQ(out16.pixelPtr(0, 0)[3], c.expected);
        mask16.at(0, 0) = static_cast<ushort>(c.b);
        alphaTimesMask16(one, in16, mask16, out16);
        EXPECT_EQ(out16.pixelPtr(0, 0)[3], c.expected);
    }
}

TEST(AlphaTimesMask, OutsideTheMaskUsesItsOutsideValue) {
    const Rect r(0, 0, 4, 2);
    Image<uchar> in(kPixelOperationsRgba, r), out(kPixelOperationsRgba, r);
    fillSamples<uchar>(in, 255);
    fillSamples<uchar>(out, 9);
    // Covers x 1 and 2 of row 0 only. Unlike applySelectionMask8, which leaves pixels off the mask
    // alone, this routine writes them using outsideValue, which acts as 0 until it is set.
    SingleChannelImage<uchar> mask(Rect(1, 0, 3, 1));
    mask.fill(100);
    alphaTimesMask8(r, in, mask, out);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixelPtr(x, y)[3], (y == 0 && x >= 1 && x < 3) ? 100 : 0) << x << "," << y;
    // The output needs no refill, because its old alpha is not a factor. Pixel (3, 1) lies off the
    // mask and becomes 255 * 255 / 255 = 255.
    mask.outsideValue = 255;
    alphaTimesMask8(r, in, mask, out);
    EXPECT_EQ(out.pixelPtr(3, 1)[3], 255);
    EXPECT_EQ(out.pixelPtr(3, 1)[0], 9);

    Image<ushort> in16(kPixelOperationsRgba, r), out16(kPixelOperationsRgba, r);
    fillSamples<ushort>(in16, 32768);
    fillSamples<ushort>(out16, 1);
    // Shares no pixel with the images, so the outside value applies throughout: 32768 * 16384 /
    // 32768 = 16384.
    SingleChannelImage<ushort> mask16(Rect(-5, -5, 0, 0));
    mask16.outsideValue = 16384;
    alphaTimesMask16(r, in16, mask16, out16);
    EXPECT_EQ(out16.pixelPtr(2, 1)[3], 16384);
}

// --- Alpha transfers and copies ---

TEST(AlphaTransfers, CopyAlphaToAndCopyToAlphaOf) {
    Image<uchar> src(kPixelOperationsRgba, Rect(0, 0, 3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                src.pixelPtr(x, y)[c] = static_cast<uchar>(10 * x + y + 100 * (c == 3));
    // Overlaps the source in x 1..3 and y 1..3, ends exclusive. Alphas there are 100 + 10x + y, at
    // most 122, and differ per pixel, so a shifted copy would be noticed.
    Image<uchar> dst(kPixelOperationsRgba, Rect(1, 1, 5, 5));
    fillSamples<uchar>(dst, 0);
    copyAlphaTo(src, dst);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) {
            EXPECT_EQ(dst.pixelPtr(x, y)[3], (x < 3 && y < 3) ? 100 + 10 * x + y : 0);
            EXPECT_EQ(dst.pixelPtr(x, y)[0], 0);
        }

    // Reaches past the 3 x 3 destination on the right: just column 2, rows 0 and 1, is shared,
    // with values 1002 and 1012.
    SingleChannelImage<ushort> mask(Rect(2, 0, 4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            mask.at(x, y) = static_cast<ushort>(1000 + x + 10 * y);
    // Runs with alpha last and alpha first; the expected index comes from the format, and the
    // other three samples must stay 7.
    for (const PixelFormat& f : {kPixelOperationsRgba, pixelOperationsAlphaFirst(kPixelOperationsRgba)}) {
        Image<ushort> d(f, Rect(0, 0, 3, 3));
        fillSamples<ushort>(d, 7);
        copyToAlphaOf(mask, d);
        const int ai = f.alphaIndex();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(d.pixelPtr(x, y)[c], (c == ai && x == 2 && y < 2) ? 1002 + 10 * y : 7);
    }
    // No overlap: nothing happens.
    copyAlphaTo(src, *Image<uchar>(kPixelOperationsRgba, Rect(9, 9, 10, 10)).subImage(Rect(9, 9, 10, 10)));
}

TEST(Copies, CopyPixelsInRectClipsToBothImages) {
    Image<ushort> src(kPixelOperationsRgba, Rect(0, 0, 4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                src.pixelPtr(x, y)[c] = static_cast<ushort>(1000 * c + 10 * x + y);
    Image<ushort> dst(kPixelOperationsRgba, Rect(2, 2, 6, 6));
    fillSamples<ushort>(dst, 1);
    // The rectangle exceeds both images on several sides. Clipped to the source, the destination
    // and its own right edge at 3, it leaves x = 2 with y = 2 and 3.
    copyPixelsInRect16(src, dst, Rect(-10, -10, 3, 10));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(dst.pixelPtr(x, y)[c], (x < 3 && y < 4) ? 1000 * c + 10 * x + y : 1);

    Image<uchar> s8(kPixelOperationsRgb, Rect(0, 0, 2, 1)), d8(kPixelOperationsRgb, Rect(0, 0, 2, 1));
    s8.pixelPtr(1, 0)[2] = 42;
    copyPixelsInRect8(s8, d8, Rect(1, 0, 2, 1));
    EXPECT_EQ(d8.pixelPtr(1, 0)[2], 42);
}

TEST(Copies, CopyFromInRectConvertsLayouts) {
    const Rect r(0, 0, 3, 2);
    Image<uchar> rgba(kPixelOperationsRgba, r);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                rgba.pixelPtr(x, y)[c] = static_cast<uchar>(40 * c + 10 * x + y + 1);

    struct Case {
        PixelFormat dstFormat;
        Rect rect;
    };
    // The first rectangle sticks out at the right and bottom, leaving x 1..3 and y 0..2; the
    // second at the left and top, leaving x 0..2 of row 0. The third covers the image but puts
    // alpha first.
    const Case cases[] = {{kPixelOperationsRgba, Rect(1, 0, 9, 9)},
                          {kPixelOperationsRgb, Rect(-1, -1, 2, 1)},
                          {pixelOperationsAlphaFirst(kPixelOperationsRgba), r}};
    for (const Case& k : cases) {
        Image<uchar> dst(k.dstFormat, r);
        fillSamples<uchar>(dst, 250);
        // The destination comes first here, the reverse of copyPixelsInRect8 and
        // copyPixelsInRect16.
        copyFromInRect(dst, rgba, k.rect);
        const Rect area = Rect::intersected(k.rect, r);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                const uchar* d = dst.pixelPtr(x, y);
                const uchar* s = rgba.pixelPtr(x, y);
                // Colours may start at another index in the destination, while the source has
                // alpha last and is read from index 0.
                const int dc = k.dstFormat.colourStart();
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(d[dc + c], in ? s[c] : 250) << x << "," << y;
                if (k.dstFormat.hasAlpha) {
                    EXPECT_EQ(d[k.dstFormat.alphaIndex()], in ? s[3] : 250);
                }
            }
    }

    // From RGB into RGBA: colours only, the destination's alpha stays.
    Image<ushort> rgb(kPixelOperationsRgb, r), out(kPixelOperationsRgba, r);
    fillSamples<ushort>(rgb, 300);
    fillSamples<ushort>(out, 9);
    copyFromInRect(out, rgb, r);
    EXPECT_EQ(out.pixelPtr(2, 1)[2], 300);
    EXPECT_EQ(out.pixelPtr(2, 1)[3], 9);
    copyFromInRect(out, rgb, Rect(5, 5, 6, 6)); // off both images
}

// --- Scalars ---

TEST(Scalars, ClampsAndMirror) {
    // Halves go up, as 127.5 to 128, and results stop at 255 or 32768. The value -1e30 requires
    // the limit to be applied before the conversion, since a double outside int's range has no
    // defined integer value.
    const struct {
        double v;
        int byte;
        int sixteen;
    } doubles[] = {{-0.6, 0, 0},          {254.5, 255, 255},   {300, 255, 300},   {0.49, 0, 0},
                   {32767.5, 255, 32768}, {40000, 255, 32768}, {127.5, 128, 128}, {-1e30, 0, 0}};
    for (const auto& c : doubles) {
        EXPECT_EQ(clampToByte(c.v), c.byte) << c.v;
        EXPECT_EQ(clampTo16Bit(c.v), c.sixteen) << c.v;
    }
    const struct {
        int v, byte, sixteen;
    } ints[] = {{-1, 0, 0},      {0, 0, 0},           {254, 254, 254},    {255, 255, 255},
                {256, 255, 256}, {32768, 255, 32768}, {40000, 255, 32768}};
    for (const auto& c : ints) {
        EXPECT_EQ(clampIntToByte(c.v), c.byte) << c.v;
        EXPECT_EQ(clampIntTo16Bit(c.v), c.sixteen) << c.v;
    }
    EXPECT_EQ(clampFloat(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampFloat(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampFloat(0.25f, 0.0f, 1.0f), 0.25f);
    // NaN compares false with both limits and must come through unchanged. isnan is needed because
    // NaN is not equal to itself.
    EXPECT_TRUE(std::isnan(clampFloat(NAN, 0.0f, 1.0f)));

    // Both limits are inclusive, and the edge itself is not repeated. Below lo the result is 2 *
    // lo - i, so 3 in 5..9 gives 7; above hi it is 2 * hi - i, so 12 in 0..9 gives 6.
    const struct {
        int i, lo, hi, expected;
    } mirrors[] = {{-1, 0, 9, 1}, {-3, 0, 9, 3}, {10, 0, 9, 8}, {12, 0, 9, 6},
                   {4, 5, 9, 6},  {3, 5, 9, 7},  {7, 5, 9, 7},  {0, 0, 9, 0}};
    for (const auto& m : mirrors)
        EXPECT_EQ(mirrorCoordinate(m.i, m.lo, m.hi), m.expected) << m.i << " in " << m.lo << ".." << m.hi;
}

} // namespace
} // namespace lustrane
