#pragma once

#include "image/geometry/Rect.h"

#include <cstdint>
#include <vector>

namespace lustrane {

// One connected stretch of mask edge that faces up or down, with the profiles
// that tell column by column where the edge lies.
struct EdgeRun {
    // Profile entry of a column where the run has no pixel.
    static constexpr float kUnset = 1e9f;

    // Pixels in row order; emptied by the profile builders before they return.
    std::vector<IntPoint> points;
    // {min x, min y, max x + 1, max y + 1} of the points.
    Rect bounds;
    // One entry per column of bounds, column i being bounds.left + i.
    std::vector<float> columnProfile;
    std::vector<float> depthProfile;
    double middle = 0.0;
    double halfSpan = 0.0;
    double perspective = 0.0;
    // Smallest x of the points and the smallest y among points with that x.
    std::int32_t leftX = 0;
    std::int32_t leftY = 0;
    // Largest x of the points and the smallest y among points with that x.
    std::int32_t rightX = 0;
    std::int32_t rightY = 0;
    double firstOffset = 0.0;
    double lastOffset = 0.0;
    // The effect's own spread distance (EdgeProfiles::setSpread): the eye below the run that
    // edgeOffset looks through; 1e9 is no spread.
    double effectTaper = 1e9;
};

} // namespace lustrane
