#pragma once

#include "effects/marble/LayerBands.h"
#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/fields/FBMField.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// What one Marble render reads of its parameters, with the fields and bands that
// follow from them; built once and shared read-only by every task of the render.
struct MarbleSettings {
    std::int32_t style = 0;
    VTColor bedrock, vein;
    double featureSize = 1.0; // full-size pixels
    std::int32_t seed = 0;
    int roughness = 0;
    int coverage = 0;
    int thickness = 0;
    int grain = 0;
    bool seamless = false;
    Rect imageBounds;
    Rect scaledImageBounds;
    double inverseScale = 1.0;

    // Veiny.
    double veinExponent = 1.0;
    std::shared_ptr<const FBMField<double>> veinField;
    std::shared_ptr<const NoiseField<double>> coverageField;
    // Layered.
    double rotation = 0.0; // degrees
    double displacement = 0.0;
    std::shared_ptr<const FBMField<double>> displacementField;
    std::shared_ptr<const LayerBands> bands;
    // Grain; null without grain.
    std::shared_ptr<const FBMField<double>> grainField;

    struct Bounds {
        Rect image, whole, scaledImage;
    };
    static MarbleSettings read(const ParameterMap& parameters, const Bounds& bounds, double inverseScale);
    template <class T> static MarbleSettings read(const RenderContext<T>& context) {
        return read(*context.parameters,
                    {context.imageBounds, context.wholeImageBounds, context.scaledImageBounds},
                    context.inverseScale);
    }
};

// The rotation Seamless tile uses: the nearest multiple of 90 degrees.
double seamlessRotation(int degrees);

} // namespace lustrane
