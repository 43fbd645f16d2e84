/*
 * Checks the glow's settings and its single-pixel rules without rendering a picture: the defaults,
 * the lengths derived from them, the upgrade of older settings, and the choice between glowing
 * inward, outward or both ways. The tests that need parameters take the filter's defaults or a
 * bare map, change a few values and compare with numbers worked out by hand. The lengths decide
 * the output rectangle, so radius, blur and distortion are tested together on one 1000 × 1000
 * square. The distance writers are driven directly on a 1 × 1 image, which keeps the sign and
 * clamping rules apart from the search for the shape's edge.
 */
#include "effects/glow/GlowFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/glow/GlowDistanceTransform.h"
#include "effects/glow/GlowSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ColorGradient.h"
#include "image/blur/ResamplingGaussian.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

const Rect kSquare(0, 0, 1000, 1000);

TEST(GlowFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<GlowFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("GLty"), QVariant::Int, fourCC("GLoo"), "Glow Type"},
        {fourCC("GLgr"), QVariant::String, QStringLiteral("10 1179869540"), "Glow Radius"},
        {fourCC("GLbg"), QVariant::Int, 40, "Soften Corners"},
        {fourCC("GLgo"), QVariant::Int, 90, "Overall Opacity"},
        {fourCC("GLda"), QVariant::Int, 0, "Distortion Amount"},
        {fourCC("GLds"), QVariant::Int, 0, "Distortion Lump Size"},
        {fourCC("GLge"), QVariant::String, GlowFilter::defaultGradientText(), "Gradient Editor"},
        {fourCC("GLrs"), QVariant::Int, 1, "Random Seed"},
    };
    // The count is checked apart from the rows, so a parameter added to the filter without a row
    // here still fails the test.
    EXPECT_EQ(test::ownKeyCount(GlowFilter::kCode), 8);
    test::expectParameterRows(GlowFilter::kCode, rows);

    // Three colour stops (the default gradient's own at 0 replaced) and one opacity stop.
    ColorGradientRecord record;
    record.fromString(map.value(GlowFilter::kGradient).toString());
    EXPECT_EQ(record.smoothness, 48497);
    // These counts are asserted, not just expected, because the checks below index the stops and
    // would otherwise compare entries the record does not hold.
    ASSERT_EQ(record.colorStopCount, 3u);
    ASSERT_EQ(record.opacityStopCount, 1u);
    const int locations[] = {0, 32888, 64095};
    const int midpoints[] = {34614, 32768, 32768};
    const VTColor colours[] = {VTColor::fromRgb(255, 255, 255), VTColor::fromRgb(255, 230, 0),
                               VTColor::fromRgb(255, 190, 50)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.colorStops[i].location, locations[i]);
        EXPECT_EQ(record.colorStops[i].midpoint, midpoints[i]);
        EXPECT_EQ(record.colorStops[i].color, colours[i]);
    }
    EXPECT_EQ(record.opacityStops[0].location, 0);
    EXPECT_EQ(record.opacityStops[0].opacity, 65536);
    EXPECT_EQ(record.opacityStops[0].midpoint, 35528);
}

TEST(GlowFilterTest, OutputLayerModeIsTwoOnlyForAnOutsideGlow) {
    GlowFilter filter;
    struct Case {
        QVariant type;
        int mode;
    };
    // An invalid QVariant means that the default, an outside glow, is left in the map. Text that
    // is not a number gives 1 like the other types, while the outside type written as decimal text
    // is still recognised.
    const Case cases[] = {
        {{}, 2},
        {GlowFilter::kInsideGlow, 1},
        {GlowFilter::kBothWays, 1},
        {QStringLiteral("not a number"), 1},
        {QString::number(GlowFilter::kOutsideGlow), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toString().toStdString());
        ParameterMap map = test::ownDefaults<GlowFilter>();
        if (c.type.isValid())
            map.insert(GlowFilter::kGlowType, c.type);
        EXPECT_EQ(filter.outputLayerMode(GlowFilter::kCode, map), c.mode);
    }
}

TEST(GlowFilterTest, RadiusSigmaLumpAndOutputRect) {
    GlowFilter filter;
    // The defaults on 1000 × 1000: 0.04 of the diagonal, and 40 × 0.003 of that.
    const ParameterMap defaults = test::ownDefaults<GlowFilter>();
    // The diagonal is 1414.21, so the radius is 1414.21 × 0.04 = 56.5685 and sigma is 56.5685 ×
    // 0.12 = 6.7882.
    const GlowLengths l = GlowLengths::read(defaults, kSquare, 1.0);
    EXPECT_NEAR(l.radius, 56.5685, 1e-3);
    EXPECT_NEAR(l.sigma, 6.7882, 1e-3);
    EXPECT_EQ(l.amplitude, 0.0);
    const int margin = resamplingGaussianMargin(float(l.sigma));
    EXPECT_GT(margin, 0);
    // The growth has no distortion term here, because the default amount of 0 makes the amplitude
    // 0.
    EXPECT_EQ(filter.outputRectForInput(kSquare, kSquare, 1.0, defaults),
              kSquare.inflated(static_cast<int>(std::ceil(l.radius + margin))));
    EXPECT_NEAR(glowRadiusInPixels(defaults, kSquare, 1.0), 56.5685, 1e-3);
    // A lump size of 0 still has a length, a tenth of the radius: 0.1 × 56.5685 = 5.65685. It
    // leaves the output rectangle alone as long as the amount is 0.
    EXPECT_NEAR(glowLumpSizeInPixels(defaults, kSquare, 1.0), 5.65685, 1e-4);

    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, QVariant>> values;
        double scale;
        // Pixels added on each side, rounded up so that the glow is not clipped: 56.5685 gives 57,
        // and 56.5685 × 1.25 = 70.71 gives 71.
        int growth;
    };
    const Case cases[] = {
        // No softening: no blur margin.
        {"soften 0", {{GlowFilter::kSoftenCorners, 0}}, 1.0, 57},
        // No distortion amount: the lump size adds nothing.
        {"lumps without amount", {{GlowFilter::kSoftenCorners, 0}, {GlowFilter::kLumpSize, 100}}, 1.0, 57},
        // Lump 1.0 × radius, amount 100: a quarter radius more.
        {"full distortion",
         {{GlowFilter::kSoftenCorners, 0},
          {GlowFilter::kLumpSize, 100},
          {GlowFilter::kDistortionAmount, 100}},
         1.0,
         static_cast<int>(std::ceil(56.5685 * 1.25))},
        // Fixed pixels do not depend on the bounds: 20 at half size are 10.
        {"fixed",
         {{GlowFilter::kSoftenCorners, 0}, {GlowFilter::kRadius, QStringLiteral("20 1179870840")}},
         2.0,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's values do not leak into the next.
        ParameterMap map = defaults;
        for (const auto& v : c.values)
            map.insert(v.first, v.second);
        EXPECT_EQ(filter.outputRectForInput(kSquare, kSquare, c.scale, map), kSquare.inflated(c.growth));
    }
}

TEST(GlowFilterTest, UpgradesOlderSettings) {
    GlowFilter filter;
    struct Case {
        const char* name;
        QString params;
        int seed;
        unsigned colourStops;
    };
    const Case cases[] = {
        {"seed and stops",
         test::settingParam(keys::RandomSeed, "7") +
             test::settingParam(GlowFilter::kLegacyColorStops, "ColorStops: 1 0 32768 0 100 0 0 0 0") +
             test::settingParam(GlowFilter::kLegacySmoothness, "0.5"),
         7, 1},
        // The older stops were emptied before the read: a gradient without colour stops.
        {"nothing", QString(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map;
        // The seed is set to 0 beforehand, which is why the case without parameters expects 0 and
        // not the default of 1: the upgrade finds no older value to replace it with.
        map.insert(keys::RandomSeed, 0);
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Glow", map, log));
        // The upgrade needs both steps in this order: reading collects the older keys in the map,
        // and the fix-up turns them into the current seed and gradient.
        filter.fixUpParameters(map, "Glow");
        EXPECT_EQ(map.value(GlowFilter::kSeed).toInt(), c.seed);
        ColorGradientRecord record;
        record.fromString(map.value(GlowFilter::kGradient).toString());
        EXPECT_EQ(record.colorStopCount, c.colourStops);
        if (c.colourStops) {
            // The older smoothness is a fraction and the record's is a whole number on a scale of
            // 65536, so 0.5 becomes 32768.
            EXPECT_EQ(record.smoothness, 32768);
        }
    }
    // A current setting leaves the older keys empty.
    ParameterMap map;
    QString log;
    ASSERT_TRUE(filter.readSettingElement("<setting></setting>", "Glow", map, log));
    EXPECT_EQ(map.value(GlowFilter::kLegacyColorStops).toString(), QString());
    EXPECT_EQ(map.value(GlowFilter::kLegacyOpacityStops).toString(), QString());
    EXPECT_EQ(map.value(GlowFilter::kLegacySmoothness).toDouble(), 0.0);
}

TEST(GlowSettingsTest, InsideOnlyAndTheCutOutRule) {
    const Rect image(0, 0, 300, 200);
    const Rect shape(50, 40, 150, 120);
    struct Case {
        std::int32_t type;
        Rect maskRect;
        bool nonFinal, laminor;
        int preference;
        bool insideOnly, cutOut;
    };
    // The shape is 100 × 80 in a 300 × 200 image, so the size rule does not apply to it. With a
    // final render and laminor set, the preferences 2 and -1 both keep the inside, while 1 cuts it
    // out. An image-sized shape changes insideOnly but not cutOut, which still follows the type.
    const Case cases[] = {
        {GlowFilter::kOutsideGlow, shape, false, false, 1, false, true},
        // Only a final render onto a layer of its own keeps the shape's inside.
        {GlowFilter::kOutsideGlow, shape, false, true, 2, false, false},
        {GlowFilter::kOutsideGlow, shape, true, true, 2, false, true},
        {GlowFilter::kOutsideGlow, shape, false, true, 1, false, true},
        {GlowFilter::kOutsideGlow, shape, false, false, 2, false, true},
        {GlowFilter::kOutsideGlow, shape, false, true, -1, false, false},
        {GlowFilter::kInsideGlow, shape, false, false, 1, true, false},
        {GlowFilter::kBothWays, shape, false, false, 1, false, false},
        // A shape the image's size glows inward whatever the type.
        {GlowFilter::kOutsideGlow, image.translated(IntPoint{5, 5}), false, false, 1, true, true},
        {GlowFilter::kBothWays, image, false, false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.nonFinal << c.laminor << c.preference);
        ParameterMap map = test::ownDefaults<GlowFilter>();
        map.insert(GlowFilter::kGlowType, c.type);
        const GlowSettings s =
            GlowSettings::read(map, image, 1.0, c.maskRect, image, c.nonFinal, c.laminor, c.preference);
        EXPECT_EQ(s.insideOnly, c.insideOnly);
        EXPECT_EQ(s.cutOut, c.cutOut);
    }
    ParameterMap map = test::ownDefaults<GlowFilter>();
    // The factor is 0.3 + 0.007 × opacity with an upper limit of 1.0. An opacity of 250 would give
    // 2.05 and is held at 1.0, while 0 still leaves 0.3, so the lowest setting does not hide the
    // glow.
    map.insert(GlowFilter::kOpacity, 250);
    EXPECT_DOUBLE_EQ(GlowSettings::read(map, image, 1.0, shape, image, false, false, 1).opacityFactor, 1.0);
    map.insert(GlowFilter::kOpacity, 0);
    EXPECT_DOUBLE_EQ(GlowSettings::read(map, image, 1.0, shape, image, false, false, 1).opacityFactor, 0.3);
}

TEST(GlowDistanceTransformTest, WritersKeepTheGlowToItsSide) {
    const Rect r(0, 0, 1, 1);
    SingleChannelImage<uchar> mask(r);
    struct Case {
        bool insideOnly;
        std::int32_t type;
        // Negative distances lie inside the shape and positive ones outside.
        double d;       // signed distance, or NaN for the far writers
        bool farInside; // with NaN: which far writer
        float value;
    };
    // NaN cannot be mistaken for a real distance, so it can mark the far cases; it must be tested
    // with isnan, since NaN compares unequal even to itself.
    constexpr double far = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {true, GlowFilter::kInsideGlow, 5.0, false, 0.0f},
        {true, GlowFilter::kInsideGlow, -5.0, false, 0.5f},
        {true, GlowFilter::kOutsideGlow, -20.0, false, 1.0f},
        {false, GlowFilter::kOutsideGlow, -5.0, false, 0.0f},
        {false, GlowFilter::kOutsideGlow, 2.5, false, 0.25f},
        {false, GlowFilter::kBothWays, -2.5, false, 0.25f},
        {false, GlowFilter::kBothWays, 0.0, false, 0.0f},
        {false, GlowFilter::kOutsideGlow, far, true, 0.0f},
        {false, GlowFilter::kBothWays, far, true, 1.0f},
        {true, GlowFilter::kOutsideGlow, far, true, 1.0f},
        {true, GlowFilter::kInsideGlow, far, false, 0.0f},
        {false, GlowFilter::kInsideGlow, far, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.insideOnly << " " << c.type << " " << c.d);
        SingleChannelImage<float> distance(r);
        // The writers' results lie between 0 and 1, so a pixel still at -1 shows that a writer
        // stored nothing.
        distance.fill(-1.0f);
        GlowDistanceTransform<uchar> transform(mask, c.insideOnly, c.type, distance);
        // With a radius of 10, a distance of -5 on the glowing side is stored as 0.5 and -20 is
        // clamped to 1. The side that does not glow gets 0, the same value as the edge itself. The
        // far writers store 1 or 0 by the same choice of side, and insideOnly overrides an outside
        // type.
        transform.initialize(mask, 10.0, r, 127.5);
        if (!std::isnan(c.d))
            transform.setDistance(IntPoint{0, 0}, Vector2<double>{0.0, 0.0}, c.d);
        else if (c.farInside)
            transform.setFarInside(IntPoint{0, 0});
        else
            transform.setFarOutside(IntPoint{0, 0});
        EXPECT_FLOAT_EQ(distance.at(0, 0), c.value);
    }
}

TEST(GlowRectTest, SameSizeComparesOnlyWidthAndHeight) {
    EXPECT_TRUE(Rect(0, 0, 10, 10).sameSize(Rect(5, 5, 15, 15)));
    // Two empty rectangles at different places also count as the same size, since both measure 0 ×
    // 0.
    EXPECT_TRUE(Rect(3, 3, 3, 3).sameSize(Rect(7, 1, 7, 1)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).sameSize(Rect(0, 0, 10, 11)));
}

} // namespace
