/*
 * Reads, writes, limits and measures the star's placement. Parsing takes the numbers as they come,
 * so a caller that needs bounded ones calls clamp() before asking for lengths. Both length methods
 * share one conversion, which depends on the value's unit.
 */
#include "effects/star/StarValue.h"

#include <QStringList>

#include <algorithm>

namespace lustrane {

namespace {

// Not-a-number reads as low.
double limited(double v, double low, double high) {
    // Testing v > low first is what catches not-a-number, since that comparison is then false.
    return v > low ? std::min(v, high) : low;
}

// Each unit has limits of its own: a radius of 150 becomes 100 as a percentage but stays 150 as
// pixels.
void clampScaled(ScaledValue& v, double adaptiveLow, double adaptiveHigh, double fixedLow, double fixedHigh,
                 double fallback) {
    if (v.mode == ScaledValue::kAdaptive)
        v.value = limited(v.value, adaptiveLow, adaptiveHigh);
    else if (v.mode == ScaledValue::kFixed)
        v.value = limited(v.value, fixedLow, fixedHigh);
    else
        v = ScaledValue(ScaledValue::kAdaptive, fallback);
}

double pixels(const ScaledValue& v, const Rect& sizeBasis, double scale) {
    if (v.mode == ScaledValue::kAdaptive)
        return percentToPixels(sizeBasis, static_cast<float>(scale), 1.0f, v.value);
    // Fixed values are full-size pixels, so 300 at scale 2 covers 150 output pixels.
    return v.value / scale;
}

} // namespace

void StarValue::fromString(const QString& text) {
    *this = StarValue();
    const QStringList parts = text.split(QLatin1Char('|'));
    // Too few fields leave all the defaults, whereas a direction or orientation that is not a
    // number reads as 0.
    if (parts.size() < 4)
        return;
    centerDirection = parts.at(0).toDouble();
    centerDistance = parseScaledValue(parts.at(1));
    orientation = parts.at(2).toDouble();
    radius = parseScaledValue(parts.at(3));
}

QString StarValue::toString() const {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(centerDirection, 0, 'g')
        .arg(centerDistance.toString())
        .arg(orientation, 0, 'g')
        .arg(radius.toString());
}

void StarValue::clamp() {
    centerDirection = limited(centerDirection, 0.0, 360.0);
    clampScaled(centerDistance, 0.0, 100.0, 0.0, 5000.0, 0.0);
    orientation = limited(orientation, 0.0, 360.0);
    // Unlike the distance, the radius has a lower limit above zero, as the render divides by it.
    clampScaled(radius, 1.0, 100.0, 3.0, 5000.0, 50.0);
}

double StarValue::distanceInPixels(const Rect& sizeBasis, double scale) const {
    return pixels(centerDistance, sizeBasis, scale);
}

double StarValue::radiusInPixels(const Rect& sizeBasis, double scale) const {
    return pixels(radius, sizeBasis, scale);
}

} // namespace lustrane
