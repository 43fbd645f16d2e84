#pragma once

#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"

#include <memory>
#include <vector>

namespace lustrane {

namespace ImageResize {

// The work of one tile of a scaling: a view of one part of the destination,
// the whole source and the rectangles of the whole scaling, so that every
// tile computes exactly the destination pixels of its part.
template <class T> struct ScaleTileData {
    std::shared_ptr<Image<T>> destination; // view over the part; does not own its pixels
    std::shared_ptr<Image<T>> owner;       // the image the view lies in, kept alive while the tile runs
    std::shared_ptr<Image<T>> source;
    Rect sourceRect;
    Rect destinationRect;
    int kind = 1;
};

template <class T> using ScaleTileDataPtr = std::shared_ptr<ScaleTileData<T>>;

// Scales one tile: 0 done, 1 aborted, -108 out of memory, -1 any other failure
// (an unknown kind included).
template <class T> class ScaleTile {
public:
    using result_type = VTResult;
    virtual ~ScaleTile() = default;
    virtual VTResult operator()(const ScaleTileDataPtr<T>& tile) const;
};

} // namespace ImageResize

// Views of at most parts near-square, non-empty parts of destination's bounds.
template <class T>
std::vector<ImageResize::ScaleTileDataPtr<T>>
makeScaleTiles(const std::shared_ptr<Image<T>>& destination, const std::shared_ptr<Image<T>>& source,
               const Rect& sourceRect, const Rect& destinationRect, int kind, int parts);

// Folds a tile's result into the scaling's: -108 over -1 over 1 over 0,
// whatever the order in which the tiles finish.
void reduceScaleResult(VTResult& accumulated, const VTResult& tileResult);

// Scales sourceRect of source onto destinationRect into destination (both
// buffers in layout, depth 1 or 2 bytes per sample) in at most parts tiles on
// Qt's global thread pool, and waits. -1 for another depth, an unknown kind or
// buffers of another sample size; 0 for an empty destination.
VTResult resizeImage(VTImageBuffer& destination, const VTImageBuffer& source, int depth,
                     const PixelFormat& layout, const Rect& sourceRect, const Rect& destinationRect, int kind,
                     int parts);

} // namespace lustrane
