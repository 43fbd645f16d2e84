/*
 * Walks a 3 x 3 Rect row by row, so the nth pixel lies at column n % 3 and row n / 3, and checks
 * that count and total both end at 9.
 */
#include "image/RectIterator.h"

#include <gtest/gtest.h>

using namespace lustrane;

TEST(RectIterator, StartsZeroedAndWalksRowsWithLineStarts) {
    RectIteratorLeftToRightTopToBottom it;
    EXPECT_EQ(it.rect, Rect());
    EXPECT_EQ(it.count, 0u);
    EXPECT_EQ(it.total, 0);
    EXPECT_EQ(it.sink, nullptr);
    EXPECT_FALSE(it.isValid());

    const Rect r(5, -2, 8, 1);
    int n = 0;
    for (it.startInRect(r); it.isValid(); it.next(), ++n) {
        EXPECT_EQ(it.x, r.left + n % 3);
        EXPECT_EQ(it.y, r.top + n / 3);
        EXPECT_EQ(it.isAtLineStart(), n % 3 == 0);
    }
    EXPECT_EQ(n, 9);
    EXPECT_EQ(it.count, 9u);
    EXPECT_EQ(it.total, 9);
}
