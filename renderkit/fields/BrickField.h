#pragma once

#include "image/geometry/Rect.h"
#include "renderkit/fields/NewField.h"

#include <algorithm>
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

// The part of a brick sample that depends on y alone, shared by a row of positions.
struct BrickRow {
    double fractionY = 0.0;
    double edgeDistanceY = 0.0;
    double lengthFactor = 1.0;
    double shift = 0.0;
    std::int32_t row = 0;
    std::int32_t hashRow = 0; // the row as the hash reads it
};

// A wall of bricks or a floor of boards over the image plane, optionally fitted so that whole bricks
// fill a tile. Immutable after construction; any number of threads may query it.
class BrickField : public NewField {
public:
    BrickField(double brickWidth, double brickHeight, std::int32_t pattern, std::int32_t seed,
               double inverseScale, bool seamless, std::int32_t tileWidth, std::int32_t tileHeight);

    void valueAt(double x, double y, BrickSample& out) const;

    // valueAt in two steps, for many positions of one row: rowAt once, then valueInRow for each x.
    void rowAt(double y, BrickRow& out) const;
    void valueInRow(const BrickRow& r, double x, BrickSample& out) const {
        valueInRowAcross(r, x / brickWidth, out);
    }
    // valueInRow for x already divided by the brick width, which a caller visiting the same x on
    // many rows divides once.
    void valueInRowAcross(const BrickRow& r, double across, BrickSample& out) const {
        const double l = r.lengthFactor, s = r.shift;
        const double ux = across * l + s;
        const std::int32_t column = floorToInt(ux);
        out.fractionY = r.fractionY;
        out.fractionX = ux - column;
        out.edgeDistanceX = std::min(out.fractionX, 1.0 - out.fractionX) / l;
        out.edgeDistanceY = r.edgeDistanceY;
        out.centreX = (column + 0.5 - s) * brickWidth / l;
        out.centreY = (r.row + 0.5) * brickHeight;
        out.column = column;
        out.row = r.row;
        const std::int32_t c = seamless ? positiveModulo(column, brickGrid.width()) : column;
        out.brickHash = indexTable[(r.hashRow & kTableMask) ^ permutation[c & kTableMask]];
    }

    // How many bricks of row r fill one brick width, and the fraction of a brick its joints move.
    void rowRule(std::int32_t r, double& lengthFactor, double& shift) const;

    std::int32_t pattern;
    double brickWidth;
    double brickHeight;
    Rect brickGrid;

private:
    // Positions far beyond any picture (a stored setting far off, or not a number) land on a
    // bound that leaves room for the neighbouring rows and columns, rather than overflow.
    static std::int32_t floorToInt(double v) {
        constexpr std::int32_t kBound = std::int32_t(1) << 30;
        if (!(v > -double(kBound)))
            return -kBound;
        if (v >= double(kBound))
            return kBound;
        const auto i = static_cast<std::int32_t>(v);
        return double(i) > v ? i - 1 : i;
    }
};

} // namespace lustrane
