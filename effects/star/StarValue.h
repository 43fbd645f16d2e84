#pragma once

#include "filter/values/ScaledValue.h"
#include "image/geometry/Rect.h"

#include <QString>

namespace lustrane {

// Where the star sits, how it is turned and how large it is: the "Star In-Preview" value, shared
// by the filter, the render and the in-preview control. Text form: direction|distance|orientation|radius.
struct StarValue {
    double centerDirection = 0.0; // degrees, counterclockwise on screen from +x
    ScaledValue centerDistance{ScaledValue::kAdaptive, 0.0};
    ScaledValue radius{ScaledValue::kAdaptive, 20.0};
    double orientation = 18.0; // degrees, counterclockwise on screen

    StarValue() = default;
    explicit StarValue(const QString& text) { fromString(text); }

    // Defaults first; with four or more '|' fields, the first four are read (nothing clamped).
    void fromString(const QString& text);
    QString toString() const;
    // Every field into its range; an unknown unit becomes adaptive.
    void clamp();

    // The lengths in output pixels: adaptive values are percent of sizeBasis's diagonal.
    double distanceInPixels(const Rect& sizeBasis, double scale) const;
    double radiusInPixels(const Rect& sizeBasis, double scale) const;
};

} // namespace lustrane
