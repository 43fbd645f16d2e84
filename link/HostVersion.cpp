#include "link/HostVersion.h"

#include <QFileInfo>

namespace lustrane::link {

QString hostShortName(const QString& executableFileName) {
    const QString fileName = QFileInfo(executableFileName).fileName();
    const QString base = fileName.left(fileName.indexOf('.') < 0 ? fileName.size() : fileName.indexOf('.'));
    const QString lower = base.toLower();
    if (!lower.contains(QLatin1String("photoshop")))
        return base;
    return lower.contains(QLatin1String("elements")) ? QStringLiteral("PSE") : QStringLiteral("PS");
}

QString hostNameAndVersionText(const QString& executableFileName, int major, int minor) {
    return QStringLiteral("%1 %2.%3").arg(hostShortName(executableFileName)).arg(major).arg(minor);
}

} // namespace lustrane::link
