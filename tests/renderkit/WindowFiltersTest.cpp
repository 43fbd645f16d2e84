/*
 * Checks three smoothing filters that overwrite the image they are given: a mean of positive
 * neighbours close to the centre value, a mean of neighbours above a threshold, and a box mean
 * along the row. Small fields worked out by hand come first, then a larger random field compared
 * with plain loops that follow the definitions. Because the filters work in place, the comparisons
 * keep an untouched source and filter a copy of it. The two window means must equal the reference
 * exactly at each processor level that test::cpuLevels() gives, so a faster path may not differ
 * even in the last bit.
 */
#include "renderkit/smoothing/WindowFilters.h"

#include "image/RandomGenerator.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

const DummyAbortTester kWindowFiltersNoAbort;

// Straight from the definition, with reads outside the field giving 0.
float referenceWindow(const SingleChannelImage<float>& f, int x, int y, int size, double threshold,
                      bool similar) {
    // Half the size, rounded down, is the reach to each side, so an even size covers one sample
    // more than it says: 6 gives r = 3 and a window 7 wide, the same as size 7.
    const int r = size / 2;
    auto read = [&](int u, int v) { return f.bounds().contains({u, v}) ? f.at(u, v) : 0.0f; };
    // Held as double so that c - v and the comparison with the threshold are done in double. In
    // float, a difference next to the threshold could round onto it and change which samples
    // count.
    const double c = read(x, y);
    // The sum stays float and runs row by row, left to right. The tests compare for exact
    // equality, and another type or order of addition can change the last bit.
    float sum = 0;
    int count = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const float v = read(x + dx, y + dy);
            // The similar mode needs v > 0, so the zeros read outside the field never count there.
            // In the other mode they stay out as long as the threshold is not negative, as in the
            // cases here.
            const bool counts = similar ? v > 0 && std::fabs(c - v) < threshold : v > threshold;
            if (counts) {
                sum += v;
                ++count;
            }
        }
    return count ? sum / count : 0.0f;
}

} // namespace

TEST(WindowFiltersTest, WorkedValues) {
    SingleChannelImage<float> field(Rect(0, 0, 3, 3));
    field.fill(0.0f);
    field.at(1, 1) = 5;
    field.at(0, 0) = 6;
    field.at(2, 2) = 20;
    similarNeighbourMean(field, 3, 9.0, kWindowFiltersNoAbort, nullptr);
    // Of the neighbours of 5, the 6 differs by 1 and counts, the 20 differs by 15 and does not,
    // and the zeros are not positive: (5 + 6) / 2 = 5.5.
    EXPECT_FLOAT_EQ(field.at(1, 1), 5.5f);

    SingleChannelImage<float> zeros(Rect(0, 0, 9, 7));
    zeros.fill(0.0f);
    // No sample passes either test, so the count is 0 everywhere. The result has to be 0 and not 0
    // / 0, which would be NaN.
    similarNeighbourMean(zeros, 5, 9.0, kWindowFiltersNoAbort, nullptr);
    meanAboveThreshold(zeros, 5, 0.0, kWindowFiltersNoAbort, nullptr);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(zeros.at(x, y), 0.0f);

    SingleChannelImage<float> lone(Rect(4, 4, 13, 13));
    lone.fill(0.0f);
    lone.at(8, 8) = 3.5f;
    // A zero centre counts a positive neighbour only when it lies within the threshold of 0.
    similarNeighbourMean(lone, 3, 2.0, kWindowFiltersNoAbort, nullptr);
    EXPECT_EQ(lone.at(8, 8), 3.5f);
    EXPECT_EQ(lone.at(7, 8), 0.0f);
    EXPECT_EQ(lone.at(9, 9), 0.0f);
    // The call before left the field as it was, so this one starts from the same values. At (9, 9)
    // the centre is 0 and |0 - 3.5| is below 9, which makes 3.5 the single sample of the mean.
    similarNeighbourMean(lone, 3, 9.0, kWindowFiltersNoAbort, nullptr);
    EXPECT_EQ(lone.at(9, 9), 3.5f);

    SingleChannelImage<float> lone2(Rect(0, 0, 20, 20));
    lone2.fill(0.0f);
    lone2.at(10, 10) = 2.0f;
    lone2.at(11, 10) = 4.0f;
    meanAboveThreshold(lone2, 3, 0.0, kWindowFiltersNoAbort, nullptr);
    // The window at x = 9 spans 8 to 10 and meets just the 2. At x = 10 it holds 2 and 4, mean 3;
    // at (12, 11) it meets just the 4; at x = 14 it starts at 13, past both.
    EXPECT_EQ(lone2.at(9, 10), 2.0f);
    EXPECT_EQ(lone2.at(10, 10), 3.0f);
    EXPECT_EQ(lone2.at(12, 11), 4.0f);
    EXPECT_EQ(lone2.at(14, 10), 0.0f);

    // A size of 8 reaches 4 samples to each side.
    SingleChannelImage<float> wide(Rect(0, 0, 20, 1));
    wide.fill(0.0f);
    wide.at(14, 0) = 1.0f;
    meanAboveThreshold(wide, 8, 0.0, kWindowFiltersNoAbort, nullptr);
    EXPECT_EQ(wide.at(10, 0), 1.0f);
    EXPECT_EQ(wide.at(9, 0), 0.0f);
}

TEST(WindowFiltersTest, HorizontalBoxMeanDividesBySize) {
    SingleChannelImage<float> ones(Rect(2, 1, 12, 4));
    ones.fill(1.0f);
    horizontalBoxMean(ones, 3, kWindowFiltersNoAbort, nullptr);
    // The divisor stays 3 at the border, where one of the three samples lies outside and adds 0.
    // The two window means differ here: they divide by the number of samples that counted.
    EXPECT_FLOAT_EQ(ones.at(2, 2), 2.0f / 3);
    EXPECT_FLOAT_EQ(ones.at(6, 2), 1.0f);
    EXPECT_FLOAT_EQ(ones.at(11, 3), 2.0f / 3);

    SingleChannelImage<float> eight(Rect(0, 0, 30, 2));
    eight.fill(1.0f);
    horizontalBoxMean(eight, 8, kWindowFiltersNoAbort, nullptr);
    // Size 8 reaches 4 to each side, so 9 ones are summed but divided by 8. The mean of a constant
    // field is therefore above the constant for an even size.
    EXPECT_FLOAT_EQ(eight.at(15, 1), 9.0f / 8);

    SingleChannelImage<float> same(Rect(0, 0, 5, 5));
    same.fill(2.0f);
    horizontalBoxMean(same, 0, kWindowFiltersNoAbort, nullptr); // no smoothing rather than a division by zero
    EXPECT_EQ(same.at(0, 0), 2.0f);
}

TEST(WindowFiltersTest, MatchBruteForceOnRandomFields) {
    RandomGenerator random(8);
    const Rect bounds(-3, 5, 70, 61);
    SingleChannelImage<float> source(bounds);
    source.fill(0.0f);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            source.at(x, y) = random.chance(0.3) ? 0.0f : float(random.uniformBetween(-4, 20));
    // One scratch for every call, the widest window first: the narrower ones' copies land on
    // samples an earlier copy left, so every pad must be written again.
    WindowScratch scratch;
    for (const int size : {9, 1, 3, 6, 7}) {
        for (simd::CpuLevel level : test::cpuLevels())
        for (const bool similar : {true, false}) {
            // Has to stay in scope until the filter call below has run, so that the call is made
            // under this level.
            const simd::CpuLevelCap cap(level);
            const double threshold = similar ? 7.0 : 2.5;
            SingleChannelImage<float> field(bounds);
            field.fill(0.0f);
            field.copyOverlapFrom(source);
            if (similar)
                similarNeighbourMean(field, size, threshold, kWindowFiltersNoAbort, nullptr, &scratch);
            else
                meanAboveThreshold(field, size, threshold, kWindowFiltersNoAbort, nullptr, &scratch);
            for (int y = bounds.top; y < bounds.bottom; ++y)
                for (int x = bounds.left; x < bounds.right; ++x)
                    ASSERT_EQ(field.at(x, y), referenceWindow(source, x, y, size, threshold, similar))
                        << simd::levelName(level) << " " << size << " " << similar << " at " << x << ","
                        << y;
        }
        SingleChannelImage<float> box(bounds);
        box.fill(0.0f);
        box.copyOverlapFrom(source);
        horizontalBoxMean(box, size, kWindowFiltersNoAbort, nullptr);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x) {
                double sum = 0;
                // -size / 2 negates first and then truncates towards zero, which gives the same
                // reach on both sides: -4 to 4 for size 9, 0 to 0 for size 1, -3 to 3 for size 6.
                for (int d = -size / 2; d <= size / 2; ++d)
                    sum += bounds.contains({x + d, y}) ? source.at(x + d, y) : 0.0f;
                ASSERT_EQ(box.at(x, y), float(sum / size)) << size;
            }
    }
}

// Differences that round to the threshold in float but not in double, and thresholds that are no
// float, decide each sample as the double test does, in the blocks of lanes and in the tail.
TEST(WindowFiltersTest, DecidesSamplesNextToTheThresholdAsInDouble) {
    // These are the two floats next to 0.5, one above and one below. Floats near 9 are 2⁻²⁰ apart,
    // far too coarse to keep the small rest of the subtraction.
    const float justInside = 0.5f + std::ldexp(1.0f, -24);  // 9.5 − it is 9 − 2⁻²⁴
    const float justOutside = 0.5f - std::ldexp(1.0f, -25); // 9.5 − it is 9 + 2⁻²⁵
    // Confirms the premise: in float both differences come out as exactly 9, so a filter that
    // subtracted in float could not tell the two values apart.
    ASSERT_EQ(9.5f - justInside, 9.0f);
    ASSERT_EQ(9.5f - justOutside, 9.0f);
    // A width of 37 is no multiple of 4, 8 or 16, so a loop over blocks of that many samples
    // leaves a tail in each row.
    const Rect bounds(0, 0, 37, 4);
    SingleChannelImage<float> source(bounds);
    // A chessboard of 9.5 and the two near values, which change over every three columns so that
    // windows hold both. At (3, 0) with threshold 9, the 9.5 at (3, 0), (2, 1) and (4, 1) and the
    // justInside at (4, 0) and (3, 1) count, while the justOutside at (2, 0) does not.
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            source.at(x, y) = (x + y) % 2 ? 9.5f : ((x / 3) % 2 ? justInside : justOutside);
    struct Case {
        bool similar;
        double threshold;
    };
    for (simd::CpuLevel level : test::cpuLevels())
    for (const Case c : {Case{true, 9.0}, Case{true, 9.1}, Case{false, 0.5}, Case{false, 0.1}}) {
        const simd::CpuLevelCap cap(level);
        SingleChannelImage<float> field(bounds);
        field.copyOverlapFrom(source);
        if (c.similar)
            similarNeighbourMean(field, 3, c.threshold, kWindowFiltersNoAbort, nullptr);
        else
            meanAboveThreshold(field, 3, c.threshold, kWindowFiltersNoAbort, nullptr);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                ASSERT_EQ(field.at(x, y), referenceWindow(source, x, y, 3, c.threshold, c.similar))
                    << simd::levelName(level) << " " << c.similar << " " << c.threshold << " at " << x << "," << y;
    }
}
