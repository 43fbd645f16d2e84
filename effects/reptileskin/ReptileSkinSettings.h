#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/LayerFillValue.h"

#include <cstdint>

namespace lustrane {

// What one Reptile Skin render reads of its parameters, inside the ranges of
// the filter's table. Read once per render, then shared by its tasks.
struct ReptileSkinSettings {
    bool lizard = false;
    LayerFillValue fill;
    double featureSize = 2.0;     // render pixels
    double featureSizeFull = 2.0; // full-size pixels
    int surfaceHeight = 0;
    double aspect = 1.0;
    int orientation = 0; // degrees
    int shrink = 0, flatten = 0, pointed = 0;
    double edges = 0.0; // -10 … 10
    bool drawOutside = false;
    bool seamless = false;
    std::int32_t seed = 0;
    int distortion = 0, roughness = 0, edgeBumps = 0;
    LightingValue lighting;
    int lightBoost = 0;

    // sizeBasis: the whole picture's rectangle; scale: full-size pixels per render pixel.
    static ReptileSkinSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    // The same, from one render's context.
    template <class T> static ReptileSkinSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    // The orientation seamless tiles snap to: a multiple of 90 degrees.
    int snappedOrientation() const;
    // The rectangle the lattice is fitted to: rect, transposed when the snapped
    // orientation turns the tiles on their side.
    Rect latticeRect(const Rect& rect) const;
    // Below 1 darkens the scales' edges, above 1 lightens them.
    double edgeMultiplier() const { return 1.75 - 1.5 * (edges + 10.0) / 20.0; }
    // Beyond the output, how far a cell reaching it may sample, in full-size pixels.
    IntSize cellReach() const;
    // Whether a scale's colour or its showing at all depends on every pixel it covers (the
    // average of the picture under it; whether it touches the selection when drawn outside):
    // otherwise a part of the output needs only the pixels of that part.
    bool readsWholeScales() const;
};

} // namespace lustrane
