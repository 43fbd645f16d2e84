/*
 * Sets up the window's shortcuts and keeps the current preset's name the same in the parameter
 * map, the filter and the title. A save is a round trip: save() only emits the window's signal,
 * and presetSaved() takes in the name afterwards. Saving, renaming and deleting all write through
 * setCurrentPresetName() and then call updateTitle(), which reads the name back from the filter,
 * so that order matters. Loading the style sheet and recording usage values at closing stand apart
 * from this.
 */
#include "ui/window/WindowCommands.h"

#include "app/BaseGraphicsApplication.h"
#include "app/FileNameCodec.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "render/IHostAdapter.h"
#include "ui/common/UsageMaps.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowStateStore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QShortcut>

namespace lustrane {

WindowCommands::WindowCommands(FilterWindow& window) : m_window(window) {}

WindowCommands::~WindowCommands() = default;

// The window owns the shortcuts. Their keys pass through tr(), so a translation can assign
// different ones.
void WindowCommands::createShortcuts() {
    FilterWindow* window = &m_window;
    auto* undo = new QShortcut(QKeySequence(tr("Ctrl+Z", "Undo")), window);
    // Undo and redo fire only while the window or one of its child widgets has the focus; the
    // other shortcuts keep Qt's default, the whole active window.
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, [window] {
        // A number still being typed in a slider box is committed first, so that undo does not run
        // with an edit pending.
        SliderEditBox::commitFocusedBox();
        window->Undo();
    });
    auto* redo = new QShortcut(QKeySequence(tr("Ctrl+Y", "Redo")), window);
    redo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(redo, &QShortcut::activated, this, [window] {
        SliderEditBox::commitFocusedBox();
        window->Redo();
    });
    auto* neutral = new QShortcut(QKeySequence(tr("F5", "Load Neutral Settings")), window);
    connect(neutral, &QShortcut::activated, window, &FilterWindow::LoadNeutralSettings);
    auto* last = new QShortcut(QKeySequence(tr("Ctrl+L", "Load Last Settings")), window);
    connect(last, &QShortcut::activated, this, [window] { window->stateStore().loadLastSetting(); });
    auto* save = new QShortcut(QKeySequence(tr("Ctrl+S", "Save Current Setting")), window);
    connect(save, &QShortcut::activated, window, &FilterWindow::onSaveCurrentSettings);
}

// Puts the title together in a fixed order. With several effects, category "Soft", name "Light", a
// changed value and a.jpg open, the application title is followed by the effect's name and then "
// - Soft, Light (modified) [a.jpg]". Without a filter only the application title and the file name
// remain.
void WindowCommands::updateTitle() {
    QString title = BaseGraphicsApplication::applicationTitle();
    GeneralFilter* general = m_window.filterService();
    if (Filter* filter = general ? general->filter().get() : nullptr) {
        const int code = m_window.currentMap().value(keys::FilterMode).toInt();
        if (filter->effectCount() > 1)
            title += QStringLiteral(" - ") + filter->effectDisplayName(code);
        // The preset's own name, as "-s:" takes it; none once the preset is gone.
        const QString category = filter->category(code);
        const QString name = filter->settingName(code);
        if (!name.isEmpty())
            title +=
                QStringLiteral(" - ") + (category.isEmpty() ? name : category + QStringLiteral(", ") + name);
        // Does not depend on the preset name, so changed values are marked even when no preset is
        // named.
        if (m_window.session().isModified())
            title += tr(" (modified)");
    }
    IHostAdapter* host = m_window.host();
    if (host && !host->currentImageName().isEmpty())
        title += QStringLiteral(" [") + fileNameForDisplay(QFileInfo(host->currentImageName()).fileName()) +
                 QStringLiteral("]");
    m_window.setWindowTitle(title);
}

// Both copies have to change together: isCurrentUserPreset() reads the map, while updateTitle()
// reads the filter. Writing only one would leave the title or the later comparisons with the old
// name.
void WindowCommands::setCurrentPresetName(bool user, const QString& category, const QString& name) {
    ParameterMap& map = m_window.currentMap();
    map.insert(keys::SettingName, name);
    map.insert(keys::SettingCategory, category);
    map.insert(keys::UserSetting, user);
    GeneralFilter* general = m_window.filterService();
    if (Filter* filter = general ? general->filter().get() : nullptr) {
        // The filter keeps these names per effect, so the code taken from the map decides which
        // effect's entry is written.
        const int code = effectCodeOf(map);
        filter->setSettingName(name, code);
        filter->setCategory(category, code);
        filter->setUserSetting(user, code);
    }
}

void WindowCommands::save() {
    // The user tree answers through presetSaved() once the file is written.
    emit m_window.SaveCurrentSettings();
    updateTitle();
}

void WindowCommands::presetSaved(const QString& category, const QString& name) {
    setCurrentPresetName(true, category, name);
    // Cleared before the title is rebuilt, or the freshly saved preset would still be shown as
    // modified.
    m_window.session().setModified(false);
    updateTitle();
}

// The user flag counts as well as both names, so a factory preset with the same category and name
// does not match.
bool WindowCommands::isCurrentUserPreset(const QString& category, const QString& name) const {
    const ParameterMap& map = m_window.currentMap();
    return parameterBool(map, keys::UserSetting) && map.value(keys::SettingCategory).toString() == category &&
           map.value(keys::SettingName).toString() == name;
}

// Compares with the old names, which the map still holds at this point. Renaming a preset other
// than the current one changes nothing here, and the modified state is left as it is.
void WindowCommands::presetRenamed(const QString& oldCategory, const QString& oldName,
                                   const QString& category, const QString& name) {
    if (!isCurrentUserPreset(oldCategory, oldName))
        return;
    setCurrentPresetName(true, category, name);
    updateTitle();
}

void WindowCommands::presetDeleted(const QString& category, const QString& name) {
    if (!isCurrentUserPreset(category, name))
        return;
    // The values stay; they are no preset any more.
    setCurrentPresetName(false, QString(), QString());
    updateTitle();
}

// If the file is missing, cannot be opened or has 4194304 bytes or more, the sheet stays empty,
// and setting it removes the style applied before. "AppData:" is a Qt search path prefix that must
// be registered for the file to be found.
void WindowCommands::reloadStyle() {
    QString sheet;
    QFile file(QStringLiteral("AppData:styles/gray.txt"));
    // A style sheet is a few kilobytes; anything far larger is no style sheet of ours.
    if (file.open(QIODevice::ReadOnly) && file.size() < 4 * 1024 * 1024)
        sheet = QString::fromUtf8(file.readAll());
    qApp->setStyleSheet(sheet);
}

// Records the number of undo steps and the kind of user folder; the path itself is not recorded.
void WindowCommands::recordCloseUsage() {
    uiUsageCounts()[QStringLiteral("UndoStackSize")] = m_window.session().stepCount();
    uiStateValues()[QStringLiteral("UserFolder")] = userFolderClass(BaseGraphicsApplication::userFolder());
}

// The first match wins, and the default folder needs an exact match. The other two names may
// appear anywhere in the path in any case, so "D:/dropbox/Google Drive" gives "Dropbox".
QString WindowCommands::userFolderClass(const QString& folder) {
    if (folder == roamingAppDataPath())
        return QStringLiteral("Default");
    if (folder.contains(QLatin1String("Dropbox"), Qt::CaseInsensitive))
        return QStringLiteral("Dropbox");
    if (folder.contains(QLatin1String("Google Drive"), Qt::CaseInsensitive))
        return QStringLiteral("Google Drive");
    return QStringLiteral("Changed");
}

} // namespace lustrane
