#pragma once

#include "presets/PresetCatalog.h"

#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QMenu;
#include <QVariant>

#include <memory>

namespace lustrane {

class GeneralFilter;
class PresetCacheThread;
struct PresetProperties;
struct PresetFileReport;

// One presets tree: the factory presets by category (kind 0), or the user's
// "Recently Used" and "User Presets" (kind 1). It fills from the preset cache
// on a thread of its own; choosing a preset loads it into the filter service.
class SettingsTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    enum Kind { FactoryPresets = 0, UserPresets = 1 };
    // Item data: the preset's file path under Qt::UserRole.
    static constexpr int kPathRole = Qt::UserRole;
    static const char* const kMimeType; // "vantroke/setting"

    // Presets are chosen into, and saved from, the current setting of general.
    SettingsTreeWidget(int kind, bool option, GeneralFilter* general);
    ~SettingsTreeWidget() override;

    int kind() const { return m_kind; }
    // The folder the presets are read from, and the cache file.
    QString presetFolder() const;
    QString cachePath() const;
    const PresetCatalog& catalog() const { return m_catalog; }
    bool isFilling() const { return m_thread != nullptr; }

    // Points the tree at the presets sub-folder of that name and fills it.
    void LoadSettingsFolder(const QString& folderName);
    bool HasSetting(const QString& category, const QString& name) const;
    // Selects that preset's item (without loading it) and emits
    // SettingSelected(); while the tree fills, once the fill has ended.
    void SelectSetting(const QString& category, const QString& name, bool emitSignal = true,
                       bool scroll = true, bool expand = true);
    // Loads that preset as a click on its item does; false when the tree has none such
    // or it cannot be read.
    bool ChooseSetting(const QString& category, const QString& name);
    void movetoNextSetting();
    void movetoPreviousSetting();
    // Deletes the selected user preset after asking; true when one went.
    bool onDeleteSetting();
    // With the flag, saves the current parameters as the newest Recently Used entry. A
    // closing window does not fill the tree again: the program goes on to render.
    void SaveCurrentSetting(bool recentlyUsed, bool closing = false);
    // The selected preset's properties; editable for user presets.
    void showProperties();
    // A new name and category for the selected user preset.
    void renameSelected();
    void exportSelected();
    // Imports preset files into the user folder (user tree only).
    void importFiles(const QStringList& files);
    // The same with files the user chooses.
    void importChosen();
    // What the tree's own menu offers for the preset under the pointer (the selection).
    QMenu* contextMenu();

    QString selectedPath() const;
    // Takes the focus with a shown preset highlighted (the first one when the highlighted
    // preset is hidden), so that the arrows and Return go on from there.
    void takeKeyboard();
    // With the focus and no shown item current, the first shown preset becomes current
    // (not selected, nothing applied), so that the keyboard's place can be seen.
    void markKeyboardPlace();
    QTreeWidgetItem* itemForPath(const QString& path) const;

public slots:
    void onSaveCurrentSetting();
    void PopulateList();
    void SettingsPathChanged();
    void ApplyFilter(const QString& text);
    void setModeFilter(int key, QVariant value);

signals:
    void SettingSelected();
    void SelectionUpdated(SettingsTreeWidget* tree, bool hasSelection);
    void AddUndoStep();
    void HoveringOverSetting(QString path);
    void RequestingRenderingOfSettings(QStringList paths);
    void SettingsChanged(QStringList paths);
    // A fill has ended (the catalogue and the items are current).
    void filled();
    // A user preset was written from the current setting, renamed, or deleted.
    void presetSaved(const QString& category, const QString& name);
    void presetRenamed(const QString& oldCategory, const QString& oldName, const QString& category,
                       const QString& name);
    void presetDeleted(const QString& category, const QString& name);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void fillFinished();
    void rebuildItems();
    void applyVisibility();
    bool choose(QTreeWidgetItem* item);
    QTreeWidgetItem* presetItem(const QString& category, const QString& name) const;
    void stepSelection(int step);
    QList<QTreeWidgetItem*> presetItems(bool visibleOnly) const;
    QString userFolder() const;
    QString language() const;
    void presetsWritten(const QStringList& paths);
    // Copies the files in, asking on clashes and naming the files that are no presets.
    PresetFileReport importIntoUserFolder(const QStringList& files);
    bool acceptsDrop(const QMimeData* mime) const;
    // The catalogue entry of the selected preset item, or null.
    const PresetEntry* selectedEntry() const;
    // Rewrites the selected user preset with properties, asking before it replaces another.
    void rewriteSelected(const PresetProperties& before, const PresetProperties& properties);
    // The preset's properties, or false after telling the user it cannot be read.
    bool readPropertiesOrSay(const QString& path, PresetProperties& properties);

    const int m_kind;
    GeneralFilter* m_general;
    QString m_folderName;
    PresetCatalog m_catalog;
    PresetCacheThread* m_thread = nullptr;
    bool m_refillWanted = false;
    QString m_pendingCategory;
    QString m_pendingName;
    bool m_pending = false;
    int m_modeKey = 0;
    QVariant m_modeValue;
    QString m_textFilter;
    QString m_hovered;
};

} // namespace lustrane
