#pragma once

#include "renderkit/raster/Line2D.h"

#include <list>

namespace lustrane {

// One side of a convex polygon: the part of a line from line.pointAt(tMin) to
// line.pointAt(tMax). The polygon lies on the normal side of each of its sides;
// in image coordinates its sides run clockwise on screen.
struct CellEdge {
  Line2D line;
  double tMin = 0.0;
  double tMax = 0.0;

  Point2D start() const { return line.pointAt(tMin); }
  Point2D end() const { return line.pointAt(tMax); }
};

// A convex polygon as its sides in boundary order.
using CellPolygon = std::list<CellEdge>;

// A side weighs its length (the line's direction is a unit vector).
inline double weightOf(const CellEdge &edge) { return edge.tMax - edge.tMin; }

} // namespace lustrane
