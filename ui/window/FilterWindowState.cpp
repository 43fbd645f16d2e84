#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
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
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowStateValues.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QWindow>

// What the window keeps between sessions: its place and layout on every close, the
// setting accepted with OK, and the choice of the setting it opens with.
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

QRect FilterWindow::defaultGeometry(const QRect& available, const QSize& minimum) {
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

QString FilterWindow::filterShortName() const {
    return m_general && m_general->filter() ? m_general->filter()->shortName()
                                            : BaseGraphicsApplication::productName();
}

bool FilterWindow::UsesLastSettings() {
    // "-s:" or the host's recorded setting was the current map before the window existed.
    return !m_settingGiven && !(m_host && m_host->hasScriptParameters());
}

void FilterWindow::SaveWindowGeometry(QSettings& settings) {
    settings.setValue(QStringLiteral("screens"), writeScreenArrangement(currentScreens()));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
}

void FilterWindow::SaveWindowState(bool full) {
    QSettings settings;
    settings.beginGroup(kGroup);
    if (full && m_general && m_general->filter())
        settings.setValue(QStringLiteral("Last Mode"),
                          m_general->filter()->effectShortName(currentMap().value(keys::FilterMode).toInt()));
    SaveWindowGeometry(settings);
    if (m_verticalSplitter)
        settings.setValue(QStringLiteral("FilterAreaVsBatchSplitter"), m_verticalSplitter->saveState());
    settings.beginGroup(filterShortName());
    if (m_parameterPane && m_general && m_general->filter())
        settings.setValue(pageKey(m_general->filter()->effectShortName(effectCodeOf(currentMap()))),
                          currentPageOf(m_parameterPane));
    if (m_splitModeBox)
        settings.setValue(QStringLiteral("split mode"), m_splitModeBox->currentIndex());
    settings.endGroup();
    settings.endGroup();
    if (!full || !m_general)
        return;
    ParameterMap kept = m_general->savableParameters();
    for (const std::int32_t key :
         {keys::SettingName, keys::SettingCategory, keys::SettingDescription, keys::SettingModified,
          keys::UserSetting, keys::LanguageNames, keys::LanguageCategories, keys::LanguageDescriptions})
        if (currentMap().contains(key))
            kept.insert(key, currentMap().value(key));
    storeLastUsedSetting(settings, filterShortName(), kept);
    settings.sync();
    if (userTree())
        userTree()->SaveCurrentSetting(true, true);
}

void FilterWindow::RestoreWindowGeometry(QSettings& settings) {
    QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                 : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Style sheets apply at polish: the sizes they give count.
    ensurePolished();
    if (layout())
        layout()->activate();
    const QRect fresh = defaultGeometry(available, minimumSizeHint());
    resize(fresh.size());
    move(fresh.topLeft());
    const QVariant screens = settings.value(QStringLiteral("screens"));
    if (!screens.isValid() || !arrangementStillFits(screens.toByteArray()))
        return;
    const QVariant geometry = settings.value(QStringLiteral("geometry"));
    if (geometry.isValid() && !restoreGeometry(geometry.toByteArray())) {
        resize(fresh.size());
        move(fresh.topLeft());
        return;
    }
    // Until it is shown, the tool bar asks for room for all its buttons, more than it needs
    // once laid out: the size is put back again then (showEvent), when the true minimum holds.
    if (const std::optional<QRect> stored = storedWindowGeometry(geometry.toByteArray()))
        m_restoredSize = stored->size();

}

void FilterWindow::RestoreWindowState() {
    // The start setting first: its effect's pane is part of the window's minimum size, and
    // the geometry put back must be measured against it.
    LoadStartSetting();
    QSettings settings;
    settings.beginGroup(kGroup);
    RestoreWindowGeometry(settings);
    const std::optional<QList<int>> batchSplit =
        splitterSizes(settings.value(QStringLiteral("FilterAreaVsBatchSplitter")).toByteArray(), 2);
    if (m_verticalSplitter)
        // Without a sound stored state: a strip of one row of thumbnails, the rest the preview's.
        m_verticalSplitter->setSizes(batchSplit ? *batchSplit
                                                : QList<int>{qMax(1, height() - kStripHeight), kStripHeight});
    settings.beginGroup(filterShortName());
    if (m_splitModeBox) {
        m_splitModeBox->setCurrentIndex(
            storedInt(settings.value(QStringLiteral("split mode")), 0, m_splitModeBox->count() - 1, 0));
        HandleSplitModeChange();
        // Putting back the mode is no use of it.
        for (const char* name : kSplitModeNames)
            uiUsageCounts().remove(QStringLiteral("SplitMode-") + QLatin1String(name));
    }
    if (m_parameterPane && m_general && m_general->filter()) {
        const int page = storedPageIndex(
            settings.value(pageKey(m_general->filter()->effectShortName(effectCodeOf(currentMap())))),
            pageTitles(m_parameterPane));
        if (page >= 0)
            m_parameterPane->tabs()->setCurrentIndex(page);
    }
    settings.endGroup();
    settings.endGroup();
}

void FilterWindow::LoadLastSettings() {
    LoadLastSettings(filterShortName());
}

void FilterWindow::LoadLastSettings(const QString& filterShortName) {
    if (!m_general)
        return;
    QSettings settings;
    ParameterMap working = newParameterMap();
    if (m_general->filter())
        m_general->filter()->setDefaultParameters(working);
    if (!readLastUsedSetting(settings, filterShortName, working) ||
        !registeredEffect(working.value(keys::FilterMode).toInt())) {
        LoadNeutralSettings();
        UpdateWindowTitle();
        return;
    }
    const bool wasModified = parameterBool(working, keys::SettingModified);
    working.insert(keys::SettingModified, wasModified);
    if (m_general->loadSetting(working) != 0) {
        LoadNeutralSettings();
        UpdateWindowTitle();
        return;
    }
    // Loading clears the mark on the way; a setting that was modified stays so.
    m_session->setModified(wasModified);
    if (!wasModified)
        m_presets->select(parameterBool(currentMap(), keys::UserSetting),
                          currentMap().value(keys::SettingCategory).toString(),
                          currentMap().value(keys::SettingName).toString());
    else
        m_presets->clear();
    AddStepToUndoStack();
    UpdateWindowTitle();
}

} // namespace lustrane
