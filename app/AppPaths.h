#pragma once

#include <QString>

namespace lustrane {

// The application's names and folders. Static, so that code without an
// application object (and tests) can ask them; BaseGraphicsApplication
// answers the same.
class AppPaths {
public:
    static QString productName();
    static QString productNameTranslated();
    static QString applicationTitle();
    static QString factoryDefaultName();
    static QString formerCompanyName();

    // LUSTRANE_APPDATA when set, else <program folder>/../share when it holds
    // "Vantroke/Lustrane 7", else <install prefix>/share; "/" separated.
    static QString commonAppDataPath();
    // The user's data folder (XDG data home), created when missing; empty when unknown.
    static QString roamingAppDataPath();
    // The preference "User Folder" at the root of the settings, by default the roaming folder.
    static QString userFolder();
    static bool makePath(const QString& path);
    // The first interface language, lower case with "-" ("en-us" when none).
    static QString uiLanguage();
};

} // namespace lustrane
