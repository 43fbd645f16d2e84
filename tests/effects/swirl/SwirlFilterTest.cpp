/*
 * Follows a swirl setting through three stages: the registered parameters with their defaults and
 * names, the conversion of older saved keys into the present ones, and the reading of a parameter
 * map into the numbers a render uses. The two filter tests call defineParameters before they ask
 * the registry for anything. The upgrade and settings tests build a fresh map of defaults for each
 * case, so that no case sees what an earlier one wrote.
 */
#include "effects/swirl/SwirlFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/swirl/SwirlSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

// Takes the keys from the registry instead of listing them, so a parameter added to the effect
// enters the map with its default without a change here.
ParameterMap swirlDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(SwirlFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

void expectRgb(const VTColor& color, int r, int g, int b) {
    EXPECT_EQ(color, VTColor::fromRgb(r, g, b));
}

TEST(SwirlFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    SwirlFilter filter;
    filter.defineParameters();
    // An invalid value marks a row whose default the loop does not compare; the colour source is
    // checked after it, field by field.
    struct Row {
        std::int32_t key;
        QVariant value;
        const char* name;
    };
    const Row rows[] = {
        {SwirlFilter::kColorSource, QVariant(), "Color Source"},
        {SwirlFilter::kPattern, SwirlFilter::kRandom, "Swirl Pattern"},
        {SwirlFilter::kFeatureSize, QStringLiteral("40 1179869540"), "Feature Size"},
        {SwirlFilter::kSmearLength, QStringLiteral("60 1179869540"), "Smear Length"},
        {SwirlFilter::kTwist, 100, "Twist"},
        {SwirlFilter::kStreakDetail, 75, "Streak Detail"},
        {SwirlFilter::kSeamless, false, "Seamless tile"},
        {SwirlFilter::kSeed, 1, "Random Seed"},
    };
    const QList<std::int32_t> keys = parameterKeysOfEffect(SwirlFilter::kCode);
    // The loop below finds a parameter that is missing or misnamed, but not an extra one; this
    // count does, so a new parameter needs both a row and a higher count.
    EXPECT_EQ(test::ownKeyCount(SwirlFilter::kCode), 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(keys.contains(row.key));
        if (row.value.isValid()) {
            EXPECT_EQ(parameterDefault(row.key), row.value);
        }
        EXPECT_EQ(parameterDisplayName(row.key), QString::fromLatin1(row.name));
        EXPECT_TRUE(isSavedParameter(row.key, SwirlFilter::kCode));
    }
    // The default is stored as text, so it is parsed as a reader of the setting would parse it; a
    // change in how the text is written then matters only if the mode or a colour changes.
    const LayerFillValue fill =
        layerFillFromString(parameterDefault(SwirlFilter::kColorSource).toString(), true);
    EXPECT_EQ(fill.fillMode, LayerFillValue::kMode0);
    expectRgb(fill.firstColor, 198, 233, 118);
    expectRgb(fill.secondColor, 192, 192, 192);
}

TEST(SwirlFilterTest, UpgradesOlderSettings) {
    SwirlFilter filter;
    filter.defineParameters();
    const VTColor dark = VTColor::fromRgb(10, 20, 30);
    // One older setting: the saved elements in params, then the seamless flag, fill mode and first
    // colour expected once they are converted.
    struct Case {
        const char* name;
        QString params;
        bool seamless;
        std::int32_t mode;
        VTColor first;
    };
    const Case cases[] = {
        // Mode 0 becomes 'fiB0'; the empty colour keeps the grey default.
        {"without older keys", QString(), false, LayerFillValue::kMode0, VTColor::fromRgb(192, 192, 192)},
        {"original image, dark colour",
         test::settingParam(SwirlFilter::kLegacyFillMode, "1718174258") +
             test::settingParam(SwirlFilter::kLegacyFillColor, colorToString(dark)),
         false, LayerFillValue::kMode2, dark},
        {"tile on", test::settingParam(SwirlFilter::kLegacyTile, "1"), true, LayerFillValue::kMode0,
         VTColor::fromRgb(192, 192, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The present defaults go in first and the older elements are read over them. The
        // conversion must therefore replace a colour source that is already there: its first
        // colour starts as 198, 233, 118, yet the case without older keys expects 192, 192, 192.
        ParameterMap map = swirlDefaults();
        QString log;
        // Conversion works on what was read into the map, so a failed read ends the test here,
        // with the reader's log as the message.
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Swirl", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Swirl");
        EXPECT_EQ(map.value(SwirlFilter::kSeamless).toBool(), c.seamless);
        const LayerFillValue fill =
            layerFillFromString(map.value(SwirlFilter::kColorSource).toString(), true);
        EXPECT_EQ(fill.fillMode, c.mode);
        EXPECT_EQ(fill.firstColor, c.first);
        expectRgb(fill.secondColor, 192, 192, 192);
        // No common seed: the seed is left empty (seed 0) and the map gains an empty one.
        EXPECT_FALSE(map.value(SwirlFilter::kSeed).isValid());
        EXPECT_TRUE(map.contains(keys::RandomSeed));
    }
}

TEST(SwirlSettingsTest, ReadsPatternSizesAndAmplitude) {
    const Rect image(0, 0, 300, 400); // diagonal 500
    // The inputs come first, from pattern to scale, and the values expected of SwirlSettings after
    // them. Sizes are a number and a unit code, as they are saved.
    struct Case {
        const char* name;
        std::int32_t pattern;
        bool seamlessAsked;
        QString fill, featureSize, smearLength;
        int detail;
        double scale;
        bool random, seamless;
        float featureFull;
        std::int32_t length;
        double amplitude;
    };
    const QString solid = QStringLiteral("1718174256|RGB: 1 2 3 |RGB: 192 192 192 ");
    const QString original = QStringLiteral("1718174258|RGB: 1 2 3 |RGB: 192 192 192 ");
    const QString transparent = QStringLiteral("1718174257|RGB: 1 2 3 |RGB: 192 192 192 ");
    // The solid rows expect an amplitude of 10 + 0.9 × detail, so 75 gives 77.5 and 0 still gives
    // 10; the original and transparent rows expect the detail itself, 40 for 40. Sizes with the
    // second unit code are plain pixels: "10" gives 10. A smear of 0 is held to 1, as a feature
    // size is.
    const Case cases[] = {
        // Adaptive: 40 × 0.2 % of 500 = 40 px; 60 × 0.05 % of 500 = 15 px.
        {"defaults", SwirlFilter::kRandom, false, solid, "40 1179869540", "60 1179869540", 75, 1, true, false,
         40, 15, 77.5},
        {"seamless random", SwirlFilter::kRandom, true, solid, "40 1179869540", "60 1179869540", 0, 1, true,
         true, 40, 15, 10},
        {"image features drop seamless", SwirlFilter::kImageFeatures, true, original, "10 1179870840",
         "0 1179870840", 0, 1, false, false, 10, 1, 0},
        {"unknown pattern keeps seamless", fourCC("SWxx"), true, transparent, "10 1179870840", "4 1179870840",
         40, 1, false, true, 10, 4, 40},
        // A third of the amplitude and of the smear in a preview at scale 3.
        {"preview", SwirlFilter::kRandom, false, solid, "40 1179869540", "60 1179869540", 100, 3, true, false,
         40, 5, 100.0 / 3},
        // A feature size of 0 is held to one pixel.
        {"zero feature size", SwirlFilter::kRandom, false, solid, "0 1179870840", "60 1179870840", 50, 1,
         true, false, 1, 60, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twist and seed keep their defaults, as no expected value here depends on them; the other
        // six parameters are set by the case.
        ParameterMap map = swirlDefaults();
        map.insert(SwirlFilter::kPattern, c.pattern);
        map.insert(SwirlFilter::kSeamless, c.seamlessAsked);
        map.insert(SwirlFilter::kColorSource, c.fill);
        map.insert(SwirlFilter::kFeatureSize, c.featureSize);
        map.insert(SwirlFilter::kSmearLength, c.smearLength);
        map.insert(SwirlFilter::kStreakDetail, c.detail);
        const SwirlSettings s = SwirlSettings::read(map, image, c.scale);
        EXPECT_EQ(s.randomField, c.random);
        EXPECT_EQ(s.seamless, c.seamless);
        // The full feature size ignores the preview scale: it stays 40 at scale 3, while the smear
        // falls from 15 to 5. Of the size used for the render just the floor of one pixel is
        // checked.
        EXPECT_FLOAT_EQ(s.featureSizeFull, c.featureFull);
        EXPECT_GE(s.featureSizeRender, 1.0f);
        EXPECT_EQ(s.smearLength, c.length);
        EXPECT_NEAR(s.streakAmplitude(), c.amplitude, 1e-9);
    }
}

} // namespace
