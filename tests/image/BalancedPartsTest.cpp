#include "image/geometry/BalancedParts.h"
#include "tests/support/RectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace lustrane;
using lustrane::test::area;

namespace {

// Every pixel of whole in exactly one part, and no part empty.
void expectTiles(const Rect& whole, const RectList& parts) {
    for (const Rect& part : parts)
        EXPECT_FALSE(part.isEmpty()) << part;
    test::expectExactTiling(whole, parts);
}

// Work that is n times denser right of splitX than left of it.
struct SkewedCost {
    int splitX;
    double dense;
    double operator()(const Rect& r) const {
        const double left = std::max(0, std::min(r.right, splitX) - r.left);
        const double right = std::max(0, r.right - std::max(r.left, splitX));
        return (left + dense * right) * r.height();
    }
};

double mostCost(const RectList& parts, const BalancedParts::Cost& cost) {
    double most = 0.0;
    for (const Rect& p : parts)
        most = std::max(most, cost(p));
    return most;
}

TEST(BalancedParts, PartsTileTheRectForAnyCountAndShape) {
    const struct {
        Rect rect;
        int n;
    } cases[] = {{Rect(0, 0, 400, 300), 8}, {Rect(-7, 3, 93, 50), 7}, {Rect(0, 0, 3, 500), 8},
                 {Rect(10, 10, 11, 12), 5}, {Rect(0, 0, 64, 64), 1},  {Rect(0, 0, 300, 40), 12}};
    const SkewedCost cost{30, 5.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " parts of " << c.rect.width() << "x" << c.rect.height());
        const RectList parts = BalancedParts::split(c.rect, c.n, cost);
        expectTiles(c.rect, parts);
        EXPECT_EQ(std::int64_t(parts.size()), std::min<std::int64_t>(c.n, area(c.rect)));
    }
}

TEST(BalancedParts, UnevenWorkIsSharedOutEvenly) {
    const Rect rect(0, 0, 800, 600);
    const SkewedCost cost{400, 4.0};
    const RectList parts = BalancedParts::split(rect, 8, cost);
    expectTiles(rect, parts);
    const double even = cost(rect) / 8.0;
    // Cuts fall on whole columns and rows: within a column's and a row's share of the even cost.
    EXPECT_LT(mostCost(parts, cost), even * 1.03);
    // An even split by area leaves the dense half's parts with 1.6 times the even share.
    EXPECT_GT(mostCost(rect.splitIntoParts(8), cost), even * 1.5);
}

TEST(BalancedParts, WithoutCostThePartsAreEven) {
    const Rect rect(0, 0, 400, 200);
    const RectList parts = BalancedParts::split(rect, 8, [](const Rect&) { return 0.0; });
    expectTiles(rect, parts);
    for (const Rect& p : parts)
        EXPECT_EQ(area(p), area(rect) / 8);
}

} // namespace
