#pragma once

#include "effects/diamondplate/DiamondPlateTread.h"
#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"

#include <memory>

namespace lustrane {

// What one Diamond Plate render reads of its parameters, the pattern and the roughness fields
// that follow; shared by every task of the render.
struct DiamondPlateSettings {
    Rect bounds; // the selection's bounds at the render scale
    double centreX = 0.0;
    double centreY = 0.0;
    double featureSize = 1.0; // full-size pixels, after the seamless fitting
    double theta = 0.0;       // radians
    double stretch = 1.0;     // of y, for a seamless fit
    double barWidth = 1.0;    // full-size pixels
    DiamondPlateTread tread;
    float gain = 1.0f;
    double sigma = 0.0; // smoothing, render pixels
    int roughness = 0;
    double scale = 1.0;
    VTColor metal;
    ReflectionMapValue reflection;
    LightingValue light;
    std::shared_ptr<const FBMField<double>> dents;
    std::shared_ptr<const NoiseField<double>> ripple;

    static DiamondPlateSettings read(const ParameterMap& parameters, const Rect& selectionBounds,
                                     const Rect& fullSelectionBounds, const Rect& wholeImageBounds,
                                     double inverseScale);
    template <class T> static DiamondPlateSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.scaledMaskRect, context.maskRect, context.wholeImageBounds,
                    context.inverseScale);
    }
    // How far past a part the heights reach into it: the smoothing and a bar's width.
    int smoothingReach() const;
    int barReach() const;
};

} // namespace lustrane
