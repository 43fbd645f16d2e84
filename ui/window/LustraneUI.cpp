/*
 * Fills the filter window with one control panel per effect, the effect switch and the preset
 * trees, and keeps them in step with the current setting. The panels are created with the window,
 * but get their panes and controls only in BuildEffectPanels(). A parameter change arrives in
 * HandleParameterChange(): a new effect swaps the pane, updates presets, notice and title, and
 * then sets the tool and the handles in the preview, before tellPanels() passes the value on.
 * LoadNeutralSettings() sends a map of defaults through the filter service.
 */
#include "ui/window/LustraneUI.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/EffectFilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/Preview.h"
#include "ui/window/LineEditWithButton.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowIcons.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lustrane {

LustraneUI::LustraneUI(QWidget* parent) : FilterWindow(parent) {
    // The set of panels is fixed from here until the destructor, which tellPanels() relies on when
    // it keeps plain pointers to them.
    for (std::int32_t code : effectPanelCodes())
        m_effectPanels[code] = createEffectPanel(this, code);
    // "Use Progressive Preview" is left to the user's preference: nothing is stored here.
}

LustraneUI::~LustraneUI() {
    // The panes are noted before the panels that point to them are destroyed. A QPointer turns
    // null if its pane is deleted along the way, so none is deleted twice.
    std::vector<QPointer<ControlLayoutWidget>> panes;
    for (auto& entry : m_effectPanels)
        panes.emplace_back(entry.second->container);
    m_effectPanels.clear();
    // A pane that was never shown has no parent: it goes with the window all the same.
    for (const QPointer<ControlLayoutWidget>& pane : panes)
        if (pane && !pane->parent())
            delete pane.data();
}

QString LustraneUI::cannotRenderText(const QString& effectName) {
    return tr("%1 cannot render in this build yet.").arg(effectName);
}

QString LustraneUI::fixedScalingTip() {
    return tr("In Fixed Scaling Mode, the size of this effect will not change, even when it is applied to a "
              "different image.");
}

void LustraneUI::BuildEffectPanels() {
    for (auto& entry : m_effectPanels) {
        // Each panel has its pane before its controls are prepared and built.
        entry.second->container = CreateParameterPane();
        entry.second->PrepareControls();
        entry.second->BuildControls();
    }
    // A missing effect code reads as 0. A code without a panel leaves the parameter area as it is.
    const int code = currentMap().value(keys::FilterMode).toInt();
    const auto it = m_effectPanels.find(code);
    if (it != m_effectPanels.end())
        SetParameterPane(it->second->container);
}

void LustraneUI::BuildSettingsPane() {
    if (!m_settingsWidget)
        return;
    auto* layout = new QVBoxLayout(m_settingsWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* effectSection = new VTRollUpControl(tr("Effect"), 18, 0, this);
    effectSection->setObjectName(QStringLiteral("effectFrame"));
    m_effectSwitch =
        new FilterSwitchControl(keys::FilterMode, QString(), tr("Choose the effect you would like to use"));
    // Connected like any other parameter control, so choosing an effect is a change of the
    // FilterMode parameter.
    ConnectControl(m_effectSwitch, true);
    connect(this, &LustraneUI::FilterModeChanged, m_effectSwitch, [this](int code) {
        // Called by name: if OnFilterModeChanged is renamed or no longer a slot, this still
        // compiles and fails only at run time.
        QMetaObject::invokeMethod(m_effectSwitch, "OnFilterModeChanged", Q_ARG(int, code));
    });
    effectSection->AddWidget(m_effectSwitch);
    layout->addWidget(effectSection, 0, Qt::AlignTop);

    auto* tabs = new ButtonTabWidget;
    tabs->setObjectName(QStringLiteral("miniTab"));
    tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar { font-size:10.5pt; }"));
    tabs->setUsesScrollButtons(false);
    auto* presets = new VTRollUpControl(tr("Presets"), 18, 0, this);
    presets->setObjectName(QStringLiteral("presetsFrame"));
    presets->AddWidget(tabs);
    presets->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The window owns the actions made here; the presets section only shows them.
    const auto action = [this](const QString& text, const QString& icon, const QString& tip) {
        auto* a = new QAction(drawnIcon(icon), text, this);
        a->setToolTip(tip);
        return a;
    };
    QAction* deletePreset =
        action(tr("Delete Preset"), QStringLiteral("minus"), tr("Delete Selected Preset"));
    connect(deletePreset, &QAction::triggered, this, &FilterWindow::DeleteSelectedUserPreset);
    m_savePresetAction =
        action(tr("Save Preset"), QStringLiteral("plus"), tr("Save current settings to User Presets"));
    connect(m_savePresetAction, &QAction::triggered, this, &FilterWindow::onSaveCurrentSettings);
    m_resetSettingsAction =
        action(tr("Reset Settings"), QStringLiteral("reset"), tr("Reset controls to their default values"));
    connect(m_resetSettingsAction, &QAction::triggered, this, &LustraneUI::LoadNeutralSettings);
    presets->AddToolBarAction(deletePreset);
    presets->AddToolBarAction(m_savePresetAction);
    // No gap before reset: in the narrow pane it would push reset out of the title bar.
    presets->AddToolBarAction(m_resetSettingsAction);
    // Properties, rename, export and import of the presets of the tab in front.
    auto* more = new QToolButton(tabs);
    more->setObjectName(QStringLiteral("presetMenuButton"));
    more->setIcon(drawnIcon(QStringLiteral("more")));
    more->setAutoRaise(true);
    more->setFocusPolicy(Qt::NoFocus);
    more->setToolTip(tr("Properties, rename, export and import of presets"));
    connect(more, &QToolButton::clicked, this, [this, more] {
        // Chosen at the click, not when built. Index 1 is the user tab because BuildPresetTrees()
        // adds the factory page first; without tabs the factory tree is used.
        SettingsTreeWidget* tree =
            settingsTabs() && settingsTabs()->currentIndex() == 1 ? userTree() : factoryTree();
        if (!tree)
            return;
        QMenu* menu = tree->contextMenu();
        // popup() returns at once, so the menu has to delete itself when it closes. Nothing may
        // keep the pointer.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    // Beside the tabs: the title bar has no room left for it.
    tabs->setCornerWidget(more, Qt::TopRightCorner);
    // Hidden at first; BuildPresetTrees() hands the action to the preset selection.
    deletePreset->setVisible(false);
    layout->addWidget(presets, 2);
    // Replaces the zero margins set at the top with 3 at the left and right.
    layout->setContentsMargins(3, 0, 3, 0);
    BuildPresetTrees(tabs, deletePreset);
}

void LustraneUI::BuildPresetTrees(QTabWidget* tabs, QAction* deletePreset) {
    // Both trees load the folder named after the filter, or after the product when no filter is
    // there.
    const QString folder = filterService() && filterService()->filter()
                               ? filterService()->filter()->shortName()
                               : BaseGraphicsApplication::productName();
    auto* factory = new SettingsTreeWidget(SettingsTreeWidget::FactoryPresets, false, filterService());
    auto* user = new SettingsTreeWidget(SettingsTreeWidget::UserPresets, false, filterService());
    for (SettingsTreeWidget* tree : {factory, user}) {
        tree->LoadSettingsFolder(folder);
        tree->setHeaderHidden(true);
        connect(tree, &SettingsTreeWidget::AddUndoStep, &session(), &ParameterSession::addStep);
    }
    connect(this, &FilterWindow::SaveCurrentSettings, &presets(), &PresetSelection::save);
    // Builds one tab: a search field above its tree in a scrolling page. The field is returned so
    // that the two can be linked below. Layout, page and tabs adopt the parts, which are made
    // without a parent.
    const auto page = [tabs](SettingsTreeWidget* tree, const QString& title, int minimumHeight) {
        auto* p = new TabWidget;
        p->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        p->setMinimumHeight(minimumHeight);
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
        // Bound to textChanged, not textEdited, so the tree is also filtered when the text comes
        // from the other field or is cleared by the button.
        connect(search, &QLineEdit::textChanged, tree, &SettingsTreeWidget::ApplyFilter);
        box->addWidget(search);
        box->addWidget(tree);
        p->setWidget(holder);
        tabs->addTab(p, title);
        return search;
    };
    // The order of these two calls sets the tab numbers, 0 for factory and 1 for user, which the
    // menu button depends on.
    m_factorySearch = page(factory, tr("Factory"), 100);
    m_userSearch = page(user, tr("User"), 0);
    // Typing in one field types in the other; clearing one (no edit) leaves the other.
    connect(m_factorySearch, &QLineEdit::textEdited, m_userSearch, &QLineEdit::setText);
    // setText() does not send textEdited, so the two connections cannot call each other in a
    // circle.
    connect(m_userSearch, &QLineEdit::textEdited, m_factorySearch, &QLineEdit::setText);
    presets().setTrees(factory, user, tabs);
    presets().setDeleteAction(deletePreset);
}

// Decides what the notice panel shows for an effect, in this order: the effect cannot render, the
// filter has something to say about it, or nothing, which hides the panel.
void LustraneUI::showEffectNotice(int code) {
    const EffectIdentity* identity = registeredEffect(code);
    // An unregistered code gives no identity and does not block OK.
    m_cannotRender = identity && !identity->renders;
    if (okButton())
        okButton()->setEnabled(!m_cannotRender);
    if (m_cannotRender) {
        ShowNotifyPanel(NotifyCritical,
                        cannotRenderText(QCoreApplication::translate("QObject", identity->displayName)));
        return;
    }
    auto* umbrella =
        filterService() ? dynamic_cast<LustraneFilter*>(filterService()->filter().get()) : nullptr;
    if (!umbrella || !host()) {
        HideNotifyPanel();
        return;
    }
    // Asked with the host and the current setting, so the answer can differ between images for the
    // same effect.
    const EffectNoticeList notices = umbrella->effectNotices(code, *host(), currentMap());
    if (notices.isEmpty()) {
        HideNotifyPanel();
        return;
    }
    // Only the first notice is shown; its place in the list is its priority.
    const EffectNotice& first = notices.first();
    ShowNotifyPanel(first.type, first.message, first.infoType, first.infoUrl);
}

// The base class handles the change first, then the window's own parts, and the panels come last,
// when the right pane is already in place.
void LustraneUI::HandleParameterChange(int key, const QVariant& value) {
    FilterWindow::HandleParameterChange(key, value);
    if (key == keys::FilterMode) {
        const int code = value.toInt();
        const auto it = m_effectPanels.find(code);
        if (it != m_effectPanels.end())
            SetParameterPane(it->second->container);
        presets().showEffect(code);
        showEffectNotice(code);
        auto* filter = filterService() ? filterService()->filter().get() : nullptr;
        // While a setting is being copied, the preset selection, the step's name and the title are
        // left alone.
        if (!copyingParameters() && filter) {
            // An effect whose setting is unmodified gets its preset marked again in the trees; a
            // modified one matches no preset.
            if (!filter->isModified(code))
                presets().select(filter->isUserSetting(code), filter->category(code), filter->settingName(code));
            session().nameAfterEffect(code);
            UpdateWindowTitle();
        }
        emit FilterModeChanged(code);
        // The tool comes before the handles: ManageinPreviewControlVisibility() reads the tool
        // mode that this call may change.
        ManageinPreviewModeButtonStates();
        ManageinPreviewControlVisibility();
    } else if (key == keys::ScalingMode && !copyingParameters()) {
        // Only the user's choice converts the sizes: a pushed setting carries each size's unit.
        emit ScalingModeChanged(value.toInt());
    }
    tellPanels(key, value);
}

// A panel hears the changes of its own effect's keys (a key two effects share reaches both);
// the effect switch and the keys no effect owns reach every panel.
void LustraneUI::tellPanels(int key, const QVariant& value) {
    // Built at the first change and kept. A key that two effects list gets two entries, so both
    // panels hear it.
    if (m_panelsOfKey.empty())
        for (auto& entry : m_effectPanels)
            for (std::int32_t own : parameterKeysOfEffect(entry.first))
                m_panelsOfKey[own].push_back(entry.second.get());
    const auto owners = m_panelsOfKey.find(key);
    // FilterMode goes to every panel even if some effect lists it among its own keys.
    if (key != keys::FilterMode && owners != m_panelsOfKey.end()) {
        for (SubFilterUI* panel : owners->second)
            panel->OnParameterChanged(key, value);
        return;
    }
    for (auto& entry : m_effectPanels)
        entry.second->OnParameterChanged(key, value);
}

// Loads the defaults of the effect in the switch. If its code is not registered, the current
// setting's effect is taken, then the first registered one; with no effects at all nothing
// happens.
void LustraneUI::LoadNeutralSettings() {
    if (!filterService())
        return;
    int code = m_effectSwitch ? m_effectSwitch->currentEffect() : 0;
    if (!registeredEffect(code))
        code = currentMap().value(keys::FilterMode).toInt();
    if (!registeredEffect(code)) {
        const std::vector<EffectIdentity> effects = registeredEffects();
        if (effects.empty())
            return;
        code = effects.front().code;
    }
    ParameterMap map = newParameterMap();
    // Only this effect's keys get a value of their own here; the rest is what newParameterMap()
    // supplies.
    for (std::int32_t key : parameterKeysOfEffect(code))
        map.insert(key, parameterDefault(key));
    // Set after the loop, because insert() replaces: a default for the same key would otherwise
    // choose the effect.
    map.insert(keys::FilterMode, code);
    const QString name = parameterDefault(keys::SettingName).toString();
    const QString category = parameterDefault(keys::SettingCategory).toString();
    map.insert(keys::SettingName, name);
    map.insert(keys::SettingCategory, category);
    map.insert(keys::UserSetting, false);
    map.insert(keys::SettingModified, false);
    const QString language = BaseGraphicsApplication::uiLanguage();
    QVariantMap names;
    names.insert(language, name);
    // Comes after the entry for the user's language, so under en-us this text replaces the
    // translated one. Under another language both are kept.
    names.insert(QStringLiteral("en-us"), QStringLiteral("Factory Default"));
    map.insert(keys::LanguageNames, names);
    QVariantMap categories;
    categories.insert(language, category);
    categories.insert(QStringLiteral("en-us"), QString());
    map.insert(keys::LanguageCategories, categories);
    filterService()->loadSetting(map);
    // No preset stays marked, since the loaded values come from the defaults and not from a tree.
    presets().clear();
    ActivateFactorySettingTab();
}

// The effect's handles are in the scene when some in-preview control is active in it.
static bool isActiveIn(QGraphicsItem* item, int code, InPreviewParameterControl** control) {
    // An item that is no in-preview control gives null, and the second cast of null gives null
    // again. A control without an active mode is reported through the pointer but never counts as
    // active.
    auto* c = dynamic_cast<InPreviewParameterControl*>(item);
    auto* owner = dynamic_cast<ObjectWithActiveMode*>(c);
    if (control)
        *control = c;
    return owner && owner->ActiveMode() == code;
}

// Enables the in-preview tool when the scene holds a control for the current effect, and changes
// the tool when that is called for.
void LustraneUI::ManageinPreviewModeButtonStates() {
    bool enabled = false;
    const int code = currentMap().value(keys::FilterMode).toInt();
    // The assignment inside the condition is intended: the loop stops at the first active control
    // with enabled still true.
    if (Preview* scene = previewScene())
        for (QGraphicsItem* item : scene->items())
            if ((enabled = isActiveIn(item, code, nullptr)))
                break;
    setInPreviewEnabled(enabled);
    // An effect with handles selects the tool at once, also when a preset or undo brings it;
    // leaving it gives back the hand. Copying the same effect again keeps the user's tool.
    const bool entered = code != m_toolEffect;
    // Updated after the comparison, or no effect would ever count as newly entered.
    m_toolEffect = code;
    // Moving from effect 3 to 5 selects the tool even during a copy. Copying 5 over 5 leaves the
    // hand if the user chose it.
    if (enabled && m_toolMode != 1 && (entered || !copyingParameters()))
        setInPreviewTool();
    if (!enabled && m_toolMode == 1)
        setHandDrag();
}

// Shows the handles of the current effect only, and only with the in-preview tool on and the
// original picture not on view.
void LustraneUI::ManageinPreviewControlVisibility() {
    Preview* scene = previewScene();
    if (!scene)
        return;
    const int code = currentMap().value(keys::FilterMode).toInt();
    const bool shown = m_toolMode == 1 && !scene->isShowOriginal();
    for (QGraphicsItem* item : scene->items()) {
        // Reset for each item, so that scene items which are no controls keep their visibility.
        InPreviewParameterControl* control = nullptr;
        const bool active = isActiveIn(item, code, &control);
        if (control)
            item->setVisible(shown && active);
    }
}

void LustraneUI::LoadStartSetting() {
    FilterWindow::LoadStartSetting();
    const QVariant scaling = currentMap().value(keys::ScalingMode);
    // HandleParameterChange() sends no ScalingModeChanged for a copied setting, so a start in
    // fixed scaling is announced here, after the base class has loaded it.
    if (scaling.type() == QVariant::Int && scaling.toInt() == codes::FixedScaling)
        emit ScalingModeChanged(codes::FixedScaling);
}

void LustraneUI::ShowFixedAdaptiveTipPanel(int key, QVariant value) {
    // Other keys, and values that are not plain integers, leave the panel as it is.
    if (key != keys::ScalingMode || value.type() != QVariant::Int)
        return;
    if (value.toInt() == codes::FixedScaling)
        ShowNotifyPanel(NotifyTip, fixedScalingTip(), NotifyInfoScalingMode,
                        QStringLiteral("https://www.vantroke.com/docs/lustrane7/scaling-mode"));
    else
        HideNotifyPanel();
}

} // namespace lustrane
