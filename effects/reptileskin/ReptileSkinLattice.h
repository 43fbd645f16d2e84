#pragma once

#include "effects/reptileskin/ReptileSkinSettings.h"

namespace lustrane {

// The hexagonal lattice of scale centres and the profile of one bump, in
// render pixels.
struct ReptileSkinLattice {
    double featureSize = 2.0;     // F
    double featureSizeFull = 2.0; // F1
    bool overlapping = true;
    double bumpScale = 0.9;       // K
    double flattenExponent = 1.0; // E
    double pointedness = 0.0;     // P
    double pointednessX = 0.0;    // Px
    double profileNorm = 1.0;     // N
    double radius = 1.0;          // r
    double aspect = 1.0;          // A
    double spacingX = 1.0;        // sx
    double spacingY = 1.0;        // sy
    double halfWidth = 0.5;       // a
    double slope = 1.0;           // k
    double vertexY = 1.0;         // f

    // Sizes and the bump's shape.
    void readShape(const ReptileSkinSettings& s);
    // The spacings; with seamless tiles refitted so that an even number of whole cells fills rect.
    void fitToRect(const ReptileSkinSettings& s, double inverseScale, const Rect& rect);

    // The unclamped bump profile at (x, y) from the cell's centre, 1 at the centre.
    double bumpHeight(double x, double y) const;
    // 1 inside the cell's hexagon, falling to 0 within a pixel outside it.
    double hexCoverage(double x, double y) const;
};

} // namespace lustrane
