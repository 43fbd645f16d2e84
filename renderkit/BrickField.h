#pragma once

#include "image/Rect.h"
#include "renderkit/NewField.h"

#include <cstdint>

namespace lustrane {

// Where a position falls in the brick pattern.
struct BrickSample {
    double edgeDistanceX = 0.0; // to the nearer vertical joint, fraction of the brick width
    double edgeDistanceY = 0.0; // to the nearer horizontal joint, fraction of the brick height
    std::int32_t brickHash = 0; // 0..255, one per brick
    double fractionX = 0.0;
    double fractionY = 0.0;
    double centreX = 0.0; // pixels
    double centreY = 0.0;
    std::int32_t column = 0; // before wrapping
    std::int32_t row = 0;
};

// A wall of bricks or a floor of boards over the image plane, optionally fitted so that whole bricks
// fill a tile. Immutable after construction; any number of threads may query it.
class BrickField : public NewField {
public:
    BrickField(double brickWidth, double brickHeight, std::int32_t pattern, std::int32_t seed, double inverseScale,
               bool seamless, std::int32_t tileWidth, std::int32_t tileHeight);

    void valueAt(double x, double y, BrickSample& out) const;

    // How many bricks of row r fill one brick width, and the fraction of a brick its joints move.
    void rowRule(std::int32_t r, double& lengthFactor, double& shift) const;

    std::int32_t pattern;
    double brickWidth;
    double brickHeight;
    Rect brickGrid;
};

} // namespace lustrane
