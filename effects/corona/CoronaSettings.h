#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// The corona's blur in pixels: Blur % × 0.005 of the bounds' diagonal, divided by scale.
double coronaBlurPixels(const ParameterMap& parameters, const Rect& bounds, float scale);

// What one Corona render reads of its parameters and preferences, read once
// on the driving thread.
struct CoronaSettings {
    bool turbulent = false;
    bool radiate = false;
    // Mask selection, after the automatic new-layer rule.
    bool maskSelection = true;
    bool offsetCenter = false;
    // Flare width at full size; the noise fields divide by the scale themselves.
    double flareWidth = 1.0;
    double opacityFactor = 1.0;
    // Render pixels.
    double radius = 0.0;
    double blur = 0.0;
    int reach = 0;
    double horizontalOffset = 0.0;
    double verticalOffset = 0.0;
    int blurPercent = 0;
    int stretch = 0;
    int waver = 0;
    int seed = 0;
    QString gradient;

    // The render's settings (the defaults without parameters).
    template <class T> static CoronaSettings read(const RenderContext<T>& context) {
        if (!context.parameters)
            return CoronaSettings();
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale, context.nonFinal,
                    context.laminor, newLayerPreference());
    }
    // newLayerPreference: "Output On New Layer" of the host's filter dialog.
    static CoronaSettings read(const ParameterMap& parameters, const Rect& wholeImageBounds, double scale,
                               bool preview, bool laminor, int newLayerPreference);
    // The preference as the host stores it, 1 when it is not there.
    static int newLayerPreference();
};

} // namespace lustrane
