/*
 * Forwards calls on the window to the parts that own the state, so callers need just the window
 * and not its internals. The parameter map and undo history come from the session, the preview and
 * its buttons from the tools, the notices from the panes. The effect switch is optional: with it
 * the window has effect panels and takes its neutral settings from there; without it those calls
 * give an empty answer, do nothing or fall back on a factory preset. The function at the end
 * registers how the application creates this window.
 */
#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"

#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/PreviewTrigger.h"
#include "ui/preview/StripThumbnails.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/window/ControlRegistry.h"
#include "ui/window/EffectSwitch.h"
#include "ui/window/HelpMenu.h"
#include "ui/window/ImageBatch.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/PreviewTools.h"
#include "ui/window/SettingsPane.h"
#include "ui/window/WindowBatch.h"
#include "ui/window/WindowCommands.h"
#include "ui/window/WindowPanes.h"
#include "ui/window/WindowStateStore.h"

#include <QFontMetrics>
#include <QLineEdit>

// What the window's parts, its panels and the tests reach through the window: each call
// goes on to the part that holds it.
namespace lustrane {

// Hands out the session's map by reference, so a caller that writes through it changes the current
// setting at once. Such a write adds no undo step here; that takes AddStepToUndoStack().
ParameterMap& FilterWindow::currentMap() {
    return m_session->map();
}
QList<ParameterMap> FilterWindow::undoSteps() const {
    return m_session->steps();
}
int FilterWindow::stepsUndone() const {
    return m_session->stepsUndone();
}
int FilterWindow::toolMode() const {
    return m_tools->toolMode();
}
NotificationPanel* FilterWindow::notificationPanel() const {
    return m_panes->notices();
}
SettingsTreeWidget* FilterWindow::factoryTree() const {
    return m_presets->factoryTree();
}
SettingsTreeWidget* FilterWindow::userTree() const {
    return m_presets->userTree();
}
QTabWidget* FilterWindow::settingsTabs() const {
    return m_presets->tabs();
}
MultipleThumbnailsWidget* FilterWindow::batchStrip() const {
    return m_batch->strip();
}
Preview* FilterWindow::previewScene() const {
    return m_tools->scene();
}
PreviewView* FilterWindow::previewView() const {
    return m_tools->view();
}
ThumbnailWidget* FilterWindow::navigator() const {
    return m_tools->navigator();
}
QPushButton* FilterWindow::okButton() const {
    return m_panes->okButton();
}
QPushButton* FilterWindow::cancelButton() const {
    return m_panes->cancelButton();
}
QAbstractButton* FilterWindow::handButton() const {
    return m_tools->handButton();
}
QAbstractButton* FilterWindow::zoomButton() const {
    return m_tools->zoomButton();
}
QAbstractButton* FilterWindow::inPreviewButton() const {
    return m_tools->inPreviewButton();
}
QComboBox* FilterWindow::splitModeBox() const {
    return m_tools->splitModeBox();
}
QSplitter* FilterWindow::batchSplitter() const {
    return m_panes->batchSplitter();
}
QLineEdit* FilterWindow::factorySearchField() const {
    return m_settingsPane->factorySearchField();
}
QLineEdit* FilterWindow::userSearchField() const {
    return m_settingsPane->userSearchField();
}
ControlLayoutWidget* FilterWindow::parameterPane() const {
    return m_panes->parameterPane();
}
const QMultiMap<int, ParameterControl*>& FilterWindow::controlsByKey() const {
    return m_registry->byKey();
}
bool FilterWindow::isPreviewDone() const {
    return m_trigger->isDone();
}
bool FilterWindow::thumbnailsIdle() const {
    return m_batch->thumbnailsIdle();
}

// The map is returned by reference, so the case without an effect switch needs an object that
// outlives the call. The static empty map serves for that; a local one would dangle.
const std::map<std::int32_t, std::shared_ptr<SubFilterUI>>& FilterWindow::effectPanels() const {
    static const EffectSwitch::Panels none;
    return m_effects ? m_effects->panels() : none;
}

FilterSwitchControl* FilterWindow::effectSwitch() const {
    return m_effects ? m_effects->switchControl() : nullptr;
}

// The batch() pointer can be null, so it is tested before its thumbnails are asked. The static
// empty set keeps the returned reference valid in that case.
const QSet<int>& FilterWindow::unreadableFiles() const {
    static const QSet<int> none;
    return m_batch->batch() ? m_batch->batch()->thumbnails().unreadable() : none;
}

// A null pointer or an object that is no widget gives false through qobject_cast. A dialog that
// has this window as its parent does not count either, because isAncestorOf() stops at the
// boundary of a top-level window.
bool FilterWindow::isOwnObject(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == this || isAncestorOf(widget));
}

// The general filter and the filter inside it may both be absent; the product name stands in until
// both are there.
QString FilterWindow::filterShortName() const {
    return m_general && m_general->filter() ? m_general->filter()->shortName()
                                            : BaseGraphicsApplication::productName();
}

int FilterWindow::averageCharWidth() {
    return QFontMetrics(QFont()).averageCharWidth();
}

QRect FilterWindow::defaultGeometry(const QRect& available, const QSize& minimum) {
    return WindowStateStore::defaultGeometry(available, minimum);
}

QString FilterWindow::userFolderClass(const QString& folder) {
    return WindowCommands::userFolderClass(folder);
}

// ---------------------------------------------------------------- slots

void FilterWindow::ShowNotifyPanel(int type, const QString& message, int infoType, const QString& infoUrl) {
    m_panes->showNotice(type, message, infoType, infoUrl);
}

void FilterWindow::ReportUnreadableValue(int key, const QString& text) {
    m_panes->reportUnreadableValue(key, text);
}

void FilterWindow::HideNotifyPanel() {
    m_panes->hideNotice();
}
void FilterWindow::onSaveCurrentSettings() {
    m_commands->save();
}
void FilterWindow::TriggerRedraw(RedrawReason reason) {
    m_trigger->trigger(reason);
}
// The preview's signal of the same name arrives here when a render is done, and the trigger is
// told. isPreviewDone() asks that same trigger.
void FilterWindow::PreviewProcessingDone() {
    m_trigger->done();
}
void FilterWindow::AddStepToUndoStack() {
    m_session->addStep();
}
void FilterWindow::Undo() {
    m_session->undo();
}
void FilterWindow::Redo() {
    m_session->redo();
}
void FilterWindow::DeleteSelectedUserPreset() {
    m_presets->deleteSelected();
}
void FilterWindow::originalPressed() {
    m_tools->showOriginal(true);
}
void FilterWindow::originalReleased() {
    m_tools->showOriginal(false);
}
// A tab change in the parameter pane arrives here, so that the preview tools can bring their
// handles up to date.
void FilterWindow::currentTabChanged() {
    m_tools->showHandles();
}
void FilterWindow::CopyCurrentParametersToControls() {
    m_session->pushToControls();
}
void FilterWindow::ShowHideLeftPane() {
    m_panes->toggleLeftPane();
}
void FilterWindow::ShowHideRightPane() {
    m_panes->toggleRightPane();
}
void FilterWindow::Help() {
    m_help->help();
}
void FilterWindow::UpdateWindowTitle() {
    m_commands->updateTitle();
}
void FilterWindow::onReloadStyle() {
    WindowCommands::reloadStyle();
}
void FilterWindow::onClearStyle() {
    qApp->setStyleSheet(QString());
}

void FilterWindow::ReRenderCachedSettings() {
    if (navigator())
        navigator()->ReRenderCachedSettings();
}

void FilterWindow::LoadNeutralSettings() {
    // With an effect switch the work ends in this branch: the preset search and the undo step
    // further down are not run.
    if (m_effects) {
        m_effects->loadNeutralSettings();
        return;
    }
    // The plain window's neutral setting is its factory preset of that name; without one the
    // controls only show the current setting again.
    for (QLineEdit* field : {factorySearchField(), userSearchField()})
        if (field)
            field->clear();
    // ChooseSetting() is reached only when there is a tree. If there is none, or the call returns
    // false, the current map is pushed to the controls again. The undo step below is added in
    // either case.
    SettingsTreeWidget* factory = factoryTree();
    if (!factory || !factory->ChooseSetting(QString(), BaseGraphicsApplication::factoryDefaultName()))
        CopyCurrentParametersToControls();
    AddStepToUndoStack();
}

void FilterWindow::ShowFixedAdaptiveTipPanel(int key, QVariant value) {
    if (m_effects)
        m_effects->showScalingTip(key, value);
}

void installFilterWindowFactory() {
    BaseGraphicsApplication::setMainWindowFactory(
        [](QWidget* parent, int kind) -> std::shared_ptr<QMainWindow> {
            // Kind 0 gives the effects window and any other number the plain one: 0 becomes
            // Effects, while 1 and -1 both become Plain.
            return std::make_shared<FilterWindow>(parent, kind == 0 ? FilterWindow::Kind::Effects
                                                                    : FilterWindow::Kind::Plain);
        });
}

} // namespace lustrane
