/*
 * Checks how the Backlight filter handles its settings; nothing is rendered. Each test starts from
 * a ParameterMap holding the filter's own defaults. The tests look at those defaults, at the
 * output rectangle worked out from them, and at the upgrade of older settings. In the upgrade,
 * readSettingElement has to put the old values into the map before fixUpParameters can turn them
 * into current ones.
 */
#include "EffectFilterTestSupport.h"
#include "effects/backlight/BacklightFilter.h"
#include "filter/values/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(BacklightFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<BacklightFilter>();
    const test::ParameterRow rows[] = {
        {BacklightFilter::kInPreview, QVariant::String, QStringLiteral("270|1 1179869540"),
         "Backlight In-Preview"},
        {BacklightFilter::kExpand, QVariant::Int, 100, "Expand"},
        {BacklightFilter::kDrawingMode, QVariant::Int, BacklightFilter::kOutline, "Drawing Mode"},
        {BacklightFilter::kSlices, QVariant::Int, 100, "Slices"},
        {BacklightFilter::kBlur, QVariant::String, QStringLiteral("0 1179869540"), "Blur"},
        {BacklightFilter::kStreaks, QVariant::Int, 50, "Streaks"},
        {BacklightFilter::kStreakSize, QVariant::String, QStringLiteral("10 1179869540"), "Streak Size"},
        {BacklightFilter::kSeed, QVariant::Int, 1, "Random Seed"},
        {BacklightFilter::kGradient, QVariant::String, BacklightFilter::defaultGradientText(),
         "Gradient Editor"},
        {BacklightFilter::kOpacity, QVariant::Int, 25, "Overall Opacity"},
    };
    // The count equals the number of rows above, so a parameter added without a row fails here.
    EXPECT_EQ(test::ownKeyCount(BacklightFilter::kCode), 10);
    test::expectParameterRows(BacklightFilter::kCode, rows);

    // The default gradient: three colour stops, two opacity stops, nothing left of the
    // constructor's own stops.
    ColorGradientRecord record;
    record.fromString(map.value(BacklightFilter::kGradient).toString());
    ASSERT_EQ(record.colorStopCount, 3u);
    ASSERT_EQ(record.opacityStopCount, 2u);
    // One third and two thirds of 65536, rounded to whole numbers.
    const int locations[] = {0, 21845, 43691};
    const int greens[] = {0, 170, 234};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.colorStops[i].location, locations[i]);
        EXPECT_EQ(record.colorStops[i].color, VTColor::fromRgb(255, greens[i], 0));
        EXPECT_EQ(record.colorStops[i].midpoint, 32768);
    }
    EXPECT_EQ(record.opacityStops[0].location, 0);
    EXPECT_EQ(record.opacityStops[0].opacity, 65536);
    EXPECT_EQ(record.opacityStops[0].midpoint, 40960);
    EXPECT_EQ(record.opacityStops[1].location, 65536);
    EXPECT_EQ(record.opacityStops[1].opacity, 0);
    EXPECT_EQ(record.smoothness, 0);
}

TEST(BacklightFilterTest, OutputRectCoversTheRaysAndTheBlur) {
    BacklightFilter filter;
    // Expand 100 adds half the input's size on each side, 500 and 400, the offset moves the result
    // down by 13, and a margin goes around it. The defaults have a margin of 57: left -500 - 57 =
    // -557, top -400 + 13 - 57 = -444, bottom 1200 + 13 + 57 = 1270. At 50 slices the margin is 3.
    // Without expansion the top is -3 and not 10, because the input's own area stays covered.
    const Rect input(0, 0, 1000, 800);
    struct Case {
        const char* name;
        std::int32_t key1;
        QVariant value1;
        std::int32_t key2;
        QVariant value2;
        Rect expected;
    };
    // Zero marks an unused override; the loop inserts a value only for a key that is not 0.
    const std::int32_t none = 0;
    // The offset of the default in-preview value is (0, 13).
    const Case cases[] = {
        {"defaults", none, {}, none, {}, Rect(-557, -444, 1557, 1270)},
        {"stepped slices, no blur", BacklightFilter::kSlices, 50, none, {}, Rect(-503, -390, 1503, 1216)},
        {"no expansion", BacklightFilter::kExpand, 0, BacklightFilter::kSlices, 50, Rect(-3, -3, 1003, 816)},
        {"unreadable expansion", BacklightFilter::kExpand, QStringLiteral("x"), BacklightFilter::kSlices, 50,
         Rect(-3, -3, 1003, 816)},
        {"unreadable slices use the blur only", BacklightFilter::kSlices, QStringLiteral("many"), none, {},
         Rect(-503, -390, 1503, 1216)},
        {"fixed blur", BacklightFilter::kBlur, QStringLiteral("10 1179870840"), BacklightFilter::kSlices, 10,
         Rect(-583, -470, 1583, 1296)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each case keeps one case's overrides out of the next.
        ParameterMap map = test::ownDefaults<BacklightFilter>();
        if (c.key1)
            map.insert(c.key1, c.value1);
        if (c.key2)
            map.insert(c.key2, c.value2);
        EXPECT_EQ(filter.outputRectForInput(input, input, 1.0, map), c.expected);
    }
}

TEST(BacklightFilterTest, UpgradesOlderSettings) {
    BacklightFilter filter;
    struct Case {
        const char* name;
        QString params;
        QString inPreview;
    };
    // The older direction and distance are joined by a bar. Missing keys give 0 and 50, 400 is
    // held to 360, 250 is held to 100, and 12.5 keeps its fraction.
    const Case cases[] = {
        {"none of the older keys", QString(), QStringLiteral("0|50 1179869540")},
        {"clamped", test::settingParam(BacklightFilter::kLegacyDirection, "400") +
                        test::settingParam(BacklightFilter::kLegacyDistance, "250 1179869540"),
         QStringLiteral("360|100 1179869540")},
        {"fractional direction", test::settingParam(BacklightFilter::kLegacyDirection, "12.5"), QStringLiteral("12.5|50 1179869540")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults already hold an in-preview value starting with 270|1, so a match below also
        // shows that the upgrade replaced it.
        ParameterMap map = test::ownDefaults<BacklightFilter>();
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Backlight", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Backlight");
        EXPECT_EQ(map.value(BacklightFilter::kInPreview).toString(), c.inPreview);
        // Settings without a seed leave both seed keys in the map, but with an invalid QVariant.
        // Presence and validity are checked separately to pin down both.
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        EXPECT_FALSE(map.value(keys::RandomSeed).isValid());
        EXPECT_TRUE(map.contains(BacklightFilter::kSeed));
        EXPECT_FALSE(map.value(BacklightFilter::kSeed).isValid());
        ColorGradientRecord gradient;
        gradient.fromString(map.value(BacklightFilter::kGradient).toString());
        // The default gradient must not survive either: with no gradient in the settings the text
        // yields no colour stops.
        EXPECT_EQ(gradient.colorStopCount, 0u);
    }

    // The common seed and a fractional gradient smoothness come across.
    ParameterMap map = test::ownDefaults<BacklightFilter>();
    // This 0 has to give way to the 9 read below, which the upgrade then copies to the filter's
    // own seed.
    map.insert(keys::RandomSeed, 0);
    QString log;
    ASSERT_TRUE(filter.readSettingElement("<setting>" + test::settingParam(keys::RandomSeed, "9") +
                                              test::settingParam(BacklightFilter::kLegacySmoothness, "0.25") + "</setting>",
                                          "Backlight", map, log));
    filter.fixUpParameters(map, "Backlight");
    EXPECT_EQ(map.value(BacklightFilter::kSeed).toInt(), 9);
    ColorGradientRecord gradient;
    gradient.fromString(map.value(BacklightFilter::kGradient).toString());
    // The fraction is scaled by 65536: 0.25 * 65536 = 16384.
    EXPECT_EQ(gradient.smoothness, 16384);
}

} // namespace
