#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/ProgressUpdateSink.h"
#include "image/edges/EdgeRun.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace lustrane {

// The edge runs of a selection mask that face up or down, and per run a
// profile of where the edge lies in each column. Built once per render task by
// one of the builders, read while the task draws, never copied.
//
// An edge pixel is a corner pixel of a threshold-crossing cell at which the
// mask's Sobel gradient points down (upper edges) or up (lower edges) more
// steeply than slope times its horizontal part; runs are 8-connected.
class EdgeProfiles {
public:
    // A 2 × 2 matrix and its inverse: (x, y) maps to (m00·x + m01·y, m10·x + m11·y).
    struct Transform {
        double m00 = 1.0, m01 = 0.0, m10 = 0.0, m11 = 1.0;
        double i00 = 1.0, i01 = 0.0, i10 = 0.0, i11 = 1.0;
    };

    // Orders of build8/build16.
    static constexpr std::int32_t kOrderTopAscending = 1;
    static constexpr std::int32_t kOrderBottomDescending = 2;
    static constexpr std::int32_t kOrderCountDescending = 3;
    static constexpr std::int32_t kOrderCountAscending = 4;

    bool built = false;
    // The number of runs; during labelling the next provisional label.
    std::int32_t runCount = 0;
    std::vector<EdgeRun> runs;
    Transform transform;
    double length = 0.0;
    // buildBlurred: bounds of the turned working image, the frame of its runs.
    Rect frame;

    EdgeProfiles() = default;
    EdgeProfiles(double m00, double m01, double m10, double m11, double i00, double i01, double i10,
                 double i11);
    EdgeProfiles(const EdgeProfiles&) = delete;
    EdgeProfiles& operator=(const EdgeProfiles&) = delete;

    // Runs of an unblurred mask after a 5 × 5 box blur; one depth profile per
    // run holding the lowest edge pixel of each column. order: 1 top ascending,
    // 2 bottom descending, 3 pixel count descending, 4 pixel count ascending,
    // other: label order. Abort leaves by RenderAbortException, memory by
    // BadAllocation; *result is 0 when it returns.
    void build8(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                std::int32_t unused, const Rect& region, const SingleChannelImage<uchar>& mask,
                uchar threshold, bool lowerEdges, std::int32_t order, double slope, double scale);
    void build16(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                 std::int32_t unused, const Rect& region, const SingleChannelImage<ushort>& mask,
                 ushort threshold, bool lowerEdges, std::int32_t order, double slope, double scale);

    // Runs of the mask blurred by a Gaussian of sigma 1 and turned by transform
    // so that the effect's direction points up, ordered by their top; per run a
    // perspective that narrows it towards its top, a column and a depth profile.
    void buildBlurred8(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                       std::int32_t unused, const Rect& region, const SingleChannelImage<uchar>& mask,
                       double expansion, double length, bool lowerEdges, double scale, double slope);
    void buildBlurred16(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                        std::int32_t unused, const Rect& region, const SingleChannelImage<ushort>& mask,
                        double expansion, double length, bool lowerEdges, double scale, double slope);

    // build8 or build16, buildBlurred8 or buildBlurred16, by the mask's sample type.
    template <class T>
    void build(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
               std::int32_t unused, const Rect& region, const SingleChannelImage<T>& mask, T threshold,
               bool lowerEdges, std::int32_t order, double slope, double scale) {
        if constexpr (sizeof(T) == 1)
            build8(result, abortTester, sink, unused, region, mask, threshold, lowerEdges, order, slope,
                   scale);
        else
            build16(result, abortTester, sink, unused, region, mask, threshold, lowerEdges, order, slope,
                    scale);
    }
    template <class T>
    void buildBlurred(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                      std::int32_t unused, const Rect& region, const SingleChannelImage<T>& mask,
                      double expansion, double length, bool lowerEdges, double scale, double slope) {
        if constexpr (sizeof(T) == 1)
            buildBlurred8(result, abortTester, sink, unused, region, mask, expansion, length, lowerEdges,
                          scale, slope);
        else
            buildBlurred16(result, abortTester, sink, unused, region, mask, expansion, length, lowerEdges,
                           scale, slope);
    }

    // Fills runs, runCount and each run's points, bounds and extreme points
    // from a working image; expects a freshly constructed record.
    void labelEdgeRuns8(std::int32_t* result, const SingleChannelImage<uchar>& working, bool lowerEdges,
                        std::int32_t unused, uchar threshold, double slope, const AbortTester& abortTester,
                        ProgressUpdateSink* sink);
    void labelEdgeRuns16(std::int32_t* result, const SingleChannelImage<ushort>& working, bool lowerEdges,
                         std::int32_t unused, ushort threshold, double slope, const AbortTester& abortTester,
                         ProgressUpdateSink* sink);

    // Entry floor(position + 0.5) takes value, or the smaller of both when set.
    static void recordDepth(std::vector<float>& profile, double position, std::int32_t value);
    // Each set entry becomes the mean of the set entries within 3 columns that
    // differ from it by less than 10.
    static void smoothProfile(std::vector<float>& profile);
    // The per-run part of buildBlurred: with the eye at (c, bottom + p) below the
    // run's centre column c, p = |width × length ÷ 2| ÷ expansion (1e9 for 0),
    // each point moves to where its line of sight meets the run's bottom row;
    // sets perspective, the offsets, middle, halfSpan and both profiles.
    static void mapRunProfiles(EdgeRun& run, double expansion, double length);
    // Scales a mapped run down by scale: bounds, profiles, perspective,
    // extreme points and offsets (moved one column inward).
    static void scaleMappedRun(EdgeRun& run, double scale);
    // new[k] = old[floor(k × scale + 0.5)] ÷ scale for k below newWidth.
    static void resampleProfile(std::vector<float>& profile, double scale, std::int32_t newWidth);

    // A profile at fractional column x: an unset entry takes the next one, the
    // last entry is held, and columns off the profile read as unset.
    static double sampleProfile(const std::vector<float>& profile, double x);
    // Where p lies relative to run runIndex, seen through the run's taper: u
    // across the run in [-1, 1], v along the column in [-1, 1] (1 on the edge,
    // -1 a column length or more away), offset from p to the edge point of its
    // column. False, with nothing written, when p falls outside the run's span
    // or its column has no edge point.
    bool flameCoordinates(std::int32_t runIndex, const Vector2<double>& p, Vector2<double>& uv,
                          Vector2<double>& offset) const;
    // The same walk under the name the smoke effects use.
    bool columnCoordinates(std::int32_t runIndex, const Vector2<double>& p, Vector2<double>& uv,
                           Vector2<double>& offset) const;

    // Drops every run and takes rotation as the transform: an empty, unbuilt record.
    void reset(const Transform& rotation);
    // Frees every run and empties the list; the transform stays.
    void clear();
    // The largest run width, 0 without runs.
    std::int32_t widestRun() const;
    // The run's effectTaper: width × 0.4 × length ÷ growth, or 1e9 (none) when growth ≤ 0.
    void setSpread(std::int32_t runIndex, double length, double growth);
    // How far the edge lies above p (edge y − p.y) in the column that p projects onto through the
    // run's effectTaper. False when p projects outside the run's span, the column's edge point is
    // unset, or the spread leaves no projection.
    bool edgeOffset(std::int32_t runIndex, const Vector2<double>& p, double& offset) const;

private:
    // p projected onto the run's bottom row along the line from (centre column, bottom + taper):
    // the offset d from the centre column and the edge point (xE, yE) in that column. False
    // outside the run's span or where the column's edge point is unset.
    static bool edgePointThrough(const EdgeRun& run, double taper, const Vector2<double>& p, double& d,
                                 double& xE, double& yE);

    template <class T>
    void labelEdgeRuns(std::int32_t* result, const SingleChannelImage<T>& working, bool lowerEdges,
                       T threshold, double slope, const AbortTester& abortTester, ProgressUpdateSink* sink);
    template <class T>
    void build(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
               const Rect& region, const SingleChannelImage<T>& mask, T threshold, bool lowerEdges,
               std::int32_t order, double slope, double scale);
    template <class T>
    void buildBlurred(std::int32_t* result, const AbortTester& abortTester, ProgressUpdateSink* sink,
                      const Rect& region, const SingleChannelImage<T>& mask, double expansion, double length,
                      bool lowerEdges, double scale, double slope);
};

// Inline: the effects call these per pixel and run.

inline double EdgeProfiles::sampleProfile(const std::vector<float>& profile, double x) {
    const auto n = static_cast<std::int64_t>(profile.size());
    // Also keeps NaN and huge x away from the integer conversion.
    if (!(x >= -1.0 && x < static_cast<double>(n)))
        return EdgeRun::kUnset;
    // floor() without a library call; x is within the profile here.
    const auto floorOf = [](double v) {
        const auto i = static_cast<std::int64_t>(v);
        return static_cast<double>(i) > v ? i - 1 : i;
    };
    const std::int64_t i0 = floorOf(x);
    const std::int64_t i1 = floorOf(x + 1.0);
    auto at = [&](std::int64_t i) {
        return i >= 0 && i < n ? profile[static_cast<std::size_t>(i)] : EdgeRun::kUnset;
    };
    const float v0 = at(i0), v1 = at(i1);
    if (v0 == EdgeRun::kUnset)
        return v1;
    if (v1 == EdgeRun::kUnset)
        return v0;
    if (i1 < n - 1)
        return v0 + static_cast<float>(static_cast<double>(v1 - v0) * (x - static_cast<double>(i0)));
    return v0;
}

inline bool EdgeProfiles::edgePointThrough(const EdgeRun& run, double taper, const Vector2<double>& p,
                                           double& d, double& xE, double& yE) {
    if (taper == 0.0)
        return false;
    const Rect& b = run.bounds;
    const double t = (static_cast<double>(b.bottom) - p.y + taper) / taper;
    if (t == 0.0)
        return false;
    const double c = b.left + 0.5 * (b.right - b.left - 1);
    d = (p.x - c) / t;
    if (!(run.firstOffset < d && d < run.lastOffset))
        return false;
    const double column = c + d - b.left;
    yE = sampleProfile(run.depthProfile, column);
    xE = sampleProfile(run.columnProfile, column);
    return yE != EdgeRun::kUnset && xE != EdgeRun::kUnset;
}

inline bool EdgeProfiles::flameCoordinates(std::int32_t runIndex, const Vector2<double>& p,
                                           Vector2<double>& uv, Vector2<double>& offset) const {
    if (runIndex < 0 || static_cast<std::size_t>(runIndex) >= runs.size())
        return false;
    const EdgeRun& run = runs[static_cast<std::size_t>(runIndex)];
    double d = 0.0, xE = 0.0, yE = 0.0;
    if (!edgePointThrough(run, run.perspective, p, d, xE, yE))
        return false;

    const auto clampUnit = [](double v) { return v < -1.0 ? -1.0 : std::min(1.0, v); };
    const double dx = xE - p.x, dy = yE - p.y;
    offset = {dx, dy};
    const double u = run.halfSpan > 0.0 ? (d - run.middle) / run.halfSpan : 0.0;
    const double h = 0.5 * length;
    const double r = std::sqrt(dx * dx + dy * dy);
    // A zero column length leaves only the edge point itself at the top.
    const double v = h > 0.0 ? -(r - h) / h : (r == 0.0 ? 1.0 : -1.0);
    uv = {clampUnit(u), clampUnit(v)};
    return true;
}

inline bool EdgeProfiles::edgeOffset(std::int32_t runIndex, const Vector2<double>& p, double& offset) const {
    if (runIndex < 0 || static_cast<std::size_t>(runIndex) >= runs.size())
        return false;
    const EdgeRun& run = runs[static_cast<std::size_t>(runIndex)];
    double d = 0.0, xE = 0.0, yE = 0.0;
    if (!edgePointThrough(run, run.effectTaper, p, d, xE, yE))
        return false;
    offset = yE - p.y;
    return true;
}

// The smallest and largest set entries of a profile over ranges of columns, each range in
// constant time: a quick bound on where a run's edge can lie over the columns a point may reach.
class ProfileExtremes {
public:
    ProfileExtremes() = default;
    explicit ProfileExtremes(const std::vector<float>& profile);

    // Over the entries first … last, clamped to the profile; false when none of them is set.
    bool range(std::int64_t first, std::int64_t last, float& low, float& high) const {
        const auto n = static_cast<std::int64_t>(m_size);
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, n - 1);
        if (first > last)
            return false;
        const auto span = static_cast<std::uint64_t>(last - first + 1);
        // The largest k with 2^k <= span.
        const int k = 63 - __builtin_clzll(span);
        const std::size_t a = static_cast<std::size_t>(first);
        const std::size_t b = static_cast<std::size_t>(last + 1 - (std::int64_t(1) << k));
        const std::vector<float>& lows = m_low[static_cast<std::size_t>(k)];
        const std::vector<float>& highs = m_high[static_cast<std::size_t>(k)];
        low = std::min(lows[a], lows[b]);
        high = std::max(highs[a], highs[b]);
        return low <= high;
    }

private:
    std::size_t m_size = 0;
    // Level k holds the extremes of the 2^k entries from each index; unset entries hold +inf as
    // the low and -inf as the high, so that they never win.
    std::vector<std::vector<float>> m_low, m_high;
};

// Calls row(i, y, left, right) for every row y of part that runAreaOf(i) (empty for a run left out)
// reaches, over [left, right) of that area, for the runs 0 … runCount − 1. Every row takes the runs
// in their order, so each pixel sums its runs as a run-by-run walk would; bands of rows share the
// work out over the pool, so a part whose runs cover it unevenly still keeps every core busy.
// Progress counts the rows begun; abort is polled once per row.
template <class RunArea, class RowFunction>
void forEachRunRow(const Rect& part, std::size_t runCount, const RunArea& runAreaOf, const RowFunction& row,
                   const AbortTester& abortTester, ProgressUpdateSink* sink) {
    std::vector<Rect> areas(runCount);
    Rect used;
    for (std::size_t i = 0; i < runCount; ++i) {
        areas[i] = Rect::intersected(runAreaOf(i), part);
        if (!areas[i].isEmpty())
            used = used.isEmpty() ? areas[i] : Rect::united(used, areas[i]);
    }
    if (used.isEmpty())
        return;
    const std::int32_t height = used.height();
    const std::int32_t parts = std::max(1, 4 * ParallelParts::defaultPartCount());
    const std::int32_t step = std::max<std::int32_t>(1, (height + parts - 1) / parts);
    RectList bands;
    for (std::int32_t y = used.top; y < used.bottom; y += step)
        bands.push_back(Rect(used.left, y, used.right, std::min(used.bottom, y + step)));
    ParallelProgress progress(sink);
    std::atomic<std::int32_t> begun{0};
    ParallelParts::forEachRect(bands, [&](const Rect& band) {
        for (std::int32_t y = band.top; y < band.bottom; ++y) {
            abortTester.checkAbort();
            progress.report(double(begun.fetch_add(1)) / double(height));
            for (std::size_t i = 0; i < runCount; ++i) {
                const Rect& a = areas[i];
                if (y >= a.top && y < a.bottom)
                    row(i, y, a.left, a.right);
            }
        }
    });
    progress.report(1.0);
}

// The mask over region mapped by m (bilinear, read through the inverse),
// grown by 3 on every side; outside value 0.
std::shared_ptr<SingleChannelImage<uchar>> transformMask8(const EdgeProfiles::Transform& matrix,
                                                          const Rect& region,
                                                          const SingleChannelImage<uchar>& mask);
std::shared_ptr<SingleChannelImage<ushort>> transformMask16(const EdgeProfiles::Transform& matrix,
                                                            const Rect& region,
                                                            const SingleChannelImage<ushort>& mask);

} // namespace lustrane
