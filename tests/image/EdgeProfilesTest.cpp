#include "image/edges/EdgeProfiles.h"
#include "image/blur/BoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <vector>

using namespace lustrane;

namespace {

class EdgeProfilesRecordingSink : public ProgressUpdateSink {
public:
    void update(double v) override { values.push_back(v); }
    std::vector<double> values;
};

class EdgeProfilesCountingAbort : public AbortTester {
public:
    explicit EdgeProfilesCountingAbort(int abortAt) : m_abortAt(abortAt) {}
    bool isAborted() const override { return ++m_calls >= m_abortAt; }
    int calls() const { return m_calls; }

private:
    int m_abortAt;
    mutable int m_calls = 0;
};

std::unique_ptr<Mask8> maskFrom(const Rect& bounds, const std::function<bool(int, int)>& inside) {
    auto mask = std::make_unique<Mask8>(bounds);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            mask->at(x, y) = inside(x, y) ? 255 : 0;
    return mask;
}

struct RowOrder {
    bool operator()(const IntPoint& a, const IntPoint& b) const { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};
using PointSet = std::set<IntPoint, RowOrder>;

struct PlainRun {
    std::vector<IntPoint> points;
};

// Edge pixels written out plainly: corners of the crossing cells of the walk
// (bounds shrunk by 2; later rows start one cell further left) whose Sobel
// gradient faces the chosen way; runs are their 8-connected sets, in the row
// order of their first pixel, points in row order.
std::vector<PlainRun> plainRuns(const Mask8& w, bool lowerEdges, uchar t, double slope) {
    const Rect& b = w.bounds();
    const Rect walk = b.inflated(-2);
    auto v = [&](int x, int y) {
        return b.contains(IntPoint{x, y}) ? double(w.at(x, y)) : double(w.outsideValue);
    };
    auto above = [&](int x, int y) { return v(x, y) > t; };
    PointSet edge;
    auto visit = [&](int x, int y) {
        const bool a = above(x, y);
        if (a == above(x + 1, y) && a == above(x, y + 1) && a == above(x + 1, y + 1))
            return;
        for (const IntPoint p :
             {IntPoint{x, y}, IntPoint{x + 1, y}, IntPoint{x, y + 1}, IntPoint{x + 1, y + 1}}) {
            const double gy = v(p.x - 1, p.y + 1) + 2 * v(p.x, p.y + 1) + v(p.x + 1, p.y + 1) -
                              v(p.x - 1, p.y - 1) - 2 * v(p.x, p.y - 1) - v(p.x + 1, p.y - 1);
            const double gx = v(p.x - 1, p.y - 1) + 2 * v(p.x - 1, p.y) + v(p.x - 1, p.y + 1) -
                              v(p.x + 1, p.y - 1) - 2 * v(p.x + 1, p.y) - v(p.x + 1, p.y + 1);
            if (lowerEdges ? -gy > slope * std::fabs(gx) : gy > slope * std::fabs(gx))
                edge.insert(p);
        }
    };
    for (int y = walk.top; y < walk.bottom; ++y)
        for (int x = (y == walk.top ? walk.left : walk.left - 1); x < walk.right; ++x)
            visit(x, y);

    std::vector<PlainRun> runs;
    PointSet seen;
    for (const IntPoint& start : edge) {
        if (seen.count(start))
            continue;
        PlainRun run;
        std::vector<IntPoint> stack = {start};
        seen.insert(start);
        while (!stack.empty()) {
            const IntPoint p = stack.back();
            stack.pop_back();
            run.points.push_back(p);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const IntPoint q{p.x + dx, p.y + dy};
                    if (edge.count(q) && !seen.count(q)) {
                        seen.insert(q);
                        stack.push_back(q);
                    }
                }
        }
        std::sort(run.points.begin(), run.points.end(), RowOrder());
        runs.push_back(run);
    }
    return runs;
}

void expectRuns(const EdgeProfiles& e, const std::vector<PlainRun>& expected) {
    ASSERT_EQ(e.runCount, static_cast<int>(expected.size()));
    ASSERT_EQ(e.runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const EdgeRun& run = e.runs[i];
        ASSERT_EQ(run.points.size(), expected[i].points.size()) << "run " << i;
        for (std::size_t k = 0; k < run.points.size(); ++k)
            ASSERT_EQ(run.points[k], expected[i].points[k]) << "run " << i << " point " << k;
        // Summary fields from the points.
        int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
        for (const IntPoint& p : run.points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_EQ(run.bounds, Rect(minX, minY, maxX + 1, maxY + 1));
        EXPECT_EQ(run.leftX, minX);
        EXPECT_EQ(run.rightX, maxX);
        int leftY = 1 << 30, rightY = 1 << 30;
        for (const IntPoint& p : run.points) {
            if (p.x == minX)
                leftY = std::min(leftY, p.y);
            if (p.x == maxX)
                rightY = std::min(rightY, p.y);
        }
        EXPECT_EQ(run.leftY, leftY);
        EXPECT_EQ(run.rightY, rightY);
    }
}

void label(EdgeProfiles& e, const Mask8& w, bool lowerEdges, double slope = 0.0,
           ProgressUpdateSink* sink = nullptr) {
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    e.labelEdgeRuns8(&result, w, lowerEdges, 0, 127, slope, noAbort, sink);
    EXPECT_EQ(result, 0);
}

} // namespace

TEST(EdgeRunsTest, RectangleHandTable) {
    // A filled rectangle over x 5..11, y 4..8: the lower run is the rows 8 and
    // 9 from x 4 to 12 (the corner pixels beside the rectangle included); the
    // vertical sides have gy = 0 and give nothing.
    auto mask =
        maskFrom(Rect(0, 0, 20, 16), [](int x, int y) { return x >= 5 && x < 12 && y >= 4 && y < 9; });
    struct Case {
        bool lowerEdges;
        Rect bounds;
    } cases[] = {{true, Rect(4, 8, 13, 10)}, {false, Rect(4, 3, 13, 5)}};
    for (const Case& c : cases) {
        EdgeProfiles e;
        label(e, *mask, c.lowerEdges);
        ASSERT_EQ(e.runCount, 1);
        const EdgeRun& run = e.runs[0];
        EXPECT_EQ(run.bounds, c.bounds);
        ASSERT_EQ(run.points.size(), 18u);
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(run.points[i], (IntPoint{4 + i % 9, c.bounds.top + i / 9}));
        EXPECT_EQ(run.leftX, 4);
        EXPECT_EQ(run.leftY, c.bounds.top);
        EXPECT_EQ(run.rightX, 12);
        EXPECT_EQ(run.rightY, c.bounds.top);
        EXPECT_TRUE(run.depthProfile.empty());
    }
}

TEST(EdgeRunsTest, ShapesMatchThePlainDefinition) {
    struct Case {
        const char* name;
        std::function<bool(int, int)> inside;
        bool lowerEdges;
        double slope;
        int runs; // counted by hand; -1 where only the plain definition decides
    } cases[] = {
        // Apex up: the base faces down; the two sides face up and meet at the apex.
        {"triangle lower", [](int x, int y) { return y < 20 && y >= 4 && std::abs(x - 15) <= (y - 4); }, true,
         0.0, 1},
        {"triangle upper", [](int x, int y) { return y < 20 && y >= 4 && std::abs(x - 15) <= (y - 4); },
         false, 0.0, 1},
        // The sides slope at 45°: a steep slope leaves only the apex.
        {"triangle steep", [](int x, int y) { return y < 20 && y >= 4 && std::abs(x - 15) <= (y - 4); },
         false, 3.0, 1},
        // Saddles: blocks that touch only at corners join their edges diagonally.
        {"checker lower",
         [](int x, int y) { return x >= 4 && x < 28 && y >= 4 && y < 22 && ((x / 6 + y / 6) & 1); }, true,
         0.0, -1},
        {"two shapes",
         [](int x, int y) {
             return (x >= 4 && x < 10 && y >= 5 && y < 12) || (x >= 15 && x < 25 && y >= 3 && y < 9);
         },
         true, 0.0, 2},
        {"U shape upper",
         [](int x, int y) { return y >= 4 && y < 20 && x >= 5 && x < 25 && !(x >= 9 && x < 21 && y < 16); },
         false, 0.0, 3},
        {"U shape lower",
         [](int x, int y) { return y >= 4 && y < 20 && x >= 5 && x < 25 && !(x >= 9 && x < 21 && y < 16); },
         true, 0.0, 1},
        {"empty", [](int, int) { return false; }, true, 0.0, 0},
        {"full", [](int, int) { return true; }, true, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mask = maskFrom(Rect(-2, 1, 31, 26), c.inside);
        EdgeProfiles e;
        label(e, *mask, c.lowerEdges, c.slope);
        const std::vector<PlainRun> expected = plainRuns(*mask, c.lowerEdges, 127, c.slope);
        if (c.runs >= 0) {
            EXPECT_EQ(static_cast<int>(expected.size()), c.runs);
        }
        expectRuns(e, expected);
    }
}

TEST(EdgeRunsTest, ArmsThatMeetFurtherDownFormOneRun) {
    // A valley: the upper edges of its two slopes start apart, with two
    // provisional labels, and meet at its floor.
    auto valley = maskFrom(Rect(0, 0, 30, 26), [](int x, int y) {
        return y >= 3 && y < 24 && (y >= 20 || std::abs(x - 15) >= 20 - y);
    });
    EdgeProfiles e;
    label(e, *valley, false);
    const std::vector<PlainRun> expected = plainRuns(*valley, false, 127, 0.0);
    ASSERT_EQ(expected.size(), 1u);
    expectRuns(e, expected);
    // The slopes are labelled apart first: the left one from its top, the
    // right one only from a lower row.
    EXPECT_LT(e.runs[0].leftY, e.runs[0].rightY);
}

TEST(EdgeRunsTest, RotatedTransformGivesTheRotatedMasksRuns) {
    auto mask = maskFrom(Rect(0, 0, 26, 20), [](int x, int y) {
        return (y >= 4 && y < 15 && std::abs(x - 12) <= (y - 4)) || (x >= 18 && x < 23 && y >= 6 && y < 9);
    });
    mask->outsideValue = 0;
    // 90°: (x, y) maps to (y, -x) and reads the source at (-y, x).
    EdgeProfiles::Transform turn{0, 1, -1, 0, 0, -1, 1, 0};
    auto turned = transformMask8(turn, mask->bounds(), *mask);
    EXPECT_EQ(turned->bounds(), Rect(0, -26, 20, 0).inflated(3));
    // The same rotation done by hand.
    Mask8 byHand(Rect(0, -25, 20, 1));
    byHand.outsideValue = 0;
    for (int y = byHand.bounds().top; y < byHand.bounds().bottom; ++y)
        for (int x = byHand.bounds().left; x < byHand.bounds().right; ++x)
            byHand.at(x, y) = mask->at(-y, x);
    auto byHandWorking = transformMask8(EdgeProfiles::Transform(), byHand.bounds(), byHand);
    for (const bool lowerEdges : {false, true}) {
        EdgeProfiles a, b;
        label(a, *turned, lowerEdges);
        label(b, *byHandWorking, lowerEdges);
        ASSERT_GT(a.runCount, 0);
        ASSERT_EQ(a.runCount, b.runCount);
        for (int i = 0; i < a.runCount; ++i) {
            EXPECT_EQ(a.runs[i].bounds, b.runs[i].bounds);
            ASSERT_EQ(a.runs[i].points.size(), b.runs[i].points.size());
            for (std::size_t k = 0; k < a.runs[i].points.size(); ++k)
                EXPECT_EQ(a.runs[i].points[k], b.runs[i].points[k]);
        }
    }

    // 180°: the upper edges of the mask are the lower edges of the turned mask, point for point.
    EdgeProfiles::Transform halfTurn{-1, 0, 0, -1, -1, 0, 0, -1};
    auto upsideDown = transformMask8(halfTurn, mask->bounds(), *mask);
    auto upright = transformMask8(EdgeProfiles::Transform(), mask->bounds(), *mask);
    EdgeProfiles up, down;
    label(up, *upright, false);
    label(down, *upsideDown, true);
    ASSERT_EQ(up.runCount, down.runCount);
    PointSet a, b;
    for (const EdgeRun& r : up.runs)
        for (const IntPoint& p : r.points)
            a.insert(p);
    for (const EdgeRun& r : down.runs)
        for (const IntPoint& p : r.points)
            b.insert(IntPoint{-p.x, -p.y});
    EXPECT_EQ(a, b);
}

TEST(EdgeRunsTest, TransformMaskInterpolatesBilinearly) {
    Mask8 mask(Rect(0, 0, 4, 4));
    mask.outsideValue = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            mask.at(x, y) = static_cast<uchar>(x * 40 + y * 10);
    // Identity: the samples over the region grown by 3, 0 around them.
    auto same = transformMask8(EdgeProfiles::Transform(), Rect(1, 1, 3, 3), mask);
    EXPECT_EQ(same->bounds(), Rect(-2, -2, 6, 6));
    EXPECT_EQ(same->at(2, 3), mask.at(2, 3));
    EXPECT_EQ(same->at(-2, -2), 0);
    // Scale by 2 (inverse 0.5): (3, 1) reads (1.5, 0.5), the mean of four samples.
    EdgeProfiles::Transform twice{2, 0, 0, 2, 0.5, 0, 0, 0.5};
    auto big = transformMask8(twice, Rect(0, 0, 4, 4), mask);
    EXPECT_EQ(big->bounds(), Rect(-3, -3, 11, 11));
    const double expected = (mask.at(1, 0) + mask.at(2, 0) + mask.at(1, 1) + mask.at(2, 1)) / 4.0;
    EXPECT_EQ(big->at(3, 1), static_cast<uchar>(expected));
}

TEST(EdgeRunsTest, LabelsRunOutWithoutCrashing) {
    // Isolated dots 4 apart: each gives a lower run of three pixels. Past
    // 65,533 runs new runs are left out.
    const int n = 260;
    Mask8 mask(Rect(0, 0, 4 * n + 4, 4 * n + 4));
    mask.fill(0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mask.at(4 + 4 * i, 4 + 4 * j) = 255;
    EdgeProfiles e;
    label(e, mask, true);
    EXPECT_EQ(e.runCount, 65533);
    for (const EdgeRun& run : e.runs)
        ASSERT_EQ(run.points.size(), 3u);
    EXPECT_EQ(e.runs.back().points.front().y, 5 + 4 * (65532 / n));
}

TEST(EdgeRunsTest, ProgressAndAbort) {
    auto mask =
        maskFrom(Rect(0, 0, 20, 16), [](int x, int y) { return x >= 5 && x < 12 && y >= 4 && y < 9; });
    EdgeProfiles e;
    EdgeProfilesRecordingSink sink;
    label(e, *mask, true, 0.0, &sink);
    ASSERT_FALSE(sink.values.empty());
    EXPECT_EQ(sink.values.front(), 0.0);
    EXPECT_EQ(sink.values.back(), 1.0);
    for (std::size_t i = 1; i < sink.values.size(); ++i)
        EXPECT_LE(sink.values[i - 1], sink.values[i]);

    EdgeProfilesCountingAbort counter(1 << 30);
    EdgeProfiles counted;
    std::int32_t result = 0;
    counted.labelEdgeRuns8(&result, *mask, true, 0, 127, 0.0, counter, nullptr);
    const int polls = counter.calls();
    EXPECT_GE(polls, 2 * 16); // per row in each of the two row passes
    for (int at = 1; at <= polls; ++at) {
        EdgeProfilesCountingAbort abort(at);
        EdgeProfiles partial;
        EXPECT_THROW(partial.labelEdgeRuns8(&result, *mask, true, 0, 127, 0.0, abort, nullptr),
                     RenderAbortException);
    }
}

TEST(EdgeProfileHelpersTest, SmoothRecordResample) {
    std::vector<float> outlier = {5, 5, 5, 20, 5, 5, 5};
    EdgeProfiles::smoothProfile(outlier);
    EXPECT_EQ(outlier, (std::vector<float>{5, 5, 5, 20, 5, 5, 5}));
    std::vector<float> ramp = {1, 2, 3, 4, 5, 6, 7};
    EdgeProfiles::smoothProfile(ramp);
    EXPECT_EQ(ramp, (std::vector<float>{2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f}));
    std::vector<float> gaps = {EdgeRun::kUnset, 4, EdgeRun::kUnset, 6};
    EdgeProfiles::smoothProfile(gaps);
    EXPECT_EQ(gaps, (std::vector<float>{EdgeRun::kUnset, 5, EdgeRun::kUnset, 5}));

    std::vector<float> p(3, EdgeRun::kUnset);
    EdgeProfiles::recordDepth(p, -0.51, 7);
    EXPECT_EQ(p[0], EdgeRun::kUnset);
    EdgeProfiles::recordDepth(p, -0.5, 7);
    EXPECT_EQ(p[0], 7.0f);
    EdgeProfiles::recordDepth(p, 0.2, 9);
    EXPECT_EQ(p[0], 7.0f); // the smaller value stays
    EdgeProfiles::recordDepth(p, 0.4, 3);
    EXPECT_EQ(p[0], 3.0f);
    EdgeProfiles::recordDepth(p, 2.49, 1);
    EXPECT_EQ(p[2], 1.0f);
    EdgeProfiles::recordDepth(p, 2.5, 1);
    EXPECT_EQ(p[1], EdgeRun::kUnset);

    std::vector<float> r = {10, 20, EdgeRun::kUnset, 40, 50};
    EdgeProfiles::resampleProfile(r, 2.0, 3);
    EXPECT_EQ(r, (std::vector<float>{5, 5e8f, 25})); // an unset entry is halved too
}

TEST(EdgeProfileHelpersTest, BoxBlurMatchesItsDefinition) {
    Mask8 single(Rect(0, 0, 9, 9));
    single.fill(0);
    single.at(4, 4) = 250;
    DummyAbortTester noAbort;
    boxBlur(single, 5, noAbort, nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(single.at(x, y), std::abs(x - 4) <= 2 && std::abs(y - 4) <= 2 ? 10 : 0)
                << x << "," << y;

    std::mt19937 rng(3);
    for (const int size : {5, 4, 3}) {
        Mask16 image(Rect(2, -3, 15, 8));
        image.outsideValue = 1000;
        for (int y = -3; y < 8; ++y)
            for (int x = 2; x < 15; ++x)
                image.at(x, y) = static_cast<ushort>(rng() % 32769);
        std::vector<int> vertical(13 * 11);
        const int h = size / 2;
        for (int y = -3; y < 8; ++y)
            for (int x = 2; x < 15; ++x) {
                long sum = 0;
                for (int k = y - h; k <= y + h; ++k)
                    sum += (k < -3 || k >= 8) ? 1000 : image.at(x, k);
                vertical[(y + 3) * 13 + (x - 2)] = static_cast<int>(sum / size);
            }
        EdgeProfilesRecordingSink sink;
        boxBlur(image, size, noAbort, &sink);
        EXPECT_EQ(sink.values.size(), 26u); // once per column in each pass
        EXPECT_EQ(sink.values.front(), 0.0);
        EXPECT_EQ(sink.values[13], 0.5);
        for (int y = -3; y < 8; ++y)
            for (int x = 2; x < 15; ++x) {
                long sum = 0;
                for (int k = x - h; k <= x + h; ++k)
                    sum += (k < 2 || k >= 15) ? 0 : vertical[(y + 3) * 13 + (k - 2)];
                ASSERT_EQ(image.at(x, y), sum / size) << "size " << size << " at " << x << "," << y;
            }
    }
}

TEST(EdgeProfilesBuildTest, DepthProfilesOfTwoShapes) {
    // Two shapes side by side; the right one reaches lower.
    auto mask = maskFrom(Rect(0, 0, 40, 30), [](int x, int y) {
        return (x >= 4 && x < 14 && y >= 5 && y < 12) || (x >= 20 && x < 34 && y >= 8 && y < 20);
    });
    const Rect region(2, 2, 38, 26);
    for (const int order : {0, 2, 3, 4}) {
        EdgeProfiles e;
        std::int32_t result = 99;
        DummyAbortTester noAbort;
        EdgeProfilesRecordingSink sink;
        e.build8(&result, noAbort, &sink, 0, region, *mask, 127, true, order, 0.0, 1.0);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(e.built);
        ASSERT_EQ(e.runCount, 2);
        EXPECT_EQ(sink.values.back(), 1.0);

        // The same steps done by hand: working image, box blur, runs.
        auto working = transformMask8(EdgeProfiles::Transform(), region, *mask);
        boxBlur(*working, 5, noAbort, nullptr);
        EdgeProfiles plain;
        label(plain, *working, true);
        ASSERT_EQ(plain.runCount, 2);
        // Label order: the left shape's run starts first (higher).
        const bool swapped = order == 2 || order == 3;
        for (int i = 0; i < 2; ++i) {
            const EdgeRun& got = e.runs[i];
            const EdgeRun& ref = plain.runs[swapped ? 1 - i : i];
            EXPECT_TRUE(got.points.empty());
            EXPECT_EQ(got.bounds, ref.bounds);
            std::vector<float> depth(static_cast<std::size_t>(ref.bounds.width()), EdgeRun::kUnset);
            for (const IntPoint& p : ref.points)
                depth[p.x - ref.bounds.left] = std::max(
                    depth[p.x - ref.bounds.left] == EdgeRun::kUnset ? -1.0f : depth[p.x - ref.bounds.left],
                    static_cast<float>(p.y));
            EdgeProfiles::smoothProfile(depth);
            EXPECT_EQ(got.depthProfile, depth);
            EXPECT_TRUE(got.columnProfile.empty());
        }
        if (order == 2) {
            EXPECT_GT(e.runs[0].bounds.bottom, e.runs[1].bounds.bottom);
        }
    }
}

TEST(EdgeProfilesBuildTest, ScaleHalvesProfiles16) {
    Mask16 mask(Rect(0, 0, 40, 30));
    mask.outsideValue = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            mask.at(x, y) = x >= 6 && x < 31 && y >= 5 && y < 17 ? 32768 : 0;
    DummyAbortTester noAbort;
    std::int32_t result = 99;
    EdgeProfiles full, half;
    full.build16(&result, noAbort, nullptr, 0, mask.bounds(), mask, 16384, true, 1, 0.0, 1.0);
    half.build16(&result, noAbort, nullptr, 0, mask.bounds(), mask, 16384, true, 1, 0.0, 2.0);
    ASSERT_EQ(full.runCount, 1);
    ASSERT_EQ(half.runCount, 1);
    const EdgeRun& f = full.runs[0];
    const EdgeRun& h = half.runs[0];
    EXPECT_EQ(h.bounds, f.bounds.scaleDownOutward(2.0));
    ASSERT_EQ(h.depthProfile.size(), static_cast<std::size_t>(h.bounds.width()));
    for (int k = 0; k < h.bounds.width(); ++k) {
        const int j = std::clamp(static_cast<int>(std::floor(k * 2.0 + 0.5)), 0, f.bounds.width() - 1);
        EXPECT_EQ(h.depthProfile[k], static_cast<float>(f.depthProfile[j] / 2.0));
    }
    // Extreme points are not rescaled by build.
    EXPECT_EQ(h.leftX, f.leftX);
}

TEST(EdgeProfilesBuildTest, NoEdgesNoRuns) {
    Mask8 mask(Rect(0, 0, 20, 20));
    mask.fill(100); // nothing above 127
    mask.outsideValue = 0;
    EdgeProfiles e;
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    e.build8(&result, noAbort, nullptr, 0, mask.bounds(), mask, 127, false, 2, 0.15, 1.0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(e.built);
    EXPECT_EQ(e.runCount, 0);
    EXPECT_TRUE(e.runs.empty());
}

TEST(EdgeProfileHelpersTest, SampleProfile) {
    const float unset = EdgeRun::kUnset;
    const std::vector<float> profile = {1, unset, unset, 3, 5, 9};
    const struct {
        double x;
        double expected;
    } cases[] = {
        {0.0, 1},              // next unset: the entry
        {1.0, unset},          // unset, and so is the next
        {2.0, 3},              // unset: the next entry
        {3.0, 3},              // integral: the entry itself
        {3.25, 3.5},           // interpolated
        {4.5, 5},              // next is the last entry: held
        {5.0, 9},              // the last entry
        {-0.5, 1},             // before the profile: the next entry
        {-3.0, unset},         // off the profile
        {6.0, unset},          // off the profile
        {1e300, unset},        // too far for any index
        {std::nan(""), unset}, // no column at all
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(EdgeProfiles::sampleProfile(profile, c.x), c.expected) << c.x;
    EXPECT_EQ(EdgeProfiles::sampleProfile({}, 0.0), unset);
}

TEST(EdgeProfileHelpersTest, FlameCoordinates) {
    const float unset = EdgeRun::kUnset;
    // Columns 10..14, centre column 12; the edge dips to row 3 in the middle.
    auto makeRun = [](double perspective, double first, double last) {
        EdgeRun run;
        run.bounds = Rect(10, 0, 15, 6);
        run.columnProfile = {10, 11, 12, 13, 14};
        run.depthProfile = {5, 4, 3, 4, 5};
        run.perspective = perspective;
        run.firstOffset = first;
        run.lastOffset = last;
        run.middle = 0.5 * (first + last);
        run.halfSpan = std::max(last - run.middle, run.middle - first);
        return run;
    };
    EdgeProfiles profiles;
    profiles.length = 8; // half a column length is 4
    profiles.runs.push_back(makeRun(1e9, -2, 2));
    profiles.runs.push_back(makeRun(6, -2, 2));
    profiles.runs.push_back(makeRun(1e9, -10, 10)); // a span wider than its profile
    profiles.runs.push_back(makeRun(1e9, -2, 2));
    profiles.runs.back().depthProfile = {5, unset, unset, 4, 5};
    profiles.runs.push_back(makeRun(0, -2, 2)); // no taper at all

    const struct Case {
        int run;
        double px, py;
        bool inside;
        double u, v, dx, dy;
    } cases[] = {
        {0, 12, 6, true, 0, 0.25, 0, -3},                                   // bottom row: t = 1, d = p.x - c
        {0, 12, 3, true, 0, 1, 0, 0},                                       // on the edge point
        {0, 11, 6, true, -0.5, 0.5, 0, -2},                                 // one column left
        {0, 12.5, 6, true, 0.25, 0.375, 0, -2.5},                           // interpolated column
        {0, 13.5, 6, true, 0.75, -(std::sqrt(4.25) - 4) / 4, -0.5, -2},     // last entry held
        {0, 12, 14, true, 0, -1, 0, -11},                                   // far below: v clamped
        {0, 14, 6, false, 0, 0, 0, 0},                                      // d at spanMax is out
        {0, 10, 6, false, 0, 0, 0, 0},                                      // d at spanMin is out
        {1, 13, 0, true, 0.25, -(std::sqrt(12.5) - 4) / 4, -0.5, 3.5},      // tapered: t = 2
        {1, 13, 12, false, 0, 0, 0, 0},                                     // t = 0
        {1, 12, 12, false, 0, 0, 0, 0},                                     // t = 0 at the centre column
        {2, 14.5, 6, true, 0.25, -(std::sqrt(0.25 + 1) - 4) / 4, -0.5, -1}, // past the last entry
        {2, 20, 6, false, 0, 0, 0, 0},                                      // column off the profile
        {2, 3, 6, false, 0, 0, 0, 0},    // column off the profile on the left
        {3, 11, 6, false, 0, 0, 0, 0},   // unset column and unset next
        {3, 12, 6, true, 0, 0.5, 0, -2}, // unset column: the next entry
        {4, 12, 6, false, 0, 0, 0, 0},   // zero taper
        {-1, 12, 6, false, 0, 0, 0, 0},  // no such run
        {5, 12, 6, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "run " << c.run << " at " << c.px << "," << c.py);
        Vector2<double> uv(7, 7), offset(7, 7);
        const bool inside = profiles.flameCoordinates(c.run, Vector2<double>(c.px, c.py), uv, offset);
        ASSERT_EQ(inside, c.inside);
        if (!inside) {
            EXPECT_EQ(uv, Vector2<double>(7, 7)); // nothing written
            EXPECT_EQ(offset, Vector2<double>(7, 7));
            continue;
        }
        EXPECT_NEAR(uv.x, c.u, 1e-6);
        EXPECT_NEAR(uv.y, c.v, 1e-6);
        EXPECT_NEAR(offset.x, c.dx, 1e-6);
        EXPECT_NEAR(offset.y, c.dy, 1e-6);
    }

    // Without a column length only the edge point itself is at the top.
    profiles.length = 0;
    Vector2<double> uv, offset;
    ASSERT_TRUE(profiles.flameCoordinates(0, Vector2<double>(12, 3), uv, offset));
    EXPECT_EQ(uv.y, 1.0);
    ASSERT_TRUE(profiles.flameCoordinates(0, Vector2<double>(12, 4), uv, offset));
    EXPECT_EQ(uv.y, -1.0);
}
