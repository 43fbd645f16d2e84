/*
 * Checks the smoke filter's settings and its output rectangle without drawing any smoke. The first
 * test compares the registered parameters with a table, the second works out how far the rectangle
 * grows for several settings, and the third reads older settings and upgrades them. The tests
 * start from the filter's own defaults and change single keys, so a changed default can alter the
 * expected numbers. SmokeSettings turns the stored parameters into the colours and pixel sizes
 * that are checked.
 */
#include "effects/smoke/SmokeFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/smoke/SmokeSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

TEST(SmokeFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const test::ParameterRow rows[] = {
        {fourCC("SMsm"), QVariant::Int, fourCC("SMwm"), "Smoke Type"},
        {fourCC("SMsd"), QVariant::Int, 84, "Smoke Direction"},
        {fourCC("SMsl"), QVariant::String, QStringLiteral("50 1179869540"), "Column Length"},
        {fourCC("SMpu"), QVariant::String, QStringLiteral("50 1179869540"), "Puff Size"},
        {fourCC("SMsw"), QVariant::Int, 25, "Expansion"},
        {fourCC("SMss"), QVariant::Int, 90, "Waver"},
        {fourCC("SMsr"), QVariant::Int, 60, "Roughness"},
        {fourCC("SMso"), QVariant::Int, 90, "Overall Opacity"},
        {fourCC("Lyrs"), QVariant::Bool, true, "Layered smoke"},
        {fourCC("SMbo"), QVariant::Bool, false, "Start from bottom"},
        {fourCC("SMdb"), QVariant::Bool, true, "Mask selection"},
        {fourCC("SMrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("SMst"), QVariant::Int, 60, "Soot"},
        {fourCC("LLiP"), QVariant::Int, 122, "Light Direction"},
        {fourCC("SLls"), QVariant::Int, 20, "Light Strength"},
    };
    // The table has 15 rows; the two colours make up the 17 and are checked separately below,
    // through SmokeSettings and their display names.
    EXPECT_EQ(test::ownKeyCount(SmokeFilter::kCode), 17);
    test::expectParameterRows(SmokeFilter::kCode, rows);
    const ParameterMap map = test::ownDefaults<SmokeFilter>();
    const SmokeSettings s = SmokeSettings::read(map, Rect(0, 0, 10, 10), 1.0);
    EXPECT_EQ(s.smokeColor, VTColor::fromRgb(252, 252, 252));
    EXPECT_EQ(s.lightColor, VTColor::fromRgb(254, 228, 168));
    EXPECT_EQ(parameterDisplayName(SmokeFilter::kSmokeColor), QStringLiteral("Smoke Color"));
    EXPECT_EQ(parameterDisplayName(SmokeFilter::kLightColor), QStringLiteral("Light Color"));
    // A type that is not Billowing reads as Wispy.
    ParameterMap odd = map;
    // The code is neither of the two types, so this tests the fallback.
    odd.insert(SmokeFilter::kType, fourCC("XXxx"));
    EXPECT_FALSE(SmokeFilter::billowing(odd));
    odd.insert(SmokeFilter::kType, SmokeFilter::kBillowing);
    EXPECT_TRUE(SmokeFilter::billowing(odd));
}

TEST(SmokeFilterTest, OutputRectGrowsByTheColumnsReach) {
    SmokeFilter filter;
    // The diagonal of this square, 1414.21, is the basis of the sizes worked out below.
    const Rect whole(0, 0, 1000, 1000);
    // Each case lists just the keys that differ from the defaults. All of them set the direction,
    // because the default of 84 degrees is slanted, while at 90 the column rises straight up and
    // its reach can be read directly from the edges. For the wispy case the sides grow by 70.71 +
    // 975.81 = 1046.52, rounded up to 1047, and the top by 565.69, rounded up to 566.
    struct Case {
        const char* name;
        ParameterMap changes;
        Rect expected;
    };
    // L = 50 % × 0.8 of 1414.21 = 565.69; P = 50 % × 0.05 of it = 35.36; E = 0.5 L × 0.25 = 70.71;
    // W = min(30 P, 3 L) × 0.92 = 975.81 (wispy), min(100 P, 3 L) × 0.92 = 1561.29 (billowing).
    const Case cases[] = {
        {"wispy", {{SmokeFilter::kDirection, 90}}, Rect(-1047, -566, 2047, 1005)},
        {"wispy from the bottom",
         {{SmokeFilter::kDirection, 90}, {SmokeFilter::kStartFromBottom, true}},
         Rect(-1047, -566, 2047, 1004)},
        {"billowing",
         {{SmokeFilter::kDirection, 90}, {SmokeFilter::kType, SmokeFilter::kBillowing}},
         Rect(-1633, -566, 2633, 1005)},
        {"billowing from the bottom",
         {{SmokeFilter::kDirection, 90},
          {SmokeFilter::kType, SmokeFilter::kBillowing},
          {SmokeFilter::kStartFromBottom, true}},
         Rect(-1633, -566, 2633, 1000)},
        // A negative expansion does not narrow.
        {"narrowing",
         {{SmokeFilter::kDirection, 90}, {SmokeFilter::kExpansion, -10}},
         Rect(-976, -566, 1976, 1005)},
        // The waver is capped at three column lengths.
        {"no length",
         {{SmokeFilter::kDirection, 90}, {SmokeFilter::kColumnLength, QStringLiteral("0 1179869540")}},
         Rect(0, 0, 1000, 1005)},
        // Straight down: the column hangs below the shape (the rotation's rounding adds a pixel).
        {"down", {{SmokeFilter::kDirection, 270}}, Rect(-1048, -7, 2049, 1567)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<SmokeFilter>();
        // Inserting replaces the default stored under the same key, so the changes must come after
        // the defaults.
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            map.insert(it.key(), it.value());
        // Billowing smoke reaches the cap of three lengths and grows by 70.71 + 1561.29, just over
        // 1632, so 1633. With a negative expansion the 70.71 drops out and 975.81 becomes 976.
        // With no length the cap is 0, and the sides do not move at all.
        EXPECT_EQ(filter.outputRectForInput(whole, whole, 1.0, map), c.expected);
    }
    // A diagonal direction grows every side.
    ParameterMap diagonal = test::ownDefaults<SmokeFilter>();
    diagonal.insert(SmokeFilter::kDirection, 45);
    const Rect out = filter.outputRectForInput(whole, whole, 1.0, diagonal);
    // Only inequalities here: the rotated column must reach further on each side than the upright
    // wispy one did.
    EXPECT_LT(out.left, -1047);
    EXPECT_LT(out.top, -566);
    EXPECT_GT(out.right, 2047);
    EXPECT_GT(out.bottom, 1005);
}

TEST(SmokeFilterTest, UpgradesOlderSettings) {
    SmokeFilter filter;
    // The fields after params are the values expected once the upgrade is done; an empty puff
    // means that no size was stored.
    struct Case {
        const char* name;
        QString params;
        int seed;
        bool bottom, mask;
        QString puff;
    };
    // Older keys that are absent do not leave the defaults in place: the seed ends as 0 instead of
    // 1, and the mask as false instead of true.
    const Case cases[] = {
        {"all older keys",
         test::settingParam(keys::RandomSeed, "7") +
             test::settingParam(SmokeFilter::kLegacyStartFromBottom, "1") +
             test::settingParam(SmokeFilter::kLegacyMaskSelection, "1") +
             test::settingParam(SmokeFilter::kLegacyPuffSize, "12 1179869540"),
         7, true, true, QStringLiteral("12 1179869540")},
        {"seed and bottom only",
         test::settingParam(keys::RandomSeed, "7") +
             test::settingParam(SmokeFilter::kLegacyStartFromBottom, "1"),
         7, true, false, QString()},
        {"none", QString(), 0, false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<SmokeFilter>();
        QString log;
        // Reading has to come first, as it puts the older keys into the map from which
        // fixUpParameters then fills the current ones.
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Smoke", map, log));
        EXPECT_TRUE(log.isEmpty()) << qPrintable(log);
        filter.fixUpParameters(map, "Smoke");
        EXPECT_EQ(map.value(SmokeFilter::kSeed).toInt(), c.seed);
        EXPECT_EQ(map.value(SmokeFilter::kStartFromBottom).toBool(), c.bottom);
        EXPECT_EQ(map.value(SmokeFilter::kMaskSelection).toBool(), c.mask);
        EXPECT_EQ(map.value(SmokeFilter::kPuffSize).toString(), c.puff);
        // An empty puff size reads as 50 adaptive.
        const SmokeSettings s = SmokeSettings::read(map, Rect(0, 0, 1000, 1000), 1.0);
        // The puff size is a percentage of 0.05 of the diagonal: 12 percent of 70.71 is about
        // 8.49, and the fallback of 50 percent gives 35.36. The value is narrowed to float because
        // the comparison works in float precision.
        EXPECT_FLOAT_EQ(static_cast<float>(s.puff),
                        c.puff.isEmpty() ? 35.355342864990234f : 12 * 0.01f * 0.05f * 1414.21356f);
    }
}

} // namespace
