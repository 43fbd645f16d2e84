#include "effects/electrify/ElectrifyArcs.h"

#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"

#include <cmath>

namespace lustrane {

Rect arcGrid(const Rect& shapeBounds, std::int32_t cell) {
    Rect grid = shapeBounds;
    grid.divide(cell);
    grid.right += 1;
    grid.bottom += 1;
    return grid;
}

std::int32_t arcSeed(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t shapeWidth) {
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
        return here != inside(x, y - 1) || here != inside(x - 1, y);
    }
    // The cell's edge pixels in walking order, counted; with a target index,
    // the walk stops at that pixel and returns it in (px, py).
    std::int32_t walk(const Rect& cell, std::int32_t target, std::int32_t& px, std::int32_t& py) const {
        std::int32_t count = 0;
        for (std::int32_t y = cell.top; y < cell.bottom; ++y)
            for (std::int32_t x = cell.left; x < cell.right; ++x)
                if (edge(x, y)) {
                    if (count == target) {
                        px = x;
                        py = y;
                        return count;
                    }
                    ++count;
                }
        return count;
    }
    int sample(std::int32_t x, std::int32_t y) const { return int(shape.valueAt(IntPoint{x, y})); }
};

} // namespace

template <class T>
void placeArcs(bool radiate, double spacing, double halfThickness, double length, std::int32_t seed,
               const SingleChannelImage<T>& shape, BoltGenerator& generator, const AbortTester& abortTester,
               ProgressUpdateSink* sink, double from, double to) {
    RandomGenerator random(seed);
    const std::int32_t cell = static_cast<std::int32_t>(std::ceil(spacing));
    const Rect& b = shape.bounds();
    const double cx = (b.right - b.left - 1) * 0.5 + b.left;
    const double cy = (b.bottom - b.top - 1) * 0.5 + b.top;
    const Rect grid = arcGrid(b, cell);
    const EdgeCells<T> cells{shape};
    for (std::int32_t r = grid.top; r < grid.bottom; ++r) {
        abortTester.checkAbort();
        if (sink)
            sink->update(from + (to - from) * (r - grid.top) / (grid.bottom - grid.top));
        for (std::int32_t i = grid.left; i < grid.right; ++i) {
            const Rect area(i * cell, r * cell, (i + 1) * cell, (r + 1) * cell);
            std::int32_t px = 0, py = 0;
            // Count, draw, then walk again to the drawn one: no list of every edge pixel.
            const std::int32_t count = cells.walk(area, -1, px, py);
            if (count == 0)
                continue;
            cells.walk(area, random.below(count), px, py);
            const double dx = cells.sample(px + 1, py) - cells.sample(px - 1, py);
            const double dy = cells.sample(px, py + 1) - cells.sample(px, py - 1);
            const double g = std::sqrt(dx * dx + dy * dy);
            double nx = -1.0, ny = 0.0;
            if (!(g < 1e-10)) {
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
                nx = rx;
                ny = ry;
            }
            const double k = random.uniformBetween(0.7, 1.3);
            BoltPoint start;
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
