/*
 * Checks the wood effect from its geometry up to finished pixels. Settings are the effect's
 * defaults plus a few overrides; fitted to a selection, they make a WoodPattern with ring values,
 * knots and seam weights, and a WoodShading built on that pattern supplies colours and relief. The
 * typed tests at the end go through the filter instead and render whole pictures, once with uchar
 * and once with ushort samples.
 */
#include "EffectRenderTestSupport.h"
#include "effects/wood/WoodFilter.h"
#include "effects/wood/WoodPattern.h"
#include "effects/wood/WoodSettings.h"
#include "effects/wood/WoodShading.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
const Rect kWoodBounds(0, 0, 83, 61);

// The settings are read against a fixed 400 × 300 selection, even where a test then builds its
// pattern on a smaller one.
WoodSettings settingsWith(std::initializer_list<std::pair<std::int32_t, QVariant>> values) {
    ParameterMap map = test::effectDefaults<WoodFilter>();
    for (const auto& v : values)
        map.insert(v.first, v.second);
    return WoodSettings::read(map, Rect(0, 0, 400, 300));
}

TEST(WoodPatternTest, FitsRingsAndBoardsToTheSelection) {
    const double sw = 400, sh = 300;
    struct Case {
        const char* name;
        WoodSettings settings;
        double theta;
        // A negative value leaves the ring thickness of that case unchecked.
        double thickness;
        bool swap;
    };
    // A seamless side must hold a whole number of rings, so the count is rounded to the nearest:
    // 300 / 47 = 6.38 gives 6 rings of 50, and 400 / 47 = 8.51 gives 9 rings of about 44.4.
    WoodSettings seamless0 = settingsWith({{WoodFilter::kSeamless, true}, {WoodFilter::kOrientation, 0}});
    seamless0.ringThickness = 47;
    WoodSettings seamless90 = settingsWith({{WoodFilter::kSeamless, true}, {WoodFilter::kOrientation, 90}});
    seamless90.ringThickness = 47;
    // 300 / 700 = 0.43 would round to no ring at all, so the count is held at one and the
    // thickness becomes the full 300.
    WoodSettings thick = settingsWith({{WoodFilter::kSeamless, true}, {WoodFilter::kOrientation, 0}});
    thick.ringThickness = 700; // more than twice the height: one ring spans it
    // With panels the angle goes to a quarter turn: 100 becomes 90 and 40 becomes 0. The axes are
    // swapped for 90 but not for -90.
    const Case cases[] = {
        {"seamless 0: whole rings down", seamless0, 0.0, sh / 6, false},
        {"seamless 90: whole rings across", seamless90, 1.570796327, sw / 9, false},
        {"seamless, ring beyond twice the height", thick, 0.0, sh, false},
        {"panels 100 turn by a quarter",
         settingsWith({{WoodFilter::kPanels, true}, {WoodFilter::kOrientation, 100}}), 90 * 0.017453292, -1,
         true},
        {"panels -90", settingsWith({{WoodFilter::kPanels, true}, {WoodFilter::kOrientation, -90}}),
         -90 * 0.017453292, -1, false},
        {"panels win over seamless",
         settingsWith(
             {{WoodFilter::kPanels, true}, {WoodFilter::kSeamless, true}, {WoodFilter::kOrientation, 40}}),
         0.0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WoodFit fit = fitWood(c.settings, sw, sh);
        // The rounded constants matter here: 90 * 0.017453292 is about 1.57079628, which is much
        // further from 1.570796327 than the few units in the last place this comparison allows.
        // The fit must therefore use the same constants for each kind of case.
        EXPECT_DOUBLE_EQ(fit.theta, c.theta);
        if (c.thickness > 0) {
            EXPECT_DOUBLE_EQ(fit.ringThickness, c.thickness);
        }
        EXPECT_EQ(fit.swapAxes, c.swap);
    }
}

TEST(WoodPatternTest, KnotsSwellTheRingsExceptWhenSeamless) {
    const Rect sel(0, 0, 120, 90);
    // Collects every third row, 30 rows of 120 ring values, into one vector that can be compared
    // exactly. The heights need a buffer of the same length but are not compared.
    auto rowOf = [&](const WoodSettings& s) {
        const WoodPattern p(s, sel, sel, 1.0);
        std::vector<float> ring(120), height(120);
        std::vector<float> all;
        for (int y = 0; y < 90; y += 3) {
            p.ringRow(y, 0, 120, ring.data(), height.data());
            all.insert(all.end(), ring.begin(), ring.end());
        }
        return all;
    };
    const WoodSettings plain = settingsWith({});
    const WoodSettings knotted = settingsWith({{WoodFilter::kKnotCount, 3}});
    EXPECT_EQ(WoodPattern(knotted, sel, sel, 1.0).knots().size(), 3u);
    EXPECT_NE(rowOf(plain), rowOf(knotted));
    // Seamless wood ignores the knot count, so three knots must give exactly the same values as
    // the default.
    EXPECT_EQ(rowOf(settingsWith({{WoodFilter::kSeamless, true}})),
              rowOf(settingsWith({{WoodFilter::kSeamless, true}, {WoodFilter::kKnotCount, 3}})));

    // A knot's bump falls off with the distance from its axis, in units of k × r.
    WoodKnot k;
    k.set(WoodVector3{10, 20, 0}, WoodVector3{0, 0, 0}, 3, 2, 1);
    EXPECT_EQ(k.direction.x, 1.0);
    // The axis runs along x through y = 20, so only the y distance counts: 26 - 20 = 6 equals 3 ×
    // 2, one unit of falloff, hence exp(-1).
    EXPECT_DOUBLE_EQ(k.influence(10, 26).value, 2 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(k.influence(10, 20).coreWeight, 0.7);
    // The smoothing has run out at 1.8 units, here a distance of 10.8.
    EXPECT_DOUBLE_EQ(k.influence(10, 20 + 6 * 1.8).smoothingWeight, 0.0);
    // A positive quarter turn carries x to negative y and leaves z alone.
    const WoodVector3 r = rotateAboutZ(WoodVector3{1, 0, 1}, 1.570796327);
    EXPECT_NEAR(r.y, -1.0, 1e-9);
    EXPECT_EQ(r.z, 1.0);
}

TEST(WoodShadingTest, RingValuesRunFromPulpThroughBarkToDeepBark) {
    const Rect sel(0, 0, 50, 50);
    const WoodPattern pattern(settingsWith({}), sel, sel, 1.0);
    WoodShading<uchar> shading(pattern, PixelFormat::rgb(false), sel, 1.0);
    struct Case {
        double v;
        double r, g, b;
    };
    // Past 1 the colour goes on by the step from pulp to bark: 233 - 14 = 219, 147 - 67 = 80, and
    // 77 - 79 = -2, held at 0. The end colour is clamped before blending, so blue at 1.5 is (77 +
    // 0) / 2 = 38.5 and not 37.5. Values above 2 keep the end colour.
    const Case cases[] = {{0.0, 247, 214, 156},
                          {1.0, 233, 147, 77},
                          {1.5, 226, 113.5, 38.5},
                          {2.0, 219, 80, 0},
                          {7.0, 219, 80, 0}};
    for (const Case& c : cases) {
        Pixel<double> out(PixelFormat::rgb(false));
        shading.ringColour(c.v, out);
        EXPECT_NEAR(out[0] * 255, c.r, 1e-9) << c.v;
        EXPECT_NEAR(out[1] * 255, c.g, 1e-9) << c.v;
        EXPECT_NEAR(out[2] * 255, c.b, 1e-9) << c.v;
    }
    // 5 pixels of a 500 × 500 picture at full contrast.
    const WoodPattern strong(settingsWith({{WoodFilter::kContrast, 100}}), sel, sel, 1.0);
    EXPECT_NEAR(WoodShading<uchar>(strong, PixelFormat::rgb(false), Rect(0, 0, 500, 500), 1.0).reliefGain(),
                5.0, 1e-4);
    // Zero contrast does not switch the relief off; a gain of 0.5 remains.
    const WoodPattern flat(settingsWith({{WoodFilter::kContrast, 0}}), sel, sel, 1.0);
    EXPECT_DOUBLE_EQ(WoodShading<uchar>(flat, PixelFormat::rgb(false), sel, 1.0).reliefGain(), 0.5);
}

TEST(WoodShadingTest, FullSeamDarkeningMakesTheSeamBlack) {
    const Rect sel(0, 0, 120, 90);
    const WoodPattern dark(settingsWith({{WoodFilter::kPanels, true}, {WoodFilter::kSeamDarkening, 100}}),
                           sel, sel, 1.0);
    EXPECT_DOUBLE_EQ(dark.seamWeight(0, 0), 1.0);
    const WoodPattern none(settingsWith({{WoodFilter::kPanels, true}, {WoodFilter::kSeamDarkening, 0}}), sel,
                           sel, 1.0);
    EXPECT_EQ(none.seamWeight(0, 0), 0.0);
    // Without panels there are no seams, so even full darkening must give no weight.
    EXPECT_EQ(WoodPattern(settingsWith({{WoodFilter::kSeamDarkening, 100}}), sel, sel, 1.0).seamWeight(0, 0),
              0.0);
}

template <class T> class WoodRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(WoodRender, SampleTypes);

TYPED_TEST(WoodRender, SeamPixelsComeOutBlackAndOpaque) {
    using T = TypeParam;
    ParameterMap map = test::effectDefaults<WoodFilter>();
    map.insert(WoodFilter::kPanels, true);
    // Full darkening gives the seam a weight of 1, which leaves nothing of the wood colour, so the
    // samples can be compared with 0 exactly.
    map.insert(WoodFilter::kSeamDarkening, 100);
    const BufferPtr out =
        test::renderEffect<T>(test::umbrella(), test::rampPicture<T>(kWoodBounds, 4), true, map);
    const T* seam = reinterpret_cast<const T*>(out->pixelAddress(0, 0));
    EXPECT_EQ(seam[0], 0);
    EXPECT_EQ(seam[1], 0);
    EXPECT_EQ(seam[2], 0);
    // Darkening must not reach the fourth sample, which has to be full in the whole picture.
    // Counting from 0 covers it because kWoodBounds starts at the origin.
    for (int y = 0; y < kWoodBounds.bottom; ++y)
        for (int x = 0; x < kWoodBounds.right; ++x)
            ASSERT_EQ(reinterpret_cast<const T*>(out->pixelAddress(x, y))[3], SampleTraits<T>::full);
}

TYPED_TEST(WoodRender, BoardsTakeAnySeedWithoutOverflow) {
    using T = TypeParam;
    ParameterMap map = test::effectDefaults<WoodFilter>();
    map.insert(WoodFilter::kPanels, true);
    // At the two ends of the int range, adding to, subtracting from or negating a seed can
    // overflow. Both renders share the filter and the input, so a difference can come only from
    // the seed; clamping both ends to one value would fail.
    map.insert(WoodFilter::kSeed, std::numeric_limits<int>::max());
    const auto filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kWoodBounds, 3);
    const BufferPtr a = test::renderEffect<T>(filter, input, true, map);
    map.insert(WoodFilter::kSeed, std::numeric_limits<int>::min());
    EXPECT_FALSE(test::sameSamples(*a, *test::renderEffect<T>(filter, input, true, map)));
}

} // namespace
