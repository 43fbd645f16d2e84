/*
 * Works out the product's names and folders without keeping any state: names come from
 * ProductNames, folders from the environment, the program's location, Qt's standard paths and the
 * settings. userFolder() falls back on roamingAppDataPath(), so merely asking for it can create
 * that folder. Values are looked up again at each call, so a changed preference shows the next
 * time.
 */
#include "app/AppPaths.h"

#include "app/PreferenceKeys.h"
#include "filter/ProductNames.h"
#include "filter/SettingsFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#ifndef LUSTRANE_INSTALL_PREFIX
// Must be a string literal: commonAppDataPath() joins "/share" to it at compile time.
#define LUSTRANE_INSTALL_PREFIX "/usr/local"
#endif

namespace lustrane {

QString AppPaths::productName() {
    return ProductNames::productName();
}
QString AppPaths::productNameTranslated() {
    return ProductNames::productNameTranslated();
}
QString AppPaths::applicationTitle() {
    return ProductNames::applicationTitle();
}
QString AppPaths::factoryDefaultName() {
    return ProductNames::factoryDefaultName();
}
QString AppPaths::formerCompanyName() {
    return ProductNames::formerCompanyName();
}

QString AppPaths::commonAppDataPath() {
    const QString configured = qEnvironmentVariable("LUSTRANE_APPDATA");
    if (!configured.isEmpty())
        return QDir::fromNativeSeparators(configured);
    // <program folder>/../share when it holds our data: an installed program
    // finds its own prefix wherever it was moved to, and a program run from
    // the build tree finds the data the build copied beside it.
    if (QCoreApplication::instance()) {
        const QString beside =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
        // Looks for the product's own subfolder, because share alone proves nothing: for a program
        // in /usr/bin, /usr/share exists anyway.
        if (QDir(beside + QLatin1Char('/') + settingsSubFolder()).exists())
            return beside;
    }
    return QDir::fromNativeSeparators(QStringLiteral(LUSTRANE_INSTALL_PREFIX "/share"));
}

QString AppPaths::roamingAppDataPath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        return QString();
    // The result is not looked at, so the path is returned even when the folder could not be made.
    QDir().mkpath(path);
    return QDir::fromNativeSeparators(path);
}

QString AppPaths::userFolder() {
    // Returned as stored, separators included; userDataFolders() converts them itself.
    const QString folder = QSettings().value(prefs::UserFolder).toString();
    return folder.isEmpty() ? roamingAppDataPath() : folder;
}

bool AppPaths::makePath(const QString& path) {
    if (path.isEmpty())
        return false;
    // mkpath also succeeds for a folder that already exists.
    return QDir().mkpath(path) && QDir(path).exists();
}

QString AppPaths::uiLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return QStringLiteral("en-us");
    // The first entry is the most preferred one; "de_DE" becomes "de-de".
    return languages.first().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace lustrane
