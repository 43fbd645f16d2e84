#pragma once

#include <QStringList>

class QCoreApplication;

namespace lustrane {

// The file search paths and translations of the program.
//   "AppData:"  the product's machine-wide data folder
//   "UserData:" the product's folder under the configured user folder, then
//               under the user's roaming data folder
// Translations: the program's own (named from the application name and the
// locale) and Qt's, both from "AppData:translations".
class ApplicationResources {
public:
    static QStringList appDataFolders();
    static QStringList userDataFolders();
    static void installSearchPaths();
    // Loads the translators for the interface language; missing files are
    // simply not loaded.
    static void installTranslators(QCoreApplication& application);
};

} // namespace lustrane
