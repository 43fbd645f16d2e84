/*
 * Converts a size parameter to and from its text form of two fields.
 */
#include "filter/ScaledValue.h"

#include <QStringList>

namespace lustrane {

QString ScaledValue::toString() const {
    // Six digits round the value: 12.3456789 is written as 12.3457.
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', 6)).arg(mode);
}

ScaledValue parseScaledValue(const QString& text) {
    // Empty fields are kept, so a doubled blank makes three parts and gives the default value.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return ScaledValue();
    bool ok = false;
    double value = parts[0].trimmed().toDouble(&ok);
    if (!ok)
        value = 0.0;
    const int code = parts[1].trimmed().toInt(&ok, 10);
    // The number survives an unknown mode: "25 1" reads as 25 with kAdaptive.
    const std::int32_t mode = ok && (code == ScaledValue::kAdaptive || code == ScaledValue::kFixed)
                                  ? code
                                  : ScaledValue::kAdaptive;
    return ScaledValue(mode, value);
}

} // namespace lustrane
