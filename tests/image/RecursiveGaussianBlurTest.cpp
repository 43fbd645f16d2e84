/*
 * Checks the recursive Gaussian blur for one-channel and multi-channel images against a slow
 * reference written out here. The reference pads a line on both ends, filters it forward and then
 * backward, and stores the rounded result, for rows first and then for columns. Kind hides the
 * differing sample and working types, so one loop can demand identical results at each CPU level,
 * sigma, edge mode and split. Other tests compare with a true Gaussian convolution and cover
 * constant images, inputs that need no work, progress and aborts. Sigmas below 0.5 take a separate
 * direct path, which reports an abort by its return value where the recursive path throws.
 */
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/blur/SmallGaussianKernel.h"

#include "BlurTestSupport.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace lustrane {
namespace {

using namespace blurtest;

// ---- plain reference of the recursive path: one line at a time, one channel after another ----

template <class T, class W> T storeRounded(W v) {
    // Integer samples round half up and are clamped before the cast, because converting an
    // out-of-range floating value to an integer type is undefined. For uchar, 199.5 gives 200,
    // while 254.7 + 0.5 = 255.2 is held at 255. Floating samples are stored without rounding or
    // clamping.
    if constexpr (SampleTraits<T>::isInteger) {
        double t = static_cast<double>(v) + 0.5;
        t = t < 0.0 ? 0.0 : std::min(t, static_cast<double>(SampleTraits<T>::full));
        return static_cast<T>(t);
    } else {
        return static_cast<T>(v);
    }
}

// Filters one line in place through pointers, so rows and columns share the same code. The line
// must not be empty, since front() and back() are read when edges repeat. T is the sample type and
// W the type of the arithmetic; the two flags select the constants and the rounding that the blur
// under test uses.
template <class T, class W>
void referenceLine(std::vector<T*>& samples, double sigma, bool repeat, bool singleConstants, bool divide) {
    const auto c = recursiveGaussianCoefficients<W>(sigma, singleConstants);
    const int E = recursiveGaussianMargin(sigma, repeat);
    const int n = static_cast<int>(samples.size());
    // The padded line holds E lead values, then the n samples, then E trail values. Both passes
    // look three places back or ahead, so E must be at least 3; the margins tested below never go
    // under that.
    std::vector<W> v(static_cast<size_t>(n + 2 * E)), w, y(v.size());
    const W lead = repeat ? static_cast<W>(*samples.front()) : W(0);
    const W trail = repeat ? static_cast<W>(*samples.back()) : W(0);
    for (int i = 0; i < E; ++i) {
        v[static_cast<size_t>(i)] = lead;
        v[static_cast<size_t>(E + n + i)] = trail;
    }
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(E + i)] = static_cast<W>(*samples[static_cast<size_t>(i)]);
    // Copying v gives the forward pass its history: at i = E it reads the three entries before E,
    // which are still plain margin values.
    w = v;
    const W inv = W(1) / c.b0;
    // Dividing by b0 and multiplying by its reciprocal can differ in the last bit, and the
    // comparison allows no difference, so each kind must use its own form. The order of the
    // additions matters for the same reason.
    auto step = [&](W x, W a, W b, W d) {
        const W s = c.b1 * a + c.b2 * b + c.b3 * d;
        return c.B * x + (divide ? s / c.b0 : s * inv);
    };
    const int N = n + 2 * E;
    for (int i = E; i < N; ++i)
        w[size_t(i)] = step(v[size_t(i)], w[size_t(i - 1)], w[size_t(i - 2)], w[size_t(i - 3)]);
    // The backward pass needs three values to start from and takes them from the end of the
    // forward result. With E of 3 or more they all lie in the trailing margin, so no stored sample
    // is one of these seeds.
    for (int i = N - 3; i < N; ++i)
        y[size_t(i)] = w[size_t(i)];
    for (int i = N - 4; i >= E; --i)
        y[size_t(i)] = step(w[size_t(i)], y[size_t(i + 1)], y[size_t(i + 2)], y[size_t(i + 3)]);
    // Samples are overwritten once both passes are finished. The margins are dropped, and y below
    // E is never computed or read.
    for (int i = 0; i < n; ++i)
        *samples[size_t(i)] = storeRounded<T>(y[size_t(E + i)]);
}

// The order is part of the result: each row is rounded back to T before the columns read it, so
// integer images lose fractions between the two directions. Channels sit next to each other in a
// pixel, hence the + c, and are filtered independently.
template <class T, class W>
void referenceRecursive(Image<T>& image, double sigma, bool repeat, bool singleConstants, bool divide) {
    const Rect b = image.bounds();
    for (int c = 0; c < image.format.totalChannels; ++c) {
        std::vector<T*> line;
        for (int y = b.top; y < b.bottom; ++y) {
            line.clear();
            for (int x = b.left; x < b.right; ++x)
                line.push_back(image.pixelPtr(x, y) + c);
            referenceLine<T, W>(line, sigma, repeat, singleConstants, divide);
        }
        for (int x = b.left; x < b.right; ++x) {
            line.clear();
            for (int y = b.top; y < b.bottom; ++y)
                line.push_back(image.pixelPtr(x, y) + c);
            referenceLine<T, W>(line, sigma, repeat, singleConstants, divide);
        }
    }
}

// ---- the six kinds behind one interface ----

struct Kind {
    std::string name;
    // Runs the blur under test on a fresh random image and the reference on a copy; returns the
    // largest difference in sample units.
    std::function<double(double sigma, bool repeat, int partCount, const Rect& rect)> compareWithReference;
};

template <class T, class W, class I, class Blur>
double compareKind(Blur blur, bool singleConstants, bool divide, double sigma, bool repeat, int partCount,
                   const Rect& rect, I* proto) {
    std::unique_ptr<I> a, b;
    if constexpr (std::is_base_of_v<SingleChannelImage<T>, I>) {
        (void)proto;
        a = std::make_unique<I>(rect);
        b = std::make_unique<I>(rect);
    } else {
        a = std::make_unique<I>(proto->format, rect);
        b = std::make_unique<I>(proto->format, rect);
    }
    fillRandom<T>(*a, 7);
    // Both images must start from the same samples, and the copy has to be taken before the blur
    // changes the first one in place.
    copySamples<T>(*a, *b);
    DummyAbortTester never;
    EXPECT_EQ(blur(*a, sigma, never, repeat, nullptr, 0.0, 1.0, partCount), kResultDone);
    referenceRecursive<T, W>(*b, sigma, repeat, singleConstants, divide);
    const auto sa = samplesOf<T>(*a), sb = samplesOf<T>(*b);
    double worst = 0.0;
    for (size_t i = 0; i < sa.size(); ++i)
        worst = std::max(worst, std::abs(double(sa[i]) - double(sb[i])));
    return worst;
}

std::vector<Kind> kinds() {
    // These 1 x 1 images lend out their format and nothing else. They are static because the
    // returned lambdas use their addresses after kinds() has returned, and a static needs no
    // capture.
    static Image<uchar> rgba8(PixelFormat::rgb(true), Rect(0, 0, 1, 1));
    static Image<ushort> rgb16(PixelFormat::rgb(false), Rect(0, 0, 1, 1));
    return {
        {"8",
         [](double s, bool r, int p, const Rect& rect) {
             // The one-channel kinds use the single-precision constants and the reciprocal, the
             // image kinds double constants and a true division. These flags must follow the
             // implementation, or the exact comparison fails in the last bits.
             return compareKind<uchar, float, SingleChannelImage<uchar>>(recursiveGaussianBlur8, true, false,
                                                                         s, r, p, rect, nullptr);
         }},
        {"16",
         [](double s, bool r, int p, const Rect& rect) {
             return compareKind<ushort, float, SingleChannelImage<ushort>>(recursiveGaussianBlur16, true,
                                                                           false, s, r, p, rect, nullptr);
         }},
        {"Float",
         [](double s, bool r, int p, const Rect& rect) {
             return compareKind<float, float, SingleChannelImage<float>>(recursiveGaussianBlurFloat, true,
                                                                         false, s, r, p, rect, nullptr);
         }},
        {"Double",
         [](double s, bool r, int p, const Rect& rect) {
             return compareKind<double, double, SingleChannelImage<double>>(recursiveGaussianBlurDouble, true,
                                                                            false, s, r, p, rect, nullptr);
         }},
        {"Image8",
         [](double s, bool r, int p, const Rect& rect) {
             return compareKind<uchar, double, Image<uchar>>(recursiveGaussianBlurImage8, false, true, s, r,
                                                             p, rect, &rgba8);
         }},
        {"Image16",
         [](double s, bool r, int p, const Rect& rect) {
             return compareKind<ushort, double, Image<ushort>>(recursiveGaussianBlurImage16, false, true, s,
                                                               r, p, rect, &rgb16);
         }},
    };
}

TEST(RecursiveGaussianBlur, CoefficientsMatchPublishedValues) {
    struct Case {
        double sigma;
        double q, b0, b1, b2, b3, B;
    } cases[] = {
        {1.0, 0.426966, 2.915015, 1.662830, -0.358930, 0.032863, 0.541422},
        {2.5, 1.504475, NAN, NAN, NAN, NAN, 0.159011},
        {5.0, 3.972250, NAN, NAN, NAN, NAN, 0.026183},
    };
    for (const Case& c : cases) {
        const auto d = recursiveGaussianCoefficients<double>(c.sigma, false);
        const auto f = recursiveGaussianCoefficients<float>(c.sigma, true);
        // B equals 1 - (b1 + b2 + b3) / b0. For sigma 1 that is 1 - 1.336763 / 2.915015 =
        // 0.541422. Because the weights sum to one, a constant line passes through the filter
        // unchanged.
        const double expected[] = {c.q, c.b0, c.b1, c.b2, c.b3, c.B};
        const double gotD[] = {d.q, d.b0, d.b1, d.b2, d.b3, d.B};
        const double gotF[] = {f.q, f.b0, f.b1, f.b2, f.b3, f.B};
        for (int i = 0; i < 6; ++i) {
            // NAN marks a constant that the table leaves out. For sigma 2.5 and 5 just q and B are
            // compared.
            if (std::isnan(expected[i]))
                continue;
            EXPECT_NEAR(gotD[i], expected[i], 1e-6) << "sigma " << c.sigma << " field " << i;
            EXPECT_NEAR(gotF[i], expected[i], 1e-5) << "sigma " << c.sigma << " field " << i;
        }
    }
    // q drops at 2.5, where the formula changes.
    EXPECT_NEAR(recursiveGaussianCoefficients<double>(2.4999, false).q, 1.598, 1e-3);
    EXPECT_LT(recursiveGaussianCoefficients<double>(2.5, false).q,
              recursiveGaussianCoefficients<double>(2.4999, false).q);
    // The one-channel double kind computes with the single-precision constants widened.
    const auto w = recursiveGaussianCoefficients<double>(3.0, true);
    // The cube is formed first and then multiplied, in the same grouping as the exact comparison
    // expects. Another grouping could round differently.
    const double q = w.q;
    EXPECT_EQ(w.b3, double(0.422205f) * (q * q * q));
}

TEST(RecursiveGaussianBlur, Margins) {
    struct Case {
        double sigma;
        int plain, repeated;
    } cases[] = {{0.5, 3, 10}, {1.0, 3, 10}, {2.0, 6, 12}, {2.4, 7, 14}, {5.0, 15, 30}, {50.0, 150, 300}};
    // The plain margin is three sigma with the fraction dropped, but at least 3: 2.4 gives 7, 0.5
    // gives 3. With repeated edges it is twice as wide and at least 10: 2.4 gives 14, 1.0 gives
    // 10.
    for (const Case& c : cases) {
        EXPECT_EQ(recursiveGaussianMargin(c.sigma, false), c.plain) << c.sigma;
        EXPECT_EQ(recursiveGaussianMargin(c.sigma, true), c.repeated) << c.sigma;
    }
    // A margin no line can hold is an allocation failure, before any pixel changes.
    EXPECT_THROW(recursiveGaussianMargin(1e12, true), std::bad_alloc);
    SingleChannelImage<float> f(Rect(0, 0, 8, 8));
    f.fill(0.5f);
    DummyAbortTester never;
    EXPECT_THROW(recursiveGaussianBlurFloat(f, 1e12, never, true, nullptr, 0, 1), std::bad_alloc);
    // The exception must come before the image is touched, so a caller that catches it still has
    // the original samples.
    for (float v : samplesOf<float>(f))
        EXPECT_EQ(v, 0.5f);
}

// The blocked, vectorised and parallel line loops compute every line exactly as the plain
// one-line-at-a-time reference does, whatever the split into parts.
TEST(RecursiveGaussianBlur, EveryKindMatchesLineByLineReference) {
    // 2.4999 and 2.5 lie on either side of the formula change, and 0.5 is the smallest sigma that
    // takes the recursive path. The 4 x 4 Rect is the smallest that path filters; the 7 x 83 one
    // gives short rows and long columns.
    const double sigmas[] = {0.5, 1.0, 2.4999, 2.5, 7.0, 30.0};
    const Rect rects[] = {Rect(3, -2, 40, 21), Rect(0, 0, 4, 4), Rect(-5, 7, 2, 90)};
    for (simd::CpuLevel level : test::cpuLevels())
    for (const Kind& kind : kinds())
        for (double sigma : sigmas)
            for (bool repeat : {false, true})
                for (int parts : {1, 3, 0})
                    for (const Rect& r : rects)
                    {
                        // The cap has to stay alive while the comparison runs, so it is declared
                        // in the same scope.
                        const simd::CpuLevelCap cap(level);
                        EXPECT_EQ(kind.compareWithReference(sigma, repeat, parts, r), 0.0)
                            << simd::levelName(level) << ", " << kind.name << " sigma " << sigma << " repeat " << repeat << " parts " << parts
                            << " rect " << r.width() << "x" << r.height();
                    }
}

// Against a true Gaussian: a direct convolution with clamped edges.
TEST(RecursiveGaussianBlur, ApproximatesDirectGaussianConvolution) {
    const Rect rect(0, 0, 61, 47);
    for (double sigma : {2.0, 4.0, 9.0}) {
        SingleChannelImage<double> image(rect);
        fillRandom<double>(image, 3);
        SingleChannelImage<double> expected(rect);
        // Five sigma is far enough for the cut-off tail not to matter: the weight there is
        // exp(-12.5), about 4e-6 of the centre.
        const int r = int(std::ceil(5 * sigma));
        std::vector<double> k(size_t(2 * r + 1));
        double sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
        // Dividing by the sum makes the weights add up to one. The kernel would otherwise change
        // the overall brightness and the comparison would measure that instead of the shape.
        for (double& v : k)
            v /= sum;
        // Rows go into a separate image because each output still needs its unblurred neighbours.
        // The column pass then reads tmp, not the source.
        SingleChannelImage<double> tmp(rect);
        for (int y = 0; y < rect.bottom; ++y)
            for (int x = 0; x < rect.right; ++x) {
                double s = 0;
                for (int i = -r; i <= r; ++i)
                    s += k[size_t(i + r)] * image.at(std::clamp(x + i, 0, rect.right - 1), y);
                tmp.at(x, y) = s;
            }
        for (int y = 0; y < rect.bottom; ++y)
            for (int x = 0; x < rect.right; ++x) {
                double s = 0;
                for (int i = -r; i <= r; ++i)
                    s += k[size_t(i + r)] * tmp.at(x, std::clamp(y + i, 0, rect.bottom - 1));
                expected.at(x, y) = s;
            }
        DummyAbortTester never;
        // Repeated edges must be switched on here, since the convolution above clamps its
        // coordinates to the border pixels. With zero edges the two would disagree along the
        // borders.
        ASSERT_EQ(recursiveGaussianBlurDouble(image, sigma, never, true, nullptr, 0, 1), kResultDone);
        double worst = 0;
        for (int y = 0; y < rect.bottom; ++y)
            for (int x = 0; x < rect.right; ++x)
                worst = std::max(worst, std::abs(image.at(x, y) - expected.at(x, y)));
        EXPECT_LT(worst, 0.02) << sigma; // the recursive filter is an approximation
    }
}

TEST(RecursiveGaussianBlur, ConstantImageStaysConstantWithRepeatedEdges) {
    const Rect rect(10, 20, 83, 61);
    DummyAbortTester never;
    // 0.3 runs the direct path and the other three the recursive one, so both have to keep a flat
    // image flat. Integer samples must match exactly, because rounding on store absorbs the small
    // errors of the arithmetic.
    for (double sigma : {0.3, 0.5, 3.0, 40.0}) {
        Image<uchar> rgb(PixelFormat::rgb(true), rect);
        rgb.fillRect(200, rect);
        ASSERT_EQ(recursiveGaussianBlurImage8(rgb, sigma, never, true, nullptr, 0, 1), kResultDone);
        for (uchar v : samplesOf<uchar>(rgb))
            ASSERT_EQ(v, 200) << sigma;

        Image<ushort> rgb16(PixelFormat::rgb(false), rect);
        rgb16.fillRect(32768, rect);
        ASSERT_EQ(recursiveGaussianBlurImage16(rgb16, sigma, never, true, nullptr, 0, 1), kResultDone);
        for (ushort v : samplesOf<ushort>(rgb16))
            ASSERT_EQ(v, 32768) << sigma;

        SingleChannelImage<uchar> m8(rect);
        m8.fill(77);
        ASSERT_EQ(recursiveGaussianBlur8(m8, sigma, never, true, nullptr, 0, 1), kResultDone);
        for (uchar v : samplesOf<uchar>(m8))
            ASSERT_EQ(v, 77) << sigma;

        SingleChannelImage<float> f(rect);
        f.fill(0.75f);
        ASSERT_EQ(recursiveGaussianBlurFloat(f, sigma, never, true, nullptr, 0, 1), kResultDone);
        for (float v : samplesOf<float>(f))
            ASSERT_NEAR(v, 0.75f, 1e-3) << sigma; // single precision at large sigma
    }
    // Without repeated edges the outside is zero: the border darkens, the middle does not.
    SingleChannelImage<float> f(Rect(0, 0, 200, 200));
    f.fill(1.0f);
    ASSERT_EQ(recursiveGaussianBlurFloat(f, 3.0, never, false, nullptr, 0, 1), kResultDone);
    // At the middle of a side about half of the Gaussian falls on the zero outside, and at a
    // corner about three quarters, so the corner must be darker still. The centre is 100 pixels,
    // or 33 sigma, from the borders.
    EXPECT_LT(f.at(0, 100), 0.7f);
    EXPECT_LT(f.at(0, 0), f.at(0, 100));
    EXPECT_NEAR(f.at(100, 100), 1.0f, 1e-4f);
}

TEST(RecursiveGaussianBlur, NothingToDo) {
    struct Case {
        double sigma;
        Rect rect;
    } cases[] = {
        {0.0, Rect(0, 0, 9, 9)},  {-2.0, Rect(0, 0, 9, 9)},  {0.009, Rect(0, 0, 9, 9)},
        {0.5, Rect(0, 0, 3, 3)},  {5.0, Rect(0, 0, 300, 3)}, {5.0, Rect(0, 0, 3, 300)},
        {5.0, Rect(4, 4, 4, 40)}, {0.3, Rect(4, 4, 40, 4)},  {NAN, Rect(0, 0, 9, 9)},
    };
    // Sigmas of zero, below zero, very small or NaN change nothing, and neither does an empty
    // Rect. From 0.5 upward, a side of 3 pixels or fewer is enough to skip the blur, however long
    // the other side is.
    for (const Case& c : cases) {
        SingleChannelImage<uchar> image(c.rect);
        fillRandom<uchar>(image, 11);
        const auto before = samplesOf<uchar>(image);
        CountingAbortTester tester;
        RecordingSink sink;
        EXPECT_EQ(recursiveGaussianBlur8(image, c.sigma, tester, true, &sink, 0, 1), kResultDone);
        EXPECT_EQ(samplesOf<uchar>(image), before) << c.sigma;
        // NAN < 0.5 is false, so the NaN case goes on to the checks below and must neither poll
        // nor report progress. So must the empty Rect with sigma 0.3.
        if (c.sigma < 0.5 && !c.rect.isEmpty())
            continue; // the direct path polls and reports
        EXPECT_EQ(tester.calls(), 0) << c.sigma;
        EXPECT_TRUE(sink.values.empty()) << c.sigma;
    }
    // A 3 × 3 image is blurred by the direct path just below 0.5.
    SingleChannelImage<uchar> small(Rect(0, 0, 3, 3));
    // A single bright pixel shows that the blur really ran: the centre has to lose some of its
    // value and a direct neighbour has to gain some.
    small.fill(0);
    small.at(1, 1) = 255;
    DummyAbortTester never;
    EXPECT_EQ(recursiveGaussianBlur8(small, 0.49, never, false, nullptr, 0, 1), kResultDone);
    EXPECT_LT(small.at(1, 1), 255);
    EXPECT_GT(small.at(0, 1), 0);
}

TEST(RecursiveGaussianBlur, SixteenBitResultsClampToFullScale) {
    DummyAbortTester never;
    // 16-bit results never exceed the full scale 32768.
    Image<ushort> image(PixelFormat::rgb(false), Rect(0, 0, 30, 30));
    // The input is above the 16-bit full scale on purpose. A blur keeps a constant as it is, so
    // the 32768 can come from nothing but the clamp on storing.
    image.fillRect(65535, image.bounds());
    ASSERT_EQ(recursiveGaussianBlurImage16(image, 2.0, never, true, nullptr, 0, 1), kResultDone);
    for (ushort v : samplesOf<ushort>(image))
        ASSERT_EQ(v, 32768);
}

TEST(RecursiveGaussianBlur, ProgressRisesThroughItsInterval) {
    DummyAbortTester never;
    for (int parts : {1, 4}) {
        RecordingSink sink;
        Image<uchar> image(PixelFormat::rgb(false), Rect(0, 0, 120, 90));
        fillRandom<uchar>(image, 5);
        ASSERT_EQ(recursiveGaussianBlurImage8(image, 3.0, never, true, &sink, 0.2, 0.6, parts), kResultDone);
        ASSERT_FALSE(sink.values.empty());
        // The first report is exactly the start of the interval, 0.2. The last lies beyond the
        // midpoint 0.4 but short of 0.6, so the end of the interval is not reported by the blur.
        // Splitting into 4 parts must not make values arrive out of order.
        EXPECT_EQ(sink.values.front(), 0.2);
        EXPECT_TRUE(std::is_sorted(sink.values.begin(), sink.values.end()));
        EXPECT_LT(sink.values.back(), 0.6);
        EXPECT_GT(sink.values.back(), 0.4); // the columns fill the second half
    }
}

TEST(RecursiveGaussianBlur, AbortBeforeTheCall) {
    SingleChannelImage<float> image(Rect(0, 0, 50, 40));
    fillRandom<float>(image, 9);
    const auto before = samplesOf<float>(image);
    CountingAbortTester aborted(0);
    RecordingSink sink;
    EXPECT_THROW(recursiveGaussianBlurFloat(image, 4.0, aborted, true, &sink, 0.25, 0.5),
                 RenderAbortException);
    EXPECT_EQ(samplesOf<float>(image), before);
    // One value in the sink shows the order of events: the start of the interval is reported, then
    // the abort is noticed, before any pixel is written.
    ASSERT_EQ(sink.values.size(), 1u);
    EXPECT_EQ(sink.values[0], 0.25);

    // The direct path answers 1 instead, unchanged and without progress.
    RecordingSink directSink;
    CountingAbortTester abortedToo(0);
    // The image can be used again because the aborted call above left it as it was, so the old
    // snapshot still applies.
    EXPECT_EQ(recursiveGaussianBlurFloat(image, 0.3, abortedToo, true, &directSink, 0.25, 0.5),
              kResultAborted);
    EXPECT_EQ(samplesOf<float>(image), before);
    EXPECT_TRUE(directSink.values.empty());
}

TEST(RecursiveGaussianBlur, AbortDuringTheBlur) {
    for (int parts : {1, 4}) {
        // The images are large enough for even 40 polls to run out before the blur is done.
        // Nothing is checked about the samples afterwards, so a caller should not count on them
        // once a blur has stopped midway.
        for (long long allowed : {1LL, 5LL, 40LL}) {
            Image<ushort> image(PixelFormat::rgb(true), Rect(0, 0, 300, 200));
            fillRandom<ushort>(image, 1);
            CountingAbortTester tester(allowed);
            EXPECT_THROW(recursiveGaussianBlurImage16(image, 6.0, tester, false, nullptr, 0, 1, parts),
                         RenderAbortException);
            SingleChannelImage<uchar> mask(Rect(0, 0, 300, 200));
            fillRandom<uchar>(mask, 1);
            CountingAbortTester direct(allowed);
            EXPECT_EQ(recursiveGaussianBlur8(mask, 0.4, direct, false, nullptr, 0, 1, parts), kResultAborted);
        }
    }
}

} // namespace
} // namespace lustrane
