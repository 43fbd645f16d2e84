#pragma once

#include "image/geometry/Vector2.h"
#include "renderkit/raster/QuadraticBezierConnectedCurveList.h"
#include "renderkit/raster/QuadraticCurve.h"

#include <vector>

namespace lustrane {

struct StarCornerVertex {
    Vector2<double> position;
    // The line through position and guide bounds the corner's wedge at this vertex.
    Vector2<double> guide;
    // Of the edge that ends here; 0 for a straight edge.
    double bulge = 0.0;
};

// One half-side of the star, from a tip to a valley or back, as a short polyline with its curves.
struct StarCorner {
    int vertexCount = 0;
    std::vector<StarCornerVertex> vertices;
    QuadraticBezierConnectedCurveList curves;
    QuadraticCurve bulgedCurve;
    Vector2<double> valley;
    Vector2<double> tip;
};

// The closed outline in a frame centred on the star (y down, angles counterclockwise on screen):
// corner 2i runs from tip i to valley i, corner 2i + 1 from valley i to tip i + 1.
struct StarOutline {
    int shapeMode = 0; // 0 plain, 1 gaps at the valleys, 2 flat tips, 3 both
    int cornerCount = 0;
    int verticesPerCorner = 2;
    std::vector<StarCorner> corners;
};

// spikeCount: at least 1 (the caller holds it to 3 … 50); gapWidth and flatWidth: half-widths of the
// cuts beside valleys and tips; bulge −1 … 1; irregularity 0 or 0.05 … 1; alternation 0 … 1.
StarOutline buildStarOutline(int spikeCount, double innerRadius, double outerRadius, double gapWidth,
                             double flatWidth, double bulge, double irregularity, int seed,
                             double alternation);

} // namespace lustrane
