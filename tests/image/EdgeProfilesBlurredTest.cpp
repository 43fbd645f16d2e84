#include "image/blur/RecursiveGaussianBlur.h"
#include "image/edges/EdgeProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace lustrane;

namespace {

std::unique_ptr<Mask8> maskOf(const Rect& bounds, const std::function<bool(int, int)>& inside) {
    auto mask = std::make_unique<Mask8>(bounds);
    mask->outsideValue = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            mask->at(x, y) = inside(x, y) ? 255 : 0;
    return mask;
}

EdgeRun rowRun(int left, int right, int y) {
    EdgeRun run;
    for (int x = left; x <= right; ++x)
        run.points.push_back(IntPoint{x, y});
    run.bounds = Rect(left, y, right + 1, y + 1);
    run.leftX = left;
    run.leftY = y;
    run.rightX = right;
    run.rightY = y;
    return run;
}

class EdgeProfilesBlurredRecordingSink : public ProgressUpdateSink {
public:
    void update(double v) override { values.push_back(v); }
    std::vector<double> values;
};

} // namespace

TEST(EdgeProfilesBlurredTest, NoExpansionLeavesTheOuterColumnsOut) {
    EdgeRun run = rowRun(0, 9, 0);
    EdgeProfiles::mapRunProfiles(run, 0.0, 30.0);
    EXPECT_EQ(run.perspective, 1e9);
    EXPECT_EQ(run.firstOffset, -4.0);
    EXPECT_EQ(run.lastOffset, 4.0);
    EXPECT_EQ(run.middle, 0.0);
    EXPECT_EQ(run.halfSpan, 4.0);
    // Columns 1 to 8 hold depth 0 and their own x before smoothing; 0 and 9 stay unset.
    std::vector<float> columns(10, EdgeRun::kUnset), depth(10, EdgeRun::kUnset);
    for (int i = 1; i <= 8; ++i) {
        columns[i] = static_cast<float>(i);
        depth[i] = 0.0f;
    }
    EdgeProfiles::smoothProfile(columns);
    EXPECT_EQ(run.columnProfile, columns);
    EXPECT_EQ(run.depthProfile, depth);
}

TEST(EdgeProfilesBlurredTest, PerspectiveNarrowsTheRunTowardsItsTop) {
    // A run climbing to the right: higher pixels move towards the centre column.
    EdgeRun run;
    for (int x = 0; x <= 20; ++x)
        run.points.push_back(IntPoint{x, 10 - x / 2});
    std::sort(run.points.begin(), run.points.end(),
              [](const IntPoint& a, const IntPoint& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    run.bounds = Rect(0, 0, 21, 11);
    run.leftX = 0;
    run.leftY = 10;
    run.rightX = 20;
    run.rightY = 0;
    const double expansion = 2.0, length = 8.0;
    EdgeProfiles::mapRunProfiles(run, expansion, length);
    const double p = std::fabs(21 * 0.5 * length) / expansion;
    EXPECT_DOUBLE_EQ(run.perspective, p);
    const double c = 10.0, y0 = 11.0;
    auto m = [&](double x, double y) { return (x - c) * p / ((y0 - y) + p); };
    EXPECT_EQ(run.firstOffset, std::ceil(m(0, 10)));
    EXPECT_EQ(run.lastOffset, std::floor(m(20, 0)));
    EXPECT_LT(run.lastOffset, 10.0); // the top end moved inward
    EXPECT_DOUBLE_EQ(run.middle, (run.firstOffset + run.lastOffset) / 2);

    // Scaling by 2 keeps the mapping and moves the ends one column inward.
    EdgeRun half = run;
    EdgeProfiles::scaleMappedRun(half, 2.0);
    EXPECT_EQ(half.bounds, Rect(0, 0, 11, 6));
    EXPECT_DOUBLE_EQ(half.perspective, p / 2);
    EXPECT_EQ(half.leftX, 0);
    EXPECT_EQ(half.leftY, 5);
    EXPECT_EQ(half.rightX, 10);
    EXPECT_EQ(half.rightY, 0);
    const double hc = 5.0, hy0 = 6.0, hp = p / 2;
    auto hm = [&](double x, double y) { return (x - hc) * hp / ((hy0 - y) + hp); };
    EXPECT_EQ(half.firstOffset, std::ceil(hm(0, 5)) + 1);
    EXPECT_EQ(half.lastOffset, std::floor(hm(10, 0)) - 1);
    EXPECT_EQ(half.depthProfile.size(), 11u);
}

TEST(EdgeProfilesBlurredTest, BlurredUpperEdgeOfARectangle) {
    auto mask =
        maskOf(Rect(0, 0, 60, 40), [](int x, int y) { return x >= 10 && x < 50 && y >= 12 && y < 30; });
    EdgeProfiles e; // identity transform
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    EdgeProfilesBlurredRecordingSink sink;
    e.buildBlurred8(&result, noAbort, &sink, 0, mask->bounds(), *mask, 0.0, 20.4, false, 1.0, 0.05);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(e.built);
    EXPECT_EQ(e.length, 21.0);
    EXPECT_EQ(e.frame, Rect(-3, -3, 63, 43));
    ASSERT_EQ(e.runCount, 1);
    const EdgeRun& run = e.runs[0];
    EXPECT_TRUE(run.points.empty());
    // The upper side, a row or two around y = 11.5, across the rectangle's columns.
    EXPECT_GE(run.bounds.top, 10);
    EXPECT_LE(run.bounds.bottom, 16); // the rounded corners reach a little down the sides
    EXPECT_LE(run.bounds.left, 11);
    EXPECT_GE(run.bounds.right, 49);
    ASSERT_EQ(run.depthProfile.size(), static_cast<std::size_t>(run.bounds.width()));
    // Inner columns hold the smallest y that maps there, the edge's top row.
    for (int i = 4; i < run.bounds.width() - 4; ++i) {
        EXPECT_GE(run.depthProfile[i], run.bounds.top);
        EXPECT_LT(run.depthProfile[i], run.bounds.bottom);
        EXPECT_NEAR(run.columnProfile[i], run.bounds.left + i, 1.0);
    }
    EXPECT_EQ(sink.values.back(), 1.0);

    // Lower edges of the same mask: its lower side, and runs sorted by their top.
    EdgeProfiles lower;
    lower.buildBlurred8(&result, noAbort, nullptr, 0, mask->bounds(), *mask, 1.0, 20.0, true, 1.0, 0.05);
    ASSERT_EQ(lower.runCount, 1);
    EXPECT_GE(lower.runs[0].bounds.top, 26);
}

TEST(EdgeProfilesBlurredTest, TurnedFrameMatchesTheTurnedMask) {
    // Fire and Smoke turn the mask so that their direction points up: a run
    // found on the turned frame matches the run of the mask turned by hand.
    auto mask = maskOf(Rect(0, 0, 50, 40), [](int x, int y) { return x >= 8 && x < 20 && y >= 6 && y < 34; });
    // 90°: (x, y) maps to (y, -x); the right side of the bar faces up in the turned frame.
    EdgeProfiles turned(0, 1, -1, 0, 0, -1, 1, 0);
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    turned.buildBlurred8(&result, noAbort, nullptr, 0, mask->bounds(), *mask, 0.0, 10.0, false, 1.0, 0.0);
    EXPECT_EQ(turned.frame, Rect(0, -50, 40, 0).inflated(3));

    Mask8 byHand(Rect(0, -49, 40, 1));
    byHand.outsideValue = 0;
    for (int y = byHand.bounds().top; y < byHand.bounds().bottom; ++y)
        for (int x = byHand.bounds().left; x < byHand.bounds().right; ++x)
            byHand.at(x, y) = mask->at(-y, x);
    EdgeProfiles plain;
    plain.buildBlurred8(&result, noAbort, nullptr, 0, byHand.bounds(), byHand, 0.0, 10.0, false, 1.0, 0.0);
    ASSERT_GE(turned.runCount, 1);
    ASSERT_EQ(turned.runCount, plain.runCount);
    for (int i = 0; i < turned.runCount; ++i) {
        // The blur runs rows before columns, so rounding may differ by a sample.
        EXPECT_NEAR(turned.runs[i].bounds.left, plain.runs[i].bounds.left, 1);
        EXPECT_NEAR(turned.runs[i].bounds.top, plain.runs[i].bounds.top, 1);
        EXPECT_NEAR(turned.runs[i].bounds.right, plain.runs[i].bounds.right, 1);
        EXPECT_NEAR(turned.runs[i].bounds.bottom, plain.runs[i].bounds.bottom, 1);
    }
    // The upper edge in the turned frame is the bar's right side: x = 19 maps to y = -19.
    EXPECT_NEAR(turned.runs[0].bounds.top, -20, 2);
}

TEST(EdgeProfilesBlurredTest, AbortLeavesByTheException) {
    class AbortAfter : public AbortTester {
    public:
        explicit AbortAfter(int n) : m_n(n) {}
        bool isAborted() const override { return ++m_calls > m_n; }
        mutable int m_calls = 0;

    private:
        int m_n;
    };
    auto mask = maskOf(Rect(0, 0, 30, 30), [](int x, int y) { return x >= 5 && x < 25 && y >= 8 && y < 20; });
    AbortAfter count(1 << 30);
    EdgeProfiles e;
    std::int32_t result = 0;
    e.buildBlurred8(&result, count, nullptr, 0, mask->bounds(), *mask, 0.0, 10.0, false, 2.0, 0.0);
    const int polls = count.m_calls;
    ASSERT_GT(polls, 10);
    for (int at : {0, polls / 3, polls / 2, polls - 1}) {
        AbortAfter abort(at);
        EdgeProfiles partial;
        EXPECT_THROW(partial.buildBlurred8(&result, abort, nullptr, 0, mask->bounds(), *mask, 0.0, 10.0,
                                           false, 2.0, 0.0),
                     RenderAbortException);
    }
}

TEST(EdgeProfilesBlurredTest, SixteenBitUsesHalfScale) {
    Mask16 mask(Rect(0, 0, 40, 30));
    mask.outsideValue = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            mask.at(x, y) = x >= 6 && x < 34 && y >= 10 && y < 22 ? 32768 : 0;
    EdgeProfiles e;
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    e.buildBlurred16(&result, noAbort, nullptr, 0, mask.bounds(), mask, 0.5, 12.0, false, 1.0, 0.05);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(e.runCount, 1);
    // Half scale (16384) sits at the blurred step between rows 9 and 10.
    EXPECT_GE(e.runs[0].bounds.top, 8);
    EXPECT_LE(e.runs[0].bounds.bottom, 14);
}
