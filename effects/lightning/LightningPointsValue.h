#pragma once

#include "filter/values/ScaledValue.h"
#include "image/geometry/Rect.h"

#include <QString>

namespace lustrane {

// The rectangle the bolt's points are measured in: the selection's (full
// size), or the whole image's when there is no selection. The render and the
// in-preview control that drags the points both measure through it.
Rect selectionOrImageBounds(const Rect& maskRect, const Rect& imageBounds);

// Lightning's "Start/End Points": the main arc's two ends, each coordinate a
// percentage of the bounds' width or height (adaptive) or pixels (fixed),
// measured from the bounds' top-left corner. A point takes its x
// coordinate's mode for both coordinates.
struct LightningPointsValue {
    ScaledValue startX{ScaledValue::kAdaptive, 50.0};
    ScaledValue startY{ScaledValue::kAdaptive, 50.0};
    ScaledValue endX{ScaledValue::kAdaptive, 50.0};
    ScaledValue endY{ScaledValue::kAdaptive, 50.0};

    // "x|y|x|y", each "value mode" with six significant digits.
    QString toString() const;
    // Never fails: fewer than four parts give the bounds' diagonal, 0 % to 100 %.
    void fromString(const QString& text);

    // In full-size pixels within bounds (selectionOrImageBounds); fixed values are divided by divisor.
    DoublePoint startPixels(const Rect& bounds) const;
    DoublePoint endPixels(const Rect& bounds, double divisor = 1.0) const;

    // The registered default: 10 % and 10 % to 90 % and 90 %.
    static LightningPointsValue defaults();
};

} // namespace lustrane
