#include "effects/waterdrops/WaterDropsFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

using F = WaterDropsFilter;

ParameterMap defaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(F::kCode))
        map.insert(key, parameterDefault(key));
    map.insert(keys::RandomSeed, 0); // the umbrella's common key
    return map;
}

TEST(WaterDropsFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    F filter;
    filter.defineParameters();
    const test::NamedParameterRow rows[] = {
        {F::kDropSize, QStringLiteral("30 1179869540"), "Drop Size"},
        {F::kCoverage, 50, "Coverage"},
        {F::kClumping, 60, "Clumping"},
        {F::kFocus, 39, "Focus"},
        {F::kRefraction, 30, "Refraction"},
        {F::kOpacity, 30, "Opacity"},
        {F::kTinting, 50, "Tinting"},
        {F::kLiquidColor, QStringLiteral("RGB: 200 225 255 "), "Liquid Color"},
        {F::kLighting, QVariant(), "Lighting"},
        {F::kSeed, 1, "Random Seed"},
    };
    EXPECT_EQ(test::ownKeyCount(F::kCode), 10);
    test::expectNamedParameterRows(F::kCode, rows);
    const LightingValue light(parameterDefault(F::kLighting).toString());
    EXPECT_EQ(light.direction, 135);
    EXPECT_EQ(light.inclination, 35);
    EXPECT_EQ(light.brightness, 83);
    EXPECT_EQ(light.highlightSize, 33);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(light.color.samples[c], 255);
}

TEST(WaterDropsFilterTest, DropSizeIsAtLeastAPixel) {
    F filter;
    filter.defineParameters();
    struct Case {
        const char* size;
        Rect image;
        float pixels;
    };
    const Case cases[] = {
        {"30 1179869540", Rect(0, 0, 600, 800), 60.0f},        // 30 % of a fifth of the diagonal 1000
        {"30 1179869540", Rect(0, 0, 1000, 1000), 84.852814f}, // the default on 1000 × 1000
        {"40 1179870840", Rect(0, 0, 600, 800), 40.0f},
        // A size of 0 would divide the layout by 0.
        {"0 1179870840", Rect(0, 0, 600, 800), 2.0f},
        {"0 1179869540", Rect(0, 0, 600, 800), 2.0f},
        {"1 1179869540", Rect(0, 0, 3, 4), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ParameterMap map = defaults();
        map.insert(F::kDropSize, QString::fromLatin1(c.size));
        EXPECT_NEAR(EffectParameterReader(map, c.image, 1.0).fullSize(F::kDropSize), c.pixels, 1e-4);
    }
}

TEST(WaterDropsFilterTest, UpgradesOlderSettings) {
    F filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        QVariant focus, opacity;
        double direction, elevation, brightness, size;
        int grey; // the light's colour: 192 for light grey, -1 for (10, 20, 30)
    };
    const Case cases[] = {
        {"focus and opacity",
         test::settingParam(F::kLegacyFocus, "40") + test::settingParam(F::kLegacyOpacity, "20"), 40, 20, 135,
         45, 80, 50, 192},
        {"a decimal focus", test::settingParam(F::kLegacyFocus, "40.5"), 40, 0, 135, 45, 80, 50, 192},
        {"light clamped",
         test::settingParam(F::kLegacyBrightness, "150") + test::settingParam(F::kLegacySharpness, "-5"), 0,
         0, 135, 45, 100, 0, 192},
        {"whole light",
         test::settingParam(F::kLegacyDirection, "120") + test::settingParam(F::kLegacyInclination, "50") +
             test::settingParam(F::kLegacyBrightness, "60") + test::settingParam(F::kLegacySharpness, "30") +
             test::settingParam(F::kLegacyColor, "RGB: 10 20 30 "),
         0, 0, 120, 50, 60, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = defaults();
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "WaterDrops", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "WaterDrops");
        EXPECT_EQ(map.value(F::kFocus).toInt(), c.focus.toInt());
        EXPECT_EQ(map.value(F::kOpacity).toInt(), c.opacity.toInt());
        const LightingValue light(map.value(F::kLighting).toString());
        EXPECT_EQ(light.direction, c.direction);
        EXPECT_EQ(light.inclination, c.elevation);
        EXPECT_EQ(light.brightness, c.brightness);
        EXPECT_EQ(light.highlightSize, c.size);
        if (c.grey > 0) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(light.color.samples[k], 192);
        } else {
            EXPECT_EQ(light.color.samples[0], 10);
            EXPECT_EQ(light.color.samples[2], 30);
        }
        // Untouched keys keep their values.
        EXPECT_EQ(map.value(F::kCoverage).toInt(), 50);
    }

    // A current setting leaves the older keys at their typed defaults.
    ParameterMap map = defaults();
    QString log;
    ASSERT_TRUE(filter.readSettingElement("<setting>" + test::settingParam(F::kCoverage, "70") + "</setting>",
                                          "WaterDrops", map, log));
    EXPECT_EQ(map.value(F::kCoverage).toInt(), 70);
    EXPECT_EQ(map.value(F::kLegacyFocus), QVariant(0));
    EXPECT_EQ(map.value(F::kLegacyOpacity), QVariant(0));
    for (std::int32_t key :
         {F::kLegacyBrightness, F::kLegacySharpness, F::kLegacyDirection, F::kLegacyInclination})
        EXPECT_EQ(map.value(key), QVariant(0.0));
    EXPECT_EQ(map.value(F::kLegacyColor), QVariant(QString()));

    // Without 'RndS' the seed is left empty, which reads as 0.
    ParameterMap older;
    filter.fixUpParameters(older, "WaterDrops");
    EXPECT_FALSE(older.value(F::kSeed).isValid());
}

} // namespace
