/*
 * Checks what the Extrude filter works out before it draws: its parameter table, the rectangle its
 * output needs, the conversion of older settings, and the numbers read for a render. Most checks
 * start from the filter's own defaults and change a few keys. Older settings take two steps in a
 * fixed order, readSettingElement to put the older keys into the map and then fixUpParameters to
 * turn them into current ones. ExtrudeSettings::read is where values get clamped and sizes divided
 * by the preview scale.
 */
#include "effects/extrude/ExtrudeFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/extrude/ExtrudeSettings.h"
#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(ExtrudeFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<ExtrudeFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("EXip"), QVariant::String, QStringLiteral("45|3 1179869540"), "Extrude In-Preview"},
        {fourCC("EXta"), QVariant::Int, 10, "Taper"},
        {fourCC("EXsm"), QVariant::String, QStringLiteral("50 1179869540"), "Smoothness"},
        {fourCC("EXlf"), QVariant::String,
         QStringLiteral("1718174258|") + colorToString(VTColor::fromRgb(0, 200, 200)) + QLatin1Char('|') +
             colorToString(VTColor()),
         "Color of Side Faces"},
        {fourCC("EXld"), QVariant::Int, 45, "Light Direction"},
        {fourCC("EXhb"), QVariant::Int, 50, "Highlight Brightness"},
        {fourCC("EXhc"), QVariant::String, colorToString(VTColor::fromRgb(255, 255, 255)), "Highlight Color"},
        {fourCC("EXsh"), QVariant::Int, 50, "Shadowing"},
    };
    // The count equals the number of rows, so a parameter added to the filter without a row here
    // shows up as a failure.
    EXPECT_EQ(test::ownKeyCount(ExtrudeFilter::kCode), 8);
    test::expectParameterRows(ExtrudeFilter::kCode, rows);
    ExtrudeFilter filter;
    EXPECT_TRUE(filter.requiresShape());
    EXPECT_FALSE(filter.worksBetterWithShape());
    EXPECT_EQ(filter.outputLayerMode(0, map), 4);
    EXPECT_EQ(filter.shortName(), QStringLiteral("Extrude"));
}

TEST(ExtrudeFilterTest, OutputRectCoversTheShapeAndItsMovedBackFace) {
    ExtrudeFilter filter;
    const Rect input(100, 100, 200, 160);
    const Rect bounds(0, 0, 1000, 1000);
    // towards holds "angle|distance": 0 degrees points right and 90 points up, which lowers the
    // top coordinate. A percentage distance or smoothness is taken of the diagonal of bounds,
    // 1414.2 for 1000 by 1000.
    struct Case {
        const char* name;
        int taper;
        const char* smoothness;
        const char* towards;
        double scale;
        Rect expected;
    };
    // Taper widens the back face about its centre by that percentage of half its size: at 100 the
    // 100 by 60 input gains 50 at each side and 30 above and below. In the last case taper 10
    // gives 5 and 3, so the right edge is 200 + 30 + 5 = 235 and the top 100 - 30 - 3 = 67. The
    // left and bottom edges stay, because the back face moved away from them.
    const Case cases[] = {
        {"nothing", 0, "0 1179869540", "0|0 1179869540", 1.0, input},
        // A fixed distance is in full-size pixels: at scale 2 it halves.
        {"to the right", 0, "0 1179869540", "0|10 1179870840", 2.0, Rect(100, 100, 205, 160)},
        {"up", 0, "0 1179869540", "90|10 1179870840", 2.0, Rect(100, 95, 200, 160)},
        {"taper 100", 100, "0 1179869540", "0|0 1179869540", 1.0, Rect(50, 70, 250, 190)},
        // 3σ = 3 × 10 % × 0.003 × 1414.2 = 1.27 → 2 pixels.
        {"smoothing", 0, "10 1179869540", "0|0 1179869540", 1.0, input.inflated(2)},
        // 3 % of the diagonal at 45 degrees: 30.0 along each axis.
        {"defaults", 10, "0 1179869540", "45|3 1179869540", 1.0, Rect(100, 67, 235, 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<ExtrudeFilter>();
        map.insert(ExtrudeFilter::kTaper, c.taper);
        map.insert(ExtrudeFilter::kSmoothness, QString::fromLatin1(c.smoothness));
        map.insert(ExtrudeFilter::kInPreview, QString::fromLatin1(c.towards));
        const Rect out = filter.outputRectForInput(input, bounds, c.scale, map);
        EXPECT_EQ(out, c.expected);
        // The front face stays where it is, so the result must contain the input even when the
        // back face moves off.
        EXPECT_TRUE(input.isInside(out));
    }
}

TEST(ExtrudeFilterTest, ReadsOlderSettingsIntoTodaysValues) {
    ExtrudeFilter filter;
    struct Case {
        const char* name;
        QString params;
        QString towards;
        std::int32_t fillMode;
        VTColor fillColor;
        int lightDirection;
    };
    // Missing older keys override today's defaults instead of leaving them: with no older keys the
    // light direction becomes 0, not 45. Out-of-range values are clamped, here 400 degrees to 360
    // and 150 % to 100 %.
    const Case cases[] = {
        // An empty distance reads as 50 %.
        {"none of the older keys", QString(), QStringLiteral("0|50 1179869540"), LayerFillValue::kMode0,
         VTColor(), 0},
        {"direction and distance clamped",
         test::settingParam(ExtrudeFilter::kLegacyExtrudeDirection, "400") +
             test::settingParam(ExtrudeFilter::kLegacyExtrudeDistance, "150 1179869540") +
             test::settingParam(ExtrudeFilter::kLegacyDirection, "120") +
             test::settingParam(ExtrudeFilter::kLegacyFillColor, "RGB: 10 20 30 "),
         QStringLiteral("360|100 1179869540"), LayerFillValue::kMode0, VTColor::fromRgb(10, 20, 30), 120},
        {"colour from the picture", test::settingParam(ExtrudeFilter::kLegacyFillMode, "1718174258"),
         QStringLiteral("0|50 1179869540"), LayerFillValue::kMode2, VTColor(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<ExtrudeFilter>();
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Extrude", map, log))
            << qPrintable(log);
        // Reading must leave these seven keys in the map even when the setting text names none of
        // them, as in the first case.
        for (std::int32_t key : {ExtrudeFilter::kLegacyDirection, ExtrudeFilter::kLegacyBrightness,
                                 ExtrudeFilter::kLegacyHighlightColor, ExtrudeFilter::kLegacyFillMode,
                                 ExtrudeFilter::kLegacyFillColor, ExtrudeFilter::kLegacyExtrudeDirection,
                                 ExtrudeFilter::kLegacyExtrudeDistance})
            EXPECT_TRUE(map.contains(key)) << key;
        // Has to follow the reading, since it builds the current values from the older keys.
        filter.fixUpParameters(map, "Extrude");
        const DistanceDirectionValue towards =
            distanceDirectionFromString(map.value(ExtrudeFilter::kInPreview).toString());
        EXPECT_EQ(distanceDirectionToString(towards), c.towards);
        const LayerFillValue fill =
            layerFillFromString(map.value(ExtrudeFilter::kSideColor).toString(), true);
        EXPECT_EQ(fill.fillMode, c.fillMode);
        EXPECT_EQ(fill.firstColor, c.fillColor);
        EXPECT_EQ(map.value(ExtrudeFilter::kLightDirection).toInt(), c.lightDirection);
    }
}

TEST(ExtrudeFilterTest, SettingsKeepToTheTableAndScaleWithThePreview) {
    const Rect shape(10, 10, 50, 40);
    const Rect bounds(0, 0, 1000, 1000);
    ParameterMap map = test::ownDefaults<ExtrudeFilter>();
    // Each of the three values lies outside its range and must come back at the nearest limit: 150
    // as 100, -20 as 0 and 999 as 200.
    map.insert(ExtrudeFilter::kHighlightBrightness, 150);
    map.insert(ExtrudeFilter::kTaper, -20);
    map.insert(ExtrudeFilter::kShadowing, 999);
    const ExtrudeSettings full = ExtrudeSettings::read(map, shape, bounds, 1.0);
    EXPECT_EQ(full.highlightBrightness, 100.0);
    EXPECT_EQ(full.taper, 0.0);
    EXPECT_EQ(full.shadowing, 200.0);
    EXPECT_TRUE(full.smooth);
    // 50 % × 0.003 of the 1414.2 diagonal.
    EXPECT_NEAR(full.sigma, 2.1213, 1e-4);
    EXPECT_DOUBLE_EQ(full.rampWidth, 10.0);
    // A quarter-size preview smooths and bevels over a quarter of the pixels.
    const ExtrudeSettings preview = ExtrudeSettings::read(map, shape, bounds, 4.0);
    EXPECT_NEAR(preview.sigma, full.sigma / 4.0, 1e-6);
    EXPECT_DOUBLE_EQ(preview.rampWidth, 2.5);
    // The offset shrinks with the preview too: the default 3 % at 45 degrees is 30 pixels along x
    // at full size and 7.5 at scale 4.
    EXPECT_NEAR(preview.offset.x, full.offset.x / 4.0, 1e-4);

    map.insert(ExtrudeFilter::kSmoothness, QStringLiteral("0 1179869540"));
    // A smoothness of zero switches smoothing off through the flag.
    EXPECT_FALSE(ExtrudeSettings::read(map, shape, bounds, 1.0).smooth);
}

} // namespace
