#pragma once

#include "filter/FilterEnvironment.h"

namespace lustrane {

// The application's answers to the filter model's questions (AppPaths), and
// its warning box.
class AppFilterEnvironment : public FilterEnvironment {
public:
    QString uiLanguage() const override;
    QString commonAppDataPath() const override;
    QString userFolder() const override;
    QString roamingAppDataPath() const override;
    bool makePath(const QString& path) const override;
    void warnUserFolderInaccessible(const QString& title, const QString& message) const override;
    QString documentationSite() const override;

    // Installs one process-wide instance.
    static void install();
};

} // namespace lustrane
