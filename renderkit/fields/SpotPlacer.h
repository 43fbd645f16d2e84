#pragma once

#include "image/AbortTester.h"
#include "image/ProgressUpdateSink.h"
#include "image/RandomGenerator.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "renderkit/fields/AccelerationGrid.h"
#include "renderkit/fields/CellEdge.h"

#include <memory>
#include <vector>

namespace lustrane {

// Scatters seeded random spot centres over a rectangle so that no two lie
// closer than a spacing (dart throwing), then hands them out and builds the
// Voronoi cell of any spot, optionally shrunk to leave a gap between
// neighbouring cells. Full-resolution pixels throughout; results are divided by
// a scale on the way out. Not tilable, spots are also thrown into a margin
// around the rectangle so that cells near its border have neighbours on every
// side. The layout depends only on the constructor's arguments and those of
// scatter, so every task rebuilds the same one.
class SpotPlacer {
public:
    // A spacing that is not positive (or not finite) places no spot.
    SpotPlacer(int seed, const Rect& rect, double spacing, bool tilable, unsigned capacity);
    SpotPlacer(const SpotPlacer&) = delete;
    SpotPlacer& operator=(const SpotPlacer&) = delete;

    // Throws spots until the target count for the density is reached or one spot
    // failed all its attempts (growth × (spots so far + 1) + 20). Polls abort and
    // reports progress every 1000 attempts. Returns the number of spots placed
    // inside rect.
    int scatter(const AbortTester& abortTester, ProgressUpdateSink* sink, double progressFrom,
                double progressTo, unsigned growth, double density);

    // out cleared, then every spot (the margin's too) × (1 / scale), in bin
    // order.
    void allSpots(std::vector<Vector2<double>>& out, double scale) const;
    // out cleared, then the spots inside rect × (1 / scale), in bin order (all
    // when tilable).
    void spotsInside(std::vector<Vector2<double>>& out, double scale) const;
    // out cleared, then the cell of spot in render pixels, its sides moved
    // inwards by min(gap, 0.49 × spacing); left empty when the cell is open or
    // degenerate.
    void voronoiCell(const Vector2<double>& spot, double gap, CellPolygon& out, double scale);

    bool tilable() const { return m_tilable; }
    const Rect& rect() const { return m_rect; }
    const Rect& placementRect() const { return m_placementRect; }
    double spacing() const { return m_spacing; }
    double neighbourRadius() const { return m_neighbourRadius; }

private:
    bool isInside(const Vector2<double>& p) const {
        return m_rect.left <= p.x && p.x < m_rect.right && m_rect.top <= p.y && p.y < m_rect.bottom;
    }

    bool m_tilable;
    Rect m_rect;
    Rect m_placementRect;
    double m_spacing;
    double m_neighbourRadius;
    RandomGenerator m_random;
    std::unique_ptr<AccelerationGrid> m_grid; // null when the spacing places nothing
    std::vector<Vector2<double>> m_neighbours;
};

} // namespace lustrane
