/*
 * Checks how progress over tiles of unequal size becomes one value from 0 to 1000, and how an
 * abort request reaches the code that polls for it. The abort state is shared by the whole
 * process, so constructing a tester also affects those that already exist.
 */
#include "render/FinalRenderingProgress.h"
#include "render/FinalRenderingAbort.h"

#include <gtest/gtest.h>

namespace lustrane::test {
namespace {

TEST(FinalRenderingProgressTest, WeighsTilesByAreaAndNeverFalls) {
    FinalRenderingProgress progress({Rect(0, 0, 100, 100), Rect(100, 0, 400, 100)});
    ASSERT_EQ(progress.weights().size(), 2u);
    EXPECT_DOUBLE_EQ(progress.weights()[0], 0.25);
    EXPECT_DOUBLE_EQ(progress.weights()[1], 0.75);
    progress.update(0.5);
    EXPECT_EQ(progress.value(), 125);
    progress.setTilesDone(1);
    // The finished first tile gives 250 and half of the second gives 0.5 * 750 = 375.
    progress.update(0.5);
    EXPECT_EQ(progress.value(), 625);
    // Weighed alone this would be 250 + 75 = 325, so the earlier, higher value is kept.
    progress.update(0.1); // a new stage starting lower
    EXPECT_EQ(progress.value(), 625);
    progress.update(1.0);
    EXPECT_EQ(progress.value(), 1000);
    progress.setTilesDone(2);
    progress.update(0.5); // past the last tile: nothing to weigh
    EXPECT_EQ(progress.value(), 1000);
}

TEST(FinalRenderingProgressTest, NoTilesOrEmptyTilesStayAtZero) {
    FinalRenderingProgress none({});
    none.update(0.7);
    EXPECT_EQ(none.value(), 0);
    // Two zero areas have a zero total, which leaves nothing to divide by.
    FinalRenderingProgress empty({Rect(), Rect()});
    empty.update(1.0);
    EXPECT_EQ(empty.value(), 0);
}

TEST(FinalRenderingAbortTest, ANewTesterClearsTheProcessWideFlag) {
    FinalRenderingAbort first;
    EXPECT_FALSE(first.isAborted());
    EXPECT_NO_THROW(first.checkAbort());
    FinalRenderingAbort::setAborted();
    EXPECT_TRUE(first.isAborted());
    EXPECT_THROW(first.checkAbort(), RenderAbortException);
    FinalRenderingAbort second;
    EXPECT_FALSE(first.isAborted());
    EXPECT_FALSE(second.isAborted());
}

} // namespace
} // namespace lustrane::test
