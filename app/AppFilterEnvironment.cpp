/*
 * Answers the filter model's questions about language and folders by asking AppPaths at each call,
 * and reaches the model through install(), which registers one shared, stateless object.
 */
#include "app/AppFilterEnvironment.h"

#include "app/AppPaths.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>

namespace lustrane {

QString AppFilterEnvironment::uiLanguage() const {
    return AppPaths::uiLanguage();
}
QString AppFilterEnvironment::commonAppDataPath() const {
    return AppPaths::commonAppDataPath();
}
QString AppFilterEnvironment::userFolder() const {
    return AppPaths::userFolder();
}
QString AppFilterEnvironment::roamingAppDataPath() const {
    return AppPaths::roamingAppDataPath();
}
bool AppFilterEnvironment::makePath(const QString& path) const {
    return AppPaths::makePath(path);
}

void AppFilterEnvironment::warnUserFolderInaccessible(const QString& title, const QString& message) const {
    // A box needs a widget application; a headless run only logs it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, title, message, QMessageBox::Ok);
    else
        FilterEnvironment::warnUserFolderInaccessible(title, message);
}

QString AppFilterEnvironment::documentationSite() const {
    // A default QSettings finds its store by the organization and application names, so those must
    // be set first; a missing key gives an empty string.
    return QSettings().value(QStringLiteral("Documentation Site")).toString();
}

void AppFilterEnvironment::install() {
    // The model gets only the address; the static keeps the object alive after this returns, and a
    // repeated call passes the same one.
    static const AppFilterEnvironment environment;
    setFilterEnvironment(&environment);
}

} // namespace lustrane
