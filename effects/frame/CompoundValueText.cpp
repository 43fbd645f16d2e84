/*
 * Converts compound parameter values (distance with direction, motion trail, layer fill) to and
 * from '|'-separated text, and turns the first two into pixel positions. The readers start from a
 * default-constructed value and overwrite it field by field, so short or malformed text still
 * yields a complete value. The geometry functions take an already parsed value and resolve its
 * length first, adaptive from the size basis or fixed divided by scale, before applying the angle.
 * No state is kept between calls.
 */
#include "effects/frame/CompoundValueText.h"

#include "effects/frame/EffectMath.h"
#include "filter/values/VTColorText.h"
#include "image/math/StableMath.h"

#include <QStringList>

#include <cmath>

namespace lustrane {

QString distanceDirectionToString(const DistanceDirectionValue& value) {
    return QStringLiteral("%1|%2").arg(value.direction, 0, 'g', 6).arg(value.distance.toString());
}

DistanceDirectionValue distanceDirectionFromString(const QString& text) {
    DistanceDirectionValue value;
    // Empty parts are kept, so "|1 1179869540" still has two fields: the empty direction fails to
    // parse and becomes 0 while the distance is read.
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() < 2)
        return value;
    bool ok = false;
    const double direction = parts.at(0).toDouble(&ok);
    value.direction = ok ? direction : 0.0;
    value.distance = parseScaledValue(parts.at(1));
    return value;
}

Vector2<double> distanceDirectionOffset(const DistanceDirectionValue& value, const Rect& sizeBasis,
                                        double scale) {
    // 'EXdk' has no size factor of its own (1.0).
    const float length =
        value.distance.mode == ScaledValue::kAdaptive
            ? percentToPixels(sizeBasis, static_cast<float>(scale), 1.0f, value.distance.value)
            : static_cast<float>(value.distance.value / scale);
    // A fixed distance of 12 at scale 2 gives length 6; with direction 90 the offset is then about
    // (0, -6).
    const double theta = kDegreesToRadians * value.direction;
    return Vector2<double>(length * stableCos(theta), -length * stableSin(theta));
}

QString motionTrailToString(const MotionTrailValue& value) {
    // Written as the in-preview control leaves it: whole degrees, cut toward zero.
    const double direction = std::isfinite(value.direction) ? std::trunc(value.direction) : 0.0;
    // Casting to a 64-bit integer is undefined past about 9.2e18, so larger magnitudes are printed
    // as doubles without decimals. The cast also turns the -0.0 that -0.5 truncates to into a
    // plain "0".
    const QString degrees = std::fabs(direction) < 1e18 ? QString::number(static_cast<qlonglong>(direction))
                                                        : QString::number(direction, 'f', 0);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(degrees, value.distance.toString())
        .arg(value.third, 0, 'g', 6)
        .arg(value.fourth, 0, 'g', 6);
}

namespace {

// A number field: 0 when it is none, the default when it is not finite.
double trailField(const QString& field, double fallback) {
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (!ok)
        return 0.0;
    return std::isfinite(v) ? v : fallback;
}

} // namespace

MotionTrailValue motionTrailFromString(const QString& text) {
    MotionTrailValue value;
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() < 4)
        return value;
    const MotionTrailValue defaults;
    value.direction = trailField(parts.at(0), defaults.direction);
    value.distance = parseScaledValue(parts.at(1));
    // The whole distance is replaced, mode included, so the default number is not paired with the
    // stored mode.
    if (!std::isfinite(value.distance.value))
        value.distance = defaults.distance;
    value.third = trailField(parts.at(2), defaults.third);
    value.fourth = trailField(parts.at(3), defaults.fourth);
    return value;
}

MotionTrailPoints motionTrailPoints(const MotionTrailValue& value, const Rect& sizeBasis, const Rect& shape,
                                    double scale) {
    MotionTrailPoints p;
    p.length = value.distance.mode == ScaledValue::kAdaptive
                   ? percentToPixels(sizeBasis, static_cast<float>(scale), 1.0f, value.distance.value)
                   : static_cast<float>(value.distance.value / scale);
    const double theta = value.direction * kDegreesToRadians;
    const double dx = p.length * stableCos(theta), dy = -p.length * stableSin(theta);
    // The side vector: the direction turned a quarter clockwise on screen.
    const double nx = p.length * stableSin(theta), ny = p.length * stableCos(theta);
    // The centre of the covered pixels, right and bottom being exclusive: left 0 and right 100
    // give 49.5.
    const double sx = (shape.right - shape.left - 1) * 0.5 + shape.left;
    const double sy = (shape.bottom - shape.top - 1) * 0.5 + shape.top;
    p.start = Vector2<float>(float(sx), float(sy));
    // The start is read back after rounding to float, so bend and end are offset from exactly the
    // point returned.
    const double sxf = p.start.x, syf = p.start.y;
    // third runs along the trail and fourth to its side, both as fractions of length: 0.5 and 0
    // put the bend halfway between start and end.
    p.bend = Vector2<float>(float(sxf + value.third * dx + value.fourth * nx),
                            float(syf + value.third * dy + value.fourth * ny));
    p.end = Vector2<float>(float(sxf + dx), float(syf + dy));
    return p;
}

QString layerFillToString(const LayerFillValue& value) {
    QString text = QString::number(value.fillMode, 10) + QLatin1Char('|') + colorToString(value.firstColor);
    if (value.hasSecondColor)
        text += QLatin1Char('|') + colorToString(value.secondColor);
    return text;
}

LayerFillValue layerFillFromString(const QString& text, bool secondColorUsed) {
    LayerFillValue value;
    value.fillMode = 0;
    // The flag follows the caller, not the text: when it is set and the third field is missing,
    // secondColor keeps its default and layerFillToString still writes it.
    value.hasSecondColor = secondColorUsed ? 1 : 0;
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() >= 2) {
        bool ok = false;
        const int mode = parts.at(0).toInt(&ok, 10);
        value.fillMode = ok ? mode : 0;
        colorFromString(value.firstColor, parts.at(1));
        if (secondColorUsed && parts.size() >= 3)
            colorFromString(value.secondColor, parts.at(2));
    }
    // Clamping comes after parsing and runs for short text too, so it covers default and stored
    // colours alike.
    clampColorToSpace(value.firstColor);
    clampColorToSpace(value.secondColor);
    // A number that parsed but is none of the three mode constants is replaced here.
    if (value.fillMode != LayerFillValue::kMode0 && value.fillMode != LayerFillValue::kMode1 &&
        value.fillMode != LayerFillValue::kMode2)
        value.fillMode = LayerFillValue::kMode0;
    return value;
}

} // namespace lustrane
