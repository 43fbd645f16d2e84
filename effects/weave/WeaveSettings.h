#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/values/LayerFillValue.h"

#include <cstdint>

namespace lustrane {

// How a seamless weave fits a whole number of repeats across the selection.
struct WeaveFit {
    double repeat = 0.0; // full-size pixels of one repeat of the pattern before fitting
    double angle = 0.0;  // degrees, a multiple of 45 when seamless
    std::int32_t nx = 1, ny = 1;
    double w = 0.0, g = 0.0, aspect = 1.0;
};

// Ribbon width w0 and gap gapPx (whole full-size pixels) fitted to a W × H selection; without
// seamless the pattern keeps them and the angle. An unknown pattern repeats as the plain weave.
WeaveFit fitWeave(double w0, double gapPx, std::int32_t pattern, bool seamless, double angle, std::int32_t W,
                  std::int32_t H);

// What one Weave render reads of its parameters, brought into the ranges of the filter's table.
struct WeaveSettings {
    std::int32_t pattern = 0; // kept as stored: an unknown one weaves flat ribbons
    double ribbonPx = 2.0;    // full-size pixels, at least 2
    double w0 = 3.0, gapPx = 0.0;
    WeaveFit fit;
    double cx = 0.0, cy = 0.0; // centre of rotation, full-size pixels
    std::int32_t W = 0, H = 0; // selection size, full-size pixels
    bool seamless = false;
    std::int32_t seed = 0;
    int shadowStrength = 0;
    int distortion = 0;
    int roughness = 0;

    LayerFillValue ribbonFill; // first colour horizontal, second vertical ribbons
    bool fromOriginal = false;
    std::int32_t gapMode = 0; // 'fiB0' … 'fiB2'; an unknown mode shows the original
    VTColor gapColor;

    float smearLength = 0.0f; // render pixels
    double detail = 0.0;
    bool smearTexture = false;
    bool smearOriginal = false;
    std::int32_t steps = 1;
    double scale = 1.0; // full-size pixels per render pixel

    bool smears() const { return smearTexture || smearOriginal; }

    // sizeBasis: the rectangle whose diagonal adaptive sizes refer to; selection: the selection's
    // bounds at full size.
    static WeaveSettings read(const ParameterMap& parameters, const Rect& sizeBasis, const Rect& selection,
                              double scale);
    template <class T> static WeaveSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.maskRect, context.inverseScale);
    }
};

} // namespace lustrane
