#pragma once

#include <QString>

namespace lustrane {

// What the filter model needs from the application: folders, the interface
// language and the one warning it shows. The application installs its own;
// until then a stand-in answers with no folders and "en-us".
class FilterEnvironment {
public:
    virtual ~FilterEnvironment() = default;

    // Lower case with "-", such as "en-us".
    virtual QString uiLanguage() const = 0;
    // Machine-wide application data, "/" separated; empty when unknown.
    virtual QString commonAppDataPath() const = 0;
    // The configured user folder (by default the roaming folder).
    virtual QString userFolder() const = 0;
    // The user's roaming application data; empty when unknown.
    virtual QString roamingAppDataPath() const = 0;
    // Creates the folder and its parents; true when it exists afterwards.
    virtual bool makePath(const QString& path) const;
    // Shown once when the user folder cannot be created.
    virtual void warnUserFolderInaccessible(const QString& title, const QString& message) const;
    // Base address of the documentation pages that notices link to.
    virtual QString documentationSite() const { return QString(); }
};

// Installs the environment (not owned); null goes back to the stand-in.
void setFilterEnvironment(const FilterEnvironment* environment);
const FilterEnvironment& filterEnvironment();

} // namespace lustrane
