#pragma once

#include "effects/animalfur/AnimalFurRootSet.h"
#include "effects/animalfur/StrandPainter.h"
#include "effects/animalfur/StrandRoot.h"
#include "effects/animalfur/StrandWorkShare.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"
#include "renderkit/fields/NoiseField.h"

#include <memory>

namespace lustrane {

// The strands of one part: a strand from every root that can reach the part's fur layer, in the
// order of the roots, then the layer masked and composited over the part. Threads share the
// painting through the board; whatever share paints an area also composites it.
template <class T> class AnimalFurStrandJob : public StrandWorkShare::Job {
public:
    AnimalFurStrandJob(const Rect& furRect, const PixelFormat& furFormat, const PixelFormat& plain)
        : fur(furFormat, furRect), black(plain), white(plain), base(plain) {}

    void paint(const StrandWorkShare::SharePtr& share) override;

    StrandWorkShare* board = nullptr;
    const RenderContext<T>* context = nullptr;
    std::shared_ptr<ProgressUpdateSink> sink; // the part's own progress, told by its own share
    const StrandWorkShare::Share* ownShare = nullptr;
    std::shared_ptr<const AnimalFurRootSet<T>> roots;
    std::shared_ptr<Image<T>> out;          // the part of the output
    std::shared_ptr<const Image<T>> source; // the coat or the input, read at the roots
    std::shared_ptr<const NoiseField<double>> waves;
    Image<T> fur; // cleared before the first share paints
    StrandRootList kept;
    StrandPainter<T> painter; // the settings; every share paints with its own copy
    Pixel<T> black, white, base;
    bool patterned = false;
    bool drawsOutside = false;
    bool seamless = false;
    double mainAngle = 0.0;
    double edgeSlope = 1.0;
    double edgeCover = 0.0;
    // What furReach needs for the roots that reach an area; seamless strands wrap in wrapTile.
    Rect inputBounds, shape, wrapTile;
    double length = 0.0;
    double strandWidth = 0.0;

private:
    // Where the roots lie whose strands can reach area.
    RectList reachOf(const Rect& area) const;
};

extern template class AnimalFurStrandJob<uchar>;
extern template class AnimalFurStrandJob<ushort>;

} // namespace lustrane
