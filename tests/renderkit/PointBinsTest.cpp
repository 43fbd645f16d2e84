/*
 * Compares box queries on a binned point index with a plain scan over the same points. The index
 * is built once per bin size and then queried many times, so wrong bin arithmetic shows up as a
 * missing or extra point number. A second test covers input in which no point has two finite
 * coordinates.
 */
#include "renderkit/fields/PointBins.h"

#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace lustrane;

namespace {

// Both edges count as inside. A NaN or infinite coordinate fails the comparison for finite boxes,
// so such points drop out without a special case. Indices come out ascending.
std::vector<int> pointBinsBruteForce(const std::vector<double>& xs, const std::vector<double>& ys, double cx,
                                     double cy, double rx, double ry) {
    std::vector<int> found;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (std::fabs(xs[i] - cx) <= rx && std::fabs(ys[i] - cy) <= ry)
            found.push_back(static_cast<int>(i));
    return found;
}

} // namespace

// Every box, however it sits on the bins (inside, across their edges, wholly off them, on a
// point's exact coordinate), finds exactly the points a scan of all of them finds.
TEST(PointBins, BoxQueriesFindWhatAScanOfAllPointsFinds) {
    RandomGenerator random(11);
    std::vector<double> xs, ys;
    for (int i = 0; i < 3000; ++i) {
        xs.push_back(random.uniform() * 200.0 - 50.0);
        ys.push_back(random.uniform() * 120.0 + 10.0);
    }
    // Points on one spot, and ones that belong in no box.
    xs.insert(xs.end(), {7.0, 7.0, 7.0, std::numeric_limits<double>::quiet_NaN(), 3.0});
    ys.insert(ys.end(), {40.0, 40.0, 40.0, 20.0, std::numeric_limits<double>::infinity()});
    struct Case {
        // The sizes go from bins that hold few points to one far wider than the whole spread of
        // 200 by 120.
        double binWidth, binHeight;
    } bins[] = {{5.0, 3.0}, {0.01, 0.01}, {1000.0, 1000.0}};
    for (const Case& b : bins) {
        PointBins index;
        index.build(xs, ys, b.binWidth, b.binHeight);
        ASSERT_EQ(index.size(), xs.size());
        for (int q = 0; q < 400; ++q) {
            double cx = random.uniform() * 400.0 - 150.0, cy = random.uniform() * 300.0 - 80.0;
            // Random centres would hardly ever hit a coordinate exactly, so every tenth query sits
            // on a point.
            if (q % 10 == 0) {
                cx = xs[static_cast<std::size_t>(q)];
                cy = ys[static_cast<std::size_t>(q)];
            }
            // With ry = 0 the box is a flat line; at q = 70 it runs through a point, which must
            // still be found.
            const double rx = random.uniform() * 20.0, ry = q % 7 == 0 ? 0.0 : random.uniform() * 9.0;
            std::vector<int> found;
            index.pointsInBox(cx, cy, rx, ry, found);
            // The index may answer in bin order, while the scan's order is ascending.
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, pointBinsBruteForce(xs, ys, cx, cy, rx, ry))
                << cx << ", " << cy << " ± " << rx << ", " << ry;
        }
        std::vector<int> spot;
        index.pointsInBox(7.0, 40.0, 0.0, 0.0, spot);
        // Points on one spot are reported separately, not merged.
        EXPECT_GE(spot.size(), 3u);
    }
}

TEST(PointBins, NoPointsOrOnlyUnboundedOnesFindNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> sets[] = {{{}, {}}, {{nan, 1.0}, {2.0, nan}}};
    for (const auto& set : sets) {
        PointBins index;
        index.build(set[0], set[1], 1.0, 1.0);
        std::vector<int> found;
        index.pointsInBox(0.0, 0.0, 1e9, 1e9, found);
        EXPECT_TRUE(found.empty());
    }
}
