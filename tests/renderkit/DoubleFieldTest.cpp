/*
 * Checks a field of evenly spread values against its own tables, its 4096-pixel period and a field
 * of another seed.
 */
#include "renderkit/fields/DoubleField.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(DoubleFieldTest, LooksUpTheShuffledTablesAndRepeatsEvery4096Pixels) {
    const DoubleField field = DoubleField::evenlySpread(7, false, 256, -0.75, 0.75);
    struct Point {
        int x, y;
    };
    for (const Point p : {Point{0, 0}, Point{5, 9}, Point{4095, 17}, Point{-3, -1000}, Point{123456, 77}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        // Masking also wraps negative coordinates: -3 becomes 4093 and -1000 becomes 3096.
        const int k = field.indexTable[(p.y & 4095) ^ field.permutation[p.x & 4095]];
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 256);
        // Index 0 gives -0.75 and index 255 gives 0.75, hence 255 steps for 256 values.
        EXPECT_DOUBLE_EQ(field.valueAtPixel(p.x, p.y), -0.75 + k / 255.0 * 1.5);
        EXPECT_EQ(field.valueAtPixel(p.x + 4096, p.y), field.valueAtPixel(p.x, p.y));
        EXPECT_EQ(field.valueAtPixel(p.x, p.y + 4096), field.valueAtPixel(p.x, p.y));
    }
    // The ends of the spread are reached exactly; another seed scatters them elsewhere.
    const DoubleField other = DoubleField::evenlySpread(8, false, 256, -0.75, 0.75);
    // Both start outside the ±0.75 range, so the first sample replaces them.
    double low = 1, high = -1;
    int same = 0;
    for (int x = 0; x < 256; ++x) {
        low = std::min(low, field.valueAtPixel(x, 3));
        high = std::max(high, field.valueAtPixel(x, 3));
        same += field.valueAtPixel(x, 3) == other.valueAtPixel(x, 3);
    }
    EXPECT_LT(low, -0.7);
    EXPECT_GT(high, 0.7);
    // Unrelated tables of 256 values agree at about one pixel in 256, so 32 leaves ample room.
    EXPECT_LT(same, 32);
}

} // namespace
