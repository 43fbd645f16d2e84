/*
 * Keeps the two presets trees, their tabs and the delete action in step with the setting in use.
 * Callers pass a setting to select(), which highlights its preset in the tree it belongs to; the
 * trees' own signals come back here to switch the tab or show the delete action. The trees, tabs
 * and action are set from outside, are not owned, and are tested for null before use.
 */
#include "ui/presets/PresetSelection.h"

#include "filter/ParameterKeys.h"
#include "ui/presets/SettingsTreeWidget.h"

#include <QAction>
#include <QTabWidget>

namespace lustrane {

PresetSelection::PresetSelection(QObject* parent) : QObject(parent) {}

void PresetSelection::setTrees(SettingsTreeWidget* factory, SettingsTreeWidget* user, QTabWidget* tabs) {
    m_factory = factory;
    m_user = user;
    m_tabs = tabs;
    if (m_factory) {
        connect(m_factory, &SettingsTreeWidget::SettingSelected, this, &PresetSelection::showFactoryTab);
        connect(m_factory, &SettingsTreeWidget::SelectionUpdated, this, &PresetSelection::selectionReported);
    }
    if (m_user) {
        connect(m_user, &SettingsTreeWidget::SettingSelected, this, &PresetSelection::showUserTab);
        connect(m_user, &SettingsTreeWidget::SelectionUpdated, this, &PresetSelection::selectionReported);
    }
}

void PresetSelection::select(const ParameterMap& map, bool modified) {
    // A modified setting (an undo step after a change) is no longer the preset: nothing shows it.
    if (modified) {
        clear();
        return;
    }
    select(parameterBool(map, keys::UserSetting), map.value(keys::SettingCategory).toString(),
           map.value(keys::SettingName).toString());
}

void PresetSelection::select(bool user, const QString& category, const QString& name) {
    // During a fill the old catalogue cannot answer for the preset, so the request goes through
    // unchecked and SelectSetting keeps it until the fill ends.
    SettingsTreeWidget* tree = user ? m_user : m_factory;
    // A setting that is no preset (the neutral one) selects nothing.
    if (tree && !category.isEmpty() && (tree->isFilling() || tree->HasSetting(category, name)))
        tree->SelectSetting(category, name, false);
}

// Current item and selection are separate in Qt, so both are dropped. A tree with the keyboard
// focus then gets an unselected current item back.
void PresetSelection::clear() {
    for (SettingsTreeWidget* tree : {m_factory, m_user})
        if (tree) {
            tree->setCurrentItem(nullptr);
            tree->clearSelection();
            tree->markKeyboardPlace();
        }
}

void PresetSelection::leave() {
    clear();
    // Hidden directly: clearing a selection that was already empty sends no report.
    if (m_deleteAction)
        m_deleteAction->setVisible(false);
}

void PresetSelection::showEffect(int code) {
    for (SettingsTreeWidget* tree : {m_factory, m_user})
        if (tree)
            tree->setModeFilter(keys::FilterMode, code);
}

void PresetSelection::showFactoryTab() {
    if (m_tabs)
        m_tabs->setCurrentIndex(0);
}

void PresetSelection::showUserTab() {
    if (m_tabs)
        m_tabs->setCurrentIndex(1);
}

void PresetSelection::deleteSelected() {
    // False means cancelled or failed: the preset is still there, and so is the action.
    if (m_user && m_user->onDeleteSetting() && m_deleteAction)
        m_deleteAction->setVisible(false);
}

void PresetSelection::selectionReported(SettingsTreeWidget* sender, bool isPreset) {
    // Factory presets cannot be deleted: their reports change nothing.
    if (sender == m_user && m_deleteAction)
        m_deleteAction->setVisible(isPreset);
}

void PresetSelection::save() {
    if (m_user)
        m_user->onSaveCurrentSetting();
}

} // namespace lustrane
