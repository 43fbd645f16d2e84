#pragma once

#include "ui/reflectionmaps/ReflectionMapLibrary.h"

#include <QMap>
#include <QTreeWidget>
#include <QVariant>

#include <map>

namespace lustrane {

// One half of the map library as a tree: maps without a category first, then one item per
// category. Every reflection-map control owns one tree of each half.
class ReflectionMapTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    enum Kind { FactoryMaps = 0, UserMaps = 1 };

    // owner identifies the control the tree belongs to (its sibling tree has the same owner).
    ReflectionMapTreeWidget(int kind, QObject* owner);
    ~ReflectionMapTreeWidget() override;

    int kind() const { return m_kind; }
    bool isUserTree() const { return m_kind == UserMaps; }
    QObject* owner() const { return m_owner; }
    const QString& folder() const { return m_folder; }

    void LoadMapFolder(bool force);
    static void rebuildAllUserTrees(bool force);
    static void rebuildAllFactoryTrees(bool force);
    ReflectionMapLibraryCache& mapCache() const;
    QString mapFolderPath() const;
    QTreeWidgetItem* findItemByFile(const QString& fileName) const;
    static ReflectionMapInfo lookupMap(const ReflectionMapTreeWidget& tree, const QString& fileName);
    static QString wrapTooltipText(const QString& description);

    // The other tree of the same control, or null.
    ReflectionMapTreeWidget* sibling() const;
    static const std::map<QObject*, ReflectionMapTreeWidget*>& userTreesByControl();
    static const std::map<QObject*, ReflectionMapTreeWidget*>& factoryTreesByControl();

    QTreeWidgetItem* rememberedItem() const { return m_remembered; }
    QTreeWidgetItem* contextItem() const { return m_contextItem; }
    void setContextItem(QTreeWidgetItem* item) { m_contextItem = item; }

    // The library commands (import into the user half; the others on the selected map).
    bool ImportMap();
    bool DeleteSelectedMap();
    void EditSelectedMap();
    void ExportSelectedMap();

signals:
    void AddUndoStep();
    void MapSelected(const QString& file);
    void SelectionRemoved();
    void SettingSelected();
    void SettingLoadedFromControl();
    void HoveringOverSetting(QString);
    void RequestingRenderingOfSettings(QStringList);

public slots:
    void RebuildTree(bool force);
    void rebuildMapList() { RebuildTree(false); }
    void NewItemSelected();
    void onSaveAFactorySetting();
    void movetoNextSetting();
    void movetoPreviousSetting();
    void ApplyFilter(QString filter);
    void refreshSelectionInTree() {}
    void setModeFilter(int key, QVariant val);
    void ItemClicked(QTreeWidgetItem* item, int index);

public:
    // Slots of the commands, public so the control's buttons and tests reach them.
    Q_SLOT bool onDeleteSetting();
    Q_SLOT void onExportSetting();
    Q_SLOT void onEditSetting();
    Q_SLOT void SelectSettingInTree(QString FileName);

private slots:
    void onItemEntered(QTreeWidgetItem* item, int column);
    void onitemExpanded(QTreeWidgetItem*) {}

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void move(bool forward);
    void remember(QTreeWidgetItem* item);
    void showFound(const QString& fileName);
    QWidget* dialogParent() { return this; }

    int m_kind;
    QObject* m_owner;
    QString m_folder;
    QTreeWidgetItem* m_contextItem = nullptr;
    QTreeWidgetItem* m_remembered = nullptr;
    // The remembered map's file, to find it again after a rebuild.
    QString m_rememberedFile;
    QMap<QString, bool> m_collapsedBeforeSearch;
    int m_modeFilter = 0;
    QString m_filterText;
};

} // namespace lustrane
