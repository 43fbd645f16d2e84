#pragma once

#include "filter/ParameterMap.h"

#include <QObject>

class QAction;
class QTabWidget;

namespace lustrane {

class SettingsTreeWidget;

// Which preset the current setting is, in the two presets trees: selected after a load,
// an undo or an effect switch, let go of at the first edit; the current user preset is
// the one that the delete action deletes, and saving goes to the user tree.
class PresetSelection : public QObject {
    Q_OBJECT
public:
    explicit PresetSelection(QObject* parent = nullptr);

    // The trees and their tabs (factory first); their reports of selections reach this.
    void setTrees(SettingsTreeWidget* factory, SettingsTreeWidget* user, QTabWidget* tabs);
    void setDeleteAction(QAction* action) { m_deleteAction = action; }
    SettingsTreeWidget* factoryTree() const { return m_factory; }
    SettingsTreeWidget* userTree() const { return m_user; }
    QTabWidget* tabs() const { return m_tabs; }
    QAction* deleteAction() const { return m_deleteAction; }

    // The map's preset, unless it was modified.
    void select(const ParameterMap& map, bool modified);
    void select(bool user, const QString& category, const QString& name);
    // No tree shows a current preset.
    void clear();
    // The first edit of a loaded setting: no preset is current, none can be deleted.
    void leave();
    // Both trees list only the presets of the effect.
    void showEffect(int code);

public slots:
    void showFactoryTab();
    void showUserTab();
    void deleteSelected();
    void selectionReported(SettingsTreeWidget* sender, bool isPreset);
    void save();

private:
    SettingsTreeWidget* m_factory = nullptr;
    SettingsTreeWidget* m_user = nullptr;
    QTabWidget* m_tabs = nullptr;
    QAction* m_deleteAction = nullptr;
};

} // namespace lustrane
