#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "render/RenderContext.h"

#include <cstdint>

namespace lustrane {

// What one Extrude render reads of its parameters, brought into the ranges of
// the filter's table, and the rectangles that follow from the shape's bounds.
// Read once per render; the tiles and tasks share it.
struct ExtrudeSettings {
    Rect shape;              // the shape's bounds in render pixels
    double taper = 0.0;      // 0 … 1: how much smaller the back face is
    double sigma = 0.0;      // smoothing length in render pixels
    bool smooth = false;     // whether the side faces are smoothed at all
    double rampWidth = 10.0; // the bevel of the height field, in render pixels
    Vector2<double> offset;  // the back face's move in render pixels
    Rect backFace;           // the back face's bounds, for the work area
    std::int32_t fillMode = 0;
    VTColor sideColor;
    double lightDirection = 0.0;
    double highlightBrightness = 0.0; // 0 … 100
    VTColor highlightColor;
    double shadowing = 0.0; // 0 … 200

    // shape: the shape's bounds at the render's scale; sizeBasis: the rectangle
    // whose diagonal adaptive sizes refer to; scale: full-size pixels per render pixel.
    static ExtrudeSettings read(const ParameterMap& parameters, const Rect& shape, const Rect& sizeBasis,
                                double scale);
    template <class T> static ExtrudeSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.scaledMaskRect, context.wholeImageBounds,
                    context.inverseScale);
    }

    // Every pixel a render can change for a shape's bounds.
    static Rect outputRect(const ParameterMap& parameters, const Rect& shape, const Rect& sizeBasis,
                           double scale);

    // 3σ rounded up: how far the smoothing reaches.
    std::int32_t smoothingMargin() const;
    // The input a tile needs: the shape, the back face and the smoothing around it.
    Rect inputRect(const Rect& tile) const;
    // The part of the input the shape is sampled from.
    Rect shapeArea(const Rect& inputBounds) const;
    // The area whose side faces can reach the output: the shape and the back
    // face with their smoothing, inside the shape area.
    Rect workArea(const Rect& inputBounds) const;
};

} // namespace lustrane
