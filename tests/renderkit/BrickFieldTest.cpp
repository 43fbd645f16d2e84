/*
 * Checks where a brick pattern puts its joints and centres, and how it repeats. Tests ask for the
 * brick under a point and compare its edge distances, centre, row, column and hash with
 * hand-worked positions or with a second lookup that must find the same brick. Edge distances are
 * fractions of a brick, 0 on a joint and 0.5 in the middle of a full one.
 */
#include "renderkit/fields/BrickField.h"

#include "filter/values/FourCC.h"
#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lustrane;

TEST(BrickField, JointsOfRunningAndEnglishBond) {
    const BrickField running(100, 50, fourCC("BPru"), 1, 1.0, false, 0, 0);
    BrickSample s;
    running.valueAt(100, 10, s); // row 0: joints at 0, 100, ...
    EXPECT_EQ(s.edgeDistanceX, 0.0);
    running.valueAt(150, 60, s); // row 1: joints at 50, 150, ...
    EXPECT_NEAR(s.edgeDistanceX, 0.0, 1e-12);
    // Row 1 covers y from 50 to 100 and this brick lies between the joints at 50 and 150, which
    // puts its centre at (100, 75).
    running.valueAt(100, 60, s);
    EXPECT_NEAR(s.edgeDistanceX, 0.5, 1e-12);
    EXPECT_NEAR(s.centreX, 100, 1e-12);
    EXPECT_NEAR(s.centreY, 75, 1e-12);
    running.valueAt(40, 25, s);
    EXPECT_NEAR(s.edgeDistanceY, 0.5, 1e-12);

    // Odd English rows hold half-length bricks: the centre of one is a quarter brick from its joints.
    const BrickField english(100, 50, fourCC("BPen"), 1, 1.0, false, 0, 0);
    // Row 1 has joints at 25 and 75. Their middle is halfway along the short brick, yet only 25 /
    // 100 = 0.25 from a joint, since the distance is measured in full brick lengths.
    english.valueAt(50, 60, s);
    EXPECT_NEAR(s.fractionX, 0.5, 1e-12);
    EXPECT_NEAR(s.edgeDistanceX, 0.25, 1e-12);
    english.valueAt(25, 60, s);
    EXPECT_NEAR(s.edgeDistanceX, 0.0, 1e-12);
}

TEST(BrickField, EveryPatternFindsItsOwnBrickAroundItsCentre) {
    const std::int32_t patterns[] = {fourCC("BPst"), fourCC("BPru"), fourCC("BPth"), fourCC("BPen"),
                                     fourCC("BPco"), fourCC("BPdu"), fourCC("BKpb")};
    for (const std::int32_t p : patterns) {
        const BrickField f(83, 31, p, 4, 1.0, false, 0, 0);
        RandomGenerator rng(2);
        // The points lie on both sides of the origin, so negative rows and columns are covered.
        // Looking up a brick's reported centre must lead back to that brick.
        for (int i = 0; i < 2000; ++i) {
            BrickSample s, c;
            f.valueAt(rng.uniformBetween(-2000, 2000), rng.uniformBetween(-2000, 2000), s);
            f.valueAt(s.centreX, s.centreY, c);
            ASSERT_EQ(c.column, s.column) << p;
            ASSERT_EQ(c.row, s.row) << p;
            ASSERT_EQ(c.brickHash, s.brickHash) << p;
            ASSERT_NEAR(c.edgeDistanceY, 0.5, 1e-9);
            ASSERT_GE(s.brickHash, 0);
            ASSERT_LT(s.brickHash, 256);
        }
    }
}

// Boards, and a key that names no bond, move every row's joints by half a board, so the joints
// stand in one line from row to row, half a board from the origin.
TEST(BrickField, BoardsAndUnknownKeysShiftEveryRowByHalf) {
    const std::int32_t keys[] = {fourCC("BKpb"), fourCC("BPxx"), 0};
    for (const std::int32_t key : keys) {
        const BrickField open(120, 30, key, 1, 1.0, false, 0, 0);
        const BrickField tiled(120, 30, key, 1, 1.0, true, 600, 270);
        for (const BrickField* f : {&open, &tiled})
            for (std::int32_t r = -13; r < 13; ++r) {
                // Starting at 0 shows that rowRule sets both values, the length factor and the
                // shift.
                double l = 0, s = 0;
                f->rowRule(r, l, s);
                EXPECT_EQ(l, 1.0) << key << " row " << r;
                EXPECT_EQ(s, 0.5) << key << " row " << r;
            }
        BrickSample s;
        // These heights fall in rows 0, 1 and -1, where the joint must stay at 0.5 * 120 = 60.
        for (const double y : {5.0, 35.0, -25.0}) {
            open.valueAt(60, y, s); // the joint half a board in
            EXPECT_NEAR(s.edgeDistanceX, 0.0, 1e-12) << key << " y " << y;
            open.valueAt(0, y, s); // the middle of a board
            EXPECT_NEAR(s.edgeDistanceX, 0.5, 1e-12) << key << " y " << y;
            EXPECT_NEAR(s.centreX, 0.0, 1e-12);
        }
    }
}

TEST(BrickField, SeamlessPatternsRepeatOverTheTile) {
    const BrickField stack(300, 70, fourCC("BPst"), 1, 1.0, true, 1000, 600);
    // Counts go to the nearest whole brick: 1000 / 300 = 3.33 gives 3 and 600 / 70 = 8.57 gives 9.
    // The bricks are then stretched to fill the tile exactly.
    EXPECT_EQ(stack.brickGrid, Rect(0, 0, 3, 9));
    EXPECT_NEAR(stack.brickWidth, 1000.0 / 3, 1e-12);
    EXPECT_NEAR(stack.brickHeight, 600.0 / 9, 1e-12);
    const BrickField common(100, 70, fourCC("BPco"), 1, 1.0, true, 400, 100);
    // 100 / 70 is only 1.43 rows, yet this bond must get six.
    EXPECT_EQ(common.brickGrid.height(), 6);

    const std::int32_t patterns[] = {fourCC("BPst"), fourCC("BPru"), fourCC("BPth"), fourCC("BPen"),
                                     fourCC("BPco"), fourCC("BPdu"), fourCC("BKpb")};
    for (const std::int32_t p : patterns) {
        const double inverseScale = 2.0;
        const BrickField f(90, 40, p, 6, inverseScale, true, 1000, 700);
        // Lookups use scaled coordinates, so the 1000 by 700 tile repeats every 500 by 350 here.
        const double tw = 1000 / inverseScale, th = 700 / inverseScale;
        RandomGenerator rng(3);
        for (int i = 0; i < 1000; ++i) {
            const double x = rng.uniformBetween(0, tw), y = rng.uniformBetween(0, th);
            BrickSample a, b, c;
            f.valueAt(x, y, a);
            f.valueAt(x + tw, y, b);
            f.valueAt(x, y + th, c);
            ASSERT_EQ(a.brickHash, b.brickHash) << p;
            ASSERT_EQ(a.brickHash, c.brickHash) << p;
            ASSERT_NEAR(a.edgeDistanceX, b.edgeDistanceX, 1e-6) << p;
            ASSERT_NEAR(a.edgeDistanceX, c.edgeDistanceX, 1e-6) << p;
        }
    }
}
