#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <cstdint>

namespace lustrane {

// What one Brick Wall render reads of its parameters, brought into the
// ranges of the filter's parameter table, so that no preset or host value
// reaches a division or an empty field. Read once per render, then shared
// by its tasks.
struct BrickWallSettings {
    std::int32_t seed = 0;
    std::int32_t pattern = 0; // the bond's code, passed to the brick field as it stands
    int detail = 0;           // 0 … 100
    int variation = 0;        // 0 … 100
    int roughness = 0;        // 0 … 100
    int depth = 0;            // 0 … 100
    int thickness = 0;        // 0 … 100
    int highlight = 0;        // 0 … 100
    bool flat = false;
    bool seamless = false;
    double aspect = 1.0; // brick length / brick height, 0.1 … 100
    VTColor brickColor;
    VTColor mortarColor;
    float brickHeight = 2.0f; // full-size pixels, at least 2: the brick field divides by the scale itself
    double offsetX = 0.0;     // render pixels
    double offsetY = 0.0;     // render pixels

    // sizeBasis: the rectangle whose diagonal adaptive sizes refer to; scale:
    // full-size pixels per render pixel.
    static BrickWallSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    template <class T> static BrickWallSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    // Half the joint's width, in brick heights.
    double jointHalfWidth() const { return thickness / 800.0; }
    // The joint's depth for a course of H render pixels.
    double mortarDepth(double H) const;
    // How the joint's floor curves: 0 for a flat one.
    double jointCurvature() const { return flat ? 0.0 : 0.75; }
    // The corners' rounding radius, in brick heights.
    double cornerRadius() const { return roughness / 100.0 * 0.14 + 0.05; }
};

// The wall's relief in render pixels: what the brick field's course height H
// makes of the settings.
struct BrickWallProfile {
    double H = 1.0;         // course height
    double B = 0.0;         // joint half-width, in brick heights
    double depth = 0.0;     // the joint's depth in pixels
    double maxHeight = 0.0; // the highest relief
    double curvature = 0.0; // of the joint's floor, 0 when flat
    double R = 0.0;         // corner rounding radius, in brick heights

    // courseHeight: the brick field's brick height in render pixels.
    BrickWallProfile(const BrickWallSettings& s, double courseHeight);
};

} // namespace lustrane
