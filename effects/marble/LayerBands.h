#pragma once

#include "image/geometry/Rect.h"

#include <cstdint>
#include <vector>

namespace lustrane {

// Bands of random width and value along one axis, at full resolution, looked up
// by box-filtered intervals in render pixels.
class LayerBands {
public:
    // Band widths are uniform in (0, maximumWidth), at least 0.01; band values uniform in (0, 1).
    void build(double maximumWidth, const Rect& range, std::int32_t seed, double scale, bool seamless,
               std::int32_t tileWidth, std::int32_t tileHeight);

    // The mean band value over [a, b] (either order), render pixels. Outside the range of a
    // table that does not repeat: 0. An empty interval answers the band containing a.
    double averageOver(double a, double b) const;
    // The last band whose start is at most x.
    std::int32_t findBand(double x) const;

    double maximumWidth = 0.0;
    Rect range;
    std::vector<double> starts;
    std::vector<double> values;
    bool seamless = false;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    double scale = 1.0;

private:
    double end(std::size_t k) const;
    double plainAverage(double lo, double hi) const;
    double repeatingAverage(double lo, double hi) const;
};

} // namespace lustrane
