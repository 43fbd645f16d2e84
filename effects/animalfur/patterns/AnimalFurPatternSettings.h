#pragma once

#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "filter/values/VTColorText.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// A size parameter in rendered pixels, in single precision: an adaptive percentage is of
// factor times the diagonal of bounds, a fixed size is full-resolution pixels.
double animalFurSizePixels(const QString& text, const Rect& bounds, double scale, float factor);

// What every coat pattern reads of the parameters, with missing or unreadable values as 0 or false.
struct AnimalFurPatternSettings {
    double spacing = 0.0; // "Pattern Spacing" in full-resolution pixels
    int size = 0;         // "Spot Size", percent of the spacing
    int variation = 0;    // "Pattern Variation", percent
    int seed = 0;
    bool tile = false;

    // The reader's size basis is the rectangle whose diagonal adaptive sizes refer to; its scale
    // is not used.
    static AnimalFurPatternSettings read(const EffectParameterReader& reader);
    static AnimalFurPatternSettings read(const ParameterMap& parameters, const Rect& sizeBasis) {
        return read(EffectParameterReader(parameters, sizeBasis, 1.0));
    }
};

// color in the colour model and colour channels of format, without alpha.
template <class T> Pixel<T> animalFurPatternColor(const VTColor& color, const PixelFormat& format) {
    Pixel<T> pixel(PixelFormat::make(format.mode, format.colourChannels, false));
    pixel.fill(T(0));
    color.fillPixel(pixel);
    return pixel;
}

// The colour under key (a colour text; unreadable: light grey) in the colour model and
// colour channels of format, without alpha.
template <class T>
Pixel<T> animalFurPatternColor(const ParameterMap& parameters, std::int32_t key, const PixelFormat& format) {
    VTColor color;
    colorFromString(color, parameterText(parameters, key));
    return animalFurPatternColor<T>(color, format);
}

} // namespace lustrane
