/*
 * Checks that a progress range maps a fraction from 0 to 1 linearly into its part of the parent's
 * range and passes it on at once. A recording sink stands at the root, and ranges can be chained.
 */
#include "image/ProgressRange.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lustrane;

namespace {
struct ProgressRangeRecordingSink : ProgressUpdateSink {
    std::vector<double> values;
    void update(double v) override { values.push_back(v); }
};
} // namespace

TEST(ProgressRange, MapsFractionsIntoTheParentRange) {
    ProgressRangeRecordingSink parent;
    ProgressRange range(&parent, 0.25, 0.75);
    // 0.25 + 0.5 * (0.75 - 0.25) = 0.5.
    range.update(0.5);
    range.update(0.0);
    range.update(1.0);
    range.update(0.5); // no filtering: every call reaches the parent
    ASSERT_EQ(parent.values.size(), 4u);
    EXPECT_DOUBLE_EQ(parent.values[0], 0.5);
    EXPECT_DOUBLE_EQ(parent.values[1], 0.25);
    EXPECT_DOUBLE_EQ(parent.values[2], 0.75);
    EXPECT_DOUBLE_EQ(parent.values[3], 0.5);
}

TEST(ProgressRange, DefaultThenSetAndNesting) {
    ProgressRange range;
    EXPECT_EQ(range.parent(), nullptr);
    EXPECT_EQ(range.from(), 0.0);
    EXPECT_EQ(range.to(), 1.0);
    range.update(0.5); // no parent yet: ignored

    ProgressRangeRecordingSink root;
    range.set(&root, 0.2, 0.6);
    ProgressRange inner(&range, 0.5, 1.0); // the second half of [0.2, 0.6]
    // An inner 0.0 becomes 0.5 in the outer range, then 0.2 + 0.5 * 0.4 = 0.4 at the root.
    inner.update(0.0);
    inner.update(1.0);
    ASSERT_EQ(root.values.size(), 2u);
    EXPECT_DOUBLE_EQ(root.values[0], 0.4);
    EXPECT_DOUBLE_EQ(root.values[1], 0.6);
}
