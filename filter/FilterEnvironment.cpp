/*
 * Keeps one process-wide pointer to the installed environment and hands out a built-in fallback
 * while that pointer is null, so callers get a reference without a check of their own.
 */
#include "filter/FilterEnvironment.h"

#include <QDebug>
#include <QDir>

namespace lustrane {

namespace {
class StandInEnvironment : public FilterEnvironment {
public:
    QString uiLanguage() const override { return QStringLiteral("en-us"); }
    QString commonAppDataPath() const override { return QString(); }
    QString userFolder() const override { return QString(); }
    QString roamingAppDataPath() const override { return QString(); }
};

const StandInEnvironment standIn;
const FilterEnvironment* installed = nullptr;
} // namespace

bool FilterEnvironment::makePath(const QString& path) const {
    if (path.isEmpty())
        return false;
    // mkpath also reports true for a folder that already exists, so repeated calls succeed; the
    // empty path was refused above.
    return QDir().mkpath(path) && QDir(path).exists();
}

void FilterEnvironment::warnUserFolderInaccessible(const QString& title, const QString& message) const {
    qWarning().noquote() << title << ":" << message;
}

void setFilterEnvironment(const FilterEnvironment* environment) {
    installed = environment;
}

const FilterEnvironment& filterEnvironment() {
    return installed ? *installed : standIn;
}

} // namespace lustrane
