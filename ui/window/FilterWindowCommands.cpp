/*
 * Keeps the current preset's name, and the title made from it, in step with what happens to the
 * setting. Saving emits a signal, and the answer comes back through presetSaved(), which sets the
 * name, clears the modified mark and then renews the title. Renames and deletions are compared
 * with the current map and ignored when they concern another preset. Pasting goes through the
 * batch and then reloads the current image's setting.
 */
#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "render/IHostAdapter.h"
#include "ui/common/UsageMaps.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/PreviewTrigger.h"
#include "ui/preview/StripThumbnails.h"
#include "ui/window/ImageBatch.h"
#include "ui/window/ParameterSession.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

// The window's small commands: saving and naming the setting, the title, the style sheet,
// pasting a setting onto the batch and what a close records for the usage report.
namespace lustrane {

void FilterWindow::UpdateWindowTitle() {
    QString title = BaseGraphicsApplication::applicationTitle();
    Filter* filter = m_general ? m_general->filter().get() : nullptr;
    if (filter) {
        // The title grows from left to right, for example: application title - effect - category,
        // name (modified) [photo.jpg]. The effect part needs a filter with more than one effect.
        // The modified mark depends on the session alone, so it can also follow a title without a
        // preset name.
        const int code = currentMap().value(keys::FilterMode).toInt();
        if (filter->effectCount() > 1)
            title += QStringLiteral(" - ") + filter->effectDisplayName(code);
        // The preset's own name, as "-s:" takes it; none once the preset is gone.
        const QString category = filter->category(code);
        const QString name = filter->settingName(code);
        if (!name.isEmpty())
            title +=
                QStringLiteral(" - ") + (category.isEmpty() ? name : category + QStringLiteral(", ") + name);
        if (m_session->isModified())
            title += tr(" (modified)");
    }
    if (m_host && !m_host->currentImageName().isEmpty())
        title +=
            QStringLiteral(" [") + QFileInfo(m_host->currentImageName()).fileName() + QStringLiteral("]");
    setWindowTitle(title);
}

// Writes the name to both the map and the filter, because they have different readers:
// presetRenamed() and presetDeleted() compare with the map, while the title asks the filter.
// Changing one alone would let the two disagree.
void FilterWindow::setCurrentPresetName(bool user, const QString& category, const QString& name) {
    ParameterMap& map = currentMap();
    map.insert(keys::SettingName, name);
    map.insert(keys::SettingCategory, category);
    map.insert(keys::UserSetting, user);
    if (Filter* filter = m_general ? m_general->filter().get() : nullptr) {
        const int code = effectCodeOf(map);
        filter->setSettingName(name, code);
        filter->setCategory(category, code);
        filter->setUserSetting(user, code);
    }
}

void FilterWindow::Save() {
    onSaveCurrentSettings();
}

void FilterWindow::onSaveCurrentSettings() {
    // The user tree answers through presetSaved() once the file is written.
    emit SaveCurrentSettings();
    UpdateWindowTitle();
}

void FilterWindow::presetSaved(const QString& category, const QString& name) {
    setCurrentPresetName(true, category, name);
    m_session->setModified(false);
    UpdateWindowTitle();
}

void FilterWindow::presetRenamed(const QString& oldCategory, const QString& oldName, const QString& category,
                                 const QString& name) {
    const ParameterMap& map = currentMap();
    // The current setting is affected only if it is a user preset and both names match; a factory
    // preset of the same name fails the first test.
    if (!parameterBool(map, keys::UserSetting) ||
        map.value(keys::SettingCategory).toString() != oldCategory ||
        map.value(keys::SettingName).toString() != oldName)
        return;
    setCurrentPresetName(true, category, name);
    UpdateWindowTitle();
}

void FilterWindow::presetDeleted(const QString& category, const QString& name) {
    const ParameterMap& map = currentMap();
    if (!parameterBool(map, keys::UserSetting) || map.value(keys::SettingCategory).toString() != category ||
        map.value(keys::SettingName).toString() != name)
        return;
    // The values stay; they are no preset any more.
    setCurrentPresetName(false, QString(), QString());
    UpdateWindowTitle();
}

void FilterWindow::onReloadStyle() {
    // If the file cannot be opened or is too large, the sheet stays as declared here and is
    // applied all the same, replacing the one in force. The limit is 4 × 1024 × 1024 = 4194304
    // bytes.
    QString sheet;
    QFile file(QStringLiteral("AppData:styles/gray.txt"));
    // A style sheet is a few kilobytes; anything far larger is no style sheet of ours.
    if (file.open(QIODevice::ReadOnly) && file.size() < 4 * 1024 * 1024)
        sheet = QString::fromUtf8(file.readAll());
    qApp->setStyleSheet(sheet);
}

void FilterWindow::onClearStyle() {
    qApp->setStyleSheet(QString());
}

void FilterWindow::PasteSettingsToSelectedImages(const ParameterMap& map) {
    if (!m_batch || !m_host || !m_general || !map.contains(keys::FilterMode))
        return;
    if (!m_batch->pasteToSelected(map))
        return;
    // The paste went to the stored settings, so the current image's are read back before the
    // controls and the preview follow. The undo step comes after that, when the map has been
    // loaded again.
    m_general->loadNamedSetting(m_host->imageSettings(m_host->currentImageIndex()));
    CopyCurrentParametersToControls();
    m_trigger->changed();
    UpdateSelectedSettingInTree();
    AddStepToUndoStack();
    UpdateWindowTitle();
}

void FilterWindow::recordCloseUsage() {
    uiUsageCounts()[QStringLiteral("UndoStackSize")] = m_session->stepCount();
    uiStateValues()[QStringLiteral("UserFolder")] = userFolderClass(BaseGraphicsApplication::userFolder());
}

// The order of the tests decides. The default folder is recognised by an exact match, then Dropbox
// is looked for before Google Drive, both without regard to case: D:/DROPBOX/presets gives
// Dropbox, and so does a path that contains both words.
QString FilterWindow::userFolderClass(const QString& folder) {
    if (folder == roamingAppDataPath())
        return QStringLiteral("Default");
    if (folder.contains(QLatin1String("Dropbox"), Qt::CaseInsensitive))
        return QStringLiteral("Dropbox");
    if (folder.contains(QLatin1String("Google Drive"), Qt::CaseInsensitive))
        return QStringLiteral("Google Drive");
    return QStringLiteral("Changed");
}

} // namespace lustrane
