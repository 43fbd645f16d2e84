#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/shading/LightingValue.h"

#include <cstdint>

namespace lustrane {

// What one Stone Wall render reads of its parameters, brought into the ranges of the filter's
// table. Read once per render, then shared by its tasks.
struct StoneWallSettings {
    std::int32_t seed = 0;
    int surfaceHeight = 0;   // 0 … 100
    int mortarThickness = 0; // 0 … 100
    int variation = 0;       // 0 … 100
    int roughness = 0;       // 0 … 100
    int grain = 0;           // 0 … 100
    int lightBoost = 0;      // 0 … 100
    bool flat = false;
    bool seamless = false;
    VTColor stoneColor;
    VTColor mortarColor;
    LightingValue lighting;
    float stoneSize = 1.0f; // full-size pixels, at least 1: the fields divide by the scale themselves

    // sizeBasis: the rectangle whose diagonal adaptive sizes refer to; scale: full-size pixels
    // per render pixel.
    static StoneWallSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    // The same, from one render's context.
    template <class T> static StoneWallSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    // The cell size asked of the cell pattern, full-size pixels: three stones' widths.
    double requestedCellSize() const { return static_cast<double>(3.0f * stoneSize); }
    // The mortar's share of a cell.
    double mortarWidth() const { return mortarThickness / 100.0 * 0.35000000000000003 + 0.05; }
    // Amplitude of the mortar's speckle; never 0.
    double speckle() const { return roughness / 100.0 * 0.0784313725490196 + 0.0392156862745098; }
    // Amplitude of the stones' grain.
    double grainAmplitude() const { return grain / 510.0; }
    double boost() const { return lightBoost * 0.5 * 0.01; }
};

} // namespace lustrane
