#include "ui/window/WindowStateStore.h"

#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "presets/LastUsedSetting.h"
#include "render/IHostAdapter.h"
#include "ui/common/UsageMaps.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowStateValues.h"
#include "ui/window/EffectSwitch.h"
#include "ui/window/PreviewTools.h"
#include "ui/window/WindowPanes.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QWindow>

namespace lustrane {

namespace {

const QString kGroup = QStringLiteral("FilterDialog");
constexpr int kStripHeight = 110;
const char* const kSplitModeNames[] = {"NO_SPLIT", "HORIZONTAL", "VERTICAL", "HORIZONTAL_BA", "VERTICAL_BA"};

QList<QRect> currentScreens() {
    QList<QRect> rects;
    for (QScreen* screen : QGuiApplication::screens())
        rects.append(screen->geometry());
    return rects;
}

// The stored screens all lie within today's: a window kept on a monitor that has gone
// would open where nobody sees it.
bool arrangementStillFits(const QByteArray& stored) {
    const std::optional<QList<QRect>> saved = screenArrangement(stored);
    const QList<QRect> screens = currentScreens();
    if (!saved || saved->size() > screens.size())
        return false;
    for (int i = 0; i < saved->size(); ++i)
        if (!screens[i].contains(saved->at(i)))
            return false;
    return true;
}

QStringList pageTitles(ControlLayoutWidget* pane) {
    QStringList titles;
    if (pane && pane->mode() != 1 && pane->tabs())
        for (int i = 0; i < pane->tabs()->count(); ++i)
            titles.append(pane->tabs()->tabText(i));
    return titles;
}

QString currentPageOf(ControlLayoutWidget* pane) {
    return pane && pane->mode() != 1 && pane->tabs() ? pane->tabs()->tabText(pane->tabs()->currentIndex())
                                                     : QString();
}

// Each effect keeps its own page.
QString pageKey(const QString& effect) {
    return QStringLiteral("page/") + effect;
}

} // namespace

WindowStateStore::WindowStateStore(FilterWindow& window) : m_window(window) {}

WindowStateStore::~WindowStateStore() = default;

QRect WindowStateStore::defaultGeometry(const QRect& available, const QSize& minimum) {
    // Room for the frame the window manager adds, so the whole window stays on the screen.
    const QSize frame(24, 48);
    const QSize comfortable(1240, 740);
    QSize size = comfortable.boundedTo(available.size() - frame).expandedTo(minimum);
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(available.center());
    rect.moveLeft(qMax(rect.left(), available.left()));
    rect.moveTop(qMax(rect.top(), available.top()));
    return rect;
}

bool WindowStateStore::usesLastSetting() const {
    // "-s:" or the host's recorded setting was the current map before the window existed.
    IHostAdapter* host = m_window.host();
    return !m_window.startSettingGiven() && !(host && host->hasScriptParameters());
}

void WindowStateStore::saveGeometry(QSettings& settings) {
    settings.setValue(QStringLiteral("screens"), writeScreenArrangement(currentScreens()));
    settings.setValue(QStringLiteral("geometry"), m_window.saveGeometry());
}

void WindowStateStore::save(bool full) {
    GeneralFilter* general = m_window.filterService();
    Filter* filter = general ? general->filter().get() : nullptr;
    const ParameterMap& current = m_window.currentMap();
    QSettings settings;
    settings.beginGroup(kGroup);
    if (full && filter)
        settings.setValue(QStringLiteral("Last Mode"),
                          filter->effectShortName(current.value(keys::FilterMode).toInt()));
    saveGeometry(settings);
    if (QSplitter* splitter = m_window.batchSplitter())
        settings.setValue(QStringLiteral("FilterAreaVsBatchSplitter"), splitter->saveState());
    settings.beginGroup(m_window.filterShortName());
    if (m_window.parameterPane() && filter)
        settings.setValue(pageKey(filter->effectShortName(effectCodeOf(current))),
                          currentPageOf(m_window.parameterPane()));
    if (QComboBox* split = m_window.splitModeBox())
        settings.setValue(QStringLiteral("split mode"), split->currentIndex());
    settings.endGroup();
    settings.endGroup();
    if (!full || !general)
        return;
    ParameterMap kept = general->savableParameters();
    for (const std::int32_t key :
         {keys::SettingName, keys::SettingCategory, keys::SettingDescription, keys::SettingModified,
          keys::UserSetting, keys::LanguageNames, keys::LanguageCategories, keys::LanguageDescriptions})
        if (current.contains(key))
            kept.insert(key, current.value(key));
    storeLastUsedSetting(settings, m_window.filterShortName(), kept);
    settings.sync();
    if (SettingsTreeWidget* user = m_window.userTree())
        user->SaveCurrentSetting(true, true);
}

void WindowStateStore::restoreGeometry(QSettings& settings) {
    QWindow* handle = m_window.windowHandle();
    QScreen* screen = handle && handle->screen() ? handle->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Style sheets apply at polish: the sizes they give count.
    m_window.ensurePolished();
    if (m_window.layout())
        m_window.layout()->activate();
    const QRect fresh = defaultGeometry(available, m_window.minimumSizeHint());
    m_window.resize(fresh.size());
    m_window.move(fresh.topLeft());
    const QVariant screens = settings.value(QStringLiteral("screens"));
    if (!screens.isValid() || !arrangementStillFits(screens.toByteArray()))
        return;
    const QVariant geometry = settings.value(QStringLiteral("geometry"));
    if (geometry.isValid() && !m_window.restoreGeometry(geometry.toByteArray())) {
        m_window.resize(fresh.size());
        m_window.move(fresh.topLeft());
        return;
    }
    // Until it is shown, the tool bar asks for room for all its buttons, more than it needs
    // once laid out: the size is put back again then (applyRestoredSize), when the true minimum holds.
    if (const std::optional<QRect> stored = storedWindowGeometry(geometry.toByteArray()))
        m_restoredSize = stored->size();
}

void WindowStateStore::applyRestoredSize() {
    if (m_restoredSize.isValid() && m_window.size() != m_restoredSize &&
        m_restoredSize == m_restoredSize.expandedTo(m_window.minimumSizeHint()))
        m_window.resize(m_restoredSize);
}

void WindowStateStore::restore() {
    // The start setting first: its effect's pane is part of the window's minimum size, and
    // the geometry put back must be measured against it.
    loadStartSetting();
    QSettings settings;
    settings.beginGroup(kGroup);
    restoreGeometry(settings);
    const std::optional<QList<int>> batchSplit =
        splitterSizes(settings.value(QStringLiteral("FilterAreaVsBatchSplitter")).toByteArray(), 2);
    if (QSplitter* splitter = m_window.batchSplitter())
        // Without a sound stored state: a strip of one row of thumbnails, the rest the preview's.
        splitter->setSizes(batchSplit ? *batchSplit
                                      : QList<int>{qMax(1, m_window.height() - kStripHeight), kStripHeight});
    settings.beginGroup(m_window.filterShortName());
    restoreLayout(settings);
    settings.endGroup();
    settings.endGroup();
}

// The split mode and the current effect's page.
void WindowStateStore::restoreLayout(QSettings& settings) {
    if (QComboBox* split = m_window.splitModeBox()) {
        split->setCurrentIndex(
            storedInt(settings.value(QStringLiteral("split mode")), 0, split->count() - 1, 0));
        m_window.previewTools().splitModeChanged();
        // Putting back the mode is no use of it.
        for (const char* name : kSplitModeNames)
            uiUsageCounts().remove(QStringLiteral("SplitMode-") + QLatin1String(name));
    }
    GeneralFilter* general = m_window.filterService();
    ControlLayoutWidget* pane = m_window.parameterPane();
    if (pane && general && general->filter()) {
        const int page = storedPageIndex(
            settings.value(pageKey(general->filter()->effectShortName(effectCodeOf(m_window.currentMap())))),
            pageTitles(pane));
        if (page >= 0)
            pane->tabs()->setCurrentIndex(page);
    }
}

void WindowStateStore::loadStartSetting() {
    if (usesLastSetting()) {
        loadLastSetting();
    } else {
        // Loading clears the mark on the way; a host's recorded step that was
        // modified (Re-Show after an OK on a changed setting) stays so.
        const bool wasModified = m_window.session().isModified();
        m_window.OnNewSettingLoaded();
        if (wasModified) {
            m_window.session().setModified(true);
            m_window.UpdateWindowTitle();
        }
        m_window.presets().select(m_window.currentMap(), wasModified);
    }
    if (EffectSwitch* effects = m_window.effectSwitchPart())
        effects->startSettingLoaded();
}

void WindowStateStore::loadLastSetting() {
    GeneralFilter* general = m_window.filterService();
    if (!general)
        return;
    QSettings settings;
    ParameterMap working = newParameterMap();
    if (general->filter())
        general->filter()->setDefaultParameters(working);
    const bool read = readLastUsedSetting(settings, m_window.filterShortName(), working) &&
                      registeredEffect(working.value(keys::FilterMode).toInt());
    const bool wasModified = read && parameterBool(working, keys::SettingModified);
    working.insert(keys::SettingModified, wasModified);
    if (!read || general->loadSetting(working) != 0) {
        m_window.LoadNeutralSettings();
        m_window.UpdateWindowTitle();
        return;
    }
    // Loading clears the mark on the way; a setting that was modified stays so.
    m_window.session().setModified(wasModified);
    const ParameterMap& current = m_window.currentMap();
    if (!wasModified)
        m_window.presets().select(parameterBool(current, keys::UserSetting),
                                  current.value(keys::SettingCategory).toString(),
                                  current.value(keys::SettingName).toString());
    else
        m_window.presets().clear();
    m_window.session().addStep();
    m_window.UpdateWindowTitle();
}

} // namespace lustrane
