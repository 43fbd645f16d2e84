/*
 * Grows stripes row by row down and up an area. seedStripe starts a stripe as two tracers leaving
 * one point in opposite directions; step moves the active tracers one row each, compares them with
 * the neighbouring crossings and either ends them or records a new crossing. Both work on rows,
 * which keeps the crossings of each row ordered by x. When no tracer is active, step tries to seed
 * a stripe beside an existing one, so a first stripe has to be seeded before stepping can achieve
 * anything. stripeList finally turns the finished tracers into polylines with widths.
 */
#include "renderkit/fields/StripeGenerator.h"

#include "image/math/StableMath.h"
#include "renderkit/fields/CumulativeMap.h"
#include "renderkit/raster/Line2D.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

StripeGenerator::StripeGenerator(bool tilable_, const Rect& area_, double spacing_, int seed_,
                                 double maximumSlant, double variation, double halfWidth_)
    : tilable(tilable_), area(area_), bounds(area_.atOrigin()), spacing(spacing_), seed(seed_), random(seed_),
      halfWidth(halfWidth_) {
    const int height = std::max(1, bounds.height());
    rowStep = nearestEvenStep(height, 10, 4);
    rowCount = static_cast<int>(std::floor(height / rowStep + 0.5));
    rows.resize(static_cast<std::size_t>(rowCount));
    // A slope here is the sideways shift per row step, not an angle: a slant of 30 degrees with a
    // rowStep of 10 allows 5 pixels.
    maxSlope = stableSin(maximumSlant * 0.017453292) * rowStep;
    const TileSize tile{bounds.width(), bounds.height()};
    slopeNoise = std::make_shared<NoiseField<double>>(
        CellSize{3.2 * spacing, 5.1 * spacing}, 0.2 * variation * rowStep, seed, 1.0, tilable, tile, true);
    widthCell = CellSize{spacing, 3 * spacing};
    // Variation 0 still leaves an amplitude of a quarter of halfWidth; variation 1 gives half of
    // it.
    widthAmplitude = 0.5 * halfWidth * (0.5 * variation + 0.5);
    // Every stripe crossing of a row is about a spacing from the next, so a row holds about
    // width ÷ spacing of them; the budget leaves a wide margin over what a finished pattern needs.
    const double perRow = double(bounds.width()) / std::max(spacing, 1.0) + 2.0;
    // For a width of 500, spacing 20 and 50 rows this is 64 × 50 × 27 = 86400 steps. The cap also
    // keeps the conversion to an integer in range.
    stepBudget = static_cast<std::int64_t>(std::min(64.0 * rowCount * perRow, 1e9));
}

// Mode 0 follows the stripe on the left, 1 the one on the right, and 2 runs free and ignores
// followedId. The start is put in the tracer's path but not in rows; the caller must insert that
// crossing.
void StripeGenerator::addTracer(int id, double x, int row, double slope, int dir, int mode, int followedId) {
    StripeTracer t;
    t.owner = this;
    t.id = id;
    t.x = tilable ? wrapCoordinate(x, bounds.width()) : x;
    t.row = row;
    t.slope = slope;
    t.dir = dir;
    t.mode = mode;
    t.followedId = followedId;
    t.path.push_back({id, t.x, row * rowStep, slope, dir});
    active.push_back(std::move(t));
}

// Returns false when the step budget is spent or no gap is left. With besideExisting, empty rows
// are skipped, since they have no stripe to run beside.
bool StripeGenerator::seedStripe(bool besideExisting) {
    if (stepsTaken >= stepBudget || rows.empty())
        return false;
    const double width = bounds.width();
    std::vector<StripeGap> gaps;
    for (int r = 0; r < rowCount; ++r) {
        const double y = r * rowStep;
        const StripeCrossing rowStart{-1, 0.0, y, 0.0, 0};
        const StripeCrossing rowEnd{-1, width, y, 0.0, 0};
        const auto& row = rows[static_cast<std::size_t>(r)];
        if (row.empty()) {
            if (!besideExisting)
                gaps.push_back({r, false, false, rowStart, rowEnd});
            continue;
        }
        StripeCrossing first = row.begin()->second, last = std::prev(row.end())->second;
        if (tilable) {
            // The row wraps: the last and the first crossing are neighbours across the seam, so
            // the space there is one gap, bounded by stripes on both sides.
            last.x += spacing;
            // With width 100, spacing 10 and crossings at 5 and 80, the seam gap runs from 90 to
            // 95. A lone crossing at 50 is its own neighbour and leaves 60 to 140.
            first.x += width - spacing;
            if (first.x > last.x)
                gaps.push_back({r, true, true, last, first});
        } else {
            if (first.x - spacing > 0) {
                first.x -= spacing;
                gaps.push_back({r, false, true, rowStart, first});
            }
            if (width > last.x + spacing) {
                last.x += spacing;
                gaps.push_back({r, true, false, last, rowEnd});
            }
        }
        for (auto it = row.begin(), next = std::next(it); next != row.end(); ++it, ++next) {
            StripeCrossing left = it->second, right = next->second;
            left.x += spacing;
            right.x -= spacing;
            // A gap exists where two stripes are more than two spacings apart, so a new one fits a
            // full spacing from both.
            if (right.x > left.x)
                gaps.push_back({r, true, true, left, right});
        }
    }
    if (gaps.empty())
        return false;
    const int id = nextId;
    if (!besideExisting) {
        CumulativeMap<StripeGap> map;
        // Gaps are weighted by width, which spreads the start evenly over the free space: with
        // gaps of 30 and 10, a draw of 35 lands 5 into the second.
        map.build(gaps.begin(), gaps.end(), [](const StripeGap& g) { return g.right.x - g.left.x; });
        const auto entry = map.lookup(random.uniform() * map.total());
        const StripeGap& gap = *entry.item;
        const double x = gap.left.x + entry.remainder;
        double s = maxSlope * 0.5 * random.uniformBetween(0.5, 1.0);
        if (random.chance(0.5))
            s = -s;
        nextId += 2;
        addTracer(id, x, gap.row, s, 1, 2, -2);
        // The negated slope continues the same straight line upwards, so the two halves join
        // without a kink.
        addTracer(id + 1, x, gap.row, -s, -1, 2, -2);
        // Second from the end is the first of the pair just added. One crossing serves both, and
        // its x is read back because addTracer may have wrapped it.
        const StripeTracer& t = *std::prev(active.end(), 2);
        rows[static_cast<std::size_t>(gap.row)].insert({t.x, t.path.front()});
        markCrossed(id, gap.row);
        return true;
    }
    // Here the gaps are equally likely whatever their width, as the stripe starts at an end of the
    // gap and not inside it.
    const StripeGap& gap = gaps[static_cast<std::size_t>(random.below(static_cast<int>(gaps.size())))];
    bool leftSide;
    if (gap.leftIsStripe && gap.rightIsStripe)
        leftSide = random.chance(0.5);
    else
        leftSide = !gap.rightIsStripe;
    StripeCrossing end = leftSide ? gap.left : gap.right;
    if (tilable) // a seam gap's ends may lie beyond the row
        end.x = wrapCoordinate(end.x, width);
    nextId += 2;
    addTracer(id, end.x, gap.row, end.slope, end.dir, leftSide ? 0 : 1, end.id);
    addTracer(id + 1, end.x, gap.row, -end.slope, -end.dir, leftSide ? 0 : 1, end.id);
    rows[static_cast<std::size_t>(gap.row)].insert({end.x, end});
    markCrossed(id, gap.row);
    return true;
}

void StripeGenerator::markCrossed(int id, int row) {
    if (!tilable)
        return;
    // The two tracers of a stripe have consecutive ids and share one record: 6 and 7 both map to
    // 3.
    const std::size_t stripe = static_cast<std::size_t>(id / 2);
    if (crossedRows.size() <= stripe)
        crossedRows.resize(stripe + 1);
    std::vector<bool>& crossed = crossedRows[stripe];
    if (crossed.empty())
        crossed.resize(static_cast<std::size_t>(rowCount));
    crossed[static_cast<std::size_t>(row)] = true;
}

bool StripeGenerator::crosses(int id, int row) const {
    const std::size_t stripe = static_cast<std::size_t>(id / 2);
    return stripe < crossedRows.size() && !crossedRows[stripe].empty() &&
           crossedRows[stripe][static_cast<std::size_t>(row)];
}

bool StripeGenerator::crowded(const StripeTracer& t, bool haveLeft, const StripeCrossing& left,
                              bool haveRight, const StripeCrossing& right) const {
    // A follower keeps one spacing to the stripe it follows; any other neighbour nearer than half
    // a spacing would merge with it.
    const double nearest = 0.5 * spacing;
    // Plain differences suffice because step has already moved neighbours found across the seam by
    // one width.
    if (haveLeft && !(t.mode == 0 && left.id == t.followedId) && t.x - left.x < nearest)
        return true;
    return haveRight && !(t.mode == 1 && right.id == t.followedId) && right.x - t.x < nearest;
}

void StripeGenerator::finish(std::list<StripeTracer>::iterator& it) {
    it->active = false;
    // The successor is taken before the splice, after which the iterator walks the finished list.
    // The node moves without being copied, and callers must continue without advancing it again.
    auto next = std::next(it);
    finished.splice(finished.end(), active, it);
    it = next;
}

void StripeGenerator::step() {
    const double width = bounds.width();
    for (auto it = active.begin(); it != active.end();) {
        StripeTracer& t = *it;
        if (++stepsTaken > stepBudget) {
            finish(it);
            continue;
        }
        t.row += t.dir;
        t.x += t.slope;
        if (tilable) {
            t.x = wrapCoordinate(t.x, width);
            t.row = positiveModulo(t.row, rowCount);
        } else if (t.row < 0 || t.row >= rowCount || t.x < 0 || t.x >= width) {
            // The point beyond the border is kept, so the stripe runs out of the area instead of
            // stopping a row short.
            t.path.push_back({t.id, t.x, t.row * rowStep, t.slope, t.dir});
            finish(it);
            continue;
        }
        auto& row = rows[static_cast<std::size_t>(t.row)];
        bool haveLeft = false, haveRight = false;
        StripeCrossing left, right;
        if (!row.empty()) {
            // A crossing at exactly t.x counts as the left neighbour.
            const auto r = row.upper_bound(t.x);
            if (r != row.end()) {
                right = r->second;
                haveRight = true;
            } else if (tilable) {
                right = row.begin()->second;
                // Shifted by one width to lie right of the tracer: at x 95 in a width of 100, a
                // crossing at 3 is seen at 103.
                right.x += width;
                haveRight = true;
            }
            if (r != row.begin()) {
                left = std::prev(r)->second;
                haveLeft = true;
            } else if (tilable) {
                left = std::prev(row.end())->second;
                left.x -= width;
                haveLeft = true;
            }
        }
        const double y = t.row * rowStep;
        // Worked back from the new position, so the segment stays in one piece even when the move
        // wrapped.
        const double sx = t.x - t.slope, sy = y - t.dir * rowStep;
        bool hit = false;
        Point2D h;
        for (int side = 0; side < 2 && !hit; ++side) {
            if (side == 0 ? !haveLeft : !haveRight)
                continue;
            const StripeCrossing& n = side == 0 ? left : right;
            // Both segments must span the same two rows. A neighbour running the other way covers
            // them after its crossing, one running the same way before it.
            const bool opposite = (n.dir > 0) != (t.dir > 0);
            const double fx = opposite ? n.x + n.slope : n.x - n.slope;
            const double fy = opposite ? n.y + rowStep * n.dir : n.y - rowStep * n.dir;
            const int r = segmentIntersection({fx, fy}, {n.x, n.y}, {sx, sy}, {t.x, y}, h);
            hit = r == 0 || r == 1;
        }
        if (hit) {
            t.path.push_back({t.id, h.x, h.y, t.slope, t.dir});
            finish(it);
            continue;
        }
        if (tilable && (crowded(t, haveLeft, left, haveRight, right) || crosses(t.id, t.row))) {
            // Nothing leaves a tile, so a tracer ends where it comes back to its own stripe's
            // rows or runs alongside another stripe without crossing it.
            t.path.push_back({t.id, t.x, y, t.slope, t.dir});
            finish(it);
            continue;
        }
        // The followed stripe is no longer the direct neighbour, so the tracer goes on freely.
        if (t.mode == 0 && (!haveLeft || left.id != t.followedId))
            t.mode = 2;
        if (t.mode == 1 && (!haveRight || right.id != t.followedId))
            t.mode = 2;
        if (t.mode == 0) {
            const bool opposite = (left.dir > 0) != (t.dir > 0);
            // Takes the neighbour's shift, with its sign turned for the opposite direction, plus
            // the error in distance. With left at 40, slope 1.5, spacing 20 and t.x 58 the slope
            // is 1.5 + 2 = 3.5, giving 61.5 beside 41.5 in the next row.
            t.slope = (opposite ? -left.slope : left.slope) + (left.x + spacing - t.x);
        } else if (t.mode == 1) {
            const bool opposite = (right.dir > 0) != (t.dir > 0);
            t.slope = (opposite ? -right.slope : right.slope) + (right.x - spacing - t.x);
        } else {
            t.slope = std::clamp(t.slope + slopeNoise->valueAtPoint(t.x, y), -maxSlope, maxSlope);
        }
        // Stored after the slope update, so the crossing carries the shift towards the next row,
        // which followers and the hit test read.
        const StripeCrossing c{t.id, t.x, y, t.slope, t.dir};
        t.path.push_back(c);
        row.insert({t.x, c});
        markCrossed(t.id, t.row);
        ++it;
    }
    // If no gap is left, active stays empty after this call.
    if (active.empty())
        seedStripe(true);
}

// The pointers lead into the finished list and hold as long as its tracers exist. Points are
// appended to each polyline, so call this once, when tracing is over.
std::vector<std::vector<StripePoint>*> StripeGenerator::stripeList() {
    // Another seed keeps the widths from echoing the slope noise; the unsigned sum wraps instead
    // of overflowing.
    const NoiseField<double> widthNoise(widthCell, widthAmplitude,
                                        static_cast<int>(static_cast<std::uint32_t>(seed) + 99u), 1.0,
                                        tilable, TileSize{bounds.width(), bounds.height()}, true);
    std::vector<std::vector<StripePoint>*> result;
    for (StripeTracer& t : finished) {
        for (const StripeCrossing& p : t.path)
            t.polyline.push_back(
                {p.x + area.left, p.y + area.top, halfWidth + widthNoise.valueAtPoint(p.x, p.y)});
        result.push_back(&t.polyline);
    }
    return result;
}

} // namespace lustrane
