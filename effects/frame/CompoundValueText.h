#pragma once

#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"

#include <QString>

namespace lustrane {

// Text forms of the compound parameter values that live in parameter maps,
// undo steps and presets as text. Reading never fails: malformed text falls
// back field by field.

// "270|1 1179869540": direction in 'g' notation, '|', the distance as a scaled value.
QString distanceDirectionToString(const DistanceDirectionValue& value);
// Fewer than two '|' fields keep direction 0, distance 1 'FSad'; later fields are ignored.
DistanceDirectionValue distanceDirectionFromString(const QString& text);

// The offset in render pixels of a value for the bounds that adaptive sizes
// refer to and the render's scale (full-size pixels per render pixel); y grows
// downward, so 90 degrees points up.
Vector2<double> distanceDirectionOffset(const DistanceDirectionValue& value, const Rect& sizeBasis,
                                        double scale);

// "60|20 1179869540|0.5|0": the direction truncated toward zero, the length as a
// scaled value, the bend position and the bend offset in 'g' notation.
QString motionTrailToString(const MotionTrailValue& value);
// From the record defaults: fewer than four '|' fields keep all four; a field
// that is no number reads as 0, and one that is not finite as its default.
MotionTrailValue motionTrailFromString(const QString& text);

// Where a trail starts (the centre of shape), bends and ends, in render pixels of
// an image whose adaptive lengths refer to sizeBasis's diagonal, scale being
// full-size pixels per render pixel. The in-preview control draws its handles here.
struct MotionTrailPoints {
    float length = 0.0f;
    Vector2<float> start;
    Vector2<float> bend;
    Vector2<float> end;
};
MotionTrailPoints motionTrailPoints(const MotionTrailValue& value, const Rect& sizeBasis, const Rect& shape,
                                    double scale);

// "<mode>|<colour>" or, with the second colour used, "<mode>|<colour>|<colour>".
QString layerFillToString(const LayerFillValue& value);
// The mode always one of 'fiB0' … 'fiB2', both colours clamped to their spaces;
// the second colour is read only when secondColorUsed (which the value keeps).
LayerFillValue layerFillFromString(const QString& text, bool secondColorUsed);

} // namespace lustrane
