#pragma once

#include "app/AppPaths.h"

#include <QApplication>
#include <QDir>

#include <functional>
#include <memory>

class QMainWindow;

namespace lustrane {

// The application object of the filter program. Its name and folder queries
// are static (see AppPaths) so that they work before and without it.
class BaseGraphicsApplication : public QApplication {
    Q_OBJECT

public:
    BaseGraphicsApplication(int& argc, char** argv);

    static QString productName() { return AppPaths::productName(); }
    // The int that some callers pass is not used.
    static QString productNameTranslated(int = 0) { return AppPaths::productNameTranslated(); }
    static QString applicationTitle() { return AppPaths::applicationTitle(); }
    static QString factoryDefaultName() { return AppPaths::factoryDefaultName(); }
    static QString formerCompanyName() { return AppPaths::formerCompanyName(); }
    static QString commonAppDataPath() { return AppPaths::commonAppDataPath(); }
    static QString userFolder() { return AppPaths::userFolder(); }
    static bool makePath(const QString& path) { return AppPaths::makePath(path); }
    static QString uiLanguage() { return AppPaths::uiLanguage(); }
    // The legal notice of the about box: copyright line and trademark sentence.
    static QString copyrightText();
    // The same creation through folder: relative paths resolve against it.
    static bool makePathIn(const QDir& folder, const QString& path) {
        return !path.isEmpty() && folder.mkpath(path) && QDir(folder.absoluteFilePath(path)).exists();
    }
    // Lower case, "_" turned into "-".
    static QString normalizedLanguageName(const QString& locale) {
        return locale.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    }

    // The filter window lives above this folder: the program installs the
    // factory that makes it (kind 0 the product's window, any other a plain one).
    using MainWindowFactory = std::function<std::shared_ptr<QMainWindow>(QWidget* parent, int kind)>;
    static void setMainWindowFactory(MainWindowFactory factory);
    static bool hasMainWindowFactory();
    // Null when no factory is installed.
    static std::shared_ptr<QMainWindow> createMainWindow(QWidget* parent, int kind);

    // Set by the window while the space bar is held down.
    static bool spaceKeyHeld();
    static void setSpaceKeyHeld(bool held);
};

// The roaming application-data folder.
inline QString roamingAppDataPath() {
    return AppPaths::roamingAppDataPath();
}

} // namespace lustrane
