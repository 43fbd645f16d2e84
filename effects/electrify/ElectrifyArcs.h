#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"
#include "renderkit/raster/BoltGenerator.h"

#include <cstdint>

namespace lustrane {

// The cells that pick the arcs' starts: the shape's bounds in cells of
// side cell, aligned to multiples of cell, with one more column and row for
// the edge just right of and below the bounds.
Rect arcGrid(const Rect& shapeBounds, std::int32_t cell);

// The seed of the arc that starts at (x, y), wrapping as 32-bit unsigned arithmetic does.
std::int32_t arcSeed(std::int32_t seed, std::int32_t x, std::int32_t y, std::int32_t shapeWidth);

// Grows one arc from at most one edge pixel of every cell over the whole
// shape (a full-size mask) into generator; the same arguments always give the
// same arcs. Progress runs from `from` to `to`, one step per grid row.
template <class T>
void placeArcs(bool radiate, double spacing, double halfThickness, double length, std::int32_t seed,
               const SingleChannelImage<T>& shape, BoltGenerator& generator, const AbortTester& abortTester,
               ProgressUpdateSink* sink, double from, double to);

} // namespace lustrane
