#pragma once

#include "filter/values/ScaledValue.h"
#include "image/geometry/Rect.h"

#include <QString>

namespace lustrane {

// Where a shape's shadow falls: the four corners of the shape's rectangle
// moved, in drop-shadow mode by size offsets, in perspective mode by
// fractions of the rectangle's width and height; a bilinear map carries the
// rest. The text form is what the parameter map, presets and the Shadow
// in-preview control hold: seventeen fields joined by "|".
struct ShadowValue {
    // The corners' order: top-left, top-right, bottom-left, bottom-right; x before y.
    ScaledValue cornerOffsets[8];
    double cornerFractions[8];
    // Largest distance in adaptive percent that the in-preview control offers; not in the text.
    float maxDistance = 100.0f;
    bool dropShadow = false;

    ShadowValue();
    explicit ShadowValue(const QString& text);

    QString toString() const;
    // Resets every field but maxDistance, then reads the text; never fails:
    // fewer than 17 fields keep the defaults.
    void fromString(const QString& text);

    // The corners c0..c3 as points (x, y) for the source rectangle, in render
    // pixels; sizeBasis and scale (full-size pixels per render pixel) matter
    // only to drop-shadow offsets.
    void cornerPoints(const Rect& source, const Rect& sizeBasis, double scale, double corners[4][2]) const;
    // The integer bounding box of mapped carried by the bilinear map of source
    // onto the corners. A source of zero width or height has no placement:
    // mapped comes back as it is; so does a placement that is not finite.
    Rect mapRectBounds(const Rect& source, const Rect& sizeBasis, const Rect& mapped, double scale) const;
};

} // namespace lustrane
