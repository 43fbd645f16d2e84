#pragma once

#include "image/Pixel.h"

#include <QString>

namespace lustrane {

// The record behind a "Lighting" text: "135.000000 45.000000 80.000000 50.000000 RGB: 255 255 255 ".
// direction and inclination are degrees (counter-clockwise from +x with y down; 90 is
// overhead); brightness and highlightSize are percentages; color holds unscaled 0..255 RGB.
struct LightingValue {
    double brightness = 0.0;
    double highlightSize = 0.0;
    double direction = 0.0;
    double inclination = 0.0;
    Pixel<double> color{PixelFormat::rgb()};

    LightingValue() = default;
    // Defaults, then the text read (which writes every field).
    explicit LightingValue(const QString& text);

    // brightness 80, size 50, direction 135, inclination 45, white.
    void setDefaults();
    // The text of a white light with these settings: an effect's default "Lighting".
    static QString whiteLightText(double direction, double inclination, double brightness, double highlightSize);
    QString toString() const;
    // Unreadable numbers read as 0; a missing or unknown colour part gives light grey.
    void fromString(const QString& text);
    double setBrightness(double value);
    double setHighlightSize(double value);
    void setColor(const Pixel<double>& value);
};

// The same record over floats, the input of the float light source.
struct LightingValueFloat {
    float brightness = 0.0f;
    float highlightSize = 0.0f;
    float direction = 0.0f;
    float inclination = 0.0f;
    Pixel<float> color{PixelFormat::rgb()};
};

// brightness and size clamped to 0..100, every number and sample converted to float.
LightingValueFloat makeLighting(const LightingValue& value);

} // namespace lustrane
