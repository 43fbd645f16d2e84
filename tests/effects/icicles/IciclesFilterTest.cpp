/*
 * Checks the icicles effect through its parameter map alone, without rendering a pixel. The tests
 * start from the filter's own defaults, change or remove single keys, and hand the map to the
 * filter or to the settings reader. What comes back is compared with figures worked out by hand:
 * how far the output grows, what older settings turn into, and the probability and blur derived
 * from the sliders. Sizes travel as text, a number and a mode key parted by a blank.
 */
#include "effects/icicles/IciclesFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/icicles/IciclesSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(IciclesFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    // The two colour rows below take their expected text from this same map, so for them the table
    // checks type and name only. The colours themselves are compared as RGB further down.
    const ParameterMap map = test::ownDefaults<IciclesFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("ICil"), QVariant::String, QStringLiteral("39 1179869540"), "Maximum Length"},
        {fourCC("ICiw"), QVariant::String, QStringLiteral("41 1179869540"), "Width"},
        {fourCC("ICid"), QVariant::Int, 48, "Density"},
        {fourCC("ICip"), QVariant::Int, 75, "Pointedness"},
        {fourCC("ICir"), QVariant::Int, 12, "Icicle Regularity"},
        {fourCC("ICri"), QVariant::String, QStringLiteral("16 1179869540"), "Ice Height"},
        {fourCC("ICes"), QVariant::Bool, false, "Ice on entire selection"},
        {fourCC("ICic"), QVariant::String, map.value(fourCC("ICic")), "Ice Color"},
        {fourCC("ICio"), QVariant::Int, 20, "Opacity"},
        {fourCC("ICre"), QVariant::Int, 75, "Refraction"},
        {fourCC("ICrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("ICli"), QVariant::String, IciclesFilter::defaultLightingText(), "Lighting"},
        {fourCC("ICss"), QVariant::Int, 100, "Shadow Strength"},
        {fourCC("ICsc"), QVariant::String, map.value(fourCC("ICsc")), "Shadow Color"},
    };
    // Ties the table to the registry: a parameter added to the filter without a row here changes
    // the count and fails.
    EXPECT_EQ(test::ownKeyCount(IciclesFilter::kCode), 14);
    test::expectParameterRows(IciclesFilter::kCode, rows);
    const EffectParameterReader read(map, Rect(0, 0, 10, 10), 1.0);
    EXPECT_EQ(read.color(IciclesFilter::kIceColor), VTColor::fromRgb(203, 217, 227));
    EXPECT_EQ(read.color(IciclesFilter::kShadowColor), VTColor::fromRgb(9, 46, 101));
    const LightingValue light(IciclesFilter::defaultLightingText());
    EXPECT_DOUBLE_EQ(light.direction, 160.0);
    EXPECT_DOUBLE_EQ(light.inclination, 60.0);
    EXPECT_DOUBLE_EQ(light.brightness, 50.0);
    EXPECT_DOUBLE_EQ(light.highlightSize, 80.0);
}

// Only the bottom edge may move. The growth is the length in render pixels rounded up to whole
// rows, so a fixed 25 at scale 2 is 12.5 and adds 13 rows.
TEST(IciclesFilterTest, OutputRectGrowsDownByTheMaximumLength) {
    IciclesFilter filter;
    const Rect input(0, 0, 1000, 1000);
    struct Case {
        const char* name;
        QVariant length;
        double scale;
        int grow;
    };
    const Case cases[] = {
        // 0.39 × 0.8 × 1414.2 = 441.2.
        {"default", QVariant(), 1.0, 442},
        {"fixed 25 at scale 2", ScaledValue(ScaledValue::kFixed, 25).toString(), 2.0, 13},
        {"fixed 0.2 rounds up", ScaledValue(ScaledValue::kFixed, 0.2).toString(), 1.0, 1},
        {"zero leaves it", ScaledValue(ScaledValue::kFixed, 0).toString(), 1.0, 0},
        // An unreadable text is 50 adaptive: 0.5 × 0.8 × 1414.2 = 565.7.
        {"empty text", QString(), 1.0, 566},
        {"one field", QStringLiteral("30"), 1.0, 566},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<IciclesFilter>();
        // An invalid variant stands for leaving the default in place. An empty QString is still a
        // valid variant, so the "empty text" case does overwrite the default and reaches the
        // fallback.
        if (c.length.isValid())
            map.insert(IciclesFilter::kMaximumLength, c.length);
        EXPECT_EQ(filter.outputRectForInput(input, input, c.scale, map), Rect(0, 0, 1000, 1000 + c.grow));
    }
}

TEST(IciclesFilterTest, UpgradesOlderSettings) {
    IciclesFilter filter;
    struct Case {
        const char* name;
        QString params;
        // Invalid variants here mean the older key is absent. The seed decides for all three
        // whether the test puts the older keys in the map.
        QVariant seed, strength, colour;
        double direction, brightness;
        int red, green;
    };
    const Case cases[] = {
        // Without the older keys the Icicles keys take empty values, the light its defaults;
        // no 'Clr ' leaves light grey.
        {"none of the older keys", QString(), QVariant(), QVariant(), QVariant(), 135, 80, 192, 192},
        {"older shading, seed and light",
         test::settingParam(keys::RandomSeed, "7") +
             test::settingParam(IciclesFilter::kLegacyShadowStrength, "33") +
             test::settingParam(IciclesFilter::kLegacyShadowColor, "RGB: 10 20 30 ") +
             test::settingParam(IciclesFilter::kLegacyDirection, "45") +
             test::settingParam(IciclesFilter::kLegacyBrightness, "150") +
             test::settingParam(IciclesFilter::kLegacyColor, "RGB: 255 0 0 "),
         7, 33, QStringLiteral("RGB: 10 20 30 "), 45, 100, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<IciclesFilter>();
        map.remove(keys::RandomSeed);
        map.remove(IciclesFilter::kLegacyShadowStrength);
        map.remove(IciclesFilter::kLegacyShadowColor);
        // The older keys have to be in the map with an int or string value before the element is
        // read; in the other case they stay out, so the upgrade finds nothing to carry over.
        if (c.seed.isValid()) {
            map.insert(keys::RandomSeed, 0);
            map.insert(IciclesFilter::kLegacyShadowStrength, 0);
            map.insert(IciclesFilter::kLegacyShadowColor, QString());
        }
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Icicles", map, log))
            << qPrintable(log);
        // Must follow the reading, since it works on the older keys just read. The map still holds
        // the Icicles defaults, seed 1 and strength 100, so an invalid value afterwards shows that
        // the upgrade overwrote them.
        filter.fixUpParameters(map, "Icicles");
        EXPECT_EQ(map.value(IciclesFilter::kSeed).isValid(), c.seed.isValid());
        EXPECT_EQ(map.value(IciclesFilter::kShadowStrength).isValid(), c.strength.isValid());
        if (c.seed.isValid()) {
            EXPECT_EQ(map.value(IciclesFilter::kSeed).toInt(), c.seed.toInt());
            EXPECT_EQ(map.value(IciclesFilter::kShadowStrength).toInt(), c.strength.toInt());
            EXPECT_EQ(map.value(IciclesFilter::kShadowColor).toString(), c.colour.toString());
        }
        // The light is rebuilt as well: without older keys it is 135 and 80, not the 160 and 50 of
        // a new effect. An older brightness of 150 is held at 100.
        const LightingValue light(map.value(IciclesFilter::kLighting).toString());
        EXPECT_DOUBLE_EQ(light.direction, c.direction);
        EXPECT_DOUBLE_EQ(light.brightness, c.brightness);
        EXPECT_EQ(light.color.samples[0], c.red);
        EXPECT_EQ(light.color.samples[1], c.green);
    }
}

TEST(IciclesFilterTest, DerivedValues) {
    ParameterMap map = test::ownDefaults<IciclesFilter>();
    struct Case {
        int density;
        double p;
    };
    // From density 1 the figures follow 0.1 + 0.009 × density: 48 gives 0.1 + 0.432 = 0.532 and
    // 100 gives 1. Density 0 is a case apart, with probability 0 instead of 0.1.
    for (const Case& c : {Case{0, 0.0}, Case{1, 0.109}, Case{48, 0.532}, Case{100, 1.0}}) {
        map.insert(IciclesFilter::kDensity, c.density);
        EXPECT_NEAR(IciclesSettings::read(map, Rect(0, 0, 100, 100), 1.0).probability(), c.p, 1e-12)
            << c.density;
    }
    // Refraction 75: σ 2.5, the copy reaches 8 further.
    const IciclesSettings s = IciclesSettings::read(map, Rect(0, 0, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(s.blurSigma(), 2.5);
    EXPECT_EQ(s.blurMargin(), 8);
    EXPECT_DOUBLE_EQ(s.tipFactor(), 0.125);
}

} // namespace
