#include "effects/frame/CompoundValueText.h"

#include "effects/frame/EffectMath.h"
#include "filter/VTColorText.h"

#include <QStringList>

#include <cmath>

namespace lustrane {

QString distanceDirectionToString(const DistanceDirectionValue& value) {
    return QStringLiteral("%1|%2").arg(value.direction, 0, 'g', 6).arg(value.distance.toString());
}

DistanceDirectionValue distanceDirectionFromString(const QString& text) {
    DistanceDirectionValue value;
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
    const double theta = kDegreesToRadians * value.direction;
    return Vector2<double>(length * std::cos(theta), -length * std::sin(theta));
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
    clampColorToSpace(value.firstColor);
    clampColorToSpace(value.secondColor);
    if (value.fillMode != LayerFillValue::kMode0 && value.fillMode != LayerFillValue::kMode1 &&
        value.fillMode != LayerFillValue::kMode2)
        value.fillMode = LayerFillValue::kMode0;
    return value;
}

} // namespace lustrane
