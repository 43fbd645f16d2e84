/*
 * Checks the corona effect's parameters without rendering: the registered defaults and their
 * names, the margin the output needs around the input, the limit on opacity, and the upgrade of
 * older settings. The upgrade runs in two steps on one map, readSettingElement first and
 * fixUpParameters after it, because the second turns the older keys left by the first into the
 * present ones.
 */
#include "effects/corona/CoronaFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/values/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(CoronaFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<CoronaFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("CObn"), QVariant::Int, fourCC("COsm"), "Corona Type"},
        {fourCC("COgr"), QVariant::String, QStringLiteral("43 1179869540"), "Corona Radius"},
        {fourCC("COls"), QVariant::String, QStringLiteral("55 1179869540"), "Flare Width"},
        {fourCC("COst"), QVariant::Int, 0, "Stretch"},
        {fourCC("COwa"), QVariant::Int, 29, "Waver"},
        {fourCC("CObl"), QVariant::Int, 15, "Blur"},
        {fourCC("COop"), QVariant::Int, 100, "Overall Opacity"},
        {fourCC("COge"), QVariant::String, CoronaFilter::defaultGradientText(), "Gradient Editor"},
        {fourCC("COfs"), QVariant::Bool, false, "Radiate from selection"},
        {fourCC("COfo"), QVariant::Bool, true, "Mask selection"},
        {fourCC("COrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("COeo"), QVariant::Bool, false, "Offset Corona center"},
        {fourCC("COho"), QVariant::String, QStringLiteral("0 1179869540"), "Horizontal Offset"},
        {fourCC("COvo"), QVariant::String, QStringLiteral("0 1179869540"), "Vertical Offset"},
    };
    // Equals the number of rows above. A new parameter needs a row and a higher count; without the
    // count, a parameter lacking a row could go unnoticed.
    EXPECT_EQ(test::ownKeyCount(CoronaFilter::kCode), 14);
    test::expectParameterRows(CoronaFilter::kCode, rows);

    ColorGradientRecord record;
    record.fromString(map.value(CoronaFilter::kGradient).toString());
    // The counts are asserted before the stops are indexed, so a text that parses to fewer stops
    // ends the test here.
    ASSERT_EQ(record.colorStopCount, 3u);
    ASSERT_EQ(record.opacityStopCount, 3u);
    const int locations[] = {0, 22784, 40192};
    const VTColor colours[] = {VTColor::fromRgb(253, 2, 2), VTColor::fromRgb(254, 135, 0),
                               VTColor::fromRgb(246, 254, 0)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.colorStops[i].location, locations[i]);
        EXPECT_EQ(record.colorStops[i].color, colours[i]);
    }
    EXPECT_EQ(record.opacityStops[1].location, 40192);
    EXPECT_EQ(record.opacityStops[1].midpoint, 35234);
    EXPECT_EQ(record.opacityStops[2].opacity, 0);
}

TEST(CoronaFilterTest, OutputRectAndOpacityLimit) {
    CoronaFilter filter;
    const Rect whole(0, 0, 1000, 1000);
    struct Case {
        const char* name;
        // Key 0 stands for no override, leaving the defaults as they are.
        std::int32_t key;
        QVariant value;
        int margin;
    };
    // Radius 43 % × 0.5 of 1414.21 = 304.06; blur 15 % × 0.005 of it = 1.06, rounded up to 2.
    const Case cases[] = {
        {"defaults", 0, {}, 317},
        {"no blur", CoronaFilter::kBlur, 0, 311},
        {"fixed radius", CoronaFilter::kRadius, QStringLiteral("100 1179870840"), 100 + 6 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<CoronaFilter>();
        if (c.key)
            map.insert(c.key, c.value);
        EXPECT_EQ(filter.outputRectForInput(whole, whole, 1.0, map), whole.inflated(c.margin));
    }
    ParameterMap map = test::ownDefaults<CoronaFilter>();
    // The map takes 250 as given; the limit of 100 applies when the value is read through
    // EffectParameterReader.
    map.insert(CoronaFilter::kOpacity, 250);
    EXPECT_EQ(EffectParameterReader(map, whole, 1.0).integer(CoronaFilter::kOpacity), 100);
}

TEST(CoronaFilterTest, UpgradesOlderSettings) {
    CoronaFilter filter;
    for (bool withSeed : {true, false}) {
        SCOPED_TRACE(withSeed);
        ParameterMap map;
        QString params;
        if (withSeed) {
            // Starts at 0, so the 7 expected at the end can only come from the setting's text.
            map.insert(keys::RandomSeed, 0);
            params = test::settingParam(keys::RandomSeed, "7");
        }
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + params + "</setting>", "Corona", map, log));
        // The older gradient keys are there to be read, whatever the setting held.
        EXPECT_TRUE(map.contains(CoronaFilter::kLegacyColorStops));
        EXPECT_TRUE(map.contains(CoronaFilter::kLegacySmoothness));
        filter.fixUpParameters(map, "Corona");
        // Without a seed in the older setting the result is 0, not the default of 1 that new
        // settings get.
        EXPECT_EQ(map.value(CoronaFilter::kSeed).toInt(), withSeed ? 7 : 0);
        EXPECT_TRUE(map.contains(CoronaFilter::kGradient));
        EXPECT_TRUE(log.isEmpty()) << qPrintable(log);
    }
}

} // namespace
