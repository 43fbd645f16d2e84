/*
 * Checks band functions that repeat along one axis, then a soft elliptical stamp on a small image.
 * The band cases sit in one table that names the function to call, so all four share the same
 * comparison at 1e-12. The stamp test keeps one image throughout, so its later checks rely on what
 * the earlier stamps left there.
 */
#include "renderkit/fields/PeriodicBands.h"
#include "renderkit/raster/SoftEllipseStamp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

TEST(PeriodicBandsTest, WorkedValues) {
    const struct {
        // The last branch below takes any other name as round. Its values fit cos(|x - 5| * 2 /
        // 11) around the centre 5: x = 10.5 gives cos(1), while 11 already gives 0.
        const char* band;
        double x;
        double value;
    } cases[] = {{"smooth", 0, 0},
                 {"smooth", 1, 0.5},
                 {"smooth", 2, 1},
                 {"smooth", 4, 1},
                 {"smooth", 6, 1},
                 {"smooth", 7, 0.5},
                 {"smooth", 8, 0},
                 {"smooth", 9.5, 0},
                 {"smooth", 11, 0.5},
                 {"smooth", -9, 0.5},
                 {"smooth", 10, 0},
                 {"linear", 1, 0.5},
                 {"linear", 7, 0.5},
                 {"linear", 0.5, 0.25},
                 {"linear", 2, 1},
                 {"linear", 8, 0},
                 {"box", 2, 1},
                 {"box", 4, 1},
                 {"box", 4.5, 0},
                 {"box", 1.9, 0},
                 {"box", 10, 1},
                 {"round", 5, 1},
                 {"round", 0, std::cos(10.0 / 11)},
                 {"round", 10, std::cos(10.0 / 11)},
                 {"round", 10.5, std::cos(1.0)},
                 {"round", 11, 0},
                 {"round", 11.5, 0},
                 {"round", 12, std::cos(10.0 / 11)},
                 {"round", 17, 1}};
    for (const auto& c : cases) {
        const std::string band = c.band;
        double v = 0;
        if (band == "smooth")
            v = smoothBand(0, 2, 6, 8, 10, c.x);
        else if (band == "linear")
            v = linearBand(0, 2, 6, 8, 10, c.x);
        else if (band == "box")
            v = boxBand(2, 5, 8, c.x);
        else
            v = roundBand(0, 11, 12, c.x);
        EXPECT_NEAR(v, c.value, 1e-12) << band << " at " << c.x;
    }
    // Just below the period the position clamps to period - 1e-6 rather than reaching it.
    EXPECT_EQ(boxBand(0, 11, 10, 10 - 1e-9), 1.0);
    // The falling ramp runs from 6 to 10, so the clamped position leaves 1e-6 / 4 = 2.5e-7.
    // Without the clamp it would be 2.5e-10, far outside the tolerance.
    EXPECT_NEAR(linearBand(0, 2, 6, 10, 10, 10 - 1e-9), 1e-6 / 4, 1e-12);
}

TEST(PeriodicBandsTest, SoftEllipseStampRaisesTowardsTheValue) {
    SingleChannelImage<double> field(Rect(0, 0, 20, 20));
    field.fill(0.0);
    stampSoftEllipseMax(field, 10, 10, 4, 2, 1.0);
    EXPECT_DOUBLE_EQ(field.at(10, 10), 1.0);
    EXPECT_DOUBLE_EQ(field.at(12, 10), 0.5);
    // Three of four pixels out is 0.75 of the radius, and 2 * (1 - 0.75)^2 = 0.125; at half the
    // radius the same curve gives 0.5.
    EXPECT_DOUBLE_EQ(field.at(13, 10), 0.125);
    EXPECT_DOUBLE_EQ(field.at(14, 10), 0.0);
    EXPECT_DOUBLE_EQ(field.at(10, 12), 0.0);
    EXPECT_DOUBLE_EQ(field.at(10, 11), 0.5);

    // A lower value leaves pixels alone; stamps off the image change nothing.
    stampSoftEllipseMax(field, 10, 10, 4, 2, 0.3);
    EXPECT_DOUBLE_EQ(field.at(10, 10), 1.0);
    EXPECT_DOUBLE_EQ(field.at(12, 10), 0.5);
    stampSoftEllipseMax(field, -50, 300, 4, 2, 9.0);
    stampSoftEllipseMax(field, 1e300, -1e300, 4, 2, 9.0);
    double sum = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            sum += field.at(x, y);
    // The first stamp sums to about 7.3, so a single pixel raised to 9 would break this bound.
    EXPECT_LT(sum, 10.0);

    // Partly off the image: only the part inside is stamped.
    stampSoftEllipseMax(field, 0, 0, 3, 3, 2.0);
    EXPECT_DOUBLE_EQ(field.at(0, 0), 2.0);
}
