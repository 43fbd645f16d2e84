/*
 * Checks a blur whose radius changes from row to row, in 8 and 16 bits, for images and masks. The
 * main tests fill two images alike, run the blur on one and a slow reference on the other, and
 * demand identical samples. Both work in place, so each run needs its own copy of the input. The
 * remaining tests cover the dark ends, images too short to blur, a zero radius, progress and
 * abort.
 */
#include "renderkit/smoothing/VariableRadiusBlur.h"

#include "image/RandomGenerator.h"
#include "image/RenderException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

using namespace lustrane;

namespace {

const DummyAbortTester kVariableRadiusBlurNoAbort;

// A column at a time, straight from the definition: gathering rows, scattering columns.
template <class T> void referenceBlur(Image<T>& image, double r0, double r1, int steps) {
    const Rect b = image.bounds();
    const int w = b.width(), hgt = b.height();
    const int h = int(std::ceil(r0));
    // The first and last h rows are never read as sources. With r0 above 0, h is at least 1 and an
    // offset t never exceeds h, so the scatter below stays inside the column. An r0 of 0 would
    // break that, so it must not be passed here.
    const int L = std::max(h, 2);
    const int levels = std::max(0, hgt - 2 * h);
    std::vector<std::vector<double>> k(levels);
    std::vector<int> n(levels);
    for (int i = 0; i < levels; ++i) {
        // The radius moves in a line from r0 towards r1 and reaches it only at i = steps. For 3 to
        // 9 over 45 rows there are 39 levels, so the last radius is 3 + 6 × 38 / 45, about 8.07.
        // steps must not be 0.
        const double r = r0 + (r1 - r0) * i / steps;
        k[i].assign(L, 0.0);
        k[i][0] = 1;
        n[i] = L;
        for (int j = 1; j < L; ++j) {
            k[i][j] = std::exp(-std::pow(j * 2 / (r + 1), 2));
            // The first weight below the limit ends the kernel and is itself left out. At r = 1
            // the weights are exp(-j²): j = 3 gives about 0.00012 and stays, j = 4 ends it,
            // provided L reaches that far.
            if (k[i][j] < 0.0001) {
                n[i] = j;
                break;
            }
        }
        // Every weight but the centre counts twice, once for each side, so the divided kernel sums
        // to 1 and a flat area keeps its value. At r = 3 with L = 3, H is 1 + 2 × (0.779 + 0.368),
        // about 3.29.
        double H = k[i][0];
        for (int j = 1; j < n[i]; ++j)
            H += 2 * k[i][j];
        for (int j = 0; j < n[i]; ++j)
            k[i][j] /= H;
    }
    const double maxV = SampleTraits<T>::full;
    // Adding 0.5 before the truncating cast rounds to nearest, and clamping first keeps the cast
    // within the sample's range.
    auto store = [&](double v) { return T(std::min(std::max(v + 0.5, 0.0), maxV)); };
    for (int c = 0; c < image.format.totalChannels; ++c) {
        for (int y = b.top + h; y < b.bottom - h; ++y) {
            std::vector<double> in(w), out(w, 0.0);
            for (int x = 0; x < w; ++x)
                in[x] = image.pixelPtr(b.left + x, y)[c];
            const int lv = y - b.top - h;
            for (int x = 0; x < w; ++x) {
                double v = k[lv][0] * in[x];
                // Samples beyond the left and right edges count as 0, so the sides darken.
                for (int t = 1; t < n[lv]; ++t)
                    v += k[lv][t] * ((x - t >= 0 ? in[x - t] : 0.0) + (x + t < w ? in[x + t] : 0.0));
                out[x] = v;
            }
            // The row is rounded to whole samples before the column pass reads it. Exact equality
            // with the tested blur depends on this intermediate rounding.
            for (int x = 0; x < w; ++x)
                image.pixelPtr(b.left + x, y)[c] = store(out[x]);
        }
        for (int x = b.left; x < b.right; ++x) {
            std::vector<double> in(hgt), out(hgt, 0.0);
            for (int y = 0; y < hgt; ++y)
                in[y] = image.pixelPtr(x, b.top + y)[c];
            for (int s = h; s < hgt - h; ++s) {
                const int lv = s - h;
                // A source row spreads its value with its own kernel, not with that of the row
                // receiving it. Where the radius changes, the weights arriving at a row therefore
                // need not sum to 1.
                out[s] += k[lv][0] * in[s];
                for (int t = 1; t < n[lv]; ++t) {
                    out[s - t] += k[lv][t] * in[s];
                    out[s + t] += k[lv][t] * in[s];
                }
            }
            // All rows are overwritten, including the h at each end, which hold only what was
            // scattered into them.
            for (int y = 0; y < hgt; ++y)
                image.pixelPtr(x, b.top + y)[c] = store(out[y]);
        }
    }
}

// The same seed gives the same samples, which is how two images get equal input without copying.
template <class T> void variableRadiusBlurFillRandom(Image<T>& image, int seed) {
    RandomGenerator random(seed);
    for (int y = image.bounds().top; y < image.bounds().bottom; ++y)
        for (int x = 0; x < image.width() * image.format.totalChannels; ++x)
            image.rowPtr(y)[x] = T(random.below(int(SampleTraits<T>::full) + 1));
}

// Walks the bounds of a, so b must have the same bounds and format.
template <class T> bool samePixels(const Image<T>& a, const Image<T>& b) {
    for (int y = a.bounds().top; y < a.bounds().bottom; ++y)
        for (int x = 0; x < a.width() * a.format.totalChannels; ++x)
            if (a.rowPtr(y)[x] != b.rowPtr(y)[x])
                return false;
    return true;
}

// With 100 allowed, fetch_sub returns 100 down to 1 for the first hundred polls, and the next one
// sees 0 and aborts. The counter is atomic so that polls from several threads are each counted
// once.
class CountingAbort : public AbortTester {
public:
    explicit CountingAbort(int allowed) : m_allowed(allowed) {}
    bool isAborted() const override { return m_allowed.fetch_sub(1) <= 0; }

private:
    mutable std::atomic<int> m_allowed;
};

} // namespace

TEST(VariableRadiusBlurTest, MatchesAColumnAtATimeReference) {
    // The radii grow, shrink and stay constant; 2.5 also makes h round up to 3. Two of the
    // rectangles do not start at the origin, which exposes any mix-up of coordinates and offsets.
    const struct {
        Rect bounds;
        double r0, r1;
        PixelFormat format;
    } cases[] = {{Rect(0, 0, 37, 45), 3.0, 9.0, PixelFormat::rgb(true)},
                 {Rect(-5, 7, 60, 29), 4.0, 1.0, PixelFormat::rgb(false)},
                 {Rect(3, 3, 19, 80), 1.0, 6.0, PixelFormat::singleChannel()},
                 {Rect(0, 0, 41, 33), 2.5, 2.5, PixelFormat::make(PixelFormat::kModeCMYK, 4, true)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r0 << " to " << c.r1);
        const int h = int(std::ceil(c.r0));
        Image<uchar> a8(c.format, c.bounds), b8(c.format, c.bounds);
        variableRadiusBlurFillRandom(a8, 11);
        variableRadiusBlurFillRandom(b8, 11);
        variableRadiusBlurImage8(a8, c.r0, c.r1, c.bounds.height(), kVariableRadiusBlurNoAbort, nullptr);
        referenceBlur(b8, c.r0, c.r1, c.bounds.height());
        EXPECT_TRUE(samePixels(a8, b8));

        Image<ushort> a16(c.format, c.bounds), b16(c.format, c.bounds);
        variableRadiusBlurFillRandom(a16, 12);
        variableRadiusBlurFillRandom(b16, 12);
        // Here steps equals the number of inner rows, whereas the 8-bit run passes the full
        // height, so the same radii change at a different rate.
        variableRadiusBlurImage16(a16, c.r0, c.r1, c.bounds.height() - 2 * h, kVariableRadiusBlurNoAbort,
                                  nullptr);
        referenceBlur(b16, c.r0, c.r1, c.bounds.height() - 2 * h);
        EXPECT_TRUE(samePixels(a16, b16));
    }
    SingleChannelImage<ushort> m(Rect(0, 0, 50, 50)), n(Rect(0, 0, 50, 50));
    variableRadiusBlurFillRandom(m, 3);
    variableRadiusBlurFillRandom(n, 3);
    variableRadiusBlurMask16(m, 5.0, 2.0, 50, kVariableRadiusBlurNoAbort, nullptr);
    referenceBlur<ushort>(n, 5.0, 2.0, 50);
    EXPECT_TRUE(samePixels<ushort>(m, n));
}

TEST(VariableRadiusBlurTest, UniformInteriorKeepsItsValueAndEndsDarken) {
    SingleChannelImage<uchar> mask(Rect(0, 0, 80, 80));
    mask.fill(200);
    variableRadiusBlurMask8(mask, 3.0, 3.0, 80, kVariableRadiusBlurNoAbort, nullptr);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x)
            ASSERT_NEAR(mask.at(x, y), 200, 1) << x << "," << y;
    // With h = 3 and offsets up to 2, nothing reaches row 0. Row 3 receives from rows 3 to 5 with
    // weights of about 0.304, 0.236 and 0.112, so roughly 130 of the 200 remains.
    EXPECT_LT(mask.at(40, 0), mask.at(40, 3));
    EXPECT_LT(mask.at(40, 79), mask.at(40, 76));
}

TEST(VariableRadiusBlurTest, ShortImagesComeOutBlackAndNoRadiusChangesNothing) {
    SingleChannelImage<ushort> mask(Rect(0, 0, 30, 8));
    mask.fill(30000);
    // h is 4, so 8 - 2 × 4 leaves no inner row as a source and the output is all zeros.
    variableRadiusBlurMask16(mask, 4.0, 4.0, 8, kVariableRadiusBlurNoAbort, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(mask.at(x, y), 0);
    mask.fill(123);
    // A starting radius of 0 leaves the mask alone even though the end radius is 4.
    variableRadiusBlurMask16(mask, 0.0, 4.0, 8, kVariableRadiusBlurNoAbort, nullptr);
    EXPECT_EQ(mask.at(3, 3), 123);
}

TEST(VariableRadiusBlurTest, ProgressRisesAndAbortStopsTheBlur) {
    struct Sink : ProgressUpdateSink {
        std::vector<double> values;
        void update(double v) override { values.push_back(v); }
    } sink;
    Image<uchar> image(PixelFormat::rgb(false), Rect(0, 0, 64, 48));
    variableRadiusBlurFillRandom(image, 1);
    variableRadiusBlurImage8(image, 2.0, 5.0, 48, kVariableRadiusBlurNoAbort, &sink);
    ASSERT_FALSE(sink.values.empty());
    EXPECT_TRUE(std::is_sorted(sink.values.begin(), sink.values.end()));
    EXPECT_GE(sink.values.front(), 0.0);
    EXPECT_LT(sink.values.back(), 1.0);
    EXPECT_GT(sink.values.back(), 0.9);

    // The blur must poll more than 100 times on this image for the exception to come, so a smaller
    // image could finish first.
    const CountingAbort abortTester(100);
    EXPECT_THROW(variableRadiusBlurImage8(image, 2.0, 5.0, 48, abortTester, nullptr), RenderAbortException);
}

TEST(VariableRadiusBlurTest, FlatAndEmptyStretchesMatchTheReference) {
    // A shape's mask: zeros around it, a flat inside, rows faded to their own levels, hard and
    // soft edges, one lone pixel; and the same in colour with a flat colour patch.
    const Rect bounds(0, 0, 90, 70);
    SingleChannelImage<uchar> mask(bounds), expected(bounds);
    Image<ushort> colour(PixelFormat::rgb(true), bounds), colourExpected(PixelFormat::rgb(true), bounds);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            const bool inside = x >= 15 && x < 70 && y >= 12 && y < 55;
            // The fade reaches 255 - 24 × 4 = 159 at row 54, and the soft edge runs from 215 at x
            // = 70 to 15 at x = 75, so neither leaves the 8-bit range.
            const int faded = y < 30 ? 255 : 255 - (y - 30) * 4;
            const int soft = x >= 70 && x < 76 && y >= 12 && y < 55 ? 255 - (x - 69) * 40 : 0;
            mask.at(x, y) = uchar(inside ? faded : soft);
            ushort* p = colour.pixelPtr(x, y);
            for (int c = 0; c < 4; ++c)
                p[c] = inside ? ushort(c == 3 ? 32768 : 9000 * (c + 1)) : ushort(0);
        }
    // Row 5 is a source when r is 3, but lies within the 12 unread rows when r is 12, so the lone
    // pixel spreads in the first run and vanishes in the second.
    mask.at(5, 5) = 200;
    expected.copyOverlapFrom(mask);
    colourExpected.copyOverlapFrom(colour);
    for (const double r : {3.0, 12.0}) {
        SingleChannelImage<uchar> m(bounds);
        m.copyOverlapFrom(mask);
        SingleChannelImage<uchar> e(bounds);
        e.copyOverlapFrom(expected);
        variableRadiusBlurMask8(m, r, 1.0, 70 - 2 * int(std::ceil(r)), kVariableRadiusBlurNoAbort, nullptr);
        referenceBlur<uchar>(e, r, 1.0, 70 - 2 * int(std::ceil(r)));
        EXPECT_TRUE(samePixels<uchar>(m, e)) << r;
        Image<ushort> a(PixelFormat::rgb(true), bounds), b(PixelFormat::rgb(true), bounds);
        a.copyOverlapFrom(colour);
        b.copyOverlapFrom(colourExpected);
        variableRadiusBlurImage16(a, r, 2.0, 70, kVariableRadiusBlurNoAbort, nullptr);
        referenceBlur(b, r, 2.0, 70);
        EXPECT_TRUE(samePixels(a, b)) << r;
    }
}
