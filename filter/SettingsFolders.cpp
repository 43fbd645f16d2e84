/*
 * Works out where settings live under a given root and what a preset's file is called. The folder
 * is created on demand through the filter environment.
 */
#include "filter/SettingsFolders.h"

#include "filter/FilterEnvironment.h"
#include "filter/ProductNames.h"

#include <QDir>

namespace lustrane {

QString settingsSubFolder() {
    return ProductNames::formerCompanyName() + QLatin1Char('/') + ProductNames::applicationTitle();
}

QString settingsFolderUnder(const QString& root) {
    // An empty root would mean the working folder, or "/" once the sub-folder is appended.
    if (root.isEmpty())
        return QString();
    QDir dir(root);
    const QString sub = settingsSubFolder();
    if (!dir.exists(sub))
        filterEnvironment().makePath(root + QLatin1Char('/') + sub);
    // Entering the folder is the real test of whether creating it worked; a failed cd leaves dir
    // where it was.
    if (!dir.cd(sub))
        return QDir(root).absolutePath();
    return dir.absolutePath();
}

QString escapePresetFileName(const QString& category, const QString& name) {
    const QString trimmedName = name.trimmed();
    QString fileName = category.isEmpty()
                           ? trimmedName + QStringLiteral(".f1s")
                           : category + QStringLiteral("__") + trimmedName + QStringLiteral(".f1s");
    static const struct {
        const char* from;
        const char* to;
    } replacements[] = {
        {"\\", "-1-"}, {":", "-2-"}, {"<", "-3-"}, {">", "-4-"},  {"/", "-5-"}, {"|", "-6-"},
        {"\"", "-7-"}, {"*", "-8-"}, {"?", "-9-"}, {"'", "-10-"}, {"  ", "_"},
    };
    // The order is harmless to earlier results, since the inserted texts hold only digits and
    // hyphens. Category "Metal" with name " Gold: 2 " gives "Metal__Gold-2- 2.f1s"; single blanks
    // stay, and only pairs become an underscore.
    for (const auto& r : replacements)
        fileName.replace(QLatin1String(r.from), QLatin1String(r.to));
    return fileName;
}

} // namespace lustrane
