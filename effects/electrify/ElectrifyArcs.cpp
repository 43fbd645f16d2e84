/*
 * Scatters the starting points of electric arcs along the edge of a mask, at most one for each
 * cell of a square grid, and passes each to the bolt generator. For one grid row at a time,
 * placeArcs counts the edge pixels of each cell, if worthwhile in parallel, then walks the cells
 * in order, draws one edge pixel at random and finds it again from the counts. The serial walk
 * matters: all cells share one random sequence, so another order would move the arcs.
 */
#include "effects/electrify/ElectrifyArcs.h"

#include "image/ParallelParts.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/geometry/IndexRanges.h"

#include <cmath>
#include <vector>

namespace lustrane {

// Works in cell units. The added column and row cover the remainder of the division: a right edge
// of 100 with cells of 30 gives 3, and the extra one extends the grid to 120.
Rect arcGrid(const Rect& shapeBounds, std::int32_t cell) {
    Rect grid = shapeBounds;
    grid.divide(cell);
    grid.right += 1;
    grid.bottom += 1;
    return grid;
}

std::int32_t arcSeed(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t shapeWidth) {
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. Seed 1, x
    // 10, y 2 and width 100 give 211. The result depends on the pixel alone, not on how many arcs
    // came before.
    const std::uint32_t s =
        std::uint32_t(seed) + std::uint32_t(x) + std::uint32_t(y) * std::uint32_t(shapeWidth);
    return static_cast<std::int32_t>(s);
}

namespace {

// Half scale at both depths, so that 8- and 16-bit masks place the same arcs.
template <class T> constexpr int kInsideAbove = SampleTraits<T>::full / 2;

template <class T> struct EdgeCells {
    const SingleChannelImage<T>& shape;

    bool inside(std::int32_t x, std::int32_t y) const {
        return int(shape.valueAt(IntPoint{x, y})) > kInsideAbove<T>;
    }
    bool edge(std::int32_t x, std::int32_t y) const {
        const bool here = inside(x, y);
        // Comparing only with the pixels above and to the left counts each boundary between
        // neighbours once. In a row of 0 0 1 1 0 the edges are at 2 and 4, so an edge pixel can
        // lie just outside the shape.
        return here != inside(x, y - 1) || here != inside(x - 1, y);
    }
    // The edge pixels of each row of cell into rows[0 … cell height); returns their sum.
    std::int32_t countRows(const Rect& cell, std::int32_t* rows) const {
        std::int32_t total = 0;
        for (std::int32_t y = cell.top; y < cell.bottom; ++y) {
            std::int32_t n = 0;
            for (std::int32_t x = cell.left; x < cell.right; ++x)
                n += edge(x, y) ? 1 : 0;
            rows[y - cell.top] = n;
            total += n;
        }
        return total;
    }
    // The cell's edge pixel of index target in walking order (rows counted by countRows).
    void find(const Rect& cell, const std::int32_t* rows, std::int32_t target, std::int32_t& px,
              std::int32_t& py) const {
        std::int32_t y = cell.top;
        // The target must be below the total from countRows, or this loop runs past the counts.
        // With rows of 2, 0 and 3 edge pixels, target 3 becomes 1 in the third row, which is its
        // second edge pixel.
        while (target >= rows[y - cell.top])
            target -= rows[y++ - cell.top];
        for (std::int32_t x = cell.left; x < cell.right; ++x)
            if (edge(x, y) && target-- == 0) {
                px = x;
                py = y;
                return;
            }
    }
    int sample(std::int32_t x, std::int32_t y) const { return int(shape.valueAt(IntPoint{x, y})); }
};

} // namespace

template <class T>
void placeArcs(bool radiate, double spacing, double halfThickness, double length, std::int32_t seed,
               const SingleChannelImage<T>& shape, BoltGenerator& generator, const AbortTester& abortTester,
               ProgressUpdateSink* sink, double from, double to) {
    RandomGenerator random(seed);
    // The spacing must be above zero, since the cell size divides the bounds in arcGrid.
    const std::int32_t cell = static_cast<std::int32_t>(std::ceil(spacing));
    const Rect& b = shape.bounds();
    // The centre in pixel indices: bounds from 10 to 20 hold pixels 10 to 19, whose middle is
    // 14.5.
    const double cx = (b.right - b.left - 1) * 0.5 + b.left;
    const double cy = (b.bottom - b.top - 1) * 0.5 + b.top;
    const Rect grid = arcGrid(b, cell);
    const EdgeCells<T> cells{shape};
    // One row of cells at a time: the cells counted in parallel (their edge pixels per row, no list
    // of them), then drawn from in order, as the random sequence runs.
    const std::int32_t columns = grid.width();
    // Each column owns a slice of cell entries, so parallel counts never write to the same place.
    // Both buffers are refilled for each grid row.
    std::vector<std::int32_t> rowCounts(static_cast<std::size_t>(columns) * static_cast<std::size_t>(cell));
    std::vector<std::int32_t> totals(static_cast<std::size_t>(columns));
    const RectList parts = splitIndexRange(0, columns, ParallelParts::defaultPartCount());
    for (std::int32_t r = grid.top; r < grid.bottom; ++r) {
        abortTester.checkAbort();
        if (sink)
            sink->update(from + (to - from) * (r - grid.top) / (grid.bottom - grid.top));
        auto areaOf = [&](std::int32_t i) {
            return Rect(i * cell, r * cell, (i + 1) * cell, (r + 1) * cell);
        };
        auto count = [&](std::int32_t first, std::int32_t last) {
            for (std::int32_t c = first; c < last; ++c)
                totals[static_cast<std::size_t>(c)] =
                    cells.countRows(areaOf(grid.left + c), &rowCounts[static_cast<std::size_t>(c) * cell]);
        };
        // Small cells are not worth a trip to the pool.
        if (cell >= 8)
            ParallelParts::forEachRect(parts, [&](const Rect& part) { count(part.left, part.right); });
        else
            count(0, columns);
        for (std::int32_t i = grid.left; i < grid.right; ++i) {
            const Rect area = areaOf(i);
            std::int32_t px = 0, py = 0;
            const std::size_t c = static_cast<std::size_t>(i - grid.left);
            if (totals[c] == 0)
                continue;
            // A random number is drawn only for cells with an edge, so any added or skipped draw
            // changes all later arcs.
            cells.find(area, &rowCounts[c * cell], random.below(totals[c]), px, py);
            const double dx = cells.sample(px + 1, py) - cells.sample(px - 1, py);
            const double dy = cells.sample(px, py + 1) - cells.sample(px, py - 1);
            const double g = std::sqrt(dx * dx + dy * dy);
            double nx = -1.0, ny = 0.0;
            if (!(g < 1e-10)) {
                // The mask rises towards the inside, so the negated gradient points out of the
                // shape: 0 on the left and 255 on the right give (-1, 0). A flat spot keeps the
                // default, also pointing left.
                nx = -dx / g;
                ny = -dy / g;
            }
            if (radiate) {
                double rx = px - cx, ry = py - cy;
                const double rl = std::sqrt(rx * rx + ry * ry);
                if (rl < 1e-10) {
                    rx = 1.0;
                    ry = 0.0;
                } else {
                    rx /= rl;
                    ry /= rl;
                }
                // An edge that faces the centre sends nothing.
                if (rx * nx + ry * ny <= 0.0)
                    continue;
                // When radiating, the normal only serves to reject edges; the arc itself runs
                // straight away from the centre.
                nx = rx;
                ny = ry;
            }
            // One factor scales thickness and length together: 1.3 turns a half thickness of 2 and
            // a length of 100 into 2.6 and 130.
            const double k = random.uniformBetween(0.7, 1.3);
            BoltPoint start;
            // Half a pixel back, towards the left and upper neighbours that the edge test compares
            // with.
            start.x = px - 0.5;
            start.y = py - 0.5;
            start.radius = k * halfThickness;
            start.hasFlash = false;
            generator.subdivideBolt(start, nx, ny, k * length, arcSeed(seed, px, py, b.right - b.left), 0);
        }
    }
}

template void placeArcs(bool, double, double, double, std::int32_t, const SingleChannelImage<uchar>&,
                        BoltGenerator&, const AbortTester&, ProgressUpdateSink*, double, double);
template void placeArcs(bool, double, double, double, std::int32_t, const SingleChannelImage<ushort>&,
                        BoltGenerator&, const AbortTester&, ProgressUpdateSink*, double, double);

} // namespace lustrane
