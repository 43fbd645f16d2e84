/*
 * Converts the bolt's two end points between their stored text and pixel positions. fromString
 * splits the text into four scaled values and toString joins them in the same order; startPixels
 * and endPixels then place them inside the bounds through one shared helper.
 */
#include "effects/lightning/LightningPointsValue.h"

#include "render/ParameterScaleFactor.h"

#include <QStringList>

namespace lustrane {

namespace {

// Must equal LightningFilter::kPoints, as the scale factor is looked up by it.
constexpr std::int32_t kPointsKey = fourCC("LIip");

// The mode of x decides for both coordinates; y's own mode is ignored.
DoublePoint toPixels(const ScaledValue& x, const ScaledValue& y, const Rect& bounds, double divisor) {
    DoublePoint p;
    if (x.mode == ScaledValue::kAdaptive) {
        const float factor = parameterScaleFactor(kPointsKey);
        p.x = percentOfLengthToPixels(float(bounds.width()), float(divisor), factor, x.value);
        p.y = percentOfLengthToPixels(float(bounds.height()), float(divisor), factor, y.value);
    } else {
        p.x = x.value / divisor;
        p.y = y.value / divisor;
    }
    // The offset is added after the division, so the bounds' corner is not scaled: a fixed 50 with
    // divisor 2 and left 10 gives 35.
    p.x += bounds.left;
    p.y += bounds.top;
    return p;
}

} // namespace

Rect selectionOrImageBounds(const Rect& maskRect, const Rect& imageBounds) {
    return maskRect.isEmpty() ? imageBounds : maskRect;
}

QString LightningPointsValue::toString() const {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(startX.toString(), startY.toString(), endX.toString(), endY.toString());
}

void LightningPointsValue::fromString(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    // Empty text splits into one part and so lands here too. Parts beyond the fourth are ignored.
    if (parts.size() < 4) {
        startX = startY = ScaledValue(ScaledValue::kAdaptive, 0.0);
        endX = endY = ScaledValue(ScaledValue::kAdaptive, 100.0);
        return;
    }
    startX = parseScaledValue(parts[0]);
    startY = parseScaledValue(parts[1]);
    endX = parseScaledValue(parts[2]);
    endY = parseScaledValue(parts[3]);
}

DoublePoint LightningPointsValue::startPixels(const Rect& bounds) const {
    return toPixels(startX, startY, bounds, 1.0);
}

DoublePoint LightningPointsValue::endPixels(const Rect& bounds, double divisor) const {
    return toPixels(endX, endY, bounds, divisor);
}

// Differs from both the members' initial 50 % and the 0 % to 100 % fallback for short text.
LightningPointsValue LightningPointsValue::defaults() {
    LightningPointsValue v;
    v.startX = v.startY = ScaledValue(ScaledValue::kAdaptive, 10.0);
    v.endX = v.endY = ScaledValue(ScaledValue::kAdaptive, 90.0);
    return v;
}

} // namespace lustrane
