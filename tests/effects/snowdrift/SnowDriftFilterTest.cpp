/*
 * Checks the Snow Drift effect without rendering a pixel: its parameter table, the rectangle it
 * asks for, the upgrade of older settings, the clamping of clumping and the placing of clumps on
 * edge runs. The filter tests set up a ParameterMap from the effect's own defaults and change
 * single keys. The placement tests skip edge finding: they fill a SnowDriftPreparation with flat
 * runs by hand and pass it to placeSnowClumps, which leaves its result in the same object.
 */
#include "effects/snowdrift/SnowDriftFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/snowdrift/SnowDriftPreparation.h"
#include "filter/ParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "image/AbortTester.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lustrane;

namespace {

TEST(SnowDriftFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<SnowDriftFilter>();
    // The colour row takes its expected default from the map under test, so by itself it cannot
    // catch a wrong colour. The check through the reader at the end pins the actual red, green and
    // blue.
    const test::ParameterRow rows[] = {
        {fourCC("SDsh"), QVariant::String, QStringLiteral("27 1179869540"), "Drift Height"},
        {fourCC("SDsc"), QVariant::Int, 50, "Clumping"},
        {fourCC("SDsr"), QVariant::Int, 50, "Surface Roughness"},
        {fourCC("SDsd"), QVariant::Int, 30, "Droop"},
        {fourCC("SDbo"), QVariant::Bool, false, "Start from selection bottom"},
        {fourCC("SDdu"), QVariant::Int, 10, "Dust on All Features"},
        {fourCC("SDid"), QVariant::Int, 20, "Dust on Bright Features"},
        {fourCC("SDdt"), QVariant::Int, 70, "Bright Features Threshold"},
        {fourCC("SDrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("SDli"), QVariant::Int, 126, "Light Direction"},
        {fourCC("SDss"), QVariant::Int, 50, "Shadow Strength"},
        {fourCC("SDco"), QVariant::String, map.value(fourCC("SDco")), "Shadow Color"},
    };
    // The count matches the rows above, so a key added to the effect without a row here fails the
    // test.
    EXPECT_EQ(test::ownKeyCount(SnowDriftFilter::kCode), 12);
    test::expectParameterRows(SnowDriftFilter::kCode, rows);
    EXPECT_EQ(EffectParameterReader(map, Rect(0, 0, 10, 10), 1.0).color(SnowDriftFilter::kShadowColor),
              VTColor::fromRgb(9, 46, 101));
}

// The sideways growth is a tenth of the input's width, 100 for 1000 and 6 for 60, and stays even
// when the drift height is 0. Growth upwards and downwards follows the drift height H, which comes
// from the diagonal. Starting from the bottom doubles the room below: 2 * 10.69 rounds up to 22,
// and 2 * 0.756 to 2.
TEST(SnowDriftFilterTest, OutputRectMakesRoomAboveBelowAndBeside) {
    SnowDriftFilter filter;
    struct Case {
        const char* name;
        Rect input;
        QVariant height;
        bool fromBottom;
        Rect out;
    };
    const Rect square(0, 0, 1000, 1000);
    const Case cases[] = {
        // H = 0.27 × 0.1 × 1414.2 = 38.18: up by ceil(43.15), down by ceil(4.96 + 5.73).
        {"default", square, QVariant(), false, Rect(-100, -44, 1100, 1011)},
        {"from the bottom", square, QVariant(), true, Rect(-100, -44, 1100, 1022)},
        {"no drift", square, ScaledValue(ScaledValue::kAdaptive, 0).toString(), true,
         Rect(-100, 0, 1100, 1000)},
        // A diagonal of 100: H = 2.7, up by ceil(3.051), down by ceil(0.756).
        {"small reference", Rect(0, 0, 60, 80), QVariant(), false, Rect(-6, -4, 66, 81)},
        {"small reference from the bottom", Rect(0, 0, 60, 80), QVariant(), true, Rect(-6, -4, 66, 82)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<SnowDriftFilter>();
        // An invalid QVariant marks the cases that keep the default height.
        if (c.height.isValid())
            map.insert(SnowDriftFilter::kDriftHeight, c.height);
        map.insert(SnowDriftFilter::kFromBottom, c.fromBottom);
        EXPECT_EQ(filter.outputRectForInput(c.input, c.input, 1.0, map), c.out);
    }
}

TEST(SnowDriftFilterTest, UpgradesOlderSettings) {
    SnowDriftFilter filter;
    struct Case {
        const char* name;
        QString params;
        int seed, strength;
        bool fromBottom;
        QString colour;
    };
    // Without older keys the expected values are 0, false and an empty colour, not the effect's
    // defaults such as seed 1 and strength 50.
    const Case cases[] = {
        {"none of the older keys", QString(), 0, 0, false, QString()},
        {"older keys",
         test::settingParam(keys::RandomSeed, "9") +
             test::settingParam(SnowDriftFilter::kLegacyShadowStrength, "40") +
             test::settingParam(SnowDriftFilter::kLegacyFromBottom, "true") +
             test::settingParam(SnowDriftFilter::kLegacyShadowColor, "RGB: 1 2 3 "),
         9, 40, true, QStringLiteral("RGB: 1 2 3 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<SnowDriftFilter>();
        // Whatever the map held under the Snow Drift keys, the upgrade replaces it.
        map.insert(SnowDriftFilter::kShadowStrength, 77);
        // Neither 77 nor 5 is expected in any case, so a value that survived the upgrade would
        // show.
        map.insert(SnowDriftFilter::kSeed, 5);
        QString log;
        // Reading puts the older keys into the map, and the fix-up then carries them over, so the
        // order matters. The ASSERT stops here because the checks below mean nothing if the
        // element could not be read.
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "SnowDrift", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "SnowDrift");
        // An invalid QVariant also converts to 0, so for the first case this accepts either a
        // stored 0 or a key without a value.
        EXPECT_EQ(map.value(SnowDriftFilter::kSeed).toInt(), c.seed);
        EXPECT_EQ(map.value(SnowDriftFilter::kShadowStrength).toInt(), c.strength);
        EXPECT_EQ(map.value(SnowDriftFilter::kFromBottom).toBool(), c.fromBottom);
        EXPECT_EQ(map.value(SnowDriftFilter::kShadowColor).toString(), c.colour);
    }
}

TEST(SnowDriftFilterTest, ClumpingStaysInItsRangeSoTheOpacityHeightStaysPositive) {
    ParameterMap map = test::ownDefaults<SnowDriftFilter>();
    // Two values lie outside the range: -50 must read as 0 and 250 as 100.
    for (int stored : {-50, 0, 100, 250}) {
        map.insert(SnowDriftFilter::kClumping, stored);
        const SnowDriftSettings s = SnowDriftSettings::read(map, Rect(0, 0, 100, 100), 1.0);
        EXPECT_EQ(s.clumping, std::clamp(stored, 0, 100)) << stored;
        // At the top of the range the factor is 1 - 100 * 0.005 = 0.5, which leaves 0.0025. An
        // unclamped 250 would give 1 - 1.25 = -0.25 and a negative height.
        EXPECT_GT((1.0 - s.clumping * 0.005) * 1.0 * 0.005, 0.0);
    }
}

// A flat upper edge at row top over columns [left, right).
EdgeRun snowDriftFlatRun(std::int32_t left, std::int32_t right, std::int32_t top) {
    // The profile needs one entry for each column of bounds, each holding the row of the edge.
    // Columns 0 to 100 at row 50 give 100 entries of 50.
    EdgeRun run;
    run.bounds = Rect(left, top, right, top + 1);
    run.depthProfile.assign(std::size_t(right - left), float(top));
    return run;
}

// Lays the runs out from left to right at row 50, 10 pixels apart, and keeps widest in step with
// them. Widths {100, 60, 15} give the columns 0 to 100, 110 to 170 and 180 to 195, with a widest
// of 100. The object passed in must be a fresh one, as runs are appended.
void snowDriftPrepare(SnowDriftPreparation& p, int clumping, std::initializer_list<int> widths) {
    p.settings.clumping = clumping;
    p.settings.droop = 30;
    p.settings.seed = 4;
    p.heightPixels = 20.0;
    std::int32_t x = 0;
    for (int w : widths) {
        p.edges.runs.push_back(snowDriftFlatRun(x, x + w, 50));
        p.widest = std::max(p.widest, w);
        x += w + 10;
    }
}

TEST(SnowDriftPlacementTest, ClumpingZeroSpansEachRunWithOneFullClump) {
    SnowDriftPreparation p;
    snowDriftPrepare(p, 0, {100, 60, 15});
    placeSnowClumps(p, DummyAbortTester());
    // One clump for each run, checked with ASSERT because the loop would pass without testing
    // anything if the list were empty.
    ASSERT_EQ(p.clumps.size(), 3u);
    for (const SnowClump& c : p.clumps) {
        const Rect& run = p.edges.runs[c.run].bounds;
        EXPECT_TRUE(c.single);
        EXPECT_EQ(c.rect.left, run.left);
        EXPECT_EQ(c.rect.right, run.right);
        // A run below a fifth of the widest gets a fifth of the height.
        const double hr = std::min(20.0, 0.75 * run.width());
        // The widths 100 and 60 both reach the full 20. For 15 the limit is 0.75 * 15 = 11.25, and
        // as 15 * 5 = 75 is below 100, the clump gets only 2.25.
        EXPECT_DOUBLE_EQ(c.height, run.width() * 5 < 100 ? 0.2 * hr : hr);
        // The droop follows the height before the cut to a fifth: 3 for the wide runs and 0.15 *
        // 11.25 = 1.6875 for the narrow one.
        EXPECT_DOUBLE_EQ(c.droop, 0.15 * hr);
    }
}

// The same 120-pixel run is placed once alone and once after a run of 4 pixels, with one seed. The
// clumps must match in size, so the skipped run may not use up random numbers that the next run
// depends on.
TEST(SnowDriftPlacementTest, RunsUnderFivePixelsDrawNothing) {
    SnowDriftPreparation alone, after;
    snowDriftPrepare(alone, 50, {120});
    snowDriftPrepare(after, 50, {4, 120});
    placeSnowClumps(alone, DummyAbortTester());
    placeSnowClumps(after, DummyAbortTester());
    ASSERT_EQ(alone.clumps.size(), after.clumps.size());
    // A single clump would hardly test the random sequence, so the run has to break into several.
    ASSERT_GT(alone.clumps.size(), 1u);
    for (std::size_t i = 0; i < alone.clumps.size(); ++i) {
        EXPECT_EQ(after.clumps[i].run, 1u);
        // Widths are compared and not positions, since the second layout starts the long run 4 +
        // 10 = 14 pixels further right.
        EXPECT_EQ(alone.clumps[i].rect.width(), after.clumps[i].rect.width());
        EXPECT_DOUBLE_EQ(alone.clumps[i].height, after.clumps[i].height);
    }
}

} // namespace
