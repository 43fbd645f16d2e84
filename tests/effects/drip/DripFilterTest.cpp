/*
 * Checks the parts of the drip effect that need no rendering: the parameter table, the growth of
 * the output rectangle, the lower limits of the widths, the placement formulas and the upgrade of
 * older settings. Each test starts from the effect's own defaults, overrides a few keys and asks
 * the filter or its settings for a number. The size parameters are texts of a value and a unit
 * code, so tests choose between relative and fixed sizes by the second number in the text.
 */
#include "effects/drip/DripFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/drip/DripSettings.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

// The rows and the key count work together: a parameter added without a row here changes the count
// of 13 and fails, even though each listed row still matches.
TEST(DripFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<DripFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("DRdl"), QVariant::String, QStringLiteral("20 1179869540"), "Drip Length"},
        {fourCC("DRdw"), QVariant::String, QStringLiteral("20 1179869540"), "Width"},
        {fourCC("DRds"), QVariant::Int, 33, "Density"},
        {fourCC("DRdt"), QVariant::Int, 50, "Taper"},
        {fourCC("DRdd"), QVariant::Int, 20, "Dribble"},
        {fourCC("DRrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("DRml"), QVariant::String, QStringLiteral("10 1179869540"), "Melt Length"},
        {fourCC("DRmw"), QVariant::String, QStringLiteral("30 1179869540"), "Ripple Width"},
        {fourCC("DRmp"), QVariant::Int, 23, "Pooling"},
        {fourCC("DRli"), QVariant::String, DripFilter::defaultLightingText(), "Lighting"},
        {fourCC("ICdl"), QVariant::Int, 70, "Shadow Strength"},
        {fourCC("ICdc"), QVariant::String, map.value(fourCC("ICdc")), "Shadow Color"},
        {fourCC("DRlc"), QVariant::Int, 70, "Lighting Coverage"},
    };
    EXPECT_EQ(test::ownKeyCount(DripFilter::kCode), 13);
    test::expectParameterRows(DripFilter::kCode, rows);
    // The shadow colour row above takes its expected text from the map itself, so the real
    // default, black, is pinned down here through the reader.
    EXPECT_EQ(EffectParameterReader(map, Rect(0, 0, 10, 10), 1.0).color(DripFilter::kShadowColor),
              VTColor::fromRgb(0, 0, 0));
    const LightingValue light(DripFilter::defaultLightingText());
    EXPECT_DOUBLE_EQ(light.direction, 127.0);
    EXPECT_DOUBLE_EQ(light.inclination, 63.0);
    EXPECT_DOUBLE_EQ(light.brightness, 50.0);
    EXPECT_DOUBLE_EQ(light.highlightSize, 60.0);
}

TEST(DripFilterTest, OutputRectGrowsOnlyAtTheBottom) {
    DripFilter filter;
    const Rect input(0, 0, 1000, 1000);
    struct Case {
        const char* name;
        const char* melt;
        const char* length;
        int grow;
    };
    // Defaults on 1000 × 1000: melt 42.43 + ripple 63.64, then length 113.14 + 2 × width 28.28.
    const Case cases[] = {
        {"defaults", nullptr, nullptr, 277},
        {"no melt", "0 1179869540", nullptr, 170},
        {"no drips", nullptr, "0 1179869540", 107},
        {"neither", "0 1179869540", "0 1179870840", 0},
        {"fixed length", "0 1179869540", "50 1179870840", 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<DripFilter>();
        if (c.melt)
            map.insert(DripFilter::kMeltLength, QString::fromLatin1(c.melt));
        if (c.length)
            map.insert(DripFilter::kDripLength, QString::fromLatin1(c.length));
        EXPECT_EQ(filter.outputRectForInput(input, input, 1.0, map), Rect(0, 0, 1000, 1000 + c.grow));
    }
    // A fixed size is in full-size pixels: at scale 2 it halves.
    ParameterMap map = test::ownDefaults<DripFilter>();
    map.insert(DripFilter::kMeltLength, QStringLiteral("0 1179870840"));
    map.insert(DripFilter::kDripLength, QStringLiteral("100 1179870840"));
    map.insert(DripFilter::kWidth, QStringLiteral("10 1179870840"));
    // 100 / 2 for the length plus 2 × 10 / 2 for the width makes 60 rows; the melt is zero and
    // adds none.
    EXPECT_EQ(filter.outputRectForInput(input, input, 2.0, map), Rect(0, 0, 1000, 1060));
}

// Zero and negative widths are both raised to one pixel at least, for the scaled and the full-size
// width and for the ripple, so code that divides by them needs no check of its own.
TEST(DripFilterTest, WidthZeroReadsAsAtLeastAPixel) {
    ParameterMap map = test::ownDefaults<DripFilter>();
    map.insert(DripFilter::kWidth, QStringLiteral("0 1179869540"));
    map.insert(DripFilter::kRippleWidth, QStringLiteral("-5 1179870840"));
    const DripSettings s = DripSettings::read(map, Rect(0, 0, 100, 100), 1.0);
    EXPECT_GE(s.width, 1.0f);
    EXPECT_GE(s.widthFull, 1.0f);
    EXPECT_GE(s.ripple, 1.0f);
}

TEST(DripFilterTest, PlacementNumbers) {
    // The exponent falls in a straight line from 1 to 0.4 as pooling goes from 0 to 100: 1 - 0.6 ×
    // 0.23 = 0.862.
    EXPECT_NEAR(DripSettings::meltGamma(0), 1.0, 1e-12);
    EXPECT_NEAR(DripSettings::meltGamma(23), 0.862, 1e-12);
    EXPECT_NEAR(DripSettings::meltGamma(100), 0.4, 1e-12);
    // The chance is 0.1 + 0.9 × density / 100, so 33 gives 0.397, and a density of 0 still leaves
    // one chance in ten.
    EXPECT_NEAR(DripSettings::dripChance(33), 0.397, 1e-12);
    EXPECT_DOUBLE_EQ(DripSettings::dripChance(100), 1.0);
    EXPECT_DOUBLE_EQ(DripSettings::dripChance(0), 0.1);
    // A run three slots long at the default density gets ceil(1.9056) drips.
    EXPECT_EQ(DripSettings::dripsOnRun(300, 100.0, DripSettings::dripChance(33)), 2);
}

TEST(DripFilterTest, UpgradesOlderSettings) {
    DripFilter filter;
    struct Case {
        const char* name;
        QString params;
        QVariant seed;
        double direction, inclination, brightness, size;
        VTColor color;
    };
    // Without older keys the lighting becomes 135, 45, 80, 50, not today's default of 127, 63, 50,
    // 60, so older settings keep a look of their own. The older brightness of 150 arrives as 100.
    const Case cases[] = {
        {"none of the older keys", QString(), QVariant(), 135, 45, 80, 50, VTColor::fromRgb(192, 192, 192)},
        {"older lighting and seed",
         test::settingParam(keys::RandomSeed, "7") + test::settingParam(DripFilter::kLegacyDirection, "45") +
             test::settingParam(DripFilter::kLegacyInclination, "30") +
             test::settingParam(DripFilter::kLegacyBrightness, "150") +
             test::settingParam(DripFilter::kLegacySharpness, "40"),
         7, 45, 30, 100, 40, VTColor::fromRgb(192, 192, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<DripFilter>();
        // Whether the shared seed is in the map before the read is part of the case: only the case
        // with a seed puts it back, as 0, which the element then replaces with 7.
        map.remove(keys::RandomSeed);
        if (c.seed.isValid())
            map.insert(keys::RandomSeed, 0);
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Drip", map, log))
            << qPrintable(log);
        // Follows the read because it fills the effect's own keys from what was read. Without a
        // shared seed the effect's seed ends up invalid, although the map began with the defaults.
        filter.fixUpParameters(map, "Drip");
        if (c.seed.isValid())
            EXPECT_EQ(map.value(DripFilter::kSeed).toInt(), c.seed.toInt());
        else
            EXPECT_FALSE(map.value(DripFilter::kSeed).isValid());
        const LightingValue light(map.value(DripFilter::kLighting).toString());
        EXPECT_DOUBLE_EQ(light.direction, c.direction);
        EXPECT_DOUBLE_EQ(light.inclination, c.inclination);
        EXPECT_DOUBLE_EQ(light.brightness, c.brightness);
        EXPECT_DOUBLE_EQ(light.highlightSize, c.size);
    }
}

} // namespace
