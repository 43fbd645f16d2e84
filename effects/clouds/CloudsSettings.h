#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/fields/FBMField.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// What one Clouds render reads of its parameters, and the numbers and the
// noise field that follow from them; shared by every task of the render.
struct CloudsSettings {
    Rect bounds; // the selection's bounds at the render scale
    double E = 1.0;
    double F = 0.0;
    double hazeK = 0.0;
    double gradK = 0.0;
    double p = 100.0; // puff size in full-size pixels
    bool projection = false;
    double Q = 0.0;
    double P = 1.0;
    double A0 = 0.0;
    int haze = 0;
    int gradient = 0;
    std::int32_t mode = 0;
    bool perspective = false;
    bool sky = false;
    VTColor base, edge, zenith, horizon;
    // An FBMField, or for Puffy a TurbulenceField; null when the bounds are empty.
    std::shared_ptr<const FBMField<double>> field;

    static CloudsSettings read(const ParameterMap& parameters, const Rect& selectionBounds,
                               double inverseScale);
    template <class T> static CloudsSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.scaledMaskRect, context.inverseScale);
    }
};

} // namespace lustrane
