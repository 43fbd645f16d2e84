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

#include <QComboBox>
#include <QDataStream>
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

QByteArray screenArrangement() {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QList<QScreen*> screens = QGuiApplication::screens();
    out << qint32(screens.size());
    for (QScreen* screen : screens)
        out << screen->geometry();
    return bytes;
}

// The stored screens all lie within today's: a window kept on a monitor that has gone
// would open where nobody sees it.
bool arrangementStillFits(const QByteArray& stored) {
    QDataStream in(stored);
    qint32 count = 0;
    in >> count;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (in.status() != QDataStream::Ok || count < 1 || count > screens.size())
        return false;
    for (int i = 0; i < count; ++i) {
        QRect rect;
        in >> rect;
        if (in.status() != QDataStream::Ok || !screens[i]->geometry().contains(rect))
            return false;
    }
    return true;
}

int currentTabOf(ControlLayoutWidget* pane) {
    return pane && pane->mode() != 1 && pane->tabs() ? pane->tabs()->currentIndex() : 0;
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
    settings.setValue(QStringLiteral("screens"), screenArrangement());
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
    if (m_parameterPane)
        settings.setValue(QStringLiteral("last tab"), currentTabOf(m_parameterPane));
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
    }
}

void FilterWindow::RestoreWindowState() {
    QSettings settings;
    settings.beginGroup(kGroup);
    RestoreWindowGeometry(settings);
    const QVariant batchSplit = settings.value(QStringLiteral("FilterAreaVsBatchSplitter"));
    if (m_verticalSplitter &&
        (!batchSplit.isValid() || !m_verticalSplitter->restoreState(batchSplit.toByteArray())))
        // A strip of one row of thumbnails; the rest is the preview's.
        m_verticalSplitter->setSizes({qMax(1, height() - kStripHeight), kStripHeight});
    settings.beginGroup(filterShortName());
    const int lastTab = settings.value(QStringLiteral("last tab"), 0).toInt();
    if (m_splitModeBox) {
        const int mode = settings.value(QStringLiteral("split mode"), 0).toInt();
        m_splitModeBox->setCurrentIndex(mode >= 0 && mode < m_splitModeBox->count() ? mode : 0);
        HandleSplitModeChange();
        // Putting back the mode is no use of it.
        for (const char* name : kSplitModeNames)
            uiUsageCounts().remove(QStringLiteral("SplitMode-") + QLatin1String(name));
    }
    settings.endGroup();
    settings.endGroup();
    LoadStartSetting();
    // The tab belongs to the pane of the setting just loaded.
    if (m_parameterPane && m_parameterPane->mode() != 1 && m_parameterPane->tabs())
        m_parameterPane->tabs()->setCurrentIndex(lastTab);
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
