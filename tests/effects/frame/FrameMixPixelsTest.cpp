/*
 * Mixes pairs of RGB pixels at a parameter t and compares the result with samples worked out by
 * hand, for 8-bit, 16-bit and double samples. The integer rows go once through the function for
 * their sample type and once through mixPixels, which have to agree. Comparisons are exact, so
 * truncation and the weighting of colour by alpha are fixed to the last unit.
 */
#include "effects/frame/PixelHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace lustrane;

namespace {

// Fills the samples in list order, with alpha as the fourth. The cast does no range check: 256
// would become 0 in a uchar pixel.
template <class T> Pixel<T> pixel(bool alpha, std::initializer_list<int> samples) {
    Pixel<T> p(PixelFormat::rgb(alpha));
    int i = 0;
    for (int s : samples)
        p.samples[i++] = static_cast<T>(s);
    return p;
}

// Compares as many samples as the list names, so a shorter list leaves the remaining channels
// unchecked.
template <class T>
void expectSamples(const Pixel<T>& p, std::initializer_list<int> expected, const char* what) {
    int i = 0;
    for (int e : expected) {
        EXPECT_EQ(p.samples[i], e) << what << " sample " << i;
        ++i;
    }
}

TEST(FrameMixPixels, NamedCases) {
    const struct {
        const char* name;
        double t;
        Pixel<uchar> a, b;
        // The list's backing array lives as long as the table because the rows are
        // brace-initialised in place. A copy of a row that outlived the table would point at freed
        // values.
        std::initializer_list<int> expected;
    } cases8[] = {
        {"t 0 gives a",
         0.0,
         pixel<uchar>(false, {10, 200, 30}),
         pixel<uchar>(false, {250, 1, 31}),
         {10, 200, 30}},
        {"t 1 gives b",
         1.0,
         pixel<uchar>(false, {10, 200, 30}),
         pixel<uchar>(false, {250, 1, 31}),
         {250, 1, 31}},
        // 240 × 0.3 = 72; −199 × 0.3 = −59.7 truncates toward zero, to −59; 1 × 0.3 to 0.
        {"truncates toward zero",
         0.3,
         pixel<uchar>(false, {10, 200, 30}),
         pixel<uchar>(false, {250, 1, 31}),
         {82, 141, 30}},
        {"extrapolates",
         1.5,
         pixel<uchar>(false, {100, 100, 100}),
         pixel<uchar>(false, {140, 60, 100}),
         {160, 40, 100}},
        // α = 0 + trunc(200 × 0.5) = 100; u = 0.5 × 200 / 100 = 1: the colours are b's.
        {"colour weight by alpha",
         0.5,
         pixel<uchar>(true, {0, 0, 0, 0}),
         pixel<uchar>(true, {200, 100, 50, 200}),
         {200, 100, 50, 100}},
        // α = 200 + trunc(−200 × 0.25) = 150; u = 0.25 × 0 / 150 = 0: the colours stay a's.
        {"transparent b keeps a's colour",
         0.25,
         pixel<uchar>(true, {9, 8, 7, 200}),
         pixel<uchar>(true, {200, 100, 50, 0}),
         {9, 8, 7, 150}},
        // α = 100 + trunc(100 × 0.5) = 150; u = 0.5 × 200 / 150 = 2/3.
        {"partial weight",
         0.5,
         pixel<uchar>(true, {0, 90, 30, 100}),
         pixel<uchar>(true, {90, 0, 30, 200}),
         {int(90 * (0.5 * 200 / 150.0)), 90 + int(-90 * (0.5 * 200 / 150.0)), 30, 150}},
    };
    for (const auto& c : cases8) {
        Pixel<uchar> out(c.a.format);
        mixPixels8(c.t, c.a, c.b, out);
        expectSamples(out, c.expected, c.name);
        Pixel<uchar> inPlace = c.a;
        // The output is also the first input here, so no sample of it may be overwritten before
        // its last read.
        mixPixels(c.t, inPlace, c.b, inPlace);
        expectSamples(inPlace, c.expected, c.name);
    }

    // Both alphas 0: alpha 0 and out's colours as they were.
    Pixel<uchar> out = pixel<uchar>(true, {1, 2, 3, 99});
    // The new alpha divides the colour weight, so at alpha 0 there is no weight to apply. The
    // preset 99 shows that alpha is still written.
    mixPixels8(0.5, pixel<uchar>(true, {50, 50, 50, 0}), pixel<uchar>(true, {90, 90, 90, 0}), out);
    expectSamples(out, {1, 2, 3, 0}, "both transparent");

    // Full scale is 32768 here, not 65535. In the first row 100 + trunc(1 × 0.5) stays 100;
    // without alpha, 32768 − 32768 × 0.25 = 24576.
    const struct {
        const char* name;
        double t;
        Pixel<ushort> a, b;
        std::initializer_list<int> expected;
    } cases16[] = {
        {"opaque halfway",
         0.5,
         pixel<ushort>(true, {0, 32768, 100, 32768}),
         pixel<ushort>(true, {32768, 0, 101, 32768}),
         {16384, 16384, 100, 32768}},
        {"towards transparent",
         0.5,
         pixel<ushort>(true, {1000, 2000, 3000, 32768}),
         pixel<ushort>(true, {0, 0, 0, 0}),
         {1000, 2000, 3000, 16384}},
        {"no alpha",
         0.25,
         pixel<ushort>(false, {0, 32768, 7}),
         pixel<ushort>(false, {32768, 0, 7}),
         {8192, 24576, 7}},
    };
    for (const auto& c : cases16) {
        Pixel<ushort> o(c.a.format);
        mixPixels16(c.t, c.a, c.b, o);
        expectSamples(o, c.expected, c.name);
        Pixel<ushort> viaTemplate(c.a.format);
        mixPixels(c.t, c.a, c.b, viaTemplate);
        expectSamples(viaTemplate, c.expected, c.name);
    }
}

TEST(FrameMixPixels, DoubleColourSamplesOnly) {
    Pixel<double> a(PixelFormat::rgb(false)), b(PixelFormat::rgb(false)), out(PixelFormat::rgb(false));
    const double sa[3] = {0.0, 1.0, 255.0}, sb[3] = {1.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        a.samples[i] = sa[i];
        b.samples[i] = sb[i];
    }
    // Doubles are neither truncated nor clamped: at t −1 the third sample is 255 + (0 − 255) × −1
    // = 510.
    for (double t : {0.0, 0.25, 1.0, -1.0}) {
        mixPixelsDouble(t, a, b, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.samples[i], sa[i] + (sb[i] - sa[i]) * t) << t << " " << i;
    }
}

} // namespace
