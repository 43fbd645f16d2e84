/*
 * Checks which of its two colours a layer fill returns for an index and a flag: the second for
 * index 1 with the flag set, otherwise the first.
 */
#include "renderkit/values/LayerFillValue.h"

#include <gtest/gtest.h>

namespace lustrane {
namespace {

TEST(LayerFillValue, ColorByIndexAndSecondColourFlag) {
    LayerFillValue fill;
    fill.firstColor = VTColor::fromRgb(1, 2, 3);
    fill.secondColor = VTColor::fromRgb(4, 5, 6);
    const struct {
        int index;
        bool hasSecond;
        bool second;
    } cases[] = {{0, true, false},  {1, true, true},  {0, false, false},
                 {1, false, false}, {2, true, false}, {-1, true, false}};
    // Indices 2 and -1 fall back to the first colour instead of failing.
    for (const auto& c : cases) {
        fill.hasSecondColor = c.hasSecond ? 1 : 0;
        EXPECT_EQ(fill.color(c.index), c.second ? fill.secondColor : fill.firstColor)
            << "index " << c.index << " flag " << c.hasSecond;
    }
}

} // namespace
} // namespace lustrane
