#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <cstdint>

namespace lustrane {

// What one Rust render reads of its parameters, inside the ranges of the
// filter's table. Read once per render, then shared by its tasks.
struct RustSettings {
    std::int32_t seed = 0;
    int coverage = 0;         // 0 … 100
    int roughness = 0;        // 0 … 100
    int soften = 0;           // 0 … 100
    int textureVariation = 0; // 0 … 100
    int streakOpacity = 0;    // 0 … 100
    bool drawStreaks = false;
    bool seamless = false;
    VTColor rustColor;
    float featureSize = 1.0f;  // F, full-size pixels, at least 1
    float softSigma = 0.0f;    // the selection's softening at full size
    float streakLength = 0.0f; // L, render pixels
    int softMargin = 1;        // full-size pixels on every side
    int streakMargin = 0;      // full-size pixels below

    // sizeBasis: the whole picture's rectangle; scale: full-size pixels per render pixel.
    static RustSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    template <class T> static RustSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    // Streaks only where the pattern need not repeat.
    bool streaks() const { return drawStreaks && !seamless; }
};

} // namespace lustrane
