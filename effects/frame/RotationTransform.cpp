/*
 * Builds a rotation and its inverse from one angle and uses them to find the whole-pixel box
 * around a turned rectangle. The matrices start as the identity, so setAngle has to run before the
 * bounds reflect a turn.
 */
#include "effects/frame/RotationTransform.h"

#include "effects/frame/EffectMath.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

void RotationTransform::setAngle(double degrees) {
    const double alpha = degrees * kDegreesToRadians;
    f00 = stableCos(alpha);
    f01 = stableSin(alpha);
    f10 = -stableSin(alpha);
    f11 = stableCos(alpha);
    // The inverse is the same matrix at the negated angle. At 90 degrees forward takes (1, 0) to
    // (0, -1), and inverse takes that back.
    r00 = stableCos(-alpha);
    r01 = stableSin(-alpha);
    r10 = -stableSin(-alpha);
    r11 = stableCos(-alpha);
}

namespace {

template <class Map> void cornerBounds(Rect& destination, const Rect& source, Map map) {
    const double xs[4] = {double(source.left), double(source.right), double(source.left),
                          double(source.right)};
    const double ys[4] = {double(source.top), double(source.top), double(source.bottom),
                          double(source.bottom)};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        double x, y;
        map(xs[i], ys[i], x, y);
        // Starting from the first corner rather than from 0 keeps the origin out of boxes that do
        // not contain it.
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
            continue;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Rounding outwards covers partly touched pixels: a 10 by 10 square at the origin, turned
    // forward by 45 degrees, gives 0, -8, 15, 8.
    destination.set(static_cast<std::int32_t>(std::floor(minX)), static_cast<std::int32_t>(std::floor(minY)),
                    static_cast<std::int32_t>(std::ceil(maxX)), static_cast<std::int32_t>(std::ceil(maxY)));
}

} // namespace

void RotationTransform::transformedBounds(Rect& destination, const Rect& source) const {
    cornerBounds(destination, source,
                 [this](double x, double y, double& outX, double& outY) { inverse(x, y, outX, outY); });
}

void RotationTransform::forwardBounds(Rect& destination, const Rect& source) const {
    cornerBounds(destination, source,
                 [this](double x, double y, double& outX, double& outY) { forward(x, y, outX, outY); });
}

} // namespace lustrane
