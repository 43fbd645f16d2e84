/*
 * Compares the Squint effect with a gradient picture computed here from plain formulas, and checks
 * the rectangles it asks for. expectedGrayOf is the reference: it takes the channel the effect
 * reads, already multiplied by alpha, and returns the gray each pixel should have. Tests on RGB
 * pictures go through the full render, while runTasks drives the two tasks directly so that CMYK
 * and gray images can be used. In both cases the field has to be made before anything is drawn
 * from it. The remaining tests cover seeds, margins, black results and the effect of brightness.
 */
#include "EffectRenderTestSupport.h"
#include "effects/squint/SquintFilter.h"
#include "effects/squint/SquintRenderStageTask.h"
#include "effects/squint/SquintSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "image/blur/ResamplingGaussian.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Both sides are odd and differ, so swapped axes or an even split into parts would not go
// unnoticed.
const Rect kSquintBounds(0, 0, 37, 29);

QString squintFixedSize(double pixels) {
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

// No blur and no margin: the picture is the normalised gradient of the channel itself.
ParameterMap squintUnblurred() {
    // A radius of 0 takes the blur away, which lets the tests predict every sample exactly.
    ParameterMap p = test::effectDefaults<SquintFilter>();
    p.insert(SquintFilter::kGhostRadius, squintFixedSize(0));
    p.insert(SquintFilter::kDrawStreaks, false);
    return p;
}

// The caller must name the type the buffer really holds, as the bytes are reinterpreted without a
// check.
template <class T> T squintSampleAt(const VTImageBuffer& b, int x, int y, int c) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[c];
}

// The expected gray of every pixel of bounds from the channel's samples (row-major), straight
// from the formulas: channel × gain, central differences inside the outer ring, divided by the
// largest magnitude, at least one level.
// The channel as fractions of full scale, premultiplied by the alpha where there is one.
std::vector<int> expectedGrayOf(const std::vector<float>& fractions, const Rect& bounds, float gain,
                                float full) {
    const int w = bounds.width(), h = bounds.height();
    const std::vector<float>& channel = fractions;
    // The gradients start at zero and the loops below leave out the outer ring, so the border
    // pixels of the expected picture are always black.
    std::vector<float> c(channel.size()), g(channel.size(), 0.0f);
    for (std::size_t i = 0; i < channel.size(); ++i)
        c[i] = channel[i] * gain;
    // Any magnitude is at least 0, so -1 is replaced by the first inner pixel. It remains only if
    // the picture has no inner pixel, and the divisor below then falls back to one level.
    float largest = -1.0f;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            // The central difference spans two pixels, hence the half. Neighbours 10 levels apart
            // at gain 4 give 4 * 10 / 255 * 0.5, about 0.078.
            const float gx = (c[y * w + x + 1] - c[y * w + x - 1]) * 0.5f;
            const float gy = (c[(y + 1) * w + x] - c[(y - 1) * w + x]) * 0.5f;
            g[y * w + x] = std::sqrt(gx * gx + gy * gy);
            largest = std::max(largest, g[y * w + x]);
        }
    // For a flat picture largest is 0, and the lower limit of 1 / full avoids dividing by zero, so
    // the result is black. Above that limit the strongest gradient always maps to full.
    const float divisor = std::max(1.0f / full, largest);
    std::vector<int> out(channel.size());
    // Adding 0.5 before the floor rounds to the nearest level. At full 255, half the largest
    // magnitude gives 127.5 + 0.5 = 128.
    for (std::size_t i = 0; i < g.size(); ++i)
        out[i] =
            std::clamp(static_cast<int>(std::floor(g[i] * full / divisor + 0.5f)), 0, static_cast<int>(full));
    return out;
}

template <class T>
std::vector<int> expectedGray(const std::vector<T>& channel, const Rect& bounds, float gain) {
    const float full = SampleTraits<T>::full;
    std::vector<float> fractions;
    for (T v : channel)
        fractions.push_back(static_cast<float>(v) / full);
    return expectedGrayOf(fractions, bounds, gain, full);
}

// The effect's own seed is filled from the seed common to the effects. When the map has no common
// seed, both keys still exist afterwards, and the own one holds an invalid value and not 0.
TEST(SquintFilter, FixUpCopiesTheCommonSeed) {
    const SquintFilter filter;
    ParameterMap p;
    p.insert(keys::RandomSeed, 7);
    filter.fixUpParameters(p, QString());
    EXPECT_EQ(p.value(SquintFilter::kSeed).toInt(), 7);

    ParameterMap none;
    filter.fixUpParameters(none, QString());
    // Presence is asserted first because value() on a missing key would also return an invalid
    // QVariant, and the last check could not tell the two apart.
    ASSERT_TRUE(none.contains(SquintFilter::kSeed));
    ASSERT_TRUE(none.contains(keys::RandomSeed));
    EXPECT_FALSE(none.value(SquintFilter::kSeed).isValid());
}

TEST(SquintFilter, OutputGrowsByTheBlurAndTheStreaks) {
    const SquintFilter filter;
    // The sizes are percentages of a share of this diagonal: 0.05 * 500 = 25 for the radius and
    // 0.2 * 500 = 100 for the streaks. The input rectangle plays no part in them.
    const Rect whole(0, 0, 300, 400); // diagonal 500
    struct Case {
        const char* name;
        QVariant radius;
        QVariant streaks;
        QVariant length;
        double inverseScale;
        int growth;
    };
    // The blur's growth is rounded up after 2 is added, so 2.5 gives 5 and 12.5, which is 50 % of
    // 25, gives 15. At a reduced scale the sum of both is divided and rounded up again: 11 / 2
    // gives 6 and 11 / 4 gives 3.
    const Case cases[] = {
        {"defaults: 10 % of 0.05 × 500 is 2.5, + 2; 6 % of 0.2 × 500 is 6", "10 1179869540", true,
         "6 1179869540", 1.0, 5 + 6},
        {"streaks off", "10 1179869540", false, "6 1179869540", 1.0, 5},
        {"radius 0 still grows by 2", "0 1179869540", false, "6 1179869540", 1.0, 2},
        {"fixed radius 3.5", squintFixedSize(3.5), false, "6 1179869540", 1.0, 6},
        // A reduced render frames the full-size box scaled down, so its preview shows the same box.
        {"half size: the full-size 5, halved and rounded up", "10 1179869540", false, "6 1179869540", 2.0, 3},
        {"half size, streaks too: 11 halved", "10 1179869540", true, "6 1179869540", 2.0, 6},
        {"a quarter, streaks too: 11 over 4", "10 1179869540", true, "6 1179869540", 4.0, 3},
        {"unparsable radius reads 50 %", "x", false, "6 1179869540", 1.0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap p = test::effectDefaults<SquintFilter>();
        p.insert(SquintFilter::kGhostRadius, c.radius);
        p.insert(SquintFilter::kDrawStreaks, c.streaks);
        p.insert(SquintFilter::kStreakLength, c.length);
        // Only 30 by 30 pixels and away from the origin, so a growth taken from the input's own
        // size or a lost offset would fail.
        const Rect in(10, 20, 40, 50);
        EXPECT_EQ(filter.outputRectForInput(in, whole, c.inverseScale, p), in.inflated(c.growth));
    }
}

// The margin of a small selection covers the blur it gets: the blur and both rectangles use the
// same sigma, which no longer depends on the selection.
TEST(SquintFilter, MarginsFollowTheBlursSigmaNotTheSelection) {
    const Rect whole(0, 0, 3000, 4000);
    const ParameterMap p = test::effectDefaults<SquintFilter>();
    const SquintSettings s = SquintSettings::read(p, whole, 1.0);
    // The diagonal of 3000 by 4000 is 5000, and 10 % of 0.05 * 5000 is 25. The streaks in the same
    // way get 6 % of 0.2 * 5000 = 60.
    EXPECT_FLOAT_EQ(s.sigma, 25.0f);
    // The stage needs the larger of the two margins, while the output rectangle below adds both,
    // 27 + 60 = 87.
    EXPECT_EQ(s.stageMargin, std::max(resamplingGaussianMargin(25.0f), 60));
    const SquintFilter filter;
    // The diagonal of this selection is only about 14 pixels. Sizes derived from it would give a
    // far smaller growth than 87.
    const Rect small(100, 100, 110, 110);
    EXPECT_EQ(filter.outputRectForInput(small, whole, 1.0, p), small.inflated(27 + 60));
}

// Runs with three and four channels. Only the second channel is shaped specially, and all three
// colour channels of the result have to show its gradient.
TEST(SquintRender, UnblurredIsTheNormalisedGradientOfTheSecondChannel) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr in = test::rampPicture<uchar>(kSquintBounds, channels);
        // A bump in the green channel only, so that the gradient is not flat.
        for (int y = 10; y < 16; ++y)
            for (int x = 12; x < 20; ++x)
                reinterpret_cast<uchar*>(in->pixelAddress(x, y))[1] = 250;
        const BufferPtr out = test::renderEffect<uchar>(test::umbrella(), in, true, squintUnblurred());
        // With alpha the green is taken premultiplied, and the picture is opaque.
        std::vector<float> green;
        for (int y = 0; y < kSquintBounds.height(); ++y)
            for (int x = 0; x < kSquintBounds.width(); ++x)
                green.push_back(squintSampleAt<uchar>(*in, x, y, 1) / 255.0f *
                                (channels == 4 ? squintSampleAt<uchar>(*in, x, y, 3) / 255.0f : 1.0f));
        // The gain of 4 scales the gradients and the largest one alike, so it cancels out unless
        // the largest stays below one level.
        const std::vector<int> expected = expectedGrayOf(green, kSquintBounds, 4.0f, 255.0f);
        int wrong = 0;
        for (int y = 0; y < kSquintBounds.height(); ++y)
            for (int x = 0; x < kSquintBounds.width(); ++x) {
                // Each colour channel is compared with the same expected gray, and wrong counts
                // samples, so a single pixel can add up to three here.
                for (int c = 0; c < 3; ++c)
                    wrong += squintSampleAt<uchar>(*out, x, y, c) != expected[y * kSquintBounds.width() + x];
                // The result must be opaque whatever alpha the input had.
                if (channels == 4)
                    wrong += squintSampleAt<uchar>(*out, x, y, 3) != 255;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Black and opaque.
template <class T> void expectBlack(const VTImageBuffer& out) {
    // Reads the alpha at index 3, so the picture passed in must have four channels. Failures are
    // counted and reported once instead of for every sample.
    int wrong = 0;
    for (int y = out.bounds.top; y < out.bounds.bottom; ++y)
        for (int x = out.bounds.left; x < out.bounds.right; ++x) {
            for (int c = 0; c < 3; ++c)
                wrong += squintSampleAt<T>(out, x, y, c) != 0;
            wrong += squintSampleAt<T>(out, x, y, 3) != SampleTraits<T>::full;
        }
    EXPECT_EQ(wrong, 0);
}

template <class T> void expectBlackCases() {
    // Every sample, the alpha included, gets a third of full scale. The premultiplied channel is
    // then constant, and its gradient is zero in spite of the default blur and streaks.
    auto uniform = std::make_shared<VTImageBuffer>(kSquintBounds, static_cast<int>(sizeof(T)), 4);
    for (int y = 0; y < kSquintBounds.height(); ++y)
        for (int x = 0; x < kSquintBounds.width(); ++x)
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<T*>(uniform->pixelAddress(x, y))[c] =
                    static_cast<T>(SampleTraits<T>::full / 3);
    {
        SCOPED_TRACE("uniform picture");
        expectBlack<T>(
            *test::renderEffect<T>(test::umbrella(), uniform, true, test::effectDefaults<SquintFilter>()));
    }
    // Zero and a word that holds no number must both act as no gain at all. The ramp, which
    // otherwise gives a visible picture, then comes out black.
    for (const QVariant& brightness : {QVariant(0), QVariant(QStringLiteral("bright"))}) {
        SCOPED_TRACE(brightness.toString().toStdString());
        ParameterMap p = test::effectDefaults<SquintFilter>();
        p.insert(SquintFilter::kStreakBrightness, brightness);
        const BufferPtr ramp = test::rampPicture<T>(kSquintBounds, 4);
        expectBlack<T>(*test::renderEffect<T>(test::umbrella(), ramp, true, p));
    }
}

TEST(SquintRender, UniformPictureOrNoBrightnessGivesBlack) {
    expectBlackCases<uchar>();
    expectBlackCases<ushort>();
}

// Samples that differ between two renders of one size, and the largest difference.
template <class T> std::pair<int, int> squintDifferences(const VTImageBuffer& a, const VTImageBuffer& b) {
    // The samples are promoted to int before the subtraction, so the difference of two unsigned
    // values cannot wrap. The loops follow the bounds and channels of the first picture, and the
    // second must have the same.
    int count = 0, largest = 0;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (int x = a.bounds.left; x < a.bounds.right; ++x)
            for (int c = 0; c < a.channels; ++c) {
                const int d = std::abs(squintSampleAt<T>(a, x, y, c) - squintSampleAt<T>(b, x, y, c));
                count += d != 0;
                largest = std::max(largest, d);
            }
    return {count, largest};
}

// The brightness is a gain ahead of the normalisation: any brightness but 0 gives the same
// picture, up to rounding in the last level, and the sign does not count.
template <class T> void expectAnyBrightnessGivesTheSamePicture() {
    const BufferPtr in = test::rampPicture<T>(kSquintBounds, 4);
    ParameterMap p = test::effectDefaults<SquintFilter>();
    const BufferPtr base = test::renderEffect<T>(test::umbrella(), in, true, p);
    // Shows that the effect did something, since an effect that handed back its input would also
    // give equal pictures for every brightness.
    EXPECT_FALSE(test::sameSamples(*base, *in));
    // The values include a negative one and one far above 100, so neither the sign nor a large
    // gain may alter the normalised picture.
    for (int brightness : {86, -40, 20, 100, 1000}) {
        SCOPED_TRACE(brightness);
        p.insert(SquintFilter::kStreakBrightness, brightness);
        const auto [count, largest] =
            squintDifferences<T>(*base, *test::renderEffect<T>(test::umbrella(), in, true, p));
        EXPECT_LE(largest, 1);
        // The picture has 37 * 29 = 1073 pixels, so at most 10 samples of its 4292 may be off,
        // each by a single level as the line above demands.
        EXPECT_LE(count * 100, kSquintBounds.width() * kSquintBounds.height());
    }
    // No rounding is allowed for here: -40 has to match the default picture sample for sample.
    p.insert(SquintFilter::kStreakBrightness, -40);
    EXPECT_TRUE(test::sameSamples(*base, *test::renderEffect<T>(test::umbrella(), in, true, p)));
}

TEST(SquintRender, AnyBrightnessGivesTheSamePicture) {
    expectAnyBrightnessGivesTheSamePicture<uchar>();
    expectAnyBrightnessGivesTheSamePicture<ushort>();
}

// A context over an image of any mode, with the two tasks run by hand: the field once, then
// the render over the whole output.
template <class T> std::shared_ptr<Image<T>> runTasks(const Image<T>& input, const ParameterMap& p) {
    // The tasks take everything from this context, which must be filled before they run. It keeps
    // the address of the parameter map, so the caller's map has to live until the call returns.
    RenderContext<T> context;
    context.parameters = &p;
    context.wholeImageBounds = input.bounds();
    // The context shares ownership of its input, while the caller passes only a const reference,
    // so the samples are copied into an image of the context's own.
    context.input = std::make_shared<Image<T>>(input.format, input.bounds());
    context.input->copyOverlapFrom(input);
    context.output = std::make_shared<Image<T>>(input.format, input.bounds());
    // The field task goes first because the render task reads what it leaves in the context.
    SquintFieldTask<T>(nullptr, &context).run();
    SquintRenderStageTask<T>(nullptr, &context, input.bounds()).run();
    return context.output;
}

TEST(SquintRender, CmykTakesTheSecondInkAndGrayItsOnlyChannel) {
    struct Case {
        const char* name;
        PixelFormat format;
        int channel;
    };
    // The last number is the index of the channel whose gradient is expected: 1 for CMYK and 0 for
    // both gray formats.
    const Case cases[] = {
        {"CMYK", PixelFormat::make(PixelFormat::kModeCMYK, 4, false), 1},
        {"gray", PixelFormat::make(PixelFormat::kModeGray, 1, false), 0},
        {"gray with alpha", PixelFormat::make(PixelFormat::kModeGray, 1, true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image<uchar> input(c.format, kSquintBounds);
        std::vector<float> read;
        for (int y = 0; y < kSquintBounds.height(); ++y)
            for (int x = 0; x < kSquintBounds.width(); ++x) {
                uchar* px = input.pixelPtr(x, y);
                // The offset of 90 for each channel keeps the channels apart, and the alpha, where
                // there is one, gets a varying pattern too.
                for (int s = 0; s < c.format.totalChannels; ++s)
                    px[s] = static_cast<uchar>((x * 7 + y * 3 + s * 90) % 256);
                // The source channel is overwritten with a pattern that is quadratic in x and
                // therefore has another gradient than the linear ones. Reading a wrong channel
                // cannot give the expected picture. At x = 15, y = 0 the value is 225 % 200 = 25.
                px[c.channel] = static_cast<uchar>((x * x + y * 11) % 200);
                read.push_back(px[c.channel] / 255.0f *
                               (c.format.hasAlpha ? px[c.format.alphaIndex()] / 255.0f : 1.0f));
            }
        const std::vector<int> expected = expectedGrayOf(read, kSquintBounds, 4.0f, 255.0f);
        const std::shared_ptr<Image<uchar>> out = runTasks(input, squintUnblurred());
        int wrong = 0;
        for (int y = 0; y < kSquintBounds.height(); ++y)
            for (int x = 0; x < kSquintBounds.width(); ++x) {
                const uchar* px = out->pixelPtr(x, y);
                // Every colour channel must carry the gray, which for CMYK means all four inks.
                for (int s = 0; s < c.format.colourChannels; ++s)
                    wrong += px[s] != expected[y * kSquintBounds.width() + x];
                if (c.format.hasAlpha)
                    wrong += px[c.format.alphaIndex()] != 255;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The field is made once per stage input and every task only reads it: parts written one by
// one give the picture of one task over the whole output.
TEST(SquintRender, PartsWriteTheirShareOfOneField) {
    // Makes one reference picture through runTasks, then repeats the same setup by hand so that
    // the render stage can be split while the field is still made once.
    Image<ushort> input(PixelFormat::rgb(true), kSquintBounds);
    for (int y = 0; y < kSquintBounds.height(); ++y)
        for (int x = 0; x < kSquintBounds.width(); ++x)
            for (int s = 0; s < 4; ++s)
                input.pixelPtr(x, y)[s] = static_cast<ushort>((x * 900 + y * y * 40 + s * 3000) % 32768);
    const ParameterMap p = test::effectDefaults<SquintFilter>();
    const std::shared_ptr<Image<ushort>> whole = runTasks(input, p);

    RenderContext<ushort> context;
    context.parameters = &p;
    context.wholeImageBounds = kSquintBounds;
    context.input = std::make_shared<Image<ushort>>(input.format, kSquintBounds);
    context.input->copyOverlapFrom(input);
    context.output = std::make_shared<Image<ushort>>(input.format, kSquintBounds);
    // Run once for the whole input. A field made for each part would be normalised by that part's
    // own largest gradient, and the parts would no longer fit together.
    SquintFieldTask<ushort>(nullptr, &context).run();
    // The parts run one after another into a single output, so an area that none of them covered
    // would differ from the reference.
    for (const Rect& part : kSquintBounds.splitIntoParts(5))
        SquintRenderStageTask<ushort>(nullptr, &context, part).run();
    // The comparison is exact and includes the alpha, because splitting changes only who writes a
    // pixel and not how it is computed.
    int wrong = 0;
    for (int y = 0; y < kSquintBounds.height(); ++y)
        for (int x = 0; x < kSquintBounds.width(); ++x)
            for (int s = 0; s < 4; ++s)
                wrong += context.output->pixelPtr(x, y)[s] != whole->pixelPtr(x, y)[s];
    EXPECT_EQ(wrong, 0);
}

} // namespace
