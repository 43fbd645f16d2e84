/*
 * Lays three gaps of lengths 10, 5 and 60 end to end and looks up positions along their running
 * total.
 */
#include "renderkit/fields/CumulativeMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace lustrane;

TEST(CumulativeMapTest, BuildsOverAnyItemsWithAWeightFunction) {
    const std::vector<std::pair<double, double>> gaps = {{0, 10}, {20, 25}, {40, 100}};
    CumulativeMap<std::pair<double, double>> map;
    map.build(gaps.begin(), gaps.end(), [](const auto& g) { return g.second - g.first; });
    EXPECT_EQ(map.total(), 75.0);
    const auto r = map.lookup(12.0);
    // Position 12 is 2 past the first gap's 10. The result points into the caller's vector, which
    // must therefore outlive it.
    EXPECT_EQ(r.item, &gaps[1]);
    EXPECT_DOUBLE_EQ(r.remainder, 2.0);
    map.build(gaps.begin(), gaps.begin() + 1, [](const auto& g) { return g.second - g.first; });
    EXPECT_EQ(map.total(), 10.0);
    // A rebuild replaces the old items, and a position past the total lands on the last one.
    EXPECT_EQ(map.lookup(12.0).item, &gaps[0]);
}
