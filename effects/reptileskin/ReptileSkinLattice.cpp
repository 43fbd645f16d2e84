/*
 * Turns the settings into the geometry of a hexagonal grid and evaluates, at an offset from a
 * cell's centre, the bump's height and the hexagon's coverage. readShape must run before
 * fitToRect, which starts from the feature size it stores, and both before the two evaluators.
 * With seamless tiles the fit replaces the sizes, so the evaluators work on the refitted cells.
 */
#include "effects/reptileskin/ReptileSkinLattice.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
constexpr double kRoot3 = 1.7320508075005094;
constexpr double kHalf = 0.5000000000592083;
constexpr double kHalfRoot3 = 0.8660254037502547;
// One plus kHalf, so that dividing by it undoes spacingY = h + radius.
constexpr double kThreeHalves = 1.5000000000592082;
} // namespace

void ReptileSkinLattice::readShape(const ReptileSkinSettings& s) {
    featureSizeFull = s.featureSizeFull;
    featureSize = s.featureSize;
    overlapping = !s.lizard;
    // For Lizard, shrink 0 gives about 0.85 and shrink 100 gives 10, a much narrower bump.
    bumpScale = s.lizard ? stablePow(10.0, s.shrink / 100.0 * 1.07 - 0.07) : 0.9;
    flattenExponent = s.flatten / 100.0 * 3.0 + 1.0;
    pointedness = s.pointed / 100.0 * 3.0;
    pointednessX = s.lizard ? pointedness : 0.0;
    profileNorm = stablePow((pointednessX + 1.0) * (pointedness + 1.0), flattenExponent);
}

void ReptileSkinLattice::fitToRect(const ReptileSkinSettings& s, double inverseScale, const Rect& rect) {
    aspect = s.aspect;
    radius = featureSize / kRoot3;
    const double h = kHalf * radius;
    const double d = kHalfRoot3 * radius;
    spacingY = h + radius;
    spacingX = 2.0 * d * aspect;
    halfWidth = aspect * d;
    slope = h / (aspect * d);
    vertexY = h + 0.5 * radius;
    if (!s.seamless)
        return;
    const double W = rect.width(), H = rect.height();
    // Counts pairs of cells, at least one, because odd rows sit half a spacing aside and an odd
    // row count would not wrap. Width 100 at spacing 12 gives 4 pairs and a spacing of 12.5.
    const double nx = std::floor(W / (2.0 * spacingX) + 0.5);
    const double ny = std::floor(H / (2.0 * spacingY) + 0.5);
    spacingX = W / std::max(2.0, 2.0 * nx);
    spacingY = H / std::max(2.0, 2.0 * ny);
    radius = spacingY / kThreeHalves;
    const double h2 = spacingY - radius;
    halfWidth = 0.5 * spacingX;
    aspect = halfWidth / radius / kHalfRoot3;
    slope = h2 / halfWidth;
    vertexY = h2 + 0.5 * radius;
    featureSize = radius * kRoot3;
    featureSizeFull = inverseScale * featureSize;
}

double ReptileSkinLattice::bumpHeight(double x, double y) const {
    const double u = x / radius / aspect;
    const double v = y / radius;
    const double q = (u * u + v * v) * bumpScale * (0.75 * pointednessX + 1.0) *
                     (std::fabs(u * pointednessX) + 1.0) * (std::fabs(pointedness * v) + 1.0);
    return 1.0 - stablePow(q, flattenExponent) / profileNorm;
}

double ReptileSkinLattice::hexCoverage(double x, double y) const {
    // The slanted sides are measured along y. At x = a + 0.25 the first ramp is 0.75.
    const double a = halfWidth, f = vertexY, k = slope;
    const double ramps[6] = {a - x + 1.0,         a + x + 1.0,         f - k * x - y + 1.0,
                             f + k * x - y + 1.0, f - k * x + y + 1.0, f + k * x + y + 1.0};
    double product = 1.0;
    for (double v : ramps) {
        product *= std::clamp(v, 0.0, 1.0);
        if (product == 0.0)
            return 0.0;
    }
    return product;
}

} // namespace lustrane
