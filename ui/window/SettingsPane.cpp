/*
 * Builds the tabs of factory and user presets in one of two layouts, buildPlain() or
 * buildWithEffects(), inside a widget the caller supplies. Either way makeTrees() creates both
 * trees, each tree gets a page with a search field that filters it, mirrorSearchFields() links the
 * two fields, and the trees and tabs are then handed to the window's preset selection. The fields
 * live in m_factorySearch and m_userSearch, which are null until a build has run and must both be
 * set before they are linked. Qt parents own the widgets; the pane only keeps pointers to the
 * fields.
 */
#include "ui/window/SettingsPane.h"

#include "ui/common/StyleHelpers.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/LineEditWithButton.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowIcons.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace lustrane {

// Only the reference is kept here. The window's filter service, session and preset selection are
// first used by the build methods.
SettingsPane::SettingsPane(FilterWindow& window) : m_window(window) {}

SettingsPane::~SettingsPane() = default;

// Both trees are created without a parent. The layout of the page they are added to adopts them,
// so a caller has to place both or they are never freed.
void SettingsPane::makeTrees(SettingsTreeWidget*& factory, SettingsTreeWidget*& user) {
    factory = new SettingsTreeWidget(SettingsTreeWidget::FactoryPresets, false, m_window.filterService());
    user = new SettingsTreeWidget(SettingsTreeWidget::UserPresets, false, m_window.filterService());
    for (SettingsTreeWidget* tree : {factory, user}) {
        tree->LoadSettingsFolder(m_window.filterShortName());
        tree->setHeaderHidden(true);
        // Both trees feed the same session, so undo steps from either tab end up in one history.
        connect(tree, &SettingsTreeWidget::AddUndoStep, &m_window.session(), &ParameterSession::addStep);
    }
}

void SettingsPane::mirrorSearchFields() {
    // Only typing emits textEdited, so the mirror does not loop and a clear stays in its field.
    connect(m_factorySearch, &QLineEdit::textEdited, m_userSearch, &QLineEdit::setText);
    // setText() emits textChanged but not textEdited. Typing "so" in one field therefore sets "so"
    // in the other, whose textChanged filters its own tree, and the exchange ends there.
    connect(m_userSearch, &QLineEdit::textEdited, m_factorySearch, &QLineEdit::setText);
}

LineEditWithButton* SettingsPane::buildPlainPage(QTabWidget* tabs, SettingsTreeWidget* tree,
                                                 const QString& title) {
    auto* page = new QWidget;
    // A tab widget is at least as tall as the tallest minimum among its pages, so setting 200 on
    // the factory page alone also holds the user tab at that height.
    if (tree->kind() == SettingsTreeWidget::FactoryPresets)
        page->setMinimumHeight(200);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(5, 5, 5, 5);
    auto* search = new LineEditWithButton;
    search->setPlaceholderText(tr("Search"));
    if (tree->kind() == SettingsTreeWidget::UserPresets)
        search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Called once for each page, so each tree gets its own filter. A null result means the window
    // has none, and the search field then goes straight into the page's layout instead of into the
    // filter.
    if (RadioGroupControl* filter = m_window.CreateModeFilter()) {
        box->addWidget(filter);
        connect(filter, &ParameterControl::ValueChanged, tree, &SettingsTreeWidget::setModeFilter);
        filter->AddWidget(search);
    } else {
        // Without a mode filter the field has no line of its own to sit on: it goes above the tree.
        box->addWidget(search);
    }
    box->addWidget(tree);
    // textChanged, not textEdited: the tree must also follow text that arrives by mirroring or
    // goes away by clearing.
    connect(search, &QLineEdit::textChanged, tree, &SettingsTreeWidget::ApplyFilter);
    tabs->addTab(page, title);
    return search;
}

// The target must not have a layout yet, since Qt refuses to install a second one on the same
// widget.
void SettingsPane::buildPlain(QWidget* into) {
    auto* layout = new QVBoxLayout(into);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new ButtonTabWidget;
    tabs->tabBar()->setStyleSheet(fontSizeStyleSheet(QStringLiteral("QTabBar"), 14));
    tabs->setUsesScrollButtons(false);
    layout->addWidget(tabs);
    SettingsTreeWidget* factory = nullptr;
    SettingsTreeWidget* user = nullptr;
    makeTrees(factory, user);
    // Here the save signal goes directly to the user tree, whereas buildPresetTrees() routes it
    // through PresetSelection::save.
    connect(&m_window, &FilterWindow::SaveCurrentSettings, user, &SettingsTreeWidget::onSaveCurrentSetting);
    m_factorySearch = buildPlainPage(tabs, factory, tr("Factory"));
    m_userSearch = buildPlainPage(tabs, user, tr("User"));
    mirrorSearchFields();
    // The trees' SettingSelected() bring their tabs to the front.
    m_window.presets().setTrees(factory, user, tabs);
}

// Stacks the effect section over a roll-up holding the preset tabs. The section has stretch 0 and
// the roll-up stretch 2, so spare height goes to the presets.
void SettingsPane::buildWithEffects(QWidget* into, QWidget* effectSection) {
    auto* layout = new QVBoxLayout(into);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(effectSection, 0, Qt::AlignTop);
    auto* tabs = new ButtonTabWidget;
    tabs->setObjectName(QStringLiteral("miniTab"));
    tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar { font-size:10.5pt; }"));
    tabs->setUsesScrollButtons(false);
    auto* presets = new VTRollUpControl(tr("Presets"), 18, 0, &m_window);
    presets->setObjectName(QStringLiteral("presetsFrame"));
    presets->AddWidget(tabs);
    presets->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const auto action = [this](const QString& text, const QString& icon, const QString& tip) {
        // The window is the parent, so the actions live as long as it does, independently of the
        // roll-up whose title bar shows them.
        auto* a = new QAction(drawnIcon(icon), text, &m_window);
        a->setToolTip(tip);
        return a;
    };
    QAction* deletePreset =
        action(tr("Delete Preset"), QStringLiteral("minus"), tr("Delete Selected Preset"));
    connect(deletePreset, &QAction::triggered, &m_window, &FilterWindow::DeleteSelectedUserPreset);
    QAction* save =
        action(tr("Save Preset"), QStringLiteral("plus"), tr("Save current settings to User Presets"));
    connect(save, &QAction::triggered, &m_window, &FilterWindow::onSaveCurrentSettings);
    QAction* reset =
        action(tr("Reset Settings"), QStringLiteral("reset"), tr("Reset controls to their default values"));
    connect(reset, &QAction::triggered, &m_window, &FilterWindow::LoadNeutralSettings);
    presets->AddToolBarAction(deletePreset);
    presets->AddToolBarAction(save);
    // No gap before reset: in the narrow pane it would push reset out of the title bar.
    presets->AddToolBarAction(reset);
    // Properties, rename, export and import of the presets of the tab in front.
    auto* more = new QToolButton(tabs);
    more->setObjectName(QStringLiteral("presetMenuButton"));
    more->setIcon(drawnIcon(QStringLiteral("more")));
    more->setAutoRaise(true);
    more->setFocusPolicy(Qt::TabFocus);
    more->setToolTip(tr("Properties, rename, export and import of presets"));
    // The tabs and trees are looked up at each click, not captured: the trees do not exist yet at
    // this point, as buildPresetTrees() runs further down.
    connect(more, &QToolButton::clicked, this, [this, more] {
        QTabWidget* tabs = m_window.settingsTabs();
        // Index 1 is the user tab. Any other index, and a missing tab widget, falls back to the
        // factory tree.
        SettingsTreeWidget* tree =
            tabs && tabs->currentIndex() == 1 ? m_window.userTree() : m_window.factoryTree();
        if (!tree)
            return;
        QMenu* menu = tree->contextMenu();
        // popup() returns at once, so the menu has to outlive this handler. The attribute deletes
        // it on closing, after which a kept pointer to it would dangle.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    // Beside the tabs: the title bar has no room left for it.
    tabs->setCornerWidget(more, Qt::TopRightCorner);
    deletePreset->setVisible(false);
    layout->addWidget(presets, 2);
    // These margins replace the zero ones set at the top, so both sections are inset by 3 pixels
    // left and right.
    layout->setContentsMargins(3, 0, 3, 0);
    buildPresetTrees(tabs);
    m_window.presets().setDeleteAction(deletePreset);
}

// Fills the tabs with one scrolling page per tree. It needs the tab widget to be empty, because
// the menu button tells the trees apart by tab index.
void SettingsPane::buildPresetTrees(QTabWidget* tabs) {
    SettingsTreeWidget* factory = nullptr;
    SettingsTreeWidget* user = nullptr;
    makeTrees(factory, user);
    connect(&m_window, &FilterWindow::SaveCurrentSettings, &m_window.presets(), &PresetSelection::save);
    const auto page = [tabs](SettingsTreeWidget* tree, const QString& title, int minimumHeight) {
        auto* p = new TabWidget;
        p->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        p->setMinimumHeight(minimumHeight);
        // Makes the holder follow the size of the page; otherwise it would stay at its own size
        // and leave the tree small in a tall pane.
        p->setWidgetResizable(true);
        auto* holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        auto* search = new LineEditWithButton;
        search->setObjectName(tree->kind() == SettingsTreeWidget::FactoryPresets
                                  ? QStringLiteral("factorySearchField")
                                  : QStringLiteral("userSearchField"));
        search->setPlaceholderText(tr("Search"));
        search->setToolTip(tr("Shows the presets whose name, category or description contain the text"));
        search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(search, &QLineEdit::textChanged, tree, &SettingsTreeWidget::ApplyFilter);
        connect(search, &LineEditWithButton::searchDone, tree, &SettingsTreeWidget::takeKeyboard);
        box->addWidget(search);
        box->addWidget(tree);
        p->setWidget(holder);
        tabs->addTab(p, title);
        return search;
    };
    // The order of these two calls fixes the indexes: factory is 0 and user is 1, as the menu
    // button's handler expects. Swapping them would open the wrong tree's menu.
    m_factorySearch = page(factory, tr("Factory"), 100);
    m_userSearch = page(user, tr("User"), 0);
    mirrorSearchFields();
    // Typing shows in both fields, so one search runs over both tabs; the clear button ends
    // it on both, or the other tab would stay filtered by a text no longer shown in front.
    for (auto [field, other] :
         {std::pair{m_factorySearch, m_userSearch}, std::pair{m_userSearch, m_factorySearch}})
        connect(field, &QLineEdit::textChanged, other, [other = other](const QString& text) {
            // The second test stops the echo. Clearing "ab" in one field clears the other, whose
            // own textChanged then finds the first already empty and does nothing.
            if (text.isEmpty() && !other->text().isEmpty())
                other->clear();
        });
    m_window.presets().setTrees(factory, user, tabs);
}

} // namespace lustrane
