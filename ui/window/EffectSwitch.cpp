/*
 * Keeps one parameter panel per effect and turns a change of effect into what hangs on it: the
 * visible pane, the presets, the notice, the OK button, the setting's name and the preview tools.
 * buildPanels has to run first, since it makes the containers that effectChosen shows. Changes
 * come in through changed, which deals with the effect and scaling keys itself and then hands the
 * value to the panels. The session's copying flag tells a user's choice from a setting being
 * pushed into the controls, and the steps that would rename the setting or convert sizes are
 * skipped while it is set.
 */
#include "ui/window/EffectSwitch.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/EffectFilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/presets/PresetSelection.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/PreviewTools.h"
#include "ui/window/WindowPanes.h"

#include <QPointer>
#include <QPushButton>

namespace lustrane {

// Makes the panel objects alone; their panes and controls come in buildPanels, which the window
// calls while it builds its interface.
EffectSwitch::EffectSwitch(FilterWindow& window) : m_window(window) {
    for (std::int32_t code : effectPanelCodes())
        m_panels[code] = createEffectPanel(&window, code);
}

EffectSwitch::~EffectSwitch() {
    // The containers are read while the panels still exist. QPointer turns null if a pane is
    // destroyed along with its panel, so the loop below cannot delete it twice.
    std::vector<QPointer<ControlLayoutWidget>> panes;
    for (auto& entry : m_panels)
        panes.emplace_back(entry.second->container);
    m_panels.clear();
    // A pane that was never shown has no parent: it goes with the window all the same.
    for (const QPointer<ControlLayoutWidget>& pane : panes)
        if (pane && !pane->parent())
            delete pane.data();
}

QString EffectSwitch::cannotRenderText(const QString& effectName) {
    return tr("%1 cannot render in this build yet.").arg(effectName);
}

QString EffectSwitch::fixedScalingTip() {
    return tr("In Fixed Scaling Mode, the size of this effect will not change, even when it is applied to a "
              "different image.");
}

void EffectSwitch::buildPanels() {
    for (auto& entry : m_panels) {
        // The container is set before the panel's own build steps run, so that they find a pane to
        // put their pages on.
        entry.second->container = m_window.panes().createParameterPane();
        entry.second->PrepareControls();
        entry.second->BuildControls();
    }
    // A map without the key gives code 0. If no panel has the code, no pane is chosen here.
    const auto it = m_panels.find(m_window.currentMap().value(keys::FilterMode).toInt());
    if (it != m_panels.end())
        m_window.panes().setParameterPane(it->second->container);
}

QWidget* EffectSwitch::buildSection() {
    auto* section = new VTRollUpControl(tr("Effect"), 18, 0, &m_window);
    section->setObjectName(QStringLiteral("effectFrame"));
    m_switch =
        new FilterSwitchControl(keys::FilterMode, QString(), tr("Choose the effect you would like to use"));
    m_window.ConnectControl(m_switch, true);
    // The slot is looked up by name at run time, so renaming it still compiles but the call no
    // longer arrives. With the switcher as context, the connection ends when the switcher is
    // destroyed.
    connect(&m_window, &FilterWindow::FilterModeChanged, m_switch, [this](int code) {
        QMetaObject::invokeMethod(m_switch, "OnFilterModeChanged", Q_ARG(int, code));
    });
    section->AddWidget(m_switch);
    return section;
}

void EffectSwitch::changed(int key, const QVariant& value) {
    if (key == keys::FilterMode)
        effectChosen(value.toInt());
    else if (key == keys::ScalingMode && !m_window.session().copying())
        // Only the user's choice converts the sizes: a pushed setting carries each size's unit.
        emit m_window.ScalingModeChanged(value.toInt());
    // Runs after the effect's own handling, so the panels hear of a new effect once its pane is in
    // place.
    tellPanels(key, value);
}

// A code without a panel leaves the shown pane as it is, while the remaining steps still run.
void EffectSwitch::effectChosen(int code) {
    const auto it = m_panels.find(code);
    if (it != m_panels.end())
        m_window.panes().setParameterPane(it->second->container);
    m_window.presets().showEffect(code);
    showEffectNotice(code);
    auto* filter = m_window.filterService() ? m_window.filterService()->filter().get() : nullptr;
    // A pushed setting brings its own name, so the preset choice and the name stay untouched while
    // copying.
    if (!m_window.session().copying() && filter) {
        // The filter remembers its preset per effect: an unmodified effect gets its preset
        // selected again, a modified one does not.
        if (!filter->isModified(code))
            m_window.presets().select(filter->isUserSetting(code), filter->category(code),
                                      filter->settingName(code));
        m_window.session().nameAfterEffect(code);
        m_window.UpdateWindowTitle();
    }
    // Sent for pushed changes too; this is how the switcher itself follows a loaded setting.
    emit m_window.FilterModeChanged(code);
    m_window.previewTools().followEffect(code, m_window.session().copying());
    m_window.previewTools().showHandles();
}

void EffectSwitch::showEffectNotice(int code) {
    const EffectIdentity* identity = registeredEffect(code);
    // A code that is not registered counts as able to render, so OK stays enabled for it.
    m_cannotRender = identity && !identity->renders;
    if (QPushButton* ok = m_window.okButton())
        ok->setEnabled(!m_cannotRender);
    // This notice wins over those of the filter, which is not asked at all in this case.
    if (m_cannotRender) {
        m_window.ShowNotifyPanel(
            NotifyCritical, cannotRenderText(QCoreApplication::translate("QObject", identity->displayName)));
        return;
    }
    GeneralFilter* general = m_window.filterService();
    // Notices come from a LustraneFilter alone; with another filter, or without a host, the panel
    // is hidden so that no notice of the previous effect stays up.
    auto* umbrella = general ? dynamic_cast<LustraneFilter*>(general->filter().get()) : nullptr;
    if (!umbrella || !m_window.host()) {
        m_window.HideNotifyPanel();
        return;
    }
    const EffectNoticeList notices = umbrella->effectNotices(code, *m_window.host(), m_window.currentMap());
    if (notices.isEmpty()) {
        m_window.HideNotifyPanel();
        return;
    }
    // The panel shows one notice, so the order of the list decides which.
    const EffectNotice& first = notices.first();
    m_window.ShowNotifyPanel(first.type, first.message, first.infoType, first.infoUrl);
}

// A panel hears the changes of its own effect's keys (a key two effects share reaches both);
// the effect switch and the keys no effect owns reach every panel.
void EffectSwitch::tellPanels(int key, const QVariant& value) {
    // Built once, on the first change. The raw pointers hold because m_panels keeps the panels
    // alive. A key listed by two effects ends up with two panels in its vector, and both are told.
    if (m_panelsOfKey.empty())
        for (auto& entry : m_panels)
            for (std::int32_t own : parameterKeysOfEffect(entry.first))
                m_panelsOfKey[own].push_back(entry.second.get());
    const auto owners = m_panelsOfKey.find(key);
    if (key != keys::FilterMode && owners != m_panelsOfKey.end()) {
        for (SubFilterUI* panel : owners->second)
            panel->OnParameterChanged(key, value);
        return;
    }
    for (auto& entry : m_panels)
        entry.second->OnParameterChanged(key, value);
}

void EffectSwitch::loadNeutralSettings() {
    GeneralFilter* general = m_window.filterService();
    if (!general)
        return;
    // The effect is looked for in three places: the switcher, then the current map, then the first
    // registered effect. With none registered, nothing is loaded.
    int code = m_switch ? m_switch->currentEffect() : 0;
    if (!registeredEffect(code))
        code = m_window.currentMap().value(keys::FilterMode).toInt();
    if (!registeredEffect(code)) {
        const std::vector<EffectIdentity> effects = registeredEffects();
        if (effects.empty())
            return;
        code = effects.front().code;
    }
    ParameterMap map = newParameterMap();
    for (std::int32_t key : parameterKeysOfEffect(code))
        map.insert(key, parameterDefault(key));
    // Written after the defaults, so the effect code and the names below win over a default under
    // the same key.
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
    // When the interface language is itself "en-us", this insert replaces the one before, and the
    // map holds a single entry.
    names.insert(QStringLiteral("en-us"), QStringLiteral("Factory Default"));
    map.insert(keys::LanguageNames, names);
    QVariantMap categories;
    categories.insert(language, category);
    categories.insert(QStringLiteral("en-us"), QString());
    map.insert(keys::LanguageCategories, categories);
    general->loadSetting(map);
    m_window.presets().clear();
    m_window.presets().showFactoryTab();
}

// changed sends no ScalingModeChanged for pushed values, so the opening setting needs this call. A
// missing or non-integer value does nothing.
void EffectSwitch::startSettingLoaded() {
    const QVariant scaling = m_window.currentMap().value(keys::ScalingMode);
    if (scaling.type() == QVariant::Int && scaling.toInt() == codes::FixedScaling)
        emit m_window.ScalingModeChanged(codes::FixedScaling);
}

void EffectSwitch::showScalingTip(int key, const QVariant& value) {
    if (key != keys::ScalingMode || value.type() != QVariant::Int)
        return;
    if (value.toInt() == codes::FixedScaling)
        m_window.ShowNotifyPanel(NotifyTip, fixedScalingTip(), NotifyInfoScalingMode,
                                 QStringLiteral("https://www.vantroke.com/docs/lustrane7/scaling-mode"));
    else
        m_window.HideNotifyPanel();
}

} // namespace lustrane
