#include "image/edges/EdgeProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace lustrane;

namespace {

// A flat run along row 20 over columns 10 … 19, its edge one row above its bottom;
// columns 7 and 8 of the profiles are unset.
EdgeRun flatRun() {
    EdgeRun run;
    run.bounds = Rect(10, 20, 20, 21);
    run.depthProfile.assign(10, 20.0f);
    for (int i = 0; i < 10; ++i)
        run.columnProfile.push_back(static_cast<float>(10 + i));
    run.depthProfile[7] = run.depthProfile[8] = EdgeRun::kUnset;
    run.columnProfile[7] = run.columnProfile[8] = EdgeRun::kUnset;
    run.firstOffset = -5.0;
    run.lastOffset = 5.0;
    run.middle = 0.0;
    run.halfSpan = 5.0;
    run.perspective = 1e9;
    return run;
}

TEST(EdgeProfilesSpreadTest, SpreadWidestRunResetAndClear) {
    EdgeProfiles e;
    EXPECT_EQ(e.widestRun(), 0);
    e.runs.push_back(flatRun());
    e.runs.push_back(flatRun());
    e.runs[1].bounds = Rect(0, 0, 40, 3);
    e.runCount = 2;
    e.built = true;
    EXPECT_EQ(e.widestRun(), 40);

    struct Case {
        double length, growth, spread;
    };
    // width × 0.4 × length ÷ growth; no spread (1e9) without growth.
    const Case cases[] = {
        {100, 20, 40 * 0.4 * 100 / 20}, {7.5, 3, 40 * 0.4 * 7.5 / 3}, {100, 0, 1e9}, {100, -2, 1e9}};
    for (const Case& c : cases) {
        e.setSpread(1, c.length, c.growth);
        EXPECT_EQ(e.runs[1].effectTaper, c.spread);
    }
    e.setSpread(5, 100, 20); // no such run: nothing happens
    EXPECT_EQ(e.runs[0].effectTaper, 1e9);

    e.clear();
    EXPECT_TRUE(e.runs.empty());
    EXPECT_EQ(e.runCount, 0);
    EXPECT_EQ(e.widestRun(), 0);

    e.runs.push_back(flatRun());
    e.length = 30;
    const EdgeProfiles::Transform turned{0, 1, -1, 0, 0, -1, 1, 0};
    e.reset(turned);
    EXPECT_TRUE(e.runs.empty());
    EXPECT_FALSE(e.built);
    EXPECT_EQ(e.length, 0.0);
    EXPECT_EQ(e.transform.m01, 1.0);
    EXPECT_EQ(e.transform.i10, 1.0);
}

TEST(EdgeProfilesSpreadTest, EdgeOffsetLooksThroughTheSpread) {
    EdgeProfiles e;
    e.runs.push_back(flatRun());
    struct Case {
        const char* name;
        double spread, x, y;
        bool found;
        double offset;
    };
    const Case cases[] = {
        {"straight down onto column 5", 1e9, 15.0, 10.0, true, 10.0},
        {"on the edge", 1e9, 12.0, 20.0, true, 0.0},
        {"below the edge", 1e9, 12.0, 22.5, true, -2.5},
        {"unset columns", 1e9, 17.6, 10.0, false, 0.0},
        {"outside the span", 1e9, 19.6, 10.0, false, 0.0},
        // The eye sits at (14.5, 21 + s): a point level with it projects nowhere.
        {"level with the eye", 10.0, 14.5, 31.0, false, 0.0},
        {"level with the eye, aside", 10.0, 3.0, 31.0, false, 0.0},
        // Half way down to the eye the lines spread by two: x 17 meets the bottom at 19.5, the span's end.
        {"through the spread", 10.0, 17.0, 26.0, false, 0.0},
        {"through the spread, inside", 10.0, 15.5, 26.0, true, -6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.runs[0].effectTaper = c.spread;
        double offset = 99.0;
        EXPECT_EQ(e.edgeOffset(0, Vector2<double>{c.x, c.y}, offset), c.found);
        EXPECT_EQ(offset, c.found ? c.offset : 99.0);
    }

    // A span wider than the profile must not read past it: off the profile there is no edge,
    // and within a column of its ends the end entry holds.
    e.runs[0].firstOffset = -1000;
    e.runs[0].lastOffset = 1000;
    e.runs[0].effectTaper = 1e9;
    double offset = 0.0;
    for (double x : {-400.0, 4.0, 8.9, 20.6, 24.0, 400.0})
        EXPECT_FALSE(e.edgeOffset(0, Vector2<double>{x, 10.0}, offset)) << x;
    for (double x : {9.5, 19.5})
        EXPECT_TRUE(e.edgeOffset(0, Vector2<double>{x, 10.0}, offset)) << x;
    EXPECT_FALSE(e.edgeOffset(1, Vector2<double>{15.0, 10.0}, offset));
}

TEST(EdgeProfilesSpreadTest, ColumnCoordinatesLookThroughTheRunsOwnTaper) {
    EdgeProfiles e;
    e.length = 20;
    e.runs.push_back(flatRun());
    // The effect's spread serves edgeOffset only.
    e.runs[0].effectTaper = 5.0;
    Vector2<double> uv, d;
    ASSERT_TRUE(e.columnCoordinates(0, Vector2<double>{12.0, 20.0}, uv, d));
    // The edge point itself: at column 2 of 10, half a span left of the middle; closeness 1.
    EXPECT_NEAR(uv.x, -2.5 / 5.0, 1e-6);
    EXPECT_EQ(uv.y, 1.0);
    EXPECT_EQ(d.x, 0.0);
    EXPECT_EQ(d.y, 0.0);
    // Half a column length above it: closeness 0; a column length: −1.
    ASSERT_TRUE(e.columnCoordinates(0, Vector2<double>{12.0, 10.0}, uv, d));
    EXPECT_NEAR(uv.y, 0.0, 1e-9);
    ASSERT_TRUE(e.columnCoordinates(0, Vector2<double>{12.0, -5.0}, uv, d));
    EXPECT_EQ(uv.y, -1.0);
    // Near the run's own eye its lines fan out past the span, though edgeOffset's upright ones do not.
    e.runs[0].perspective = 5.0;
    e.runs[0].effectTaper = 1e9;
    double offset = 0.0;
    EXPECT_FALSE(e.columnCoordinates(0, Vector2<double>{13.5, 25.0}, uv, d));
    EXPECT_TRUE(e.edgeOffset(0, Vector2<double>{13.5, 25.0}, offset));
    EXPECT_EQ(offset, -5.0);
    // Nothing is written when it fails.
    uv = {7, 7};
    EXPECT_FALSE(e.columnCoordinates(0, Vector2<double>{17.6, 20.0}, uv, d));
    EXPECT_FALSE(e.columnCoordinates(3, Vector2<double>{12.0, 20.0}, uv, d));
    EXPECT_EQ(uv.x, 7.0);
}

} // namespace

// Every range of a profile with unset gaps against a walk over its entries: the set extremes, or
// none where the range holds no set entry; ranges reaching past either end are clamped.
TEST(EdgeProfilesSpreadTest, ProfileExtremesOfEveryRange) {
    constexpr float U = EdgeRun::kUnset;
    const std::vector<std::vector<float>> profiles = {
        {},
        {7.0f},
        {U},
        {3.0f, U, U, -2.5f, 9.0f, U, 4.0f, 4.0f, U, 11.0f, 0.5f},
        {U, U, 5.0f, U, U, U, U, U, 1.0f, U, U, U, U, U, U, U, U, 8.0f},
    };
    for (const std::vector<float>& profile : profiles) {
        const ProfileExtremes extremes(profile);
        const auto n = static_cast<std::int64_t>(profile.size());
        for (std::int64_t first = -3; first <= n + 2; ++first)
            for (std::int64_t last = first - 1; last <= n + 3; ++last) {
                SCOPED_TRACE(testing::Message() << n << " entries, " << first << " … " << last);
                bool any = false;
                float low = 0.0f, high = 0.0f;
                for (std::int64_t i = std::max<std::int64_t>(first, 0); i <= std::min(last, n - 1); ++i) {
                    const float v = profile[static_cast<std::size_t>(i)];
                    if (v == U)
                        continue;
                    low = any ? std::min(low, v) : v;
                    high = any ? std::max(high, v) : v;
                    any = true;
                }
                float gotLow = 0.0f, gotHigh = 0.0f;
                ASSERT_EQ(extremes.range(first, last, gotLow, gotHigh), any);
                if (any) {
                    EXPECT_EQ(gotLow, low);
                    EXPECT_EQ(gotHigh, high);
                }
            }
    }
}
