#include "renderkit/fields/NoiseField.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

TEST(NoiseAtPointWithPeriodTest, LatticePointsPeriodsAndFloors) {
    const NoiseField<double> seamless({16, 16}, 1.5, 41, 1.0, true, {64, 64}, true);
    const NoiseField<double> plain({16, 16}, 1.5, 41, 1.0, false, {0, 0}, false);

    // At a lattice point only the corner's own value remains: 0.5 × g[k].
    for (const int i : {-3, 0, 2, 7})
        for (const int j : {-1, 0, 5}) {
            const int k = plain.indexTable[plain.permutation[i & 4095] ^ (j & 4095)];
            EXPECT_DOUBLE_EQ(plain.noiseAtPointWithPeriod(i, j, 4, 4), 0.5 * plain.gradients[k])
                << i << "," << j;
        }

    for (double x = -3.3; x < 5; x += 0.7)
        for (double y = -2.1; y < 4; y += 0.9) {
            EXPECT_NEAR(seamless.noiseAtPointWithPeriod(x, y, 4, 4),
                        seamless.noiseAtPointWithPeriod(x + 4, y - 8, 4, 4), 1e-12);
        }
    EXPECT_NEAR(seamless.noiseAtPointWithPeriod(-0.25, 0.5, 4, 4),
                seamless.noiseAtPointWithPeriod(3.75, 0.5, 4, 4), 1e-12);
    EXPECT_NE(plain.noiseAtPointWithPeriod(0.25, 0.5, 4, 4), plain.noiseAtPointWithPeriod(4.25, 0.5, 4, 4));

    // With the field's own periods, a pixel scaled into lattice units gives the field's own noise.
    for (int x = -20; x < 90; x += 13)
        EXPECT_EQ(seamless.noiseAtPointWithPeriod(x * seamless.inverseCellWidth,
                                                  7 * seamless.inverseCellHeight, seamless.periodX,
                                                  seamless.periodY),
                  seamless.noiseAtPixel(x, 7));

    // x = -0.25 lies in the cell i0 = -1, at fraction 0.75 (cubic fade: 0.84375 of the far corner).
    const int k0 = plain.indexTable[plain.permutation[4095] ^ 0];
    const int k1 = plain.indexTable[plain.permutation[0] ^ 0];
    const double s = 0.75 * 0.75 * (3 - 2 * 0.75);
    const double v0 = 0.5 * plain.gradients[k0] + 0.75 * plain.gradients[k0 + 1];
    const double v1 = 0.5 * plain.gradients[k1] - 0.25 * plain.gradients[k1 + 1];
    EXPECT_NEAR(plain.noiseAtPointWithPeriod(-0.25, 0.0, 1, 1), (1 - s) * v0 + s * v1, 1e-12);
}
