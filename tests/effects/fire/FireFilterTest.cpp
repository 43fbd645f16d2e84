/*
 * Checks the Fire filter's numbers without drawing a flame: its parameter table, how far the
 * flames reach beyond the input, the conversion of older settings, and the size and fading of
 * single runs. FireSettings::read turns the parameters into lengths in pixels, and fireRun
 * combines those with a run's bounds and the widest run's width. fireVerticalFalloff then uses the
 * resulting base, grow and height to fade the flame upwards. The expected values are worked out by
 * hand or from the same bias curve the effect uses.
 */
#include "effects/fire/FireFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/fire/FireFlames.h"
#include "effects/fire/FireSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ColorGradient.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

TEST(FireFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<FireFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("FIsd"), QVariant::Int, 94, "Fire Direction"},
        {fourCC("FIsl"), QVariant::String, QStringLiteral("30 1179869540"), "Column Length"},
        {fourCC("SMps"), QVariant::Int, 34, "Flame Width"},
        {fourCC("FIsw"), QVariant::Int, 30, "Expansion"},
        {fourCC("FIss"), QVariant::Int, 32, "Waver"},
        {fourCC("FItu"), QVariant::Int, 53, "Turbulence"},
        {fourCC("FIsc"), QVariant::Int, 100, "Flame Intensity"},
        {fourCC("FIse"), QVariant::Int, 25, "Soften Edges"},
        {fourCC("STbo"), QVariant::Bool, false, "Start from bottom"},
        {fourCC("FIdb"), QVariant::Bool, true, "Mask selection"},
        {fourCC("FIrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("FInf"), QVariant::Bool, true, "Natural flame colors"},
        {fourCC("FIge"), QVariant::String, FireFilter::naturalGradientText(), "Gradient Editor"},
    };
    // Matches the number of rows, so a parameter that has no row is noticed.
    EXPECT_EQ(test::ownKeyCount(FireFilter::kCode), 13);
    test::expectParameterRows(FireFilter::kCode, rows);

    // Four colour stops from near white to near black, three opacity stops, smoothness 0.3.
    ColorGradientRecord record;
    record.fromString(map.value(FireFilter::kGradient).toString());
    // The counts are asserted first because the lines below index the stops up to the last one.
    ASSERT_EQ(record.colorStopCount, 4u);
    ASSERT_EQ(record.opacityStopCount, 3u);
    EXPECT_EQ(record.colorStops[0].color, VTColor::fromRgb(253, 252, 252));
    EXPECT_EQ(record.colorStops[3].location, 65280);
    EXPECT_EQ(record.colorStops[3].color, VTColor::fromRgb(1, 1, 1));
    EXPECT_EQ(record.opacityStops[1].location, 43427);
    EXPECT_EQ(record.opacityStops[2].location, 55535);
    // 0.3 * 65536 = 19660.8, which rounds to 19661.
    EXPECT_EQ(record.smoothness, 19661);
}

TEST(FireFilterTest, OutputRectGrowsByTheFlamesReach) {
    FireFilter filter;
    const Rect whole(0, 0, 1000, 1000);
    const Rect input(200, 300, 400, 500);
    struct Case {
        const char* name;
        ParameterMap changes;
        Rect expected;
    };
    // L = 30 % × 0.7 of 1414.21 = 296.98: up 297; base ceil(1.1 × 0.3 × 0.5 L) = 50;
    // sides ceil(0.5 L × 0.3 + L × 0.069 × 12 × 0.388) = ceil(139.96) = 140.
    const Case cases[] = {
        {"straight up", {{FireFilter::kDirection, 90}}, Rect(60, 3, 540, 550)},
        // −0.05 L + 0.042 L < 0: the sides do not grow.
        {"narrowing",
         {{FireFilter::kDirection, 90},
          {FireFilter::kExpansion, -10},
          {FireFilter::kWaver, 0},
          {FireFilter::kFlameWidth, 0}},
         Rect(200, 3, 400, 550)},
        {"hard base", {{FireFilter::kDirection, 90}, {FireFilter::kSoftenEdges, 0}}, Rect(60, 3, 540, 506)},
        {"softest base",
         {{FireFilter::kDirection, 90}, {FireFilter::kSoftenEdges, 50}},
         Rect(60, 3, 540, 615)},
        {"fixed length",
         {{FireFilter::kDirection, 90}, {FireFilter::kColumnLength, QStringLiteral("100 1179870840")}},
         Rect(200 - 48, 300 - 100, 400 + 48, 500 + 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<FireFilter>();
        // Each case lists only what differs and is laid over fresh defaults.
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            map.insert(it.key(), it.value());
        EXPECT_EQ(filter.outputRectForInput(input, whole, 1.0, map), c.expected);
    }

    // The default 94° leans the flames to the left of straight up.
    const Rect leaning = filter.outputRectForInput(input, whole, 1.0, test::ownDefaults<FireFilter>());
    EXPECT_GT(input.left - leaning.left, leaning.right - input.right);
    // Leaning raises the top beyond the upright case. Seen as a tilted box, the reach is about 297
    // * cos 4° + 140 * sin 4° = 306 pixels.
    EXPECT_LT(leaning.top, 3);
    // A preview at half size halves the reach.
    ParameterMap up = test::ownDefaults<FireFilter>();
    up.insert(FireFilter::kDirection, 90);
    // The input is given in preview pixels while the whole picture stays in full-size ones. The
    // reach is halved before it is rounded up: 148.49 to 149, 69.98 to 70 and 24.5 to 25.
    EXPECT_EQ(filter.outputRectForInput(Rect(100, 150, 200, 250), whole, 2.0, up), Rect(30, 1, 270, 275));
}

TEST(FireFilterTest, UpgradesOlderSettings) {
    FireFilter filter;
    for (bool withSeed : {true, false}) {
        SCOPED_TRACE(withSeed);
        ParameterMap map = test::ownDefaults<FireFilter>();
        // Removed for both passes, so that the pass without a seed has no such key at all.
        map.remove(keys::RandomSeed);
        QString params;
        if (withSeed) {
            // The 0 only makes the key present; the 7 must come from the setting text.
            map.insert(keys::RandomSeed, 0);
            params = test::settingParam(keys::RandomSeed, "7");
        }
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + params + "</setting>", "Fire", map, log));
        EXPECT_TRUE(map.contains(FireFilter::kLegacyColorStops));
        EXPECT_TRUE(map.contains(FireFilter::kLegacyOpacityStops));
        // A real, as for every gradient effect: an integer would drop an older 0.5.
        EXPECT_EQ(map.value(FireFilter::kLegacySmoothness).type(), QVariant::Double);
        // Runs after the reading, because it makes the current seed and gradient from the older
        // keys.
        filter.fixUpParameters(map, "Fire");
        // A missing 'RndS' leaves an empty seed, which the render reads as 0.
        EXPECT_EQ(map.value(FireFilter::kSeed).toString(), withSeed ? QStringLiteral("7") : QString());
        EXPECT_EQ(FireSettings::read(map, Rect(0, 0, 10, 10), 1.0).seed, withSeed ? 7 : 0);
        // The gradient is rewritten from the (empty) older keys: no stops.
        ColorGradientRecord record;
        record.fromString(map.value(FireFilter::kGradient).toString());
        EXPECT_EQ(record.colorStopCount, 0u);
        EXPECT_EQ(record.smoothness, 0);
        EXPECT_TRUE(log.isEmpty()) << qPrintable(log);
    }
}

TEST(FireFilterTest, RunSizesFollowTheRunsWidth) {
    ParameterMap map = test::ownDefaults<FireFilter>();
    map.insert(FireFilter::kColumnLength, QStringLiteral("200 1179870840"));
    const FireSettings s = FireSettings::read(map, Rect(0, 0, 1000, 1000), 1.0);
    // The figures below build on these two, so the test stops if they are off. The side reach is
    // 0.5 * 200 * 0.3 = 30.
    ASSERT_DOUBLE_EQ(s.length, 200.0);
    ASSERT_DOUBLE_EQ(s.side, 30.0);
    struct Case {
        const char* name;
        Rect bounds;
        double height, base, intensity;
    };
    // BiasCurve(0.1) of 0.5 is 0.9; runs up to 10 wide get half the height and a
    // smoothstep of their width as intensity; the base comes from the unhalved height.
    const Case cases[] = {
        {"widest", Rect(0, 0, 100, 4), 200.0, std::ceil(200 * 0.15), 1.0},
        {"half as wide", Rect(0, 0, 50, 4), 180.0, std::ceil(180 * 0.15), 1.0},
        {"ten wide", Rect(0, 0, 10, 4), 0.5 * 200 * BiasCurve<double>(0.1).apply(0.1),
         std::ceil(200 * BiasCurve<double>(0.1).apply(0.1) * 0.15), 1.0},
        {"five wide", Rect(0, 0, 5, 4), 0.5 * 200 * BiasCurve<double>(0.1).apply(0.05),
         std::ceil(200 * BiasCurve<double>(0.1).apply(0.05) * 0.15), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FireRun run = fireRun(c.bounds, 100.0, 0.0, s);
        EXPECT_TRUE(run.drawn);
        EXPECT_NEAR(run.height, c.height, 1e-9);
        EXPECT_EQ(run.base, c.base);
        // The growth below the edge is capped at 15, which a base of 50 would reach. The widest
        // run has a base of 30 and grows by 9.
        EXPECT_EQ(run.grow, std::min(15.0, c.base * 0.3));
        EXPECT_NEAR(run.intensity, c.intensity, 1e-12);
        EXPECT_EQ(run.side, 30.0);
        // The reach takes in the sides, the full height above and the growth below, rounded up to
        // whole pixels. For the widest run that is -30, -200, 130 and 13.
        EXPECT_EQ(run.reach,
                  Rect(c.bounds.left - 30, c.bounds.top - static_cast<int>(std::ceil(c.height)),
                       c.bounds.right + 30, c.bounds.bottom + static_cast<int>(std::ceil(run.grow))));
    }
    // An empty run and a widest width of 0 are both left undrawn; the second would leave no share
    // to compute.
    EXPECT_FALSE(fireRun(Rect(), 100.0, 0.0, s).drawn);
    EXPECT_FALSE(fireRun(Rect(0, 0, 5, 5), 0.0, 0.0, s).drawn);
}

TEST(FireFilterTest, VerticalFalloffStaysInRangeForFlamesNoHigherThanTheirBase) {
    // Built by hand, as only base, grow and height are set here. dy counts upwards from the run's
    // edge, so -0.2 lies in the 0.3 of growth below it.
    FireRun run;
    run.base = 1.0;
    run.grow = 0.3;
    const BiasCurve<double> curve(0.7);
    struct Case {
        const char* name;
        double height, dy;
    };
    // Heights at or below the base once divided by zero or a negative number.
    const Case cases[] = {
        {"at the base, on it", 1.0, 1.0}, {"at the base, above", 1.0, 1.5}, {"below the base", 0.6, 1.0},
        {"below, far above", 0.6, 4.0},   {"tall, at the top", 10.0, 10.0}, {"tall, in the base", 10.0, 0.2},
        {"under the edge", 0.6, -0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.height = c.height;
        const double v = fireVerticalFalloff(c.dy, run, curve);
        // Written as two comparisons so that a NaN fails as well.
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << v;
    }
    run.height = 10.0;
    EXPECT_EQ(fireVerticalFalloff(1.0, run, curve), 1.0);  // the top of the base band
    EXPECT_EQ(fireVerticalFalloff(10.0, run, curve), 0.0); // the flame's top
    run.height = 1.0;
    // When the height equals the base, the same point is both the top of the band and the top of
    // the flame, and the flame's top wins with 0.
    EXPECT_EQ(fireVerticalFalloff(1.0, run, curve), 0.0);
}

} // namespace
