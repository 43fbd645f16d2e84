#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "render/RenderContext.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// What one Backlight render reads of its parameters, brought into the
// panel's ranges, and the rectangles and strengths that follow for the
// shape's rectangle. The filter's output rectangle and the render use the
// same numbers, so the render never draws outside the rectangle it asked for.
struct BacklightSettings {
    Rect shape;              // the shape's rectangle in render pixels
    float step = 1.5f;       // base step in render pixels
    double blur = 0.0;       // Gaussian sigma in render pixels; 0.1 or less means none
    double expand = 0.0;     // Expand / 100
    Vector2<double> offset;  // the last slice's move in render pixels
    IntPoint wholeOffset;    // the same in whole pixels
    Rect lightRect;          // the light image's area: the shape and its blur
    Rect lastSlice;          // the shape expanded and moved
    Rect reach;              // every pixel the light can change
    double spread = 0.0;     // largest move of an edge of the last slice, in pixels
    double sliceCount = 2.0; // slices, fractional in continuous mode
    bool continuous = false; // Slices 100: as many slices as make the rays continuous
    bool outline = true;
    double strength = 0.0; // 0 … 2
    int opacity16 = 0;     // 0 … 32768
    int streaks = 0;       // 0 … 100
    int seed = 0;
    double streakSize = 1.0; // noise cell in full-size pixels
    QString gradient;

    // shape: the rectangle the render starts from; sizeBasis: the rectangle
    // whose diagonal adaptive sizes refer to; scale: full-size pixels per
    // render pixel.
    static BacklightSettings read(const ParameterMap& parameters, const Rect& shape, const Rect& sizeBasis,
                                  double scale);
    template <class T> static BacklightSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.scaledMaskRect, context.wholeImageBounds,
                    context.inverseScale);
    }
};

} // namespace lustrane
