#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"

#include <cstdint>

namespace lustrane {

// What one Ripples render reads of its parameters, inside the ranges of the
// filter's table. Read once per render, then shared by its tasks.
struct RipplesSettings {
    std::int32_t generator = 0; // a generator code; an unknown one reads as no ripples
    int raindrops = 0;          // 0 … 100
    double H = 1.0;             // ripple wavelength, render pixels
    double L = 1.0;             // ripple wavelength, full-size pixels
    double I = 0.6;             // ripple amplitude
    double J = 0.0;             // random-wave amplitude
    double waveWavelength = 1.5;
    int waveAmplitude = 0;
    double time = 0.0;
    int N = 1; // full-size pixels per render pixel, rounded
    double g = 0.0;
    double refraction = 0.0; // 0 … 1
    bool drawOutside = false;
    std::int32_t seed = 0;
    LightingValue lighting;
    ReflectionMapValue map;

    // sizeBasis: the whole picture's rectangle; scale: full-size pixels per render pixel.
    static RipplesSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    template <class T> static RipplesSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    double maxHeight() const { return I + J; }
    // Whether the water may cover the whole part, not only the selection's rectangle.
    bool coversEverything() const;
};

} // namespace lustrane
