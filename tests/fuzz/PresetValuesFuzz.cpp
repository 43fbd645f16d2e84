#include "effects/frame/CompoundValueText.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace lustrane;

// The compound parameter values of a preset are text: any text is a value or
// an empty one, and what a value writes reads again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    ColorGradientRecord gradient;
    gradient.fromString(text);
    ColorGradientRecord again;
    again.fromString(gradient.toString());
    gradient.parseColorStops(text);
    gradient.parseOpacityStops(text);

    BevelCurveRecord curve;
    curve.fromString(text);
    VTColor colour;
    colorFromString(colour, text);
    parseScaledValue(text);
    distanceDirectionFromString(text);
    motionTrailFromString(text);
    layerFillFromString(text, true);
    layerFillFromString(text, false);
    return 0;
}
