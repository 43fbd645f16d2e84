/*
 * Checks the two measures of a mask: the greatest depth inside its half-coverage contour, times
 * 1.2, and the greatest distance outside it, both cut off at a limit and rounded to whole pixels.
 * Synthetic masks are built from coverage functions, their bounds are found at the threshold, and
 * the results are compared with a plain oracle that runs over individually collected distances.
 * Further tests compare serial, parallel and early-stopping histograms, one-sided calls, 8-bit
 * input, empty masks and aborted runs. Masks use 32768 for full coverage, so 16384 is the contour
 * level throughout.
 */
#include "renderkit/shading/MaximumDiskTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using namespace lustrane;
using namespace lustrane::ResolutionIndependence;

namespace {

// Collects every signed distance the transform reports.
class CollectingTransform : public DistanceTransform<ushort, float> {
public:
    // The sign tells the side: the oracle counts negative distances as inside and the rest, zero
    // included, as outside. The two far callbacks carry no distance, so there is nothing to
    // collect from them.
    void setDistance(const IntPoint&, const Point&, float d) override { distances.push_back(d); }
    void setFarInside(const IntPoint&) override {}
    void setFarOutside(const IntPoint&) override {}
    std::vector<float> distances;
};

// The measures by the plain formula over every distance the (separately
// tested) distance transform reports for the widened mask.
void oracle(const SingleChannelImage<ushort>& work, const Rect& shape, float limit, float& inside,
            float& outside) {
    CollectingTransform t;
    // The shape is widened by the limit rounded up, so a fractional limit such as 7.4 still
    // searches 8 pixels beyond it and no outside distance below the limit is lost.
    const Rect search = shape.inflated(static_cast<int>(std::ceil(limit)));
    t.initialize(work, limit, search, 16384.0f);
    DummyProgressUpdateSink sink;
    t.compute(DummyAbortTester(), &sink);
    float in = 0, out = 0;
    for (float d : t.distances) {
        const float a = std::fabs(d);
        // The limit is exclusive and is applied before rounding. With a limit of 7.4, a distance
        // of 7.3 counts as 7 and one of 7.4 is dropped; with a limit of 100, a distance of 99.6
        // counts as 100.
        if (d >= 0 && a < limit)
            out = std::max(out, std::floor(a + 0.5f));
        if (d < 0 && a < limit)
            in = std::max(in, std::floor(a + 0.5f));
    }
    // Only the inside measure carries the factor 1.2. When a side has no distance below the limit
    // its maximum stays 0, and so does the measure.
    inside = in * 1.2f;
    outside = out;
}

using Shape = std::function<double(int, int)>; // coverage 0..1

// Samples the coverage at whole pixel positions of the rectangle, which may start at negative
// coordinates. Clamping comes before the conversion because shape functions run far below 0 and
// above 1, and such values would not fit the pixel type.
std::unique_ptr<SingleChannelImage<ushort>> mask16(const Rect& r, const Shape& shape) {
    auto p = std::make_unique<SingleChannelImage<ushort>>(r);
    auto& m = *p;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            m.at(x, y) = static_cast<ushort>(std::lround(std::clamp(shape(x, y), 0.0, 1.0) * 32768));
    return p;
}

std::unique_ptr<SingleChannelImage<uchar>> mask8(const Rect& r, const Shape& shape) {
    auto p = std::make_unique<SingleChannelImage<uchar>>(r);
    auto& m = *p;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            m.at(x, y) = static_cast<uchar>(std::lround(std::clamp(shape(x, y), 0.0, 1.0) * 255));
    return p;
}

// Coverage falls by 1 per pixel of distance from the centre and is exactly 0.5 at the given
// radius, so the 16384 contour is a circle of that radius with a soft edge one pixel wide.
Shape disk(double cx, double cy, double radius) {
    return [=](int x, int y) { return radius + 0.5 - std::hypot(x - cx, y - cy); };
}

// Finds the smallest rectangle around the pixels at or above the contour level, with right and
// bottom exclusive. A mask without such pixels gives the empty rectangle (0, 0, 0, 0).
Rect boundsOf(const SingleChannelImage<ushort>& m) {
    Rect b(0, 0, 0, 0);
    bool any = false;
    for (int y = m.bounds().top; y < m.bounds().bottom; ++y)
        for (int x = m.bounds().left; x < m.bounds().right; ++x)
            if (m.at(x, y) >= 16384) {
                // The first hit replaces the initial rectangle. Without this, the origin (0, 0)
                // would stay inside the result for shapes that lie away from it.
                if (!any)
                    b = Rect(x, y, x + 1, y + 1);
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
                any = true;
            }
    return b;
}

TEST(MaximumDiskTransformTest, DiskOfRadius20) {
    // The mask reaches 150 pixels from the centre on each side, more than the radius 20 plus the
    // limit 100. The centre is 20 deep, giving 20 × 1.2 = 24, and the outside distances run up to
    // the limit.
    const Rect r(-50, -30, 250, 270);
    const auto pm = mask16(r, disk(100, 120, 20));
    const auto& m = *pm;
    float inside = 1, outside = 1;
    maximumDiskTransform16(m, Rect(80, 100, 121, 141), 100, 100, inside, outside, DummyAbortTester());
    EXPECT_FLOAT_EQ(inside, 24.0f);
    EXPECT_FLOAT_EQ(outside, 100.0f);
}

TEST(MaximumDiskTransformTest, MatchesThePlainFormula) {
    struct Case {
        const char* name;
        Shape shape;
        float limit;
    };
    // The limits are chosen against the depth of the shapes: some cut the distances off before the
    // deepest pixel, others leave the shape's own depth to decide. Several shapes come closer to
    // the mask's border than their limit, so the widened search rectangle also runs past the mask.
    const Case cases[] = {
        {"disk, limit below the radius", disk(60, 50, 25), 10.0f},
        {"disk, fractional limit", disk(60, 50, 18.3), 7.4f},
        {"two disks", [](int x, int y) { return std::max(disk(30, 40, 12)(x, y), disk(85, 60, 21)(x, y)); },
         40},
        {"bar", [](int x, int y) { return (x > 20 && x < 100 && y > 45 && y < 52) ? 1.0 : 0.0; }, 30},
        {"soft ramp", [](int x, int) { return (x - 40) / 30.0; }, 25},
        // Deeper than the limits on both sides: the top bins decide.
        {"rectangle beyond the limits",
         [](int x, int y) {
             return std::min({x - 15.0, 115.0 - x, y - 15.0, 95.0 - y}) / 4.0 + 0.5;
         },
         20.3f},
        {"ring thinner than the limit",
         [](int x, int y) { return 5.5 - std::abs(std::hypot(x - 65.0, y - 55.0) - 30.0); }, 8},
        // Whole distances from straight edges miss the top bin [19.5, 19.8): the pixels deep
        // in the shape tell the measure, and no pixel nearer the edge may count higher.
        {"straight edges leave the top bin empty",
         [](int x, int y) {
             return std::min({x - 15.0, 115.0 - x, y - 15.0, 95.0 - y}) / 4.0 + 0.5;
         },
         19.8f},
        {"straight edges beside a disk",
         [](int x, int y) {
             return std::max(std::min({x - 8.0, 70.0 - x, y - 10.0, 100.0 - y}) / 4.0 + 0.5,
                             disk(100, 30, 9.6)(x, y));
         },
         17.9f},
    };
    const Rect r(0, 0, 130, 110);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pm = mask16(r, c.shape);
        const auto& m = *pm;
        const Rect shape = boundsOf(m);
        float expectedIn = 0, expectedOut = 0;
        oracle(m, shape, c.limit, expectedIn, expectedOut);
        float inside = -1, outside = -1;
        maximumDiskTransform16(m, shape, c.limit, c.limit, inside, outside, DummyAbortTester());
        EXPECT_FLOAT_EQ(inside, expectedIn);
        EXPECT_FLOAT_EQ(outside, expectedOut);
        // Agreement alone would also hold if both sides found nothing, so each case must have a
        // real inside depth.
        EXPECT_GT(expectedIn, 0.0f);
    }
}

// A shape tall enough for several bands: counted on all cores, every
// histogram holds what one thread counts, and the measures follow.
TEST(MaximumDiskTransformTest, BandsOnAllCoresCountAsOneThread) {
    const Rect r(0, 0, 140, 1500);
    const auto pm = mask16(r, [](int x, int y) {
        // The strip's half-width swings between 10 and 50 pixels down the image, so different
        // bands see different depths. The disk near the lower end is deeper than the limit of 45.5
        // and fills the top inside bin.
        const double wave = 30 + 20 * std::sin(y / 90.0);
        return std::max(wave - std::abs(x - 70.0), disk(60, 1200, 55)(x, y)) / 3.0;
    });
    const auto& m = *pm;
    const Rect shape = boundsOf(m);
    const float limit = 45.5f;
    const Rect search = shape.inflated(static_cast<int>(std::ceil(limit)));
    MaximumDiskTransform<ushort> serial(limit, limit), parallel(limit, limit);
    serial.initialize(m, limit, search, 16384.0f);
    parallel.initialize(m, limit, search, 16384.0f);
    // With a single band the parallel run would be no different from the serial one and the
    // comparison would prove nothing.
    ASSERT_GT(parallel.bands().size(), 3u);
    DummyProgressUpdateSink sink;
    serial.compute(DummyAbortTester(), &sink);
    parallel.computeOnAllCores(DummyAbortTester(), &sink);
    // The histograms are compared bin by bin, not just through the measures: a band counted twice
    // or skipped could leave the highest filled bin, and so the measure, unchanged.
    EXPECT_EQ(serial.insideHistogram(), parallel.insideHistogram());
    EXPECT_EQ(serial.outsideHistogram(), parallel.outsideHistogram());
    EXPECT_FLOAT_EQ(serial.insideMeasure(), parallel.insideMeasure());
    EXPECT_FLOAT_EQ(serial.outsideMeasure(), parallel.outsideMeasure());

    // Allowed to stop once both top bins are filled: fewer pixels counted, the same measures.
    MaximumDiskTransform<ushort> early(limit, limit);
    early.initialize(m, limit, search, 16384.0f);
    early.allowEarlyStop();
    early.computeOnAllCores(DummyAbortTester(), &sink);
    // Starting from 0LL makes the sum 64 bits wide, whatever the number of pixels counted.
    const auto total = [](const std::vector<int>& h) { return std::accumulate(h.begin(), h.end(), 0LL); };
    EXPECT_LT(total(early.insideHistogram()) + total(early.outsideHistogram()),
              total(serial.insideHistogram()) + total(serial.outsideHistogram()));
    EXPECT_FLOAT_EQ(serial.insideMeasure(), early.insideMeasure());
    EXPECT_FLOAT_EQ(serial.outsideMeasure(), early.outsideMeasure());

    float expectedIn = 0, expectedOut = 0, inside = -1, outside = -1;
    oracle(m, shape, limit, expectedIn, expectedOut);
    maximumDiskTransform16(m, shape, limit, limit, inside, outside, DummyAbortTester());
    EXPECT_FLOAT_EQ(inside, expectedIn);
    EXPECT_FLOAT_EQ(outside, expectedOut);
    EXPECT_GT(expectedIn, 1.2f * 40.0f);
}

// A caller that reads one measure gets the one of both, and the other keeps its value.
TEST(MaximumDiskTransformTest, OneSideLeavesTheOther) {
    const Rect r(0, 0, 130, 110);
    const auto pm = mask16(r, [](int x, int y) {
        return std::min({x - 15.0, 115.0 - x, y - 15.0, 95.0 - y}) / 4.0 + 0.5;
    });
    const Rect shape = boundsOf(*pm);
    // The two limits take different paths. Distances straight in from the edges are whole numbers,
    // so at 20.3 the top bin [19.5, 20.3) receives the 20s, while at 19.8 the bin [19.5, 19.8)
    // receives none of them.
    for (const float limit : {19.8f, 20.3f}) {
        SCOPED_TRACE(limit);
        float inside = -1, outside = -1;
        maximumDiskTransform16(*pm, shape, limit, limit, inside, outside, DummyAbortTester());
        // The 7 marks the side that was not asked for; it is neither a possible default nor the -1
        // used for the requested side.
        float onlyInside = -1, untouched = 7;
        maximumDiskTransform16(*pm, shape, limit, limit, onlyInside, untouched, DummyAbortTester(),
                               MeasuredSides::kInside);
        EXPECT_FLOAT_EQ(onlyInside, inside);
        EXPECT_FLOAT_EQ(untouched, 7.0f);
        float onlyOutside = -1;
        untouched = 7;
        maximumDiskTransform16(*pm, shape, limit, limit, untouched, onlyOutside, DummyAbortTester(),
                               MeasuredSides::kOutside);
        EXPECT_FLOAT_EQ(onlyOutside, outside);
        EXPECT_FLOAT_EQ(untouched, 7.0f);
    }
}

TEST(MaximumDiskTransformTest, EightBitMasksWidenToTheSixteenBitScale) {
    const Rect r(0, 0, 90, 80);
    const auto pm8 = mask8(r, disk(45, 40, 16.6));
    const auto& m8 = *pm8;
    SingleChannelImage<ushort> wide(r);
    // Repeats the widening in integers: adding 128, about half of 255, rounds to the nearest
    // value, so 0 stays 0 and 255 becomes exactly 32768.
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            wide.at(x, y) = static_cast<ushort>((m8.at(x, y) * 32768 + 128) / 255);
    const Rect shape = boundsOf(wide);
    float in8 = 0, out8 = 0, in16 = 0, out16 = 0;
    maximumDiskTransform8(m8, shape, 30, 30, in8, out8, DummyAbortTester());
    maximumDiskTransform16(wide, shape, 30, 30, in16, out16, DummyAbortTester());
    EXPECT_FLOAT_EQ(in8, in16);
    EXPECT_FLOAT_EQ(out8, out16);
    EXPECT_GT(in8, 0.0f);

    // 127 widens to 16320, below the threshold; 128 to 16448, above it.
    for (int level : {127, 128}) {
        // The same square of 50 by 40 pixels is drawn one level below and one level above the
        // contour, so the whole shape vanishes or appears by the threshold alone.
        SingleChannelImage<uchar> flat(r);
        flat.fill(0);
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 70; ++x)
                flat.at(x, y) = static_cast<uchar>(level);
        float inside = -1, outside = -1;
        maximumDiskTransform8(flat, Rect(20, 20, 70, 60), 40, 40, inside, outside, DummyAbortTester());
        if (level == 127)
            EXPECT_FLOAT_EQ(inside, 0.0f);
        else
            EXPECT_NEAR(inside, 1.2f * 19.0f, 1e-4f); // the contour just inside the square's 40-pixel height
    }
}

// The measure is the highest filled bin at any count. A running sum in float
// stops telling counts apart past 2^24 and took a bin below it, which also
// kept the early stop from every shape of more than 2^24 pixels.
TEST(MaximumDiskTransformTest, MeasureIsTheHighestFilledBinAtAnyCount) {
    struct Case {
        std::vector<int> histogram;
        float measure;
    };
    // This is 2^25 - 1, which float cannot hold exactly. Next to it the single pixel in bin 7
    // would disappear from a float sum, yet it must decide the measure.
    const int big = (1 << 25) - 1;
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0.0f},
        {{5, 0, 3, 0}, 2.0f},
        {{0, 0, big, 0, 0, 0, 0, 1}, 7.0f},
        {{big, 1, 0}, 1.0f},
        {{1 << 24, 1 << 24, 3, 0}, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MaximumDiskTransform<ushort>::histogramMeasure(c.histogram), c.measure);
}

TEST(MaximumDiskTransformTest, EmptySelectionMeasuresZero) {
    SingleChannelImage<ushort> m(Rect(0, 0, 40, 30));
    m.fill(0);
    float inside = 1, outside = 1;
    // With no contour anywhere there is no distance on either side. Both outputs are still
    // written, which is why they start at 1.
    maximumDiskTransform16(m, Rect(0, 0, 40, 30), 12, 12, inside, outside, DummyAbortTester());
    EXPECT_FLOAT_EQ(inside, 0.0f);
    EXPECT_FLOAT_EQ(outside, 0.0f);
}

TEST(MaximumDiskTransformTest, AbortLeavesTheMeasures) {
    class Aborted : public AbortTester {
    public:
        bool isAborted() const override { return true; }
    };
    const auto pm = mask16(Rect(0, 0, 60, 60), disk(30, 30, 10));
    const auto& m = *pm;
    float inside = 1, outside = 1;
    // The abort leaves by exception, and the outputs may be written only after a complete run; a
    // caller that catches it still holds its earlier values.
    EXPECT_THROW(maximumDiskTransform16(m, Rect(20, 20, 41, 41), 20, 20, inside, outside, Aborted()),
                 RenderAbortException);
    EXPECT_FLOAT_EQ(inside, 1.0f);
    EXPECT_FLOAT_EQ(outside, 1.0f);
}

} // namespace
