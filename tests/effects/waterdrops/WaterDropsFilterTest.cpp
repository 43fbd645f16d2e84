/*
 * Checks the water drops parameters: their registered defaults, the conversion of the drop size to
 * pixels and the upgrade of older settings. Each test calls defineParameters first, since the
 * default map comes from the registered keys. In the upgrade test readSettingElement stores the
 * older keys in the map; fixUpParameters then carries focus and opacity over to their current keys
 * and packs the separate light values into one Lighting text. The checks parse that text with
 * LightingValue instead of comparing strings.
 */
#include "effects/waterdrops/WaterDropsFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

ParameterMap waterDropsDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(WaterDropsFilter::kCode))
        map.insert(key, parameterDefault(key));
    map.insert(keys::RandomSeed, 0); // the umbrella's common key
    return map;
}

TEST(WaterDropsFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    WaterDropsFilter filter;
    filter.defineParameters();
    const test::NamedParameterRow rows[] = {
        {WaterDropsFilter::kDropSize, QStringLiteral("30 1179869540"), "Drop Size"},
        {WaterDropsFilter::kCoverage, 50, "Coverage"},
        {WaterDropsFilter::kClumping, 60, "Clumping"},
        {WaterDropsFilter::kFocus, 39, "Focus"},
        {WaterDropsFilter::kRefraction, 30, "Refraction"},
        {WaterDropsFilter::kOpacity, 30, "Opacity"},
        {WaterDropsFilter::kTinting, 50, "Tinting"},
        {WaterDropsFilter::kLiquidColor, QStringLiteral("RGB: 200 225 255 "), "Liquid Color"},
        {WaterDropsFilter::kLighting, QVariant(), "Lighting"},
        {WaterDropsFilter::kSeed, 1, "Random Seed"},
    };
    EXPECT_EQ(test::ownKeyCount(WaterDropsFilter::kCode), 10);
    test::expectNamedParameterRows(WaterDropsFilter::kCode, rows);
    // Lighting packs several values into one text, so its row above gives no default and the parts
    // are checked here after parsing.
    const LightingValue light(parameterDefault(WaterDropsFilter::kLighting).toString());
    EXPECT_EQ(light.direction, 135);
    EXPECT_EQ(light.inclination, 35);
    EXPECT_EQ(light.brightness, 83);
    EXPECT_EQ(light.highlightSize, 33);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(light.color.samples[c], 255);
}

TEST(WaterDropsFilterTest, DropSizeIsAtLeastAPixel) {
    WaterDropsFilter filter;
    filter.defineParameters();
    struct Case {
        const char* size;
        Rect image;
        float pixels;
    };
    // A fifth of the diagonal 1000 is 200, and 30 % of that is 60; the other unit code takes 40 as
    // pixels directly. Size 0 comes out as 2 on that picture, the same as 1 % of 200. On the 3 × 4
    // picture 1 % of a fifth of the diagonal 5 would be 0.01, so the limit of one pixel applies.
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
        ParameterMap map = waterDropsDefaults();
        map.insert(WaterDropsFilter::kDropSize, QString::fromLatin1(c.size));
        EXPECT_NEAR(EffectParameterReader(map, c.image, 1.0).fullSize(WaterDropsFilter::kDropSize), c.pixels,
                    1e-4);
    }
}

TEST(WaterDropsFilterTest, UpgradesOlderSettings) {
    WaterDropsFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        QVariant focus, opacity;
        double direction, elevation, brightness, size;
        int grey; // the light's colour: 192 for light grey, -1 for (10, 20, 30)
    };
    // Light values missing from an older setting become 135, 45, 80, 50 and light grey, not the
    // current defaults of 135, 35, 83, 33 and white. Missing focus and opacity become 0 instead of
    // 39 and 30. An older setting therefore replaces these parameters even where it gives only
    // some of them.
    const Case cases[] = {
        {"focus and opacity",
         test::settingParam(WaterDropsFilter::kLegacyFocus, "40") +
             test::settingParam(WaterDropsFilter::kLegacyOpacity, "20"),
         40, 20, 135, 45, 80, 50, 192},
        {"a decimal focus", test::settingParam(WaterDropsFilter::kLegacyFocus, "40.5"), 40, 0, 135, 45, 80,
         50, 192},
        {"light clamped",
         test::settingParam(WaterDropsFilter::kLegacyBrightness, "150") +
             test::settingParam(WaterDropsFilter::kLegacySharpness, "-5"),
         0, 0, 135, 45, 100, 0, 192},
        {"whole light",
         test::settingParam(WaterDropsFilter::kLegacyDirection, "120") +
             test::settingParam(WaterDropsFilter::kLegacyInclination, "50") +
             test::settingParam(WaterDropsFilter::kLegacyBrightness, "60") +
             test::settingParam(WaterDropsFilter::kLegacySharpness, "30") +
             test::settingParam(WaterDropsFilter::kLegacyColor, "RGB: 10 20 30 "),
         0, 0, 120, 50, 60, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = waterDropsDefaults();
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "WaterDrops", map, log))
            << qPrintable(log);
        // Has to follow the read, as it works from the older keys that the read stored.
        filter.fixUpParameters(map, "WaterDrops");
        EXPECT_EQ(map.value(WaterDropsFilter::kFocus).toInt(), c.focus.toInt());
        EXPECT_EQ(map.value(WaterDropsFilter::kOpacity).toInt(), c.opacity.toInt());
        const LightingValue light(map.value(WaterDropsFilter::kLighting).toString());
        EXPECT_EQ(light.direction, c.direction);
        EXPECT_EQ(light.inclination, c.elevation);
        // An older brightness of 150 is cut to 100, and a sharpness of -5, which ends up as the
        // highlight size, is raised to 0.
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
        EXPECT_EQ(map.value(WaterDropsFilter::kCoverage).toInt(), 50);
    }

    // A current setting leaves the older keys at their typed defaults.
    ParameterMap map = waterDropsDefaults();
    QString log;
    // Fix-up is not called for this map, so the checks below see what the read itself leaves
    // behind.
    ASSERT_TRUE(filter.readSettingElement(
        "<setting>" + test::settingParam(WaterDropsFilter::kCoverage, "70") + "</setting>", "WaterDrops", map,
        log));
    EXPECT_EQ(map.value(WaterDropsFilter::kCoverage).toInt(), 70);
    // Each older key has a default of its own type: whole numbers for focus and opacity, doubles
    // for the four light numbers and a string for the colour.
    EXPECT_EQ(map.value(WaterDropsFilter::kLegacyFocus), QVariant(0));
    EXPECT_EQ(map.value(WaterDropsFilter::kLegacyOpacity), QVariant(0));
    for (std::int32_t key : {WaterDropsFilter::kLegacyBrightness, WaterDropsFilter::kLegacySharpness,
                             WaterDropsFilter::kLegacyDirection, WaterDropsFilter::kLegacyInclination})
        EXPECT_EQ(map.value(key), QVariant(0.0));
    EXPECT_EQ(map.value(WaterDropsFilter::kLegacyColor), QVariant(QString()));

    // Without 'RndS' the seed is left empty, which reads as 0.
    ParameterMap older;
    // The map is empty and no read came before, so fix-up has to cope with keys that are missing
    // altogether. The seed does not fall back to its registered default of 1.
    filter.fixUpParameters(older, "WaterDrops");
    EXPECT_FALSE(older.value(WaterDropsFilter::kSeed).isValid());
}

} // namespace
