#pragma once

#include "render/RenderContext.h"

#include <QString>

namespace lustrane {

// What one Fire render reads of its parameters, read once on the driving
// thread, and the lengths and factors that follow from them.
struct FireSettings {
    int direction = 94;
    int seed = 1;
    int flameWidth = 0;
    int turbulence = 0;
    int soften = 0;    // s, 0 … 50
    int expansion = 0; // E, -10 … 100
    bool startFromBottom = false;
    bool maskSelection = true;
    bool naturalColors = true;
    QString gradient;

    double lengthFull = 0.0; // column length at full size
    double length = 0.0;     // column length in render pixels
    double side = 0.0;       // how far the column widens on each side
    double waverAmplitude = 0.0;
    double flameCell = 0.0;
    double waverCell = 0.0;
    double intensityFactor = 0.0;
    float intensityBias = 0.0f;
    double softFactor = 0.0;
    double baseFraction = 0.0;
    double growFraction = 0.0;
    double taperGain = 0.0;

    template <class T> static FireSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }
    static FireSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
};

} // namespace lustrane
