#include "ui/window/FilterWindow.h"

#include "ui/common/StyleHelpers.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/window/LineEditWithButton.h"
#include "ui/window/ParameterSession.h"

#include <QTabBar>
#include <QVBoxLayout>

// The plain window's presets: a "Factory" and a "User" tab, each with an optional mode filter,
// a search field and the tree. The product's window builds a pane of its own.
namespace lustrane {

RadioGroupControl* FilterWindow::CreateModeFilter() {
    return nullptr;
}

LineEditWithButton* FilterWindow::BuildPresetPage(QTabWidget* tabs, SettingsTreeWidget* tree,
                                                  const QString& title) {
    auto* page = new QWidget;
    if (tree->kind() == SettingsTreeWidget::FactoryPresets)
        page->setMinimumHeight(200);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(5, 5, 5, 5);
    auto* search = new LineEditWithButton;
    search->setPlaceholderText(tr("Search"));
    if (tree->kind() == SettingsTreeWidget::UserPresets)
        search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (RadioGroupControl* filter = CreateModeFilter()) {
        box->addWidget(filter);
        connect(filter, &ParameterControl::ValueChanged, tree, &SettingsTreeWidget::setModeFilter);
        filter->AddWidget(search);
    } else {
        // Without a mode filter the field has no line of its own to sit on: it goes above the tree.
        box->addWidget(search);
    }
    box->addWidget(tree);
    connect(search, &QLineEdit::textChanged, tree, &SettingsTreeWidget::ApplyFilter);
    tabs->addTab(page, title);
    return search;
}

void FilterWindow::BuildSettingsPane() {
    if (!m_settingsWidget)
        return;
    auto* layout = new QVBoxLayout(m_settingsWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new ButtonTabWidget;
    tabs->tabBar()->setStyleSheet(fontSizeStyleSheet(QStringLiteral("QTabBar"), 14));
    tabs->setUsesScrollButtons(false);
    layout->addWidget(tabs);
    auto* factory = new SettingsTreeWidget(SettingsTreeWidget::FactoryPresets, false, filterService());
    auto* user = new SettingsTreeWidget(SettingsTreeWidget::UserPresets, false, filterService());
    for (SettingsTreeWidget* tree : {factory, user}) {
        tree->LoadSettingsFolder(filterShortName());
        tree->setHeaderHidden(true);
        connect(tree, &SettingsTreeWidget::AddUndoStep, &session(), &ParameterSession::addStep);
    }
    connect(this, &FilterWindow::SaveCurrentSettings, user, &SettingsTreeWidget::onSaveCurrentSetting);
    m_factorySearch = BuildPresetPage(tabs, factory, tr("Factory"));
    m_userSearch = BuildPresetPage(tabs, user, tr("User"));
    // Only typing emits textEdited, so the mirror does not loop and a clear stays in its field.
    connect(m_factorySearch, &QLineEdit::textEdited, m_userSearch, &QLineEdit::setText);
    connect(m_userSearch, &QLineEdit::textEdited, m_factorySearch, &QLineEdit::setText);
    // The trees' SettingSelected() bring their tabs to the front.
    presets().setTrees(factory, user, tabs);
}

} // namespace lustrane
