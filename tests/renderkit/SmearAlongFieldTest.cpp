/*
 * Tests the smear on small scenes whose results can be worked out by hand. Scene holds a seeded
 * random source, a full mask, a field pointing right and a zeroed destination; a test changes what
 * it needs and then calls run, which picks the 8 or 16 bit entry point by the sample type. The
 * expected values follow from one rule: a pixel is averaged with the samples met on a walk along
 * the field and on another against it.
 */
#include "renderkit/smoothing/SmearAlongField.h"

#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lustrane;

namespace {

// Asks for an abort from the first question on, so the smear must stop before it writes a row.
struct SmearAlongFieldAborted final : AbortTester {
    bool isAborted() const override { return true; }
};

template <class T> struct Scene {
    Rect bounds;
    Image<T> source;
    Image<T> destination;
    SingleChannelImage<T> mask;
    SingleChannelImage<Vector2<float>> field;

    Scene(const Rect& r, bool alpha)
        : bounds(r), source(PixelFormat::rgb(alpha), r), destination(PixelFormat::rgb(alpha), r), mask(r),
          field(r) {
        // The fixed seed gives two scenes of the same size and format the same source, which the
        // comparison of parts with the whole relies on.
        RandomGenerator rng(3);
        const int full = SampleTraits<T>::full;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                T* s = source.pixelPtr(x, y);
                for (int c = 0; c < source.format.totalChannels; ++c)
                    s[c] = static_cast<T>(rng.below(full + 1));
                field.at(x, y) = {1.0f, 0.0f};
            }
        mask.fill(static_cast<T>(full));
        // Zeroed so that a pixel the smear skips can be told from one it wrote.
        destination.fillRect(0, r);
    }
    // An empty area stands for the whole bounds. The default abort tester is a temporary, which
    // lives until the call has returned, long enough for the smear to use it.
    VTResult run(const SmearDirection& d, int length, bool wrap = false, const Rect& area = Rect(),
                 const AbortTester& abort = DummyAbortTester()) {
        VTResult result = -1;
        const Rect a = area.isEmpty() ? bounds : area;
        // Both entry points get bounds as the wrap rectangle; it matters just when wrap is set.
        if constexpr (sizeof(T) == 1)
            smearAlongField8(d, result, source, mask, field, destination, a, length, wrap, bounds, abort,
                             nullptr, 0, 1);
        else
            smearAlongField16(d, result, source, mask, field, destination, a, length, wrap, bounds, abort,
                              nullptr, 0, 1);
        return result;
    }
};

} // namespace

TEST(SmearAlongField, HorizontalFieldAveragesTheRowWithinTheBounds) {
    // Half the length is walked each way, but at least one step: 0 and 1 give 1 step, 4 gives 2
    // and 9 gives 4.
    for (int length : {0, 1, 4, 9}) {
        Scene<uchar> s(Rect(10, 5, 40, 9), false);
        ASSERT_EQ(s.run(SmearDirection{}, length), kResultDone);
        const int half = std::max(1, length / 2);
        for (int y = 5; y < 9; ++y)
            for (int x = 10; x < 40; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Integer positions sample exactly; walks stop at the field's edge.
                    int sum = 0, n = 0;
                    // Near an edge the average has fewer members: with length 9 the pixel at x =
                    // 10 averages columns 10 to 14, five samples instead of nine.
                    for (int k = std::max(10, x - half); k <= std::min(39, x + half); ++k, ++n)
                        sum += s.source.pixelPtr(k, y)[c];
                    ASSERT_EQ(s.destination.pixelPtr(x, y)[c], int(double(sum) / n + 0.5))
                        << length << " " << x << "," << y;
                }
    }
}

TEST(SmearAlongField, ContributionStartsAboveHalfMask) {
    struct Case {
        int neighbourMask;
        bool contributes;
    };
    // The mask at a neighbour decides whether it counts, not how much: at 127 it is left out, at
    // 128 it enters the average with the same weight as the pixel itself.
    const Case cases8[] = {{127, false}, {128, true}};
    for (const Case& c : cases8) {
        Scene<uchar> s(Rect(0, 0, 4, 1), false);
        s.mask.at(0, 0) = 0;
        s.mask.at(1, 0) = s.mask.at(3, 0) = static_cast<uchar>(c.neighbourMask);
        // Length 2 is one step each way, so pixel 2 can reach just pixels 1 and 3.
        s.run(SmearDirection{}, 2);
        const uchar* p = s.source.pixelPtr(1, 0);
        const uchar* m = s.source.pixelPtr(2, 0);
        const uchar* q = s.source.pixelPtr(3, 0);
        const int expected = c.contributes ? int((p[0] + m[0] + q[0]) / 3.0 + 0.5) : m[0];
        EXPECT_EQ(s.destination.pixelPtr(2, 0)[0], expected) << c.neighbourMask;
        EXPECT_EQ(s.destination.pixelPtr(0, 0)[0], 0) << "pixels with mask 0 stay untouched";
    }
    // With 16 bit samples full is 32768, so 16384 is exactly half and still too little.
    const Case cases16[] = {{16384, false}, {16385, true}};
    for (const Case& c : cases16) {
        Scene<ushort> s(Rect(0, 0, 3, 1), false);
        s.mask.at(0, 0) = s.mask.at(2, 0) = static_cast<ushort>(c.neighbourMask);
        s.run(SmearDirection{}, 2);
        const ushort* p = s.source.pixelPtr(0, 0);
        const ushort* m = s.source.pixelPtr(1, 0);
        const ushort* q = s.source.pixelPtr(2, 0);
        const int expected = c.contributes ? int((p[1] + m[1] + q[1]) / 3.0 + 0.5) : m[1];
        EXPECT_EQ(s.destination.pixelPtr(1, 0)[1], expected) << c.neighbourMask;
    }
}

TEST(SmearAlongField, SemiTransparentColoursAreNotBrightened) {
    // A lone pixel (both walks leave the field at once) keeps its colour and alpha.
    Scene<uchar> lone(Rect(0, 0, 1, 1), true);
    // The colours are summed times alpha and divided by the alpha sum, here 100 × 128 / 128 = 100.
    // Dividing by anything else would darken or brighten the pixel.
    uchar* p = lone.source.pixelPtr(0, 0);
    p[0] = 100;
    p[1] = 40;
    p[2] = 7;
    p[3] = 128;
    lone.run(SmearDirection{}, 6);
    const uchar* d = lone.destination.pixelPtr(0, 0);
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], 40);
    EXPECT_EQ(d[2], 7);
    EXPECT_EQ(d[3], 128);

    // One colour under varying alpha stays that colour; 16 bits alike.
    Scene<ushort> row(Rect(0, 0, 20, 1), true);
    for (int x = 0; x < 20; ++x) {
        ushort* s = row.source.pixelPtr(x, 0);
        s[0] = 20000;
        s[1] = 300;
        s[2] = 0;
        // Alpha climbs from 1000 to 29500, below full, so neighbours weigh differently in each
        // average.
        s[3] = static_cast<ushort>(1000 + 1500 * x);
    }
    row.run(SmearDirection{}, 10);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(row.destination.pixelPtr(x, 0)[0], 20000);
        // Alpha is taken from the pixel itself and not averaged along the walk.
        EXPECT_EQ(row.destination.pixelPtr(x, 0)[3], row.source.pixelPtr(x, 0)[3]);
    }

    // A fully transparent neighbourhood writes alpha 0 and leaves the colours.
    Scene<uchar> clear(Rect(0, 0, 5, 1), true);
    for (int x = 0; x < 5; ++x)
        clear.source.pixelPtr(x, 0)[3] = 0;
    // 77 makes colours that were left alone differ from colours written as 0.
    clear.destination.fillRect(77, clear.bounds);
    clear.run(SmearDirection{}, 4);
    EXPECT_EQ(clear.destination.pixelPtr(2, 0)[0], 77);
    EXPECT_EQ(clear.destination.pixelPtr(2, 0)[3], 0);
}

TEST(SmearAlongField, ConstantDirectionWrapAbortAndParts) {
    // A zero constant vector samples the pixel itself: a flat image stays flat.
    Scene<uchar> flat(Rect(0, 0, 8, 8), false);
    flat.source.fillRect(90, flat.bounds);
    // Length 8 samples the same pixel four times each way, so with its own value nine equal
    // samples are averaged.
    flat.run(SmearDirection{true, {0.0f, 0.0f}}, 8);
    EXPECT_EQ(flat.destination.pixelPtr(3, 3)[2], 90);

    // With wrap, a walk off the right edge continues from the left.
    Scene<uchar> wrap(Rect(0, 0, 10, 1), false);
    // From x = 9 one step right lands on 10, which folds back to 0; the step left reaches 8.
    wrap.run(SmearDirection{true, {1.0f, 0.0f}}, 2, true);
    const int expected =
        int((wrap.source.pixelPtr(8, 0)[0] + wrap.source.pixelPtr(9, 0)[0] + wrap.source.pixelPtr(0, 0)[0]) /
                3.0 +
            0.5);
    EXPECT_EQ(wrap.destination.pixelPtr(9, 0)[0], expected);

    // Abort before the first row: result 1 and nothing written.
    Scene<uchar> aborted(Rect(0, 0, 4, 4), false);
    EXPECT_EQ(aborted.run(SmearDirection{}, 4, false, Rect(), SmearAlongFieldAborted()), kResultAborted);
    EXPECT_EQ(aborted.destination.pixelPtr(1, 1)[0], 0);

    // Parts smeared one by one equal the whole area at once.
    Scene<ushort> whole(Rect(0, 0, 33, 21), true);
    // Both scenes start with identical pixels, so any difference at the end comes from the
    // splitting.
    Scene<ushort> parts(Rect(0, 0, 33, 21), true);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x)
            whole.field.at(x, y) =
                parts.field.at(x, y) = {std::sin(x * 0.3f) * 2.5f, std::cos(y * 0.2f) * 1.7f};
    whole.run(SmearDirection{}, 12);
    // The area limits which pixels are written, while the walks still read the source, mask and
    // field beyond it. Without that, seams would show where parts meet.
    for (const Rect& r : whole.bounds.splitIntoParts(5))
        parts.run(SmearDirection{}, 12, false, r);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(whole.destination.pixelPtr(x, y)[c], parts.destination.pixelPtr(x, y)[c]);
}
