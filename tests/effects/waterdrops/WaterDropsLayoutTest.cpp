/*
 * Checks where the drops effect lays its water, for 8-bit and 16-bit samples. A layout is built in
 * one go from settings, an optional selection mask, two rectangles and an abort tester; the tests
 * then read its list of round drops, its water field, or a coverage image it fills at a smaller
 * size. Results are compared with geometry worked out here. Drop centres are in pixels while radii
 * are fixed-point with 65536 to the pixel, so a radius is divided before it is added to a
 * position.
 */
#include "effects/waterdrops/WaterDropsLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

const Rect kWaterDropsImage(0, 0, 300, 220);

WaterDropsLayoutSettings settings(float size, int coverage, int clumping, int seed = 3) {
    WaterDropsLayoutSettings s;
    s.dropSize = size;
    s.coverage = coverage;
    s.clumping = clumping;
    s.seed = seed;
    return s;
}

// Counts the samples that hold any water at all, however little. Bounds are half-open, so right
// and bottom are not visited.
template <class T> int covered(const SingleChannelImage<T>& w) {
    int n = 0;
    for (int y = w.bounds().top; y < w.bounds().bottom; ++y)
        for (int x = w.bounds().left; x < w.bounds().right; ++x)
            n += w.at(x, y) != 0;
    return n;
}

template <class T> class WaterDropsLayouts : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(WaterDropsLayouts, SampleTypes);

TYPED_TEST(WaterDropsLayouts, CoverageAndClumpingShareTheWater) {
    using T = TypeParam;
    const DummyAbortTester noAbort;
    struct Case {
        int coverage, clumping;
        bool drops, clumps;
    };
    // At coverage 50, clumping 0 puts the water into drops and clumping 100 leaves the drop list
    // empty while the field is still wet. The clumps flag is checked through the field alone,
    // since the list holds just drops.
    const Case cases[] = {
        {0, 60, false, false}, {50, 0, true, false}, {50, 100, false, true}, {60, 50, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coverage << " " << c.clumping);
        const WaterDropsLayout<T> layout(settings(40, c.coverage, c.clumping), nullptr, kWaterDropsImage,
                                         kWaterDropsImage, noAbort);
        EXPECT_EQ(!layout.drops().empty(), c.drops);
        const int wet = covered(layout.field());
        EXPECT_EQ(wet > 0, c.drops || c.clumps);
        if (c.coverage == 0) {
            EXPECT_EQ(wet, 0);
        }
    }
}

TYPED_TEST(WaterDropsLayouts, DropsComeLargestFirstAndNeverTouch) {
    using T = TypeParam;
    const DummyAbortTester noAbort;
    for (int seed : {1, 2, 9}) {
        const WaterDropsLayout<T> layout(settings(36, 70, 30, seed), nullptr, kWaterDropsImage,
                                         kWaterDropsImage, noAbort);
        const std::vector<WaterDrop>& drops = layout.drops();
        ASSERT_GT(drops.size(), 10u);
        // The size is a diameter: 36 allows a radius of at most 18 pixels.
        EXPECT_LE(drops.front().radius, 18 * 65536);
        for (std::size_t i = 0; i < drops.size(); ++i) {
            if (i > 0) {
                EXPECT_LE(drops[i].radius, drops[i - 1].radius);
            }
            // Inside the picture, which is all selected.
            const double r = drops[i].radius / 65536.0;
            EXPECT_GE(drops[i].x - r, kWaterDropsImage.left - 0.5);
            EXPECT_LE(drops[i].x + r, kWaterDropsImage.right + 0.5);
            // Looking back at earlier drops alone compares each pair once.
            for (std::size_t j = 0; j < i; ++j) {
                const double d = std::hypot(drops[i].x - drops[j].x, drops[i].y - drops[j].y);
                // At least one pixel stays free between two rims: radii of 18 and 10 need centres
                // 29 apart. The 1e-3 absorbs rounding.
                EXPECT_GE(d + 1e-3, (drops[i].radius + drops[j].radius) / 65536.0 + 1) << i << " " << j;
            }
        }
    }
}

TYPED_TEST(WaterDropsLayouts, PreviewsShowTheSameDropsAtTheSamePlaces) {
    using T = TypeParam;
    const DummyAbortTester noAbort;
    const WaterDropsLayout<T> layout(settings(40, 50, 0), nullptr, kWaterDropsImage, kWaterDropsImage,
                                     noAbort);
    for (int scale : {1, 2, 4}) {
        SCOPED_TRACE(scale);
        const Rect& w = layout.field().bounds();
        // W's first and last pixels map onto the coverage's.
        SingleChannelImage<T> coverage(Rect(0, 0, (w.width() - 1) / scale + 1, (w.height() - 1) / scale + 1));
        layout.coverage(coverage, nullptr, noAbort);
        // The ratio differs a little from scale. A field 300 wide at scale 4 gives 299 / 4 + 1 =
        // 75 samples and kx = 299 / 74 = 4.04; using 4 would be off by 3 field pixels at the far
        // edge.
        const double kx = double(w.width() - 1) / (coverage.bounds().width() - 1);
        const double ky = double(w.height() - 1) / (coverage.bounds().height() - 1);
        for (const WaterDrop& d : layout.drops()) {
            // At scale 4 a radius of 6 is 1.5 samples; a smaller drop may miss full coverage at
            // its rounded centre.
            if (d.radius < 6 * 65536)
                continue;
            const int x = static_cast<int>(std::lround((d.x - w.left) / kx));
            const int y = static_cast<int>(std::lround((d.y - w.top) / ky));
            EXPECT_EQ(coverage.at(x, y), WaterDropsLayout<T>::kFull) << d.x << ", " << d.y;
        }
    }
}

TEST(WaterDropsLayoutTest, DropsKeepToTheSelection) {
    const DummyAbortTester noAbort;
    const Rect selection(40, 30, 200, 150);
    SingleChannelImage<uchar> mask(selection);
    for (int y = selection.top; y < selection.bottom; ++y)
        for (int x = selection.left; x < selection.right; ++x)
            mask.at(x, y) = x < 120 ? 255 : 0;
    const WaterDropsLayout<uchar> layout(settings(30, 80, 0), &mask, selection, kWaterDropsImage, noAbort);
    ASSERT_FALSE(layout.drops().empty());
    for (const WaterDrop& d : layout.drops()) {
        // The mask ends at 120 but the rectangle at 200, so this bound shows that the mask itself
        // holds the drops back, rim included.
        EXPECT_LT(d.x + d.radius / 65536.0, 120);
        EXPECT_GE(d.x - d.radius / 65536.0, selection.left);
    }
}

} // namespace
