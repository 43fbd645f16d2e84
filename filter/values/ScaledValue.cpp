/*
 * Converts sizes given as a percentage of a rectangle's diagonal, or as fixed pixels, into pixels
 * at a render scale and back, and reads and writes such a size as text. The conversions to pixels
 * divide by scale, which must not be zero.
 */
#include "filter/values/ScaledValue.h"

#include <QStringList>

#include <cmath>

namespace lustrane {

QString ScaledValue::toString() const {
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', 6)).arg(mode);
}

ScaledValue parseScaledValue(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    // Exactly one space may separate the parts; a doubled space yields three parts and the default
    // value.
    if (parts.size() != 2)
        return ScaledValue();
    bool ok = false;
    double value = parts[0].trimmed().toDouble(&ok);
    if (!ok)
        value = 0.0;
    const int code = parts[1].trimmed().toInt(&ok, 10);
    // An unknown mode code falls back to adaptive, but the number is kept.
    const std::int32_t mode = ok && (code == ScaledValue::kAdaptive || code == ScaledValue::kFixed)
                                  ? code
                                  : ScaledValue::kAdaptive;
    return ScaledValue(mode, value);
}

namespace {
float diagonal(const Rect& r) {
    const float w = static_cast<float>(r.right - r.left);
    const float h = static_cast<float>(r.bottom - r.top);
    return std::sqrt(w * w + h * h);
}
} // namespace

// With 300 by 400 bounds the diagonal is 500, so an adaptive 10 at factor 1 and scale 2 gives 25
// pixels. A fixed 10 gives 5 and ignores bounds and factor.
float scaledValueToPixels(const Rect& bounds, float scale, float factor, const ScaledValue& value) {
    if (value.mode == ScaledValue::kAdaptive)
        return static_cast<float>(value.value) * 0.01f * factor * diagonal(bounds) / scale;
    return static_cast<float>(value.value / static_cast<double>(scale));
}

float percentToPixels(const Rect& bounds, float scale, float factor, double percent) {
    return static_cast<float>(percent) * 0.01f * factor * diagonal(bounds) / scale;
}

float pixelsToPercent(const Rect& bounds, float scale, float factor, double pixels) {
    // Empty bounds may have no diagonal to divide by.
    if (bounds.isEmpty())
        return 50.0f;
    const double numerator = pixels * static_cast<double>(scale);
    const double denominator = static_cast<double>(factor * diagonal(bounds) * 0.01f);
    return static_cast<float>(numerator / denominator);
}

float percentOfLengthToPixels(float length, float scale, float factor, double percent) {
    return static_cast<float>(percent) * 0.01f * factor * length / scale;
}

} // namespace lustrane
