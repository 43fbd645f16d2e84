/*
 * Finds connected runs of edge pixels in a mask and reduces each one to a depth per column. The
 * data goes from a bilinear working copy through a box blur into a label image, from there into
 * point lists per run, and at last into smoothed and optionally scaled profiles. The point lists
 * are only intermediate: sorting, bounds and profiles need them, and they are freed at the end of
 * a build. The 8-bit and 16-bit entry points share templates that are defined here. Small static
 * helpers edit a single profile, and a table of range extremes answers queries on a finished one.
 */
#include "image/edges/EdgeProfiles.h"

#include "image/BadAllocation.h"
#include "image/LabelSets.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "image/blur/BoxBlur.h"
#include "image/edges/ContourIterator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace lustrane {

namespace {

// Also the value that neighbour tests treat as empty, so a pixel set back to it no longer connects
// anything.
constexpr ushort kNoEdge = 0;
// Marks an edge pixel that the labelling pass has not reached yet; that pass replaces each one by
// a label or by kNoEdge.
constexpr ushort kUnlabelled = 0xFFFF;
// Provisional labels run from 1 to 0xFFFD; 0 and 0xFFFF are markers.
constexpr std::int32_t kLabelLimit = 0xFFFE;

// Gives callers a single exception type for exhausted memory. A BadAllocation from f goes on
// unchanged, and other exceptions, such as an abort raised inside f, pass through because no
// handler matches them.
template <class F> void withBadAllocation(F&& f) {
    try {
        f();
    } catch (const BadAllocation&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

void report(ProgressUpdateSink* sink, double v) {
    if (sink)
        sink->update(v);
}

// std::floor for the positions of a picture, without the library call per pixel.
double floorWithinRange(double v) {
    // The conversion truncates towards zero, so a negative fraction lands one too high and is
    // stepped down: -1.25 gives -1, which is greater than v, hence -2. The value must fit a 64-bit
    // integer.
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(static_cast<double>(i) > v ? i - 1 : i);
}

// Works backwards: the forward matrix only sizes the output, then each output pixel is taken
// through the inverse and interpolated from the mask, so no holes appear. Both halves of the
// transform must therefore belong together.
template <class T>
std::shared_ptr<SingleChannelImage<T>> transformMaskImpl(const EdgeProfiles::Transform& t, const Rect& region,
                                                         const SingleChannelImage<T>& mask) {
    const double cx[4] = {double(region.left), double(region.right), double(region.left),
                          double(region.right)};
    const double cy[4] = {double(region.top), double(region.top), double(region.bottom),
                          double(region.bottom)};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // A turn can make any corner the extreme one, so all four are mapped; the first seeds the
    // limits in place of the zeros. With m01 = -1, m10 = 1 and a zero diagonal, the region (0, 0,
    // 100, 50) spans x from -50 to 0 and y from 0 to 100.
    for (int i = 0; i < 4; ++i) {
        const double x = t.m00 * cx[i] + t.m01 * cy[i];
        const double y = t.m10 * cx[i] + t.m11 * cy[i];
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    Rect bounds(static_cast<std::int32_t>(std::floor(minX)), static_cast<std::int32_t>(std::floor(minY)),
                static_cast<std::int32_t>(std::ceil(maxX)), static_cast<std::int32_t>(std::ceil(maxY)));
    // The margin gives the later blur and the 3 × 3 gradient room around the shape. The example
    // above becomes (-53, -3, 3, 103).
    bounds.inflate(3);

    std::shared_ptr<SingleChannelImage<T>> out;
    withBadAllocation([&] { out = std::make_shared<SingleChannelImage<T>>(bounds); });
    out->outsideValue = 0;
    const Rect& src = mask.bounds();
    // Limits reads to the mask's own bounds, not to region, so mask pixels just beyond region
    // still contribute where the mask has them.
    auto read = [&](std::int32_t x, std::int32_t y) -> T {
        if (x < src.left || x >= src.right || y < src.top || y >= src.bottom)
            return mask.outsideValue;
        return mask.at(x, y);
    };
    // Every pixel on its own: rows in strips on the pool.
    const RectList strips =
        bounds.splitIntoStrips(std::min(4 * ParallelParts::defaultPartCount(), bounds.height()));
    ParallelParts::forEachRect(strips, [&](const Rect& strip) {
        for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
            T* row = out->rowPtr(y);
            for (std::int32_t x = bounds.left; x < bounds.right; ++x) {
                const double sx = t.i00 * x + t.i01 * y;
                const double sy = t.i10 * x + t.i11 * y;
                const double fx0 = floorWithinRange(sx), fy0 = floorWithinRange(sy);
                const auto ix = static_cast<std::int32_t>(fx0), iy = static_cast<std::int32_t>(fy0);
                const double fx = sx - fx0, fy = sy - fy0;
                const T a = read(ix, iy), b = read(ix + 1, iy), c = read(ix, iy + 1),
                        d = read(ix + 1, iy + 1);
                // Besides saving work, this keeps flat areas exact: the weighted sum could round
                // to just below the common value, and the truncating cast would then lose one.
                if (a == b && a == c && a == d) {
                    row[x - bounds.left] = a;
                } else {
                    const double v =
                        (1 - fx) * (1 - fy) * a + fx * (1 - fy) * b + (1 - fx) * fy * c + fx * fy * d;
                    // The cast drops the fraction: halfway between 0 and 255 the sum is 127.5 and
                    // 127 is stored.
                    row[x - bounds.left] = static_cast<T>(v);
                }
            }
        }
    });
    return out;
}

// Sobel sums at (px, py): gy is the row below minus the row above, gx the
// left column minus the right column.
template <class T>
void sobel(const SingleChannelImage<T>& w, std::int32_t px, std::int32_t py, double& gx, double& gy) {
    const Rect& b = w.bounds();
    auto at = [&](std::int32_t x, std::int32_t y) -> double {
        if (x < b.left || x >= b.right || y < b.top || y >= b.bottom)
            return static_cast<double>(w.outsideValue);
        return static_cast<double>(w.at(x, y));
    };
    // Rows grow downwards, so brightness below gives a positive gy. With 0 in the row above and
    // 200 in the row below, gy is 200 + 400 + 200 = 800 and gx cancels to 0.
    gy = at(px - 1, py + 1) + 2 * at(px, py + 1) + at(px + 1, py + 1) - at(px - 1, py - 1) -
         2 * at(px, py - 1) - at(px + 1, py - 1);
    gx = at(px - 1, py - 1) + 2 * at(px - 1, py) + at(px - 1, py + 1) - at(px + 1, py - 1) -
         2 * at(px + 1, py) - at(px + 1, py + 1);
}

// Needs at least one point, since the first one seeds all limits.
void summarise(EdgeRun& run) {
    const IntPoint& first = run.points.front();
    std::int32_t minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    run.leftX = run.rightX = first.x;
    run.leftY = run.rightY = first.y;
    for (const IntPoint& p : run.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        // Among points of the same extreme column the topmost wins, here and for the right end, so
        // the result does not depend on the order of the points.
        if (p.x < run.leftX || (p.x == run.leftX && p.y < run.leftY)) {
            run.leftX = p.x;
            run.leftY = p.y;
        }
        if (p.x > run.rightX || (p.x == run.rightX && p.y < run.rightY)) {
            run.rightX = p.x;
            run.rightY = p.y;
        }
    }
    // Right and bottom are exclusive, hence the added one: a run of a single pixel has width and
    // height 1.
    run.bounds = Rect(minX, minY, maxX + 1, maxY + 1);
}

} // namespace

EdgeProfiles::EdgeProfiles(double m00, double m01, double m10, double m11, double i00, double i01, double i10,
                           double i11) {
    transform = Transform{m00, m01, m10, m11, i00, i01, i10, i11};
}

// Marks edge pixels, labels them row by row while noting which labels touch, then gathers the
// points of each merged set into one run. Progress covers the full range from 0 to 1, and build
// squeezes it into its own share.
template <class T>
void EdgeProfiles::labelEdgeRuns(std::int32_t* result, const SingleChannelImage<T>& working, bool lowerEdges,
                                 T threshold, double slope, const AbortTester& abortTester,
                                 ProgressUpdateSink* sink) {
    report(sink, 0.0);
    const Rect b = working.bounds();
    std::unique_ptr<SingleChannelImage<ushort>> labels;
    withBadAllocation([&] { labels = std::make_unique<SingleChannelImage<ushort>>(b); });
    labels->outsideValue = 0;
    // Filled in parts, so that the fresh pages fault in on every core rather than this one.
    ParallelParts::forEachPart(b, [&](const Rect& part) { labels->fillRect(kNoEdge, part); });

    // Edge pixels: only the corners of crossing cells are tested. The walk is
    // shrunk by 2 so that every 3 × 3 neighbourhood lies inside the image.
    {
        ContourIterator<T> it(working);
        // Has to be set before the walk starts, because startInRect already classifies corners and
        // moves on to the first crossing cell.
        it.threshold = threshold;
        const std::int32_t cornerDx[4] = {0, 1, 1, 0};
        const std::int32_t cornerDy[4] = {0, 0, 1, 1};
        for (it.startInRect(b.inflated(-2), sink, 0.2, 0.3); it.isValid(); it.next()) {
            if (it.isAtLineStart())
                abortTester.checkAbort();
            // Neighbouring cells share corners, so a pixel may be tested several times; the
            // outcome depends on the pixel alone, and marking it again changes nothing.
            for (int k = 0; k < 4; ++k) {
                const std::int32_t px = it.x() + cornerDx[k], py = it.y() + cornerDy[k];
                if (!b.contains(IntPoint{px, py}))
                    continue;
                double gx = 0, gy = 0;
                sobel(working, px, py, gx, gy);
                // With slope 0.5, gx = -800 and gy = 500 the limit is 400, so the pixel is an
                // upper edge but not a lower one. The comparison is strict, so a spot without any
                // gradient is never an edge.
                const double limit = slope * std::fabs(gx);
                const bool edge = lowerEdges ? -gy > limit : gy > limit;
                if (edge)
                    labels->at(px, py) = kUnlabelled;
            }
        }
    }
    abortTester.checkAbort();

    // Provisional labels.
    LabelSets sets;
    // Holds the next free label until the sets are numbered; it starts at 1 because 0 means no
    // edge.
    runCount = 1;
    const std::int32_t w = b.width(), h = b.height();
    for (std::int32_t row = 0; row < h; ++row) {
        abortTester.checkAbort();
        ushort* cur = labels->rowPtr(b.top + row);
        const ushort* up = row > 0 ? labels->rowPtr(b.top + row - 1) : nullptr;
        withBadAllocation([&] {
            for (std::int32_t i = 0; i < w; ++i) {
                if (cur[i] != kUnlabelled)
                    continue;
                std::int32_t current = 0;
                // The left neighbour has already been handled in this row, so it carries a real
                // label or 0, never the unlabelled marker.
                if (i > 0 && cur[i - 1] != 0) {
                    cur[i] = cur[i - 1];
                    current = cur[i - 1];
                }
                if (up) {
                    // The three pixels above complete the 8-connected neighbourhood seen so far.
                    // The pixel keeps the last label found, and differing ones are merged: with 3
                    // on the left and 5 at the upper right it becomes 5, and 5 and 3 are joined.
                    for (std::int32_t j = i - 1; j <= i + 1; ++j) {
                        if (j < 0 || j >= w || up[j] == 0)
                            continue;
                        const std::int32_t v = up[j];
                        cur[i] = static_cast<ushort>(v);
                        if (current != 0 && current != v)
                            sets.merge(v, current);
                        current = v;
                    }
                }
                if (current == 0) {
                    // The last label handed out is 0xFFFD, which keeps every label distinct from
                    // the unlabelled marker.
                    if (runCount < kLabelLimit) {
                        sets.add(runCount);
                        cur[i] = static_cast<ushort>(runCount);
                        ++runCount;
                    } else {
                        cur[i] = kNoEdge; // labels used up: left out of every run
                    }
                }
            }
        });
        report(sink, 0.3 + 0.3 * (static_cast<double>(row + 1) / h));
    }
    abortTester.checkAbort();

    // Final numbers: runs come in the row order of their first pixel.
    std::vector<std::int32_t> runOf;
    // Maps each provisional label to an index into runs; slot 0 is never looked up, as background
    // pixels are skipped.
    withBadAllocation([&] {
        runOf.assign(static_cast<std::size_t>(runCount), 0);
        for (std::int32_t i = 1; i < runCount; ++i)
            runOf[i] = sets.position(i) - 1;
    });
    // From here on the member counts runs instead of naming the next label, so the table above had
    // to be filled first.
    runCount = sets.setCount();
    if (runCount == 0) {
        if (result)
            *result = 0;
        return;
    }

    withBadAllocation([&] {
        // Relies on runs being empty beforehand; existing elements would keep their points and mix
        // them with the new ones.
        runs.resize(static_cast<std::size_t>(runCount));
        for (std::int32_t row = 0; row < h; ++row) {
            abortTester.checkAbort();
            const ushort* cur = labels->rowPtr(b.top + row);
            for (std::int32_t i = 0; i < w; ++i) {
                // Rows are visited top to bottom and columns left to right, and build depends on
                // that point order when it fills the depth profiles.
                if (cur[i] != 0)
                    runs[runOf[cur[i]]].points.push_back(IntPoint{b.left + i, b.top + row});
            }
            report(sink, 0.6 + 0.2 * (static_cast<double>(row + 1) / h));
        }
    });
    abortTester.checkAbort();

    for (EdgeRun& run : runs) {
        abortTester.checkAbort();
        // No run is empty here: a label is only created together with a pixel that keeps it.
        summarise(run);
    }
    report(sink, 1.0);
    runCount = static_cast<std::int32_t>(runs.size());
    if (result)
        *result = 0;
}

void EdgeProfiles::labelEdgeRuns8(std::int32_t* result, const SingleChannelImage<uchar>& working,
                                  bool lowerEdges, std::int32_t, uchar threshold, double slope,
                                  const AbortTester& abortTester, ProgressUpdateSink* sink) {
    labelEdgeRuns(result, working, lowerEdges, threshold, slope, abortTester, sink);
}

void EdgeProfiles::labelEdgeRuns16(std::int32_t* result, const SingleChannelImage<ushort>& working,
                                   bool lowerEdges, std::int32_t, ushort threshold, double slope,
                                   const AbortTester& abortTester, ProgressUpdateSink* sink) {
    labelEdgeRuns(result, working, lowerEdges, threshold, slope, abortTester, sink);
}

// Builds each level from the one before by joining two halves. Five entries give levels of width
// 1, 2 and 4 with 5, 4 and 2 starting positions. A query then covers its range with two
// overlapping blocks. An empty profile leaves one empty level, which range never reads because it
// returns early.
ProfileExtremes::ProfileExtremes(const std::vector<float>& profile) : m_size(profile.size()) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    withBadAllocation([&] {
        std::vector<float> low(profile.size()), high(profile.size());
        for (std::size_t i = 0; i < profile.size(); ++i) {
            const bool set = profile[i] != EdgeRun::kUnset;
            low[i] = set ? profile[i] : kInf;
            high[i] = set ? profile[i] : -kInf;
        }
        m_low.push_back(std::move(low));
        m_high.push_back(std::move(high));
        for (std::size_t width = 2; width <= m_size; width *= 2) {
            const std::vector<float>& lo = m_low.back();
            const std::vector<float>& hi = m_high.back();
            // Only starts whose whole block fits are kept, so i + half stays inside the previous
            // level. The references to that level are valid only until the push_back below, which
            // may move the vectors.
            const std::size_t half = width / 2, count = m_size - width + 1;
            std::vector<float> nextLow(count), nextHigh(count);
            for (std::size_t i = 0; i < count; ++i) {
                nextLow[i] = std::min(lo[i], lo[i + half]);
                nextHigh[i] = std::max(hi[i], hi[i + half]);
            }
            m_low.push_back(std::move(nextLow));
            m_high.push_back(std::move(nextHigh));
        }
    });
}

void EdgeProfiles::recordDepth(std::vector<float>& profile, double position, std::int32_t value) {
    // Rounds to the nearest column with halves going up, so 2.5 goes to entry 3 and -0.5 to entry
    // 0. The range test is done on the double, before the conversion to an index.
    const double i = std::floor(position + 0.5);
    if (i < 0 || i >= static_cast<double>(profile.size()))
        return;
    float& entry = profile[static_cast<std::size_t>(i)];
    const auto v = static_cast<float>(value);
    entry = entry == EdgeRun::kUnset ? v : std::min(entry, v);
}

void EdgeProfiles::smoothProfile(std::vector<float>& profile) {
    const auto n = static_cast<std::int32_t>(profile.size());
    // Results go to a second vector so that every mean is taken from the original values, not from
    // neighbours already smoothed.
    std::vector<float> smoothed(profile.size(), EdgeRun::kUnset);
    for (std::int32_t i = 0; i < n; ++i) {
        const float centre = profile[i];
        if (centre == EdgeRun::kUnset)
            continue;
        double sum = 0;
        int count = 0;
        for (std::int32_t j = std::max(0, i - 3); j <= std::min(n - 1, i + 3); ++j) {
            const float v = profile[j];
            // The entry itself is counted without a test, so count is at least 1. Steps of 10 or
            // more are kept sharp: for a centre of 12 with neighbours 10 and 30, only 10 and 12
            // are averaged, giving 11.
            if (j == i || (v != EdgeRun::kUnset && std::fabs(static_cast<double>(v) - centre) < 10.0)) {
                sum += v;
                ++count;
            }
        }
        smoothed[i] = static_cast<float>(sum / count);
    }
    profile.swap(smoothed);
}

void EdgeProfiles::resampleProfile(std::vector<float>& profile, double scale, std::int32_t newWidth) {
    std::vector<float> out(static_cast<std::size_t>(std::max(newWidth, 0)));
    const auto last = static_cast<std::int32_t>(profile.size()) - 1;
    for (std::int32_t k = 0; k < newWidth; ++k) {
        // Picks the nearest old column for each new one: at scale 2, new column 1 reads old column
        // floor(2.5) = 2. The clamp repeats the last entry when the new width reaches past the old
        // profile.
        auto j = static_cast<std::int32_t>(std::floor(k * scale + 0.5));
        j = std::clamp(j, 0, std::max(last, 0));
        const double v = profile.empty() ? static_cast<double>(EdgeRun::kUnset) : profile[j];
        // The entries are positions in pixels themselves, so they shrink by the same factor as the
        // columns.
        out[k] = static_cast<float>(v / scale);
    }
    profile.swap(out);
}

bool EdgeProfiles::columnCoordinates(std::int32_t runIndex, const Vector2<double>& p, Vector2<double>& uv,
                                     Vector2<double>& offset) const {
    return flameCoordinates(runIndex, p, uv, offset);
}

// Clearing leaves the other members alone, so the ones describing a finished build are put back
// here.
void EdgeProfiles::reset(const Transform& rotation) {
    clear();
    built = false;
    length = 0.0;
    frame = Rect();
    transform = rotation;
}

void EdgeProfiles::clear() {
    // Swapping with a temporary releases the storage at once, whereas clearing the vector would
    // keep its capacity.
    std::vector<EdgeRun>().swap(runs);
    runCount = 0;
}

std::int32_t EdgeProfiles::widestRun() const {
    std::int32_t widest = 0;
    for (const EdgeRun& run : runs)
        widest = std::max(widest, run.bounds.width());
    return widest;
}

// An index outside the list is ignored.
void EdgeProfiles::setSpread(std::int32_t runIndex, double length, double growth) {
    if (runIndex < 0 || static_cast<std::size_t>(runIndex) >= runs.size())
        return;
    EdgeRun& run = runs[static_cast<std::size_t>(runIndex)];
    // A width of 100, a length of 50 and a growth of 20 give 100 × 0.4 × 50 ÷ 20 = 100. At 1e9 the
    // divisor in edgePointThrough is practically 1, so points project straight along their column.
    run.effectTaper = growth > 0.0 ? run.bounds.width() * 0.4 * length / growth : 1e9;
}

template <class T>
void EdgeProfiles::build(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                         const Rect& region, const SingleChannelImage<T>& mask, T threshold, bool lowerEdges,
                         std::int32_t order, double slope, double scale) {
    // Set before the work starts, so it is also true when an abort or an allocation failure ends
    // the build early.
    built = true;
    // The default transform is the identity, so this is a plain copy with a margin of 3 and 0
    // outside. The blur runs in place on that copy and leaves the caller's mask untouched.
    std::shared_ptr<SingleChannelImage<T>> working = transformMaskImpl(Transform(), region, mask);
    {
        ProgressRange blurRange(sink, 0.0, 0.1);
        boxBlur(*working, 5, abortTester, sink ? &blurRange : nullptr);
    }
    abortTester.checkAbort();
    {
        ProgressRange labelRange(sink, 0.1, 0.5);
        labelEdgeRuns(result, *working, lowerEdges, threshold, slope, abortTester,
                      sink ? &labelRange : nullptr);
    }
    if (result)
        *result = 0;
    if (runs.empty())
        return;

    // Must come before the points are freed, because two of the orders compare their number. Runs
    // with equal keys may end up in either order; the default case keeps the label order.
    switch (order) {
    case kOrderTopAscending:
        std::sort(runs.begin(), runs.end(),
                  [](const EdgeRun& a, const EdgeRun& b) { return a.bounds.top < b.bounds.top; });
        break;
    case kOrderBottomDescending:
        std::sort(runs.begin(), runs.end(),
                  [](const EdgeRun& a, const EdgeRun& b) { return a.bounds.bottom > b.bounds.bottom; });
        break;
    case kOrderCountDescending:
        std::sort(runs.begin(), runs.end(),
                  [](const EdgeRun& a, const EdgeRun& b) { return a.points.size() > b.points.size(); });
        break;
    case kOrderCountAscending:
        std::sort(runs.begin(), runs.end(),
                  [](const EdgeRun& a, const EdgeRun& b) { return a.points.size() < b.points.size(); });
        break;
    default:
        break;
    }
    report(sink, 0.7);

    for (EdgeRun& run : runs) {
        abortTester.checkAbort();
        // One entry per column, indexed from the run's left edge. As a run is 8-connected, it has
        // at least one point in each column of its bounds.
        withBadAllocation(
            [&] { run.depthProfile.assign(static_cast<std::size_t>(run.bounds.width()), EdgeRun::kUnset); });
        // Points are in row order, so each column ends with its lowest pixel.
        for (const IntPoint& p : run.points)
            run.depthProfile[p.x - run.bounds.left] = static_cast<float>(p.y);
        smoothProfile(run.depthProfile);
    }
    if (scale > 1.0) {
        for (EdgeRun& run : runs) {
            // The bounds have to shrink first, since the new profile takes its length from the
            // scaled width.
            run.bounds = run.bounds.scaleDownOutward(scale);
            resampleProfile(run.depthProfile, scale, run.bounds.width());
        }
    }
    // Frees the point memory for the life of the record; what remains for drawing is the bounds
    // and the profiles.
    for (EdgeRun& run : runs)
        std::vector<IntPoint>().swap(run.points);
    report(sink, 1.0);
}

void EdgeProfiles::build8(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                          std::int32_t, const Rect& region, const SingleChannelImage<uchar>& mask,
                          uchar threshold, bool lowerEdges, std::int32_t order, double slope, double scale) {
    // The unnamed integer is deliberately not passed on: ten arguments select the private
    // template, while eleven would select the public one, which calls back into this method
    // without end.
    build(result, abortTester, sink, region, mask, threshold, lowerEdges, order, slope, scale);
}

void EdgeProfiles::build16(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                           std::int32_t, const Rect& region, const SingleChannelImage<ushort>& mask,
                           ushort threshold, bool lowerEdges, std::int32_t order, double slope,
                           double scale) {
    // As with the 8-bit entry point, the argument count is what selects the private template.
    build(result, abortTester, sink, region, mask, threshold, lowerEdges, order, slope, scale);
}

// Together with the 16-bit version this makes the local template usable from other sources, for
// these two sample types.
std::shared_ptr<SingleChannelImage<uchar>> transformMask8(const EdgeProfiles::Transform& matrix,
                                                          const Rect& region,
                                                          const SingleChannelImage<uchar>& mask) {
    return transformMaskImpl(matrix, region, mask);
}

std::shared_ptr<SingleChannelImage<ushort>> transformMask16(const EdgeProfiles::Transform& matrix,
                                                            const Rect& region,
                                                            const SingleChannelImage<ushort>& mask) {
    return transformMaskImpl(matrix, region, mask);
}

} // namespace lustrane
