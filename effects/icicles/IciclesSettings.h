#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <QString>

namespace lustrane {

// What one Icicles render reads of its parameters, read once per render.
struct IciclesSettings {
    // Render pixels: W, L and H.
    double width = 0.0;
    double length = 0.0;
    double iceHeight = 0.0;
    // Full-size pixels, for the noise fields, which divide by the scale themselves.
    double widthFull = 0.0;

    int density = 0;
    int pointedness = 0;
    int regularity = 0;
    bool entireSelection = false;
    VTColor iceColor;
    int opacity = 0;
    int refraction = 0;
    int seed = 0;
    QString lighting;
    int shadowStrength = 0;
    VTColor shadowColor;

    // Icicles need a width of a full-size pixel at least; below it the count
    // and the noise cells would divide by (next to) nothing.
    bool hasIcicles() const { return widthFull >= 1.0 && width > 0.0 && length > 5.0; }
    bool hasNoise() const { return widthFull >= 1.0; }

    // p: the chance of an icicle on a short run.
    double probability() const;
    // q: sameness of lengths, widths, spacing and outline.
    double sameness() const { return regularity * 0.01; }
    double tipFactor() const { return 0.5 - 0.005 * pointedness; }
    // Amplitudes of the two outline wobbles.
    double jitterA() const { return 0.3 * (1.5 - regularity / 200.0) * 0.13 * width / 3.5; }
    double jitterB() const { return (1.5 - regularity / 200.0) * 0.1 * width / 3.5; }
    // σ of the refraction copy's blur.
    double blurSigma() const { return 1.0 + 0.02 * refraction; }
    // How far the refraction copy reaches beyond the working rectangle.
    int blurMargin() const;

    static IciclesSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    template <class T> static IciclesSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }
};

// The margin of the working rectangle around a strip.
constexpr int kIciclesWorkMargin = 30;

} // namespace lustrane
