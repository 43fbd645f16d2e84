/*
 * Finds which brick a position falls in and how near it lies to the joints. The constructor fixes
 * the brick size; for a seamless tile it first stretches the bricks so that whole bricks and whole
 * pattern periods fill the tile. A query gets the row from y, takes that row's brick length and
 * shift from rowRule, and then finds the column from x.
 */
#include "renderkit/fields/BrickField.h"

#include "filter/values/FourCC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lustrane {

namespace {

constexpr std::int32_t kStack = fourCC("BPst");
constexpr std::int32_t kRunning = fourCC("BPru");
constexpr std::int32_t kThird = fourCC("BPth");
constexpr std::int32_t kEnglish = fourCC("BPen");
constexpr std::int32_t kCommon = fourCC("BPco");
constexpr std::int32_t kDutch = fourCC("BPdu");

int nearestInt(double z) {
    return int(std::floor(z + 0.5));
}

} // namespace

BrickField::BrickField(double brickWidth_, double brickHeight_, std::int32_t pattern_, std::int32_t seed,
                       double inverseScale, bool seamless_, std::int32_t tileWidth_, std::int32_t tileHeight_)
    : NewField(seed, seamless_, tileWidth_, tileHeight_, 256), pattern(pattern_), brickWidth(brickWidth_),
      brickHeight(brickHeight_) {
    if (seamless) {
        const double w = brickWidth, h = brickHeight;
        const double tw = tileWidth, th = tileHeight;
        int columns = 0, rows = 0;
        // Needs rows to be set, and keeps the bricks near their proportions. A running brick of 40
        // by 20 on a tile of 100 by 90 gets 2 * nearestInt(2.25) = 4 rows and nearestInt(2.22) = 2
        // columns, so it becomes 50 by 22.5.
        auto proportional = [&] { columns = std::max(1, nearestInt((h * rows / w) * tw / th)); };
        switch (pattern) {
        case kStack:
            columns = std::max(1, nearestInt(tw / w));
            rows = std::max(1, nearestInt(th / h));
            break;
        case kEnglish:
        case kRunning:
        case kThird:
            // Rows come in multiples of the pattern's period, here 2, or the bond would break
            // where the tile repeats.
            rows = std::max(2, 2 * nearestInt(th / (2 * h)));
            proportional();
            break;
        case kCommon:
            rows = std::max(6, 6 * nearestInt(th / (6 * h)));
            proportional();
            break;
        case kDutch:
            rows = std::max(4, 4 * nearestInt(th / (4 * h)));
            proportional();
            break;
        default: // boards ('BKpb') and any other key: half-brick shift on every row, period 2 is enough
            columns = std::max(2, nearestInt(tw / w));
            rows = std::max(2, nearestInt(th / h));
            break;
        }
        brickWidth = tw / columns;
        brickHeight = th / rows;
        brickGrid = Rect(0, 0, columns, rows);
    }
    // Scaled only after the fit, so the counts in brickGrid hold at every scale.
    brickWidth /= inverseScale;
    brickHeight /= inverseScale;
}

// The shift counts in bricks of that row: at factor 2, a shift of 0.5 is a quarter of brickWidth.
void BrickField::rowRule(std::int32_t r, double& lengthFactor, double& shift) const {
    const std::int32_t r2 = r % 2;
    switch (pattern) {
    case kStack:
        lengthFactor = 1.0;
        shift = 0.0;
        break;
    case kRunning:
        lengthFactor = 1.0;
        shift = 0.5 * r2;
        break;
    case kThird:
        lengthFactor = 1.0;
        shift = r2 / 3.0;
        break;
    case kEnglish:
        // For negative odd rows r2 is -1; without abs the factor would be 0, and valueInRowAcross
        // divides by it.
        lengthFactor = std::abs(r2) + 1;
        shift = 0.5 * r2;
        break;
    case kCommon:
        if (r % 6 == 0) {
            lengthFactor = 2.0;
            shift = 0.5;
        } else {
            lengthFactor = 1.0;
            shift = 0.5 * r2;
        }
        break;
    case kDutch:
        lengthFactor = std::abs(r2) + 1;
        shift = std::abs(r % 4) == 2 ? 0.5 : 0.5 * std::abs(r2);
        break;
    default: // boards ('BKpb') and any other key
        lengthFactor = 1.0;
        shift = 0.5;
        break;
    }
}

void BrickField::rowAt(double y, BrickRow& out) const {
    const double vy = y / brickHeight;
    const std::int32_t row = floorToInt(vy);
    out.fractionY = vy - row;
    rowRule(row, out.lengthFactor, out.shift);
    out.edgeDistanceY = std::min(out.fractionY, 1.0 - out.fractionY);
    out.row = row;
    // Only the hash takes the wrapped row; the rule and the centre use the real one.
    out.hashRow = seamless ? positiveModulo(row, brickGrid.height()) : row;
}

void BrickField::valueAt(double x, double y, BrickSample& out) const {
    BrickRow r;
    rowAt(y, r);
    valueInRow(r, x, out);
}

} // namespace lustrane
