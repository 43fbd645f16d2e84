/*
 * Turns the roots from AppPaths into product folders, registers them as Qt search prefixes and
 * loads translators through the "AppData:" prefix. installSearchPaths() must therefore run before
 * installTranslators(). The registered lists are snapshots: a later change of the user folder
 * needs another installSearchPaths().
 */
#include "app/ApplicationResources.h"

#include "app/AppPaths.h"
#include "filter/SettingsFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace lustrane {

namespace {
// An empty root stays empty; adding the subfolder to it would give a path at the filesystem root.
QString productFolder(const QString& root) {
    return root.isEmpty() ? QString() : root + "/" + settingsSubFolder();
}
} // namespace

QStringList ApplicationResources::appDataFolders() {
    const QString folder = productFolder(AppPaths::commonAppDataPath());
    return folder.isEmpty() ? QStringList() : QStringList{folder};
}

QStringList ApplicationResources::userDataFolders() {
    QStringList folders;
    for (const QString& root : {AppPaths::userFolder(), AppPaths::roamingAppDataPath()}) {
        const QString folder = productFolder(QDir::fromNativeSeparators(root));
        // Without a "User Folder" preference both roots are the roaming folder, which is then
        // listed once.
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

void ApplicationResources::installSearchPaths() {
    QDir::setSearchPaths("AppData", appDataFolders());
    QDir::setSearchPaths("UserData", userDataFolders());
}

void ApplicationResources::installTranslators(QCoreApplication& application) {
    const QLocale locale = QLocale(AppPaths::uiLanguage());
    // Own translations are named like "lustrane_7_de_DE.qm"; Qt's "qt_de.qm".
    const QString own = AppPaths::applicationTitle().toLower().replace(' ', '_');
    for (const QString& name : {own, QStringLiteral("qt")}) {
        // The application owns a translator that loaded; one that found no file is deleted at
        // once.
        auto* translator = new QTranslator(&application);
        if (translator->load(locale, name, "_", "AppData:translations"))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace lustrane
