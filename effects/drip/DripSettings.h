#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <QString>

namespace lustrane {

// What one Drip render reads of its parameters, read once on the driving thread.
struct DripSettings {
    // Render pixels.
    float melt = 0.0f;
    float ripple = 0.0f;
    float length = 0.0f;
    float width = 1.0f;
    // Full-size pixels, for the noise fields, which divide by the scale themselves.
    float rippleFull = 1.0f;
    float widthFull = 1.0f;

    int density = 0;
    int taper = 0;
    int dribble = 0;
    int seed = 0;
    int pooling = 0;
    int shadowStrength = 0;
    int coverage = 0;
    QString lighting;
    VTColor shadowColor;

    bool melting() const { return melt > 0.0f; }
    bool dripping() const { return length > 0.0f; }
    // How far below the shape the melt and the drips reach.
    int bottomMargin() const;

    // How the melt gathers the shape towards its bottom (1: a linear stretch).
    static double meltGamma(int pooling) { return 1.0 - 0.006 * pooling; }
    // The chance that a run shorter than a slot gets a drip.
    static double dripChance(int density);
    // Drips on a run of n columns at least one slot long.
    static int dripsOnRun(int n, double slot, double chance);

    // The render's settings (the defaults without parameters).
    template <class T> static DripSettings read(const RenderContext<T>& context) {
        return context.parameters ? read(*context.parameters, context.wholeImageBounds, context.inverseScale)
                                  : DripSettings();
    }
    static DripSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
};

} // namespace lustrane
