#pragma once

#include "effects/bevel/BevelSettings.h"
#include "render/RenderContext.h"
#include "renderkit/shading/BevelHeightMap.h"

#include <memory>

namespace lustrane {

// What every Bevel task of a render reads about the selection: the mask it
// samples and the shape's size measures, which scale an adaptive width.
template <class T> struct BevelShape {
    std::shared_ptr<SingleChannelImage<T>> mask;
    float inside = 1.0f;
    float outside = 1.0f;
    // The mask as the height maps read it, for the render's corner rounding
    // and edge smoothing; null when each task makes its own.
    std::shared_ptr<const SingleChannelImage<ushort>> prepared;
    // The height maps' distances over every part's map of the render, measured
    // once on all cores with their top blended or blurred; null when each task
    // measures its own. Final (finalDistances): the parts read them in place.
    std::shared_ptr<const SingleChannelImage<float>> distances;
    bool finalDistances = false;

    // What the shape was made from; a render with other inputs makes its own.
    const SingleChannelImage<T>* source = nullptr;
    Rect maskRect;
    Rect renderRect;
    float limit = 0.0f;
    std::int32_t placement = 0;

    bool fits(const RenderContext<T>& context, const BevelSettings& settings) const;
};

// Where the set-up stage leaves the shape made from the render's settings
// for the bevel tasks.
template <class T> struct BevelRenderShape { std::shared_ptr<const BevelShape<T>> shape; };

// The bevel's placement, width and mask smoothing, the same for every task of
// a render.
struct BevelGeometry {
    std::int32_t placement = 0;
    float width = 1.5f;
    float cornerRadius = 0.0f;
    float edgeSmoothing = 0.0f;
    float topSmoothing = 0.0f;
};
// The width in pixels, from the shape's measures when it is adaptive.
template <class T> BevelGeometry bevelGeometry(const BevelSettings& settings, const BevelShape<T>& shape);

// Builds the mask, for an adaptive width measures the shape and, when prepare
// is set, makes the height maps' mask and, for a non-empty area (the union of
// the render's tiles), their distances: the parts of a Bevel render that do
// not depend on the tile, done once and shared. Throws BadAllocation and
// passes RenderAbortException through.
template <class T>
std::shared_ptr<const BevelShape<T>>
makeBevelShape(const RenderContext<T>& context, const BevelSettings& settings, bool prepare,
               const Rect& area = Rect(), const BevelShapeSpares& spares = BevelShapeSpares());

extern template struct BevelShape<uchar>;
extern template struct BevelShape<ushort>;

} // namespace lustrane
