/*
 * Tests DistanceTransform, which measures each target pixel's distance to a mask's contour and
 * delivers it through virtual hooks. Recording subclasses store what the hooks receive: a test
 * constructs one, calls initialize with mask, reach, target and threshold, runs compute and then
 * reads the records pixel by pixel. Oracle builds the contour independently, and its brute-force
 * distances judge the results. The later tests compare runs with each other instead, and there the
 * hooks must agree exactly: sequential with concurrent, fresh with kept working memory, and the
 * machine's vector level with the plain one.
 */
#include "image/distance/DistanceTransform.h"
#include "image/simd/CpuLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

using namespace lustrane;

namespace {

// The kind of hook a pixel received last; None remains where no hook came.
enum class Hook { None, Distance, FarInside, FarOutside };

// Records every hook call per pixel; calls outside the target and distance
// calls after the first far call are counted as faults.
template <class T, class U> class RecordingTransform : public DistanceTransform<T, U> {
public:
    using Point = typename DistanceTransform<T, U>::Point;
    // distance and nearest mean something only when hook is Distance. calls counts hooks of all
    // three kinds, so a pixel given both a distance and a far call shows 2.
    struct Hit {
        Hook hook = Hook::None;
        int calls = 0;
        U distance = 0;
        Point nearest;
    };

    void setDistance(const IntPoint& p, const Point& nearest, U d) override {
        // Tested before the bounds check, so a late call counts even when it lies outside the
        // target.
        if (farStarted)
            ++distanceAfterFar;
        Hit* h = hit(p);
        if (!h)
            return;
        h->hook = Hook::Distance;
        h->distance = d;
        h->nearest = nearest;
        // Reached only for pixels inside the target, so strays are left out of this count.
        ++distanceCalls;
    }
    void setFarInside(const IntPoint& p) override { far(p, Hook::FarInside); }
    void setFarOutside(const IntPoint& p) override { far(p, Hook::FarOutside); }

    // Must run before compute and with the same target as initialize, because the hooks index hits
    // by it. It leaves the counters as they are, so each object serves for one compute. An empty
    // target yields no records.
    void prepare(const Rect& target) {
        m_target = target;
        hits.assign(static_cast<std::size_t>(std::max(0, target.width() * target.height())), Hit());
    }
    // Rows are stored one after another from the target's top left. For target (15, 2, 33, 20), 18
    // wide, pixel (16, 3) has index 1 · 18 + 1 = 19. The position must lie inside the target, as
    // nothing checks it here.
    const Hit& at(int x, int y) const {
        return hits[static_cast<std::size_t>((y - m_target.top) * m_target.width() + (x - m_target.left))];
    }

    std::vector<Hit> hits;
    int strays = 0;
    int distanceAfterFar = 0;
    int distanceCalls = 0;
    int farCalls = 0;
    bool farStarted = false;

private:
    // Finds the record for a pixel and counts the call in the same step, so a hook must call this
    // exactly once. Outside the target it returns null and counts a stray instead.
    Hit* hit(const IntPoint& p) {
        if (!m_target.contains(p)) {
            ++strays;
            return nullptr;
        }
        Hit& h =
            hits[static_cast<std::size_t>((p.y - m_target.top) * m_target.width() + (p.x - m_target.left))];
        ++h.calls;
        return &h;
    }
    void far(const IntPoint& p, Hook hook) {
        // Set before the bounds check: even a stray far call marks the start of the far pass.
        // farCalls likewise includes strays, unlike distanceCalls.
        farStarted = true;
        ++farCalls;
        if (Hit* h = hit(p))
            h->hook = hook;
    }
    Rect m_target;
};

// The sample value for full coverage. For ushort it is 32768 rather than the type's largest value,
// and the 16-bit masks here are filled accordingly.
template <class T> double fullScale() {
    if constexpr (std::is_same_v<T, uchar>)
        return 255.0;
    else if constexpr (std::is_same_v<T, ushort>)
        return 32768.0;
    else
        return 1.0;
}

// Half of fullScale. For uchar it falls between two samples, so none can equal it; for ushort and
// float a sample can, and then the strict and the inclusive comparison give different sides.
template <class T> double thresholdFor() {
    if constexpr (std::is_same_v<T, uchar>)
        return 127.5;
    else if constexpr (std::is_same_v<T, ushort>)
        return 16384.0;
    else
        return 0.5;
}

// Integer types round to the nearest value, halves away from zero: a coverage of 0.5 as uchar is
// 127.5 and becomes 128, just above the threshold.
template <class T> T toSample(double coverage) {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(std::lround(coverage * fullScale<T>()));
    else
        return static_cast<T>(coverage);
}

using Shape = std::function<double(double, double)>; // inside test at a point

// A mask over bounds whose samples are the shape's coverage, 4 × 4 supersampled.
// A shape that returns a negative value gives the coverage of the pixel
// directly, as minus that value.
template <class T> std::unique_ptr<SingleChannelImage<T>> makeMask(const Rect& bounds, const Shape& inside) {
    auto mask = std::make_unique<SingleChannelImage<T>>(bounds);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            // The shape is first asked at the pixel's centre, which lies at whole coordinates. A
            // negative answer switches this pixel to direct coverage, coded as -1 - c so that a
            // coverage of 0 is negative too: -1.5 means 0.5.
            const double direct = inside(x, y);
            if (direct < 0) {
                mask->at(x, y) = toSample<T>(-direct - 1.0);
                continue;
            }
            // The 16 sample points lie at offsets -0.375, -0.125, 0.125 and 0.375 from the centre
            // in each direction. Each counts once if the shape is positive there, so overlapping
            // parts that add up to 2 do not count double.
            int n = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    n += inside(x - 0.375 + 0.25 * i, y - 0.375 + 0.25 * j) > 0 ? 1 : 0;
            mask->at(x, y) = toSample<T>(n / 16.0);
        }
    mask->outsideValue = toSample<T>(1.0); // must not matter: beyond the mask counts as 0
    return mask;
}

struct Segment {
    double x1, y1, x2, y2;
};

// Projects the point onto the segment's line and clamps the foot to the segment's ends. For the
// point (3, 1) and the segment (0, 0) to (2, 0), t is 6 / 4, clamped to 1, and the distance is
// hypot(1, 1). A segment of no length keeps t at 0 and measures to its single point, which avoids
// a division by zero.
double pointSegment(double px, double py, const Segment& s) {
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

// The contour of the mask, zero beyond its bounds, by plain marching squares.
template <class T> struct Oracle {
    // Starts one cell before the mask's left and top edges and goes on to the cells of its last
    // column and row, so that every pairing of an edge pixel with the zeros beyond is examined.
    // The mask is kept by reference and must outlive the oracle.
    Oracle(const SingleChannelImage<T>& mask, double threshold) : m_mask(mask), m_threshold(threshold) {
        const Rect& b = mask.bounds();
        for (int y = b.top - 1; y < b.bottom; ++y)
            for (int x = b.left - 1; x < b.right; ++x)
                addCell(x, y);
    }

    // Beyond the bounds this is zero whatever the mask's outsideValue says; makeMask sets that to
    // full coverage, so a transform that used it would disagree with the oracle.
    double value(int x, int y) const {
        return m_mask.bounds().contains(IntPoint{x, y}) ? static_cast<double>(m_mask.at(x, y)) : 0.0;
    }
    // The contour walk's side: strictly above the integer part (or the float threshold).
    bool inside(int x, int y) const {
        // For uchar the threshold 127.5 becomes 127, so 128 is the first sample inside. For ushort
        // a sample of exactly 16384 is outside. Floats are compared in single precision, since the
        // mask holds such samples.
        if constexpr (std::is_integral_v<T>)
            return value(x, y) > std::floor(m_threshold);
        else
            return static_cast<float>(m_threshold) < static_cast<float>(value(x, y));
    }
    // Tries every segment. Without any it returns 1e30, so the check that an unreached pixel lies
    // beyond the maximum holds for an empty mask.
    double exact(double px, double py) const {
        double best = 1e30;
        for (const Segment& s : segments)
            best = std::min(best, pointSegment(px, py, s));
        return best;
    }
    // A point of a segment lies in the segment's own cell.
    bool onContour(double px, double py) const {
        // Cells left of and above the point's own are tried as well, because a point on a cell's
        // edge may belong to either neighbour: (7, 3.5) can come from cell (6, 3) or (7, 3).
        const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py));
        for (int y = cy - 1; y <= cy; ++y)
            for (int x = cx - 1; x <= cx; ++x) {
                const auto it = m_cellSegment.find({x, y});
                if (it != m_cellSegment.end() && pointSegment(px, py, segments[it->second]) < 1e-4)
                    return true;
            }
        return false;
    }

    std::vector<Segment> segments;

private:
    // Puts a crossing on each cell edge whose two ends lie on different sides, by linear
    // interpolation. Between samples 255 and 0 with threshold 127.5 the crossing is at -127.5 /
    // -255 = 0.5 of the way. Ends on different sides cannot have equal samples, so no division
    // here is by zero.
    void addCell(int x, int y) {
        const bool a = inside(x, y), b = inside(x + 1, y), c = inside(x, y + 1), d = inside(x + 1, y + 1);
        const double s00 = value(x, y), s10 = value(x + 1, y), s01 = value(x, y + 1),
                     s11 = value(x + 1, y + 1);
        const double t = m_threshold;
        // Holds x and y in turn for each crossing, in the order top, bottom, left, right. The
        // saddle case below relies on this order.
        std::vector<double> p;
        if (a != b)
            p.insert(p.end(), {x + (t - s00) / (s10 - s00), double(y)});
        if (c != d)
            p.insert(p.end(), {x + (t - s01) / (s11 - s01), double(y + 1)});
        if (a != c)
            p.insert(p.end(), {double(x), y + (t - s00) / (s01 - s00)});
        if (b != d)
            p.insert(p.end(), {double(x + 1), y + (t - s10) / (s11 - s10)});
        // The sides change an even number of times round a cell, so there are 0, 2 or 4 crossings,
        // that is 0, 4 or 8 numbers. With 8, the first four are the top and bottom crossings, and
        // the left and right ones go unused.
        if (p.size() >= 4) {
            m_cellSegment[{x, y}] = static_cast<int>(segments.size());
            segments.push_back({p[0], p[1], p[2], p[3]}); // a saddle joins top and bottom
        }
    }

    const SingleChannelImage<T>& m_mask;
    double m_threshold;
    // Maps a cell to the index of its segment. One index is enough because addCell stores at most
    // one segment for a cell.
    std::map<std::pair<int, int>, int> m_cellSegment;
};

class DistanceTransformRecordingSink : public ProgressUpdateSink {
public:
    void update(double v) override { values.push_back(v); }
    std::vector<double> values;
};

class DistanceTransformCountingAbort : public AbortTester {
public:
    explicit DistanceTransformCountingAbort(int abortAt) : m_abortAt(abortAt) {}
    // With abortAt 3 the first two polls answer false, the third and all later ones true. The
    // method is const, hence the mutable counter; it is a plain int and so suits polling from a
    // single thread only.
    bool isAborted() const override { return ++m_calls >= m_abortAt; }

private:
    int m_abortAt;
    mutable int m_calls = 0;
};

const Rect kBounds(5, -3, 45, 33); // 40 × 36, not at the origin

struct NamedShape {
    const char* name;
    Shape inside;
};

std::vector<NamedShape> shapes() {
    // Returns a function that holds its own copies of centre and radius, since the shapes are
    // called long after this lambda is gone.
    auto disc = [](double cx, double cy, double r) {
        return [=](double x, double y) { return std::hypot(x - cx, y - cy) < r ? 1.0 : 0.0; };
    };
    // A shape answers above 0 for inside. The two blobs of radius 8 have centres 16 apart and meet
    // at x = 25. The disc about (7, -1) with radius 12 runs over the mask's left and top edges,
    // where the zeros beyond make the edge itself a contour.
    return {
        {"disc", disc(25.3, 14.6, 11.2)},
        {"square",
         [](double x, double y) { return x > 12.5 && x < 31.5 && y > 3.2 && y < 22.1 ? 1.0 : 0.0; }},
        {"ring",
         [](double x, double y) {
             const double r = std::hypot(x - 24.7, y - 15.2);
             return r > 6.0 && r < 13.0 ? 1.0 : 0.0;
         }},
        {"touching blobs",
         [=](double x, double y) { return disc(17.0, 15.0, 8.0)(x, y) + disc(33.0, 15.0, 8.0)(x, y); }},
        {"one-pixel line",
         [](double x, double y) { return std::fabs(y - (0.4 * x + 2.0)) < 0.5 ? 1.0 : 0.0; }},
        {"touching the edge", disc(7.0, -1.0, 12.0)},
        {"checker saddles",
         [](double x, double y) {
             if (x < 15 || x >= 35 || y < 3 || y >= 23)
                 return 0.0;
             // Block corners fall between pixels, so the cells there are saddles.
             const int bx = static_cast<int>(std::floor((x + 0.5) / 3)),
                       by = static_cast<int>(std::floor((y + 0.5) / 3));
             return ((bx + by) & 1) ? 1.0 : 0.0;
         }},
        {"noise with soft saddles",
         [](double x, double y) {
             // Many saddle cells whose crossings lie far from the cell's middle.
             unsigned h = static_cast<unsigned>(static_cast<int>(x) + 64) * 73856093u ^
                          static_cast<unsigned>(static_cast<int>(y) + 64) * 19349663u;
             // Mixes the pixel's coordinates into a fixed pseudo-random value, so every run sees
             // the same noise without a generator.
             h = (h ^ (h >> 13)) * 0x5bd1e995u;
             h ^= h >> 15;
             const bool patch = x >= 14 && x < 36 && y >= 2 && y < 24;
             // Negative everywhere, so makeMask takes the coverage directly: (h % 1000) / 999
             // spans 0 to 1 within the patch, and it is 0 outside. The patch stays clear of the
             // mask's edges.
             return -1.0 - (patch ? (h % 1000) / 999.0 : 0.0);
         }},
        {"empty", [](double, double) { return 0.0; }},
        {"full", [](double, double) { return 1.0; }},
    };
}

// Carries a mask's sample type and the number type of the distances as one type, because a typed
// test takes a single type parameter.
template <class T, class U> struct Instance {
    using Sample = T;
    using Distance = U;
};

template <class I> class DistanceTransformTest : public ::testing::Test {};

using Instances = ::testing::Types<Instance<uchar, float>, Instance<ushort, float>, Instance<uchar, double>,
                                   Instance<ushort, double>, Instance<float, double>>;
TYPED_TEST_SUITE(DistanceTransformTest, Instances);

// The segments about a pixel's nearest segment end hold its nearest segment
// but where the contour curves round the pixel nearly evenly, as about a
// disc's centre: then a segment a little further may win, by at most the
// sagitta of a segment (its length squared over eight times the distance).
// It never reports less than the true distance, because every result is a
// real point of the contour.
constexpr double kTolerance = 0.02;

} // namespace

TYPED_TEST(DistanceTransformTest, MatchesBruteForceOnSyntheticMasks) {
    using T = typename TypeParam::Sample;
    using U = typename TypeParam::Distance;
    const double threshold = thresholdFor<T>();
    // The mask's own area, one reaching 4 pixels beyond it on each side, and a part of its
    // interior. The second contains the other two.
    const Rect targets[] = {kBounds, kBounds.inflated(4), Rect(15, 2, 33, 20)};
    // Below sqrt(2) a pixel beside the contour may take its neighbour's side.
    const double maxima[] = {0.9, 6.5, 60.0};
    double worst = 0;

    for (const NamedShape& shape : shapes()) {
        auto mask = makeMask<T>(kBounds, shape.inside);
        const Oracle<T> oracle(*mask, threshold);
        const Rect all = targets[1];
        // The brute-force distances depend neither on the target nor on the maximum, so they are
        // worked out once per shape over the largest target and looked up in the loops below.
        std::vector<double> exactAt(static_cast<std::size_t>(all.width() * all.height()));
        for (int y = all.top; y < all.bottom; ++y)
            for (int x = all.left; x < all.right; ++x)
                exactAt[static_cast<std::size_t>((y - all.top) * all.width() + (x - all.left))] =
                    oracle.exact(x, y);
        for (const Rect& target : targets) {
            for (const double maxDistance : maxima) {
                SCOPED_TRACE(::testing::Message() << shape.name << ", max " << maxDistance << ", target "
                                                  << target.left << "," << target.top);
                RecordingTransform<T, U> t;
                t.prepare(target);
                t.initialize(*mask, static_cast<U>(maxDistance), target, static_cast<U>(threshold));
                DummyAbortTester noAbort;
                DistanceTransformRecordingSink sink;
                t.compute(noAbort, &sink);

                EXPECT_EQ(t.strays, 0);
                EXPECT_EQ(t.distanceAfterFar, 0);
                for (int y = target.top; y < target.bottom; ++y) {
                    for (int x = target.left; x < target.right; ++x) {
                        const auto& h = t.at(x, y);
                        // Every pixel gets exactly one hook, either a distance or a far call;
                        // neither a gap nor a repeat is allowed.
                        ASSERT_EQ(h.calls, 1) << "pixel " << x << "," << y;
                        const double exact =
                            exactAt[static_cast<std::size_t>((y - all.top) * all.width() + (x - all.left))];
                        if (h.hook == Hook::Distance) {
                            const double d = std::fabs(static_cast<double>(h.distance));
                            // The sign only tells the side, so the size is what is held against
                            // the reach. The small slack is for rounding in float.
                            ASSERT_LE(d, maxDistance + 1e-5);
                            if (maxDistance >= std::sqrt(2.0)) {
                                ASSERT_EQ(h.distance < 0, oracle.inside(x, y)) << "sign at " << x << "," << y;
                            }
                            // The lower bound is tight, as a real contour point cannot be nearer
                            // than the nearest one. The upper bound has the wider kTolerance,
                            // because a slightly further segment may be chosen.
                            ASSERT_GE(d, exact - 1e-4);
                            ASSERT_LE(d, exact + kTolerance) << "at " << x << "," << y;
                            worst = std::max(worst, d - exact);
                            const double nx = h.nearest.x, ny = h.nearest.y;
                            // The reported point must explain the reported distance, and the next
                            // check requires it to lie on the contour; together they rule out a
                            // right distance with a wrong point.
                            ASSERT_NEAR(std::hypot(x - nx, y - ny), d, 1e-4);
                            ASSERT_TRUE(oracle.onContour(nx, ny)) << "nearest point off the contour";
                        } else {
                            // A pixel may stay unreached only if the contour is really out of
                            // reach, less the tolerance by which a chosen segment may be too far.
                            ASSERT_GT(exact, maxDistance - kTolerance) << "unreached at " << x << "," << y;
                            // The far pass takes a sample equal to the threshold as inside, while
                            // the contour walk takes it as outside. Hence >= here and not
                            // oracle.inside.
                            const bool in = oracle.value(x, y) >= threshold;
                            ASSERT_EQ(h.hook, in ? Hook::FarInside : Hook::FarOutside);
                        }
                    }
                }
            }
        }
    }
    EXPECT_LT(worst, kTolerance);
}

TYPED_TEST(DistanceTransformTest, UniformMasksHaveNoContourInside) {
    using T = typename TypeParam::Sample;
    using U = typename TypeParam::Distance;
    const double threshold = thresholdFor<T>();
    // Full and empty masks seen from a target far from the mask's edge, and a
    // mask exactly at the threshold: outside for the walk, inside for the far pass.
    struct Case {
        double coverage;
        Hook expected;
        bool atThreshold;
    } cases[] = {{1.0, Hook::FarInside, false}, {0.0, Hook::FarOutside, false}, {0.0, Hook::FarInside, true}};
    for (const Case& c : cases) {
        // Only for ushort is 16384 both a sample and the threshold, so the other types leave this
        // case out.
        if (c.atThreshold && !std::is_same_v<T, ushort>)
            continue;
        SingleChannelImage<T> mask(Rect(0, 0, 60, 50));
        mask.fill(c.atThreshold ? T(16384) : toSample<T>(c.coverage));
        // The inner target lies at least 20 pixels from the mask's edges, well beyond the reach of
        // 8, so the contour along the edges is not noticed. At the threshold the whole mask can be
        // the target: its samples and the zeros beyond are all not above, so even the edges have
        // no contour.
        const Rect target = c.atThreshold ? mask.bounds() : Rect(20, 20, 35, 30);
        RecordingTransform<T, U> t;
        t.prepare(target);
        t.initialize(mask, U(8), target, static_cast<U>(threshold));
        DummyAbortTester noAbort;
        DistanceTransformRecordingSink sink;
        t.compute(noAbort, &sink);
        EXPECT_EQ(t.distanceCalls, 0);
        EXPECT_EQ(t.farCalls, target.width() * target.height());
        for (const auto& h : t.hits)
            ASSERT_EQ(h.hook, c.expected);
    }
}

TYPED_TEST(DistanceTransformTest, OfferAtExactlyTheMaximumIsReached) {
    using T = typename TypeParam::Sample;
    using U = typename TypeParam::Distance;
    // Columns up to 4 full, from 5 empty: the contour is the line x = 4.5.
    SingleChannelImage<T> mask(Rect(0, 0, 20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            mask.at(x, y) = x <= 4 ? toSample<T>(1.0) : T(0);
    const T full = toSample<T>(1.0);
    // The crossing is at 4 + (t - full) / (0 - full); pick the threshold that puts it at 4.5.
    const double threshold = static_cast<double>(full) / 2;
    // Rows 3 to 5 are at least 3.5 from the mask's top and bottom edges at y = -0.5 and 9.5, so
    // for the pixels checked below the vertical lines decide.
    const Rect target(0, 3, 20, 6);
    RecordingTransform<T, U> t;
    t.prepare(target);
    t.initialize(mask, U(3.5), target, static_cast<U>(threshold));
    DummyAbortTester noAbort;
    DistanceTransformRecordingSink sink;
    t.compute(noAbort, &sink);
    for (int y = target.top; y < target.bottom; ++y) {
        // Pixel 8 is 8 - 4.5 = 3.5 from the line, exactly the maximum, and must still be reached.
        // Pixel 9 is 4.5 away and gets the far hook.
        EXPECT_EQ(t.at(8, y).hook, Hook::Distance);
        EXPECT_DOUBLE_EQ(static_cast<double>(t.at(8, y).distance), 3.5);
        EXPECT_EQ(t.at(9, y).hook, Hook::FarOutside);
        EXPECT_DOUBLE_EQ(static_cast<double>(t.at(4, y).distance), -0.5);
        EXPECT_EQ(t.at(0, y).hook, Hook::Distance); // the mask's edge at x = -0.5 is a contour too
        EXPECT_DOUBLE_EQ(static_cast<double>(t.at(0, y).distance), -0.5);
    }
}

TEST(DistanceTransformPointTest, CoincidingCrossingsMeasureToAPoint) {
    // One sample exactly at the threshold amid samples above it: every
    // crossing of its cells lies on that sample, so the contour is a point.
    FieldFloat mask(Rect(0, 0, 41, 41));
    mask.fill(1.0f);
    mask.at(20, 20) = 0.5f;
    // The target stays at least 14.5 from the mask's edges, beyond the reach of 4, so the single
    // point is the only contour within reach.
    const Rect target(14, 14, 27, 27);
    RecordingTransform<float, double> t;
    t.prepare(target);
    t.initialize(mask, 4.0, target, 0.5);
    DummyAbortTester noAbort;
    DistanceTransformRecordingSink sink;
    t.compute(noAbort, &sink);
    for (int y = target.top; y < target.bottom; ++y)
        for (int x = target.left; x < target.right; ++x) {
            const auto& h = t.at(x, y);
            const double r = std::hypot(x - 20, y - 20);
            // Pixel (24, 20) has r = 4 and must be reached; (24, 21) lies just beyond and is
            // handed to the far pass, as inside because its sample is 1.
            if (r > 4.0) {
                EXPECT_EQ(h.hook, Hook::FarInside);
                continue;
            }
            ASSERT_EQ(h.hook, Hook::Distance) << x << "," << y;
            // The samples around the point are above the threshold, so their distances are
            // negative. At the point itself the distance is zero.
            EXPECT_NEAR(h.distance, x == 20 && y == 20 ? 0.0 : -r, 1e-12);
            EXPECT_EQ(h.nearest.x, 20.0);
            EXPECT_EQ(h.nearest.y, 20.0);
        }
}

TEST(DistanceTransformReachTest, LargeDiscReachesEveryPixel) {
    Mask8 mask(Rect(0, 0, 120, 120));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            mask.at(x, y) = std::hypot(x - 60.2, y - 59.7) < 40 ? 255 : 0;
    RecordingTransform<uchar, double> t;
    const Rect target = mask.bounds();
    t.prepare(target);
    // The reach of 70 covers even the corners, the furthest being about 45 outside the circle.
    // Pixel (60, 60) is 0.36 from the circle's centre at (60.2, 59.7), so it lies about 40 - 0.36
    // = 39.64 deep, the value expected below.
    t.initialize(mask, 70.0, target, 127.5);
    DummyAbortTester noAbort;
    DistanceTransformRecordingSink sink;
    t.compute(noAbort, &sink);
    EXPECT_EQ(t.distanceCalls, 120 * 120);
    // The centre lies 40 inside the circle's contour.
    EXPECT_NEAR(t.at(60, 60).distance, -39.64, 0.5);
}

// A wide picture reached out to far beyond its size, with a store's scratch
// left small by an earlier compute: every pixel gets its distance to the line
// or the mask's edge.
TEST(DistanceTransformReachTest, RowsPackedOverSeveralBlocksReadBackWhole) {
    // 4,200 wide, with sites from its top rows down.
    const int w = 4200, h = 300;
    const double slope = 0.01, norm = std::sqrt(1.0 + slope * slope);
    // The distance at right angles to the line y = 20 + 0.01 x, positive below it, where y is
    // larger. The mask is filled on the negative side.
    auto signedDistance = [&](int x, int y) { return (y - 20.0 - slope * x) / norm; };
    Mask8 mask(Rect(0, 0, w, h));
    // An edge one pixel soft puts the contour on the line.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.at(x, y) =
                static_cast<uchar>(std::lround(std::clamp(0.5 - signedDistance(x, y), 0.0, 1.0) * 255.0));
    const auto store = DistanceTransform<uchar, double>::makeScratchStore();
    DummyAbortTester noAbort;
    DistanceTransformRecordingSink sink;
    {
        // This first transform exists only to leave scratch sized for a 30 × 30 target in the
        // store. It ends with its block, while the store lives on for the large run.
        RecordingTransform<uchar, double> small;
        small.setScratchStore(store);
        const Rect target(100, 10, 130, 40);
        small.prepare(target);
        small.initialize(mask, 20.0, target, 127.5);
        small.compute(noAbort, &sink);
        ASSERT_GT(small.distanceCalls, 0);
    }
    RecordingTransform<uchar, double> t;
    t.setScratchStore(store);
    t.prepare(mask.bounds());
    // No pixel is further than about 280 from the line, so with a reach of 2000 all must receive a
    // distance, which the count below requires.
    t.initialize(mask, 2000.0, mask.bounds(), 127.5);
    t.compute(noAbort, &sink);
    ASSERT_EQ(t.distanceCalls, w * h);
    // Inside, the mask's own edges are contour too.
    auto expected = [&](int x, int y) {
        // Inside, the nearest contour may be the line or the mask's top, left or right edge, each
        // half a pixel outside the outermost pixel centres. For pixel (0, 5) the line is 15 away
        // and the left edge 0.5, so -0.5 is expected. The filled part never reaches the bottom
        // rows, so that edge is no contour.
        const double d = signedDistance(x, y);
        return d > 0 ? d : -std::min({-d, y + 0.5, x + 0.5, w - 0.5 - x});
    };
    double worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            worst = std::max(worst, std::fabs(t.at(x, y).distance - expected(x, y)));
    EXPECT_LT(worst, 0.25);
}

TEST(DistanceTransformAbortTest, AbortInPropagationSkipsTheFarPass) {
    Mask8 mask(Rect(0, 0, 50, 50));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            mask.at(x, y) = std::hypot(x - 25, y - 25) < 12 ? 255 : 0;
    RecordingTransform<uchar, double> t;
    t.prepare(mask.bounds());
    t.initialize(mask, 20.0, mask.bounds(), 127.5);
    DistanceTransformCountingAbort abort(3); // the third wave
    DistanceTransformRecordingSink sink;
    // compute must leave by exception. Distances handed out before the abort stay delivered, but
    // no pixel may then be called far, since the unfinished propagation might still have reached
    // it.
    EXPECT_THROW(t.compute(abort, &sink), RenderAbortException);
    EXPECT_EQ(t.farCalls, 0);
    EXPECT_GT(t.distanceCalls, 0);
}

TEST(DistanceTransformProgressTest, PhasesReportIntoTheirRanges) {
    Mask16 mask(Rect(0, 0, 30, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            mask.at(x, y) = x < 12 ? 32768 : 0;
    RecordingTransform<ushort, float> t;
    t.prepare(mask.bounds());
    t.initialize(mask, 5.0f, mask.bounds(), 16384.0f);
    DummyAbortTester noAbort;
    DistanceTransformRecordingSink sink;
    t.compute(noAbort, &sink);
    ASSERT_FALSE(sink.values.empty());
    // The reports must not fall; the slack only absorbs rounding where one phase's range meets the
    // next.
    for (std::size_t i = 1; i < sink.values.size(); ++i)
        EXPECT_LE(sink.values[i - 1], sink.values[i] + 1e-12);
    EXPECT_GE(sink.values.front(), 0.0);
    // The far pass has the range from 0.6 to 1.0, and its last report stands for 19 of the 20
    // rows: 0.6 + 0.38 = 0.98.
    EXPECT_DOUBLE_EQ(sink.values.back(), 0.6 + 0.4 * 19.0 / 20.0); // nothing after the last row
    const auto inRange = [&](double lo, double hi) {
        // Both ends are included, so a report at exactly 0.3 counts for two phases. For the last
        // range the lower end is raised by 1e-9 to keep out a report of exactly 0.6.
        return std::count_if(sink.values.begin(), sink.values.end(),
                             [&](double v) { return v >= lo && v <= hi; });
    };
    EXPECT_GE(inRange(0.0, 0.3), 20);        // a row of cells at a time
    EXPECT_GE(inRange(0.3, 0.6), 5);         // one per wave
    EXPECT_EQ(inRange(0.6 + 1e-9, 1.0), 19); // one per target row after the first
}

TEST(DistanceTransformEdgeTest, EmptyMaskEmptyTargetAndHugeReach) {
    DummyAbortTester noAbort;
    DistanceTransformRecordingSink sink;
    // No mask at all: everything is outside.
    Mask8 none(Rect(0, 0, 0, 0));
    RecordingTransform<uchar, double> a;
    a.prepare(Rect(-2, -2, 3, 3));
    a.initialize(none, 4.0, Rect(-2, -2, 3, 3), 127.5);
    a.compute(noAbort, &sink);
    // The target is 5 × 5 pixels, and each must get the outside hook even though the mask has no
    // samples to read.
    EXPECT_EQ(a.farCalls, 25);
    for (const auto& h : a.hits)
        EXPECT_EQ(h.hook, Hook::FarOutside);

    // An empty target gets no hook.
    Mask8 mask(Rect(0, 0, 10, 10));
    mask.fill(0);
    mask.at(5, 5) = 255;
    RecordingTransform<uchar, double> b;
    // Width 0 but height 5: there are rows to visit, though none has a pixel. The set sample at
    // (5, 5) puts a contour within reach, so distances that spill out of the target would show as
    // strays.
    b.prepare(Rect(4, 4, 4, 9));
    b.initialize(mask, 3.0, Rect(4, 4, 4, 9), 127.5);
    b.compute(noAbort, &sink);
    EXPECT_EQ(b.strays, 0);
    EXPECT_EQ(b.farCalls + b.distanceCalls, 0);

    // A reach far beyond the mask is clipped to it.
    RecordingTransform<uchar, float> c;
    c.prepare(mask.bounds());
    c.initialize(mask, 1e12f, mask.bounds(), 127.5f);
    // stateRect is read after initialize and before compute: the clipping has to happen at
    // initialization.
    EXPECT_EQ(c.stateRect(), mask.bounds());
    c.compute(noAbort, &sink);
    EXPECT_EQ(c.distanceCalls, 100);
}

namespace {

// Records per pixel only, so that hooks may run on several threads at once
// for distinct pixels; the counters are atomic.
template <class T, class U> class ConcurrentRecording : public DistanceTransform<T, U> {
public:
    using Point = typename DistanceTransform<T, U>::Point;
    // Plain fields without a lock: this holds only while each pixel's hooks come from one thread
    // at a time. Different pixels are separate elements of a vector that never grows during
    // compute.
    struct Hit {
        Hook hook = Hook::None;
        int calls = 0;
        U distance = 0;
        Point nearest;
    };

    // The records are sized here, so there is no prepare step, and the same target must be given
    // to initialize.
    explicit ConcurrentRecording(const Rect& target)
        : m_target(target), hits(static_cast<std::size_t>(target.width() * target.height())) {}

    void setDistance(const IntPoint& p, const Point& nearest, U d) override {
        // Reads the shared far counter, so a distance call on one thread is noticed as late even
        // if the far call came from another.
        if (farCalls.load() > 0)
            ++distanceAfterFar;
        ++distanceCalls;
        if (Hit* h = hit(p)) {
            h->hook = Hook::Distance;
            h->distance = d;
            h->nearest = nearest;
        }
    }
    void setFarInside(const IntPoint& p) override { far(p, Hook::FarInside); }
    void setFarOutside(const IntPoint& p) override { far(p, Hook::FarOutside); }

    // Reads without synchronisation, so it is for use once compute has returned or thrown.
    const Hit& at(int x, int y) const {
        return hits[static_cast<std::size_t>((y - m_target.top) * m_target.width() + (x - m_target.left))];
    }

    Rect m_target;
    std::vector<Hit> hits;
    // All hook threads add to these, so they must be atomic. Here distanceCalls counts a call
    // before its position is checked and so includes strays.
    std::atomic<int> strays{0}, distanceCalls{0}, farCalls{0}, distanceAfterFar{0};

private:
    Hit* hit(const IntPoint& p) {
        if (!m_target.contains(p)) {
            ++strays;
            return nullptr;
        }
        Hit& h =
            hits[static_cast<std::size_t>((p.y - m_target.top) * m_target.width() + (p.x - m_target.left))];
        ++h.calls;
        return &h;
    }
    void far(const IntPoint& p, Hook hook) {
        ++farCalls;
        if (Hit* h = hit(p))
            h->hook = hook;
    }
};

class SharedCountingAbort : public AbortTester {
public:
    explicit SharedCountingAbort(int abortAt) : m_abortAt(abortAt) {}
    // Counts the polls of all threads together. The increment is atomic, so no poll is lost, but
    // which thread makes the deciding one can differ from run to run. Once reached, the answer
    // stays true for every thread.
    bool isAborted() const override { return ++m_calls >= m_abortAt; }

private:
    int m_abortAt;
    mutable std::atomic<int> m_calls{0};
};

// Rising progress whatever thread reports it.
class CheckingSink : public ProgressUpdateSink {
public:
    void update(double v) override {
        // Comparing with last and replacing it must be one step; otherwise two threads reporting
        // at once could record a fall that never happened or miss a real one.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (v < last)
            ++falls;
        last = v;
        ++count;
    }
    double last = 0;
    int falls = 0;
    int count = 0;

private:
    std::mutex m_mutex;
};

template <class I> class DistanceTransformBandsTest : public ::testing::Test {};
using BandInstances =
    ::testing::Types<Instance<uchar, double>, Instance<ushort, float>, Instance<float, double>>;
TYPED_TEST_SUITE(DistanceTransformBandsTest, BandInstances);

} // namespace

TYPED_TEST(DistanceTransformBandsTest, ParallelEqualsSequentialAcrossBands) {
    using T = typename TypeParam::Sample;
    using U = typename TypeParam::Distance;
    const double threshold = thresholdFor<T>();
    // Tall enough for several bands; shapes straddle the band edges.
    const Rect bounds(-7, 11, 93, 1111);
    // A disc, a ring and a tall bar one below another, with empty rows between them, so some
    // stretches have a contour nearby and others none.
    auto mask = makeMask<T>(bounds, [](double x, double y) {
        const double r1 = std::hypot(x - 40.3, y - 277.6), r2 = std::hypot(x - 55.1, y - 560.2);
        const bool bar = x > 10.4 && x < 30.6 && y > 700.2 && y < 1050.7;
        return (r1 < 30.0 || (r2 > 12.0 && r2 < 35.0) || bar) ? 1.0 : 0.0;
    });
    const Rect target = bounds.inflated(3);
    const double maxDistance = 24.0;

    // Builds a new transform for each run, so nothing carries over between the runs except the
    // mask. The concurrency setting is made before initialize. An abort's exception passes through
    // to the caller.
    auto run = [&](bool concurrent, const AbortTester& abort, CheckingSink& sink) {
        auto t = std::make_unique<ConcurrentRecording<T, U>>(target);
        t->setConcurrentHooks(concurrent);
        t->initialize(*mask, static_cast<U>(maxDistance), target, static_cast<U>(threshold));
        t->compute(abort, &sink);
        return t;
    };
    DummyAbortTester noAbort;
    CheckingSink sequentialSink, parallelSink;
    const auto sequential = run(false, noAbort, sequentialSink);
    // Guards the test itself: with fewer bands there would be too few seams for the comparison to
    // mean much.
    ASSERT_GE(sequential->bands().size(), 3u);
    const auto parallel = run(true, noAbort, parallelSink);
    EXPECT_EQ(parallelSink.falls, 0);
    EXPECT_EQ(sequentialSink.falls, 0);
    EXPECT_EQ(parallel->strays.load(), 0);
    EXPECT_EQ(sequential->distanceAfterFar.load(), 0);
    EXPECT_EQ(parallel->distanceAfterFar.load(), 0);
    for (int y = target.top; y < target.bottom; ++y)
        for (int x = target.left; x < target.right; ++x) {
            const auto &a = sequential->at(x, y), &b = parallel->at(x, y);
            ASSERT_EQ(a.calls, 1) << x << "," << y;
            ASSERT_EQ(b.calls, 1) << x << "," << y;
            ASSERT_EQ(a.hook, b.hook) << x << "," << y;
            // Exact equality, not nearness: dividing the work among threads must not change which
            // segment wins or how it is rounded.
            ASSERT_EQ(a.distance, b.distance) << x << "," << y;
            ASSERT_EQ(a.nearest, b.nearest) << x << "," << y;
        }

    // Rows at the band edges measure as well as any other.
    const Oracle<T> oracle(*mask, threshold);
    // Looks at the two rows on either side of each band's top, where a distance may depend on
    // contour in the neighbouring band. Rows above the target, met at the first band, are skipped.
    for (const Rect& band : sequential->bands())
        for (int y = band.top - 2; y < band.top + 2; ++y) {
            if (y < target.top)
                continue;
            for (int x = target.left; x < target.right; ++x) {
                const auto& h = sequential->at(x, y);
                const double exact = oracle.exact(x, y);
                if (h.hook == Hook::Distance) {
                    ASSERT_EQ(h.distance < 0, oracle.inside(x, y)) << x << "," << y;
                    ASSERT_LE(std::fabs(double(h.distance)), exact + kTolerance) << x << "," << y;
                    ASSERT_GE(std::fabs(double(h.distance)), exact - 1e-4) << x << "," << y;
                } else {
                    ASSERT_GT(exact, maxDistance - kTolerance) << x << "," << y;
                }
            }
        }

    // An abort midway: no far hook, no pixel twice, and what was delivered
    // is what the whole run delivers.
    for (const bool concurrent : {false, true}) {
        SCOPED_TRACE(concurrent ? "parallel abort" : "sequential abort");
        // Past the first disc's rows, well before the last row.
        SharedCountingAbort abort(320);
        CheckingSink sink;
        auto t = std::make_unique<ConcurrentRecording<T, U>>(target);
        t->setConcurrentHooks(concurrent);
        t->initialize(*mask, static_cast<U>(maxDistance), target, static_cast<U>(threshold));
        EXPECT_THROW(t->compute(abort, &sink), RenderAbortException);
        EXPECT_EQ(t->farCalls.load(), 0);
        // The polls are counted over all threads, so a concurrent run is not held to having
        // delivered a distance before the abort.
        if (!concurrent) {
            EXPECT_GT(t->distanceCalls.load(), 0);
        }
        EXPECT_EQ(sink.falls, 0);
        for (int y = target.top; y < target.bottom; ++y)
            for (int x = target.left; x < target.right; ++x) {
                const auto& h = t->at(x, y);
                ASSERT_LE(h.calls, 1);
                // After an abort a pixel may be without a hook; those that have one must already
                // carry their final value, equal to the complete sequential run.
                if (h.calls == 0)
                    continue;
                const auto& whole = sequential->at(x, y);
                ASSERT_EQ(h.hook, whole.hook) << x << "," << y;
                ASSERT_EQ(h.distance, whole.distance) << x << "," << y;
                ASSERT_EQ(h.nearest, whole.nearest) << x << "," << y;
            }
    }
}

// Working memory kept in a store from earlier computes, over other targets and
// left midway by an abort, changes no hook.
TYPED_TEST(DistanceTransformBandsTest, AKeptScratchStoreChangesNoHook) {
    using T = typename TypeParam::Sample;
    using U = typename TypeParam::Distance;
    using Transform = ConcurrentRecording<T, U>;
    const Rect bounds(-7, 11, 93, 1111);
    auto mask = makeMask<T>(bounds, [](double x, double y) {
        const double r1 = std::hypot(x - 40.3, y - 277.6), r2 = std::hypot(x - 55.1, y - 560.2);
        const bool bar = x > 10.4 && x < 30.6 && y > 700.2 && y < 1050.7;
        return (r1 < 30.0 || (r2 > 12.0 && r2 < 35.0) || bar) ? 1.0 : 0.0;
    });
    // One store serves all the kept runs below, so each finds whatever the case before it left
    // there.
    const auto store = Transform::makeScratchStore();
    DummyAbortTester noAbort;
    auto run = [&](const Rect& target, U maxDistance, bool kept, const AbortTester& abort) {
        auto t = std::make_unique<Transform>(target);
        t->setConcurrentHooks(true);
        // The store is handed over before initialize. A run without it serves as the reference.
        if (kept)
            t->setScratchStore(store);
        t->initialize(*mask, maxDistance, target, static_cast<U>(thresholdFor<T>()));
        CheckingSink sink;
        t->compute(abort, &sink);
        return t;
    };
    struct Case {
        Rect target;
        U maxDistance;
        bool aborted;
    };
    // The order matters. After a first run come a smaller target, a run with a longer reach broken
    // off midway, a target larger than any before, and the first case again, so the store is met
    // too large, half used and too small.
    const Case cases[] = {{bounds.inflated(3), U(24), false},
                          {Rect(5, 200, 60, 900), U(9), false},
                          {bounds.inflated(3), U(40), true},
                          {Rect(-20, 0, 120, 1200), U(24), false},
                          {bounds.inflated(3), U(24), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.top << " " << c.maxDistance);
        if (c.aborted) {
            // The aborted case checks only that the exception comes. Its purpose is the state it
            // leaves in the store for the two cases after it.
            SharedCountingAbort abort(14);
            EXPECT_THROW(run(c.target, c.maxDistance, true, abort), RenderAbortException);
            continue;
        }
        const auto fresh = run(c.target, c.maxDistance, false, noAbort);
        const auto kept = run(c.target, c.maxDistance, true, noAbort);
        for (int y = c.target.top; y < c.target.bottom; ++y)
            for (int x = c.target.left; x < c.target.right; ++x) {
                const auto &a = fresh->at(x, y), &b = kept->at(x, y);
                ASSERT_EQ(b.calls, 1) << x << "," << y;
                ASSERT_EQ(a.hook, b.hook) << x << "," << y;
                ASSERT_EQ(a.distance, b.distance) << x << "," << y;
                ASSERT_EQ(a.nearest, b.nearest) << x << "," << y;
            }
    }
}

// The vector paths weigh the same segments as the plain one and choose the
// same: every hook's distance and nearest point are equal, bit for bit.
TYPED_TEST(DistanceTransformTest, EveryProcessorLevelGivesThePlainHooks) {
    using T = typename TypeParam::Sample;
    using U = typename TypeParam::Distance;
    using Transform = ConcurrentRecording<T, U>;
    std::vector<NamedShape> cases = shapes();
    // Long straight and gently curved edges, where neighbours' choices often differ.
    cases.push_back({"slanted bar and ellipse", [](double x, double y) {
                         // A band around the line y = 0.21 x + 6.3, extending 4.2 above and below
                         // it, joined with an ellipse about (26, 24) with half axes 14 and 6.
                         const bool bar = std::fabs(0.21 * x - y + 6.3) < 4.2 && x > 7 && x < 40;
                         const double e = std::hypot((x - 26.0) / 14.0, (y - 24.0) / 6.0);
                         return bar || e < 1.0 ? 1.0 : 0.0;
                     }});
    DummyAbortTester noAbort;
    // Leaves concurrent hooks unset, so both runs use the same default and differ only in the
    // processor level in force.
    auto run = [&](const SingleChannelImage<T>& mask, const Rect& target, double maxDistance) {
        auto t = std::make_unique<Transform>(target);
        t->initialize(mask, static_cast<U>(maxDistance), target, static_cast<U>(thresholdFor<T>()));
        CheckingSink sink;
        t->compute(noAbort, &sink);
        return t;
    };
    // Far from the origin a float's last place is a thousandth of a pixel: rounding there must agree too.
    for (const IntPoint offset : {IntPoint{0, 0}, IntPoint{9001, 13003}})
        for (const NamedShape& shape : cases) {
            // Mask, target and shape move together, and the offset is taken off again before the
            // shape is asked, so both offsets show the same picture at different coordinates.
            const Rect target = kBounds.translated(offset).inflated(4);
            const auto mask = makeMask<T>(kBounds.translated(offset), [&](double x, double y) {
                return shape.inside(x - offset.x, y - offset.y);
            });
            for (const double maxDistance : {6.5, 60.0}) {
                SCOPED_TRACE(::testing::Message()
                             << shape.name << ", max " << maxDistance << ", at " << offset.x);
                const auto machine = run(*mask, target, maxDistance);
                // Declared outside the block because the result must outlive the cap, which has to
                // end before the next pass so that its first run uses the machine's level again.
                std::unique_ptr<Transform> plain;
                {
                    simd::CpuLevelCap cap(simd::CpuLevel::Plain);
                    plain = run(*mask, target, maxDistance);
                }
                for (int y = target.top; y < target.bottom; ++y)
                    for (int x = target.left; x < target.right; ++x) {
                        const auto &a = plain->at(x, y), &b = machine->at(x, y);
                        ASSERT_EQ(b.calls, 1) << x << "," << y;
                        ASSERT_EQ(a.hook, b.hook) << x << "," << y;
                        ASSERT_EQ(a.distance, b.distance) << x << "," << y;
                        ASSERT_EQ(a.nearest, b.nearest) << x << "," << y;
                    }
            }
        }
}
