#pragma once

#include "image/Image.h"

namespace lustrane {

// Raises the pixels of field inside the ellipse of centre (cx, cy) and radii (rx, ry) towards
// value, by a weight that falls smoothly from 1 at the centre to 0 at the rim; never lowers a
// pixel. Pixel centres are the integer coordinates.
void stampSoftEllipseMax(SingleChannelImage<double>& field, double cx, double cy, double rx, double ry,
                         double value);

} // namespace lustrane
