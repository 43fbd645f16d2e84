#pragma once

#include <QObject>

namespace lustrane {

class FilterWindow;

// The window's commands on the setting: its title, undo and redo, F5 and Ctrl+L, saving it
// as a preset (its name follows what happens to the preset), the application style sheet,
// and what a close records for the usage report.
class WindowCommands : public QObject {
    Q_OBJECT
public:
    explicit WindowCommands(FilterWindow& window);
    ~WindowCommands() override;

    // The keys, on the window.
    void createShortcuts();
    void updateTitle();
    void save();
    // A preset was saved, renamed or deleted: the current setting's name follows it.
    void presetSaved(const QString& category, const QString& name);
    void presetRenamed(const QString& oldCategory, const QString& oldName, const QString& category,
                       const QString& name);
    void presetDeleted(const QString& category, const QString& name);
    // The application style sheet read again from the data folder, or none at all.
    static void reloadStyle();
    // The interface values a close records for the usage report.
    void recordCloseUsage();
    // How the usage report names a user folder: "Default", "Dropbox", "Google Drive", "Changed".
    static QString userFolderClass(const QString& folder);

private:
    void setCurrentPresetName(bool user, const QString& category, const QString& name);
    bool isCurrentUserPreset(const QString& category, const QString& name) const;

    FilterWindow& m_window;
};

} // namespace lustrane
