/*
 * Converts reflection-map settings to text and back. An effect's default goes through the same
 * formatter as an edited value, so one parser reads both, and malformed text yields zeros rather
 * than an error.
 */
#include "renderkit/reflection/ReflectionMapValue.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <QStringList>

namespace lustrane {

namespace {
const QString kSeparator = QStringLiteral("*^*");
} // namespace

ReflectionMapValue::ReflectionMapValue(const QString& text) {
    if (!text.isEmpty())
        parseReflectionMapValue(text, *this);
}

QString formatReflectionMapValue(const ReflectionMapValue& value) {
    // Six significant digits are kept, so 0.1234567 returns as 0.123457 and sameMap can differ
    // after a round trip. A typical text is 1*^*1*^*50*^*10*^*Sky.png.
    return QString::number(value.mode) + kSeparator + (value.factory ? QLatin1Char('1') : QLatin1Char('0')) +
           kSeparator + QString::number(value.strength, 'g', 6) + kSeparator +
           QString::number(value.blur, 'g', 6) + kSeparator + value.fileName;
}

void parseReflectionMapValue(const QString& text, ReflectionMapValue& value) {
    // Empty parts must be kept: dropping an empty strength would shift blur and the file name one
    // field forward.
    const QStringList fields = text.split(kSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (fields.size() < 5) {
        value.mode = ReflectionMapValue::kModeNone;
        value.factory = false;
        value.strength = 0.0;
        value.blur = 0.0;
        value.fileName.clear();
        value.displayName.clear();
        return;
    }
    bool ok = false;
    const int mode = fields[0].toInt(&ok, 10);
    value.mode = ok ? mode : 0;
    const int factory = fields[1].toInt(&ok, 10);
    value.factory = ok && factory != 0;
    const double strength = fields[2].toDouble(&ok);
    value.strength = ok ? strength : 0.0;
    const double blur = fields[3].toDouble(&ok);
    value.blur = ok ? blur : 0.0;
    value.fileName = fields[4];
}

ReflectionMapValue parseReflectionMapValue(const QString& text) {
    ReflectionMapValue value;
    parseReflectionMapValue(text, value);
    return value;
}

QString reflectionMapDisplayName(const QString& fileName) {
    // "Sky.v2.png" gives "Sky.v2"; ".png" has its dot at 0 and a name without a dot gives -1, so
    // both stay whole.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? fileName.left(dot) : fileName;
}

QString factoryReflectionMapText(int mode, double strength, double blur, const QString& fileName) {
    ReflectionMapValue value;
    value.mode = mode;
    value.factory = true;
    value.strength = strength;
    value.blur = blur;
    value.fileName = fileName;
    value.displayName = reflectionMapDisplayName(fileName);
    return formatReflectionMapValue(value);
}

void registerReflectionMapBlurScale() {
    ParameterLimits limits;
    limits.scaleFactor = kReflectionMapBlurSizeFactor;
    registerParameter(kReflectionMapBlurKey, 0, QVariant(), QString(), codes::ReflectionMapOwner, false,
                      limits);
}

} // namespace lustrane
