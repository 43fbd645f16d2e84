/*
 * Cuts a scaling into tiles, runs each through resample and folds the outcomes into one code.
 * makeScaleTiles prepares views that write to separate parts of the destination, ScaleTile turns
 * exceptions into results, and reduceScaleResult merges these. ImagePyramid gives such tiles to a
 * Qt mapped-reduce, while resizeImage checks its buffers, wraps them as images and returns only
 * when its tiles are done.
 */
#include "render/ImageResize.h"

#include "image/ParallelParts.h"
#include "render/ImageResample.h"
#include "render/ProcessTask.h"
#include "render/ReduceRenderResult.h"

#include <algorithm>

namespace lustrane {

namespace ImageResize {

template <class T> VTResult ScaleTile<T>::operator()(const ScaleTileDataPtr<T>& tile) const {
    // An std::bad_alloc comes back as kResultOutOfMemory, the std::invalid_argument of an unknown
    // kind as kResultFailed.
    return runCatchingRenderFailures([&] {
        resample(*tile->destination, *tile->source, tile->sourceRect, tile->destinationRect, tile->kind);
    });
}

template class ScaleTile<uchar>;
template class ScaleTile<ushort>;

} // namespace ImageResize

template <class T>
std::vector<ImageResize::ScaleTileDataPtr<T>>
makeScaleTiles(const std::shared_ptr<Image<T>>& destination, const std::shared_ptr<Image<T>>& source,
               const Rect& sourceRect, const Rect& destinationRect, int kind, int parts) {
    std::vector<ImageResize::ScaleTileDataPtr<T>> tiles;
    // Zero or negative parts count as one, so the destination is still scaled, as a single tile.
    const int wanted = std::max(parts, 1);
    const RectList split = destination->bounds().splitIntoParts(wanted);
    const std::size_t keep = std::min<std::size_t>(split.size(), static_cast<std::size_t>(wanted));
    for (std::size_t i = 0; i < keep; ++i) {
        const Rect& part = split[i];
        // An empty destination ends up with no tiles at all, so callers must cope with an empty
        // list.
        if (part.isEmpty())
            continue;
        auto tile = std::make_shared<ImageResize::ScaleTileData<T>>();
        tile->destination = std::make_shared<Image<T>>(*destination, part);
        tile->owner = destination;
        tile->source = source;
        tile->sourceRect = sourceRect;
        tile->destinationRect = destinationRect;
        tile->kind = kind;
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

template std::vector<ImageResize::ScaleTileDataPtr<uchar>>
makeScaleTiles<uchar>(const std::shared_ptr<Image<uchar>>&, const std::shared_ptr<Image<uchar>>&, const Rect&,
                      const Rect&, int, int);
template std::vector<ImageResize::ScaleTileDataPtr<ushort>>
makeScaleTiles<ushort>(const std::shared_ptr<Image<ushort>>&, const std::shared_ptr<Image<ushort>>&,
                       const Rect&, const Rect&, int, int);

// Has the form mappedReduced asks of a reduce function: the accumulated result by reference first,
// then the result of one tile.
void reduceScaleResult(VTResult& accumulated, const VTResult& tileResult) {
    reduceRenderResult(accumulated, tileResult);
}

namespace {

template <class T>
VTResult resizeTyped(VTImageBuffer& destination, const VTImageBuffer& source, const PixelFormat& layout,
                     const Rect& sourceRect, const Rect& destinationRect, int kind, int parts) {
    // Both images work on the caller's buffers, which need to outlive only this call because the
    // loop below waits for every tile.
    auto destinationImage = std::make_shared<Image<T>>(layout, destination);
    auto sourceImage = std::make_shared<Image<T>>(layout, source);
    const auto tiles =
        makeScaleTiles<T>(destinationImage, sourceImage, sourceRect, destinationRect, kind, parts);
    if (tiles.empty())
        return kResultDone;
    // The caller runs tiles itself while idle pool threads help: a resize asked for on a pool
    // thread, or while every pool thread is busy, never waits for one to come free.
    std::vector<VTResult> results(tiles.size(), kResultDone);
    const ImageResize::ScaleTile<T> scale;
    // Each index writes its own element of a vector sized beforehand, so the threads need no lock.
    ParallelParts::forEachIndex(static_cast<int>(tiles.size()), [&](int i) {
        results[static_cast<std::size_t>(i)] = scale(tiles[static_cast<std::size_t>(i)]);
    });
    // Folded on the calling thread after all tiles have ended: results 0, 1 and -108 give -108,
    // and a failed tile does not stop the others.
    VTResult result = kResultDone;
    for (const VTResult r : results)
        reduceScaleResult(result, r);
    return result;
}

} // namespace

VTResult resizeImage(VTImageBuffer& destination, const VTImageBuffer& source, int depth,
                     const PixelFormat& layout, const Rect& sourceRect, const Rect& destinationRect, int kind,
                     int parts) {
    // resample rejects an unknown kind too, but only when a tile runs; testing it here makes an
    // empty destination report the failure as well.
    if ((depth != 1 && depth != 2) || !isResampleKind(kind))
        return kResultFailed;
    // Views of another sample size or channel count would be read past their rows.
    if (destination.elementSize != depth || source.elementSize != depth ||
        destination.channels != source.channels)
        return kResultFailed;
    if (depth == 1)
        return resizeTyped<uchar>(destination, source, layout, sourceRect, destinationRect, kind, parts);
    return resizeTyped<ushort>(destination, source, layout, sourceRect, destinationRect, kind, parts);
}

} // namespace lustrane
