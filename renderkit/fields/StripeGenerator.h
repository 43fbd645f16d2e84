#pragma once

#include "image/RandomGenerator.h"
#include "image/geometry/Rect.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace lustrane {

class StripeGenerator;
using LustraneRasterize::StripePoint;

// Where a stripe crosses a row; id −1 and dir 0 for a row end.
struct StripeCrossing {
    int id = -1;
    double x = 0.0; // relative to the area's left edge
    double y = 0.0; // row × rowStep
    double slope = 0.0;
    int dir = 0;
};

// A free interval of one row.
struct StripeGap {
    int row = 0;
    bool leftIsStripe = false;
    bool rightIsStripe = false;
    StripeCrossing left;
    StripeCrossing right;
};

// One growing half of a stripe, one row per step.
struct StripeTracer {
    StripeGenerator* owner = nullptr;
    bool active = true;
    int id = 0;
    int mode = 2; // 0 follow the left neighbour, 1 the right one, 2 free
    int followedId = -2;
    double x = 0.0;
    int row = 0;
    double slope = 0.0;
    int dir = 1;
    std::vector<StripeCrossing> path;
    std::vector<StripePoint> polyline;
};

// Grows long, wandering, roughly parallel stripes that never cross, as polylines with a half-width.
// Generation ends when no tracer grows and no free gap is left; a step budget proportional to the area
// ends it in any case (in seamless mode tracers end only by meeting each other).
class StripeGenerator {
public:
    StripeGenerator(bool tilable, const Rect& area, double spacing, int seed, double maximumSlant,
                    double variation, double halfWidth);

    bool seedStripe(bool besideExisting);
    void step();
    bool hasStripes() const { return !active.empty(); }
    std::vector<std::vector<StripePoint>*> stripeList();

    std::vector<std::multimap<double, StripeCrossing>> rows;
    std::list<StripeTracer> active;
    std::list<StripeTracer> finished;
    int nextId = 0;
    bool tilable;
    Rect area;
    Rect bounds;
    double spacing;
    double rowStep;
    int rowCount;
    int seed;
    RandomGenerator random;
    double maxSlope;
    std::shared_ptr<NoiseField<double>> slopeNoise;
    double halfWidth;
    CellSize widthCell;
    double widthAmplitude;

    // Tracer steps allowed in all; stepping beyond it finishes every tracer.
    std::int64_t stepBudget;
    std::int64_t stepsTaken = 0;

private:
    // Seamless mode only: which rows each stripe (a pair of tracers, id / 2) already crosses.
    std::vector<std::vector<bool>> crossedRows;

    void markCrossed(int id, int row);
    bool crosses(int id, int row) const;
    bool crowded(const StripeTracer& t, bool haveLeft, const StripeCrossing& left, bool haveRight,
                 const StripeCrossing& right) const;
    void addTracer(int id, double x, int row, double slope, int dir, int mode, int followedId);
    void finish(std::list<StripeTracer>::iterator& it);
};

} // namespace lustrane
