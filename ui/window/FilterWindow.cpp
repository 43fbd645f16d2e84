#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
#include "app/console/CommandLine.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "ui/common/UiResources.h"
#include "ui/common/UsageMaps.h"
#include "ui/controls/widgets/ParameterControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/PresetSelection.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTrigger.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/StripThumbnails.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/window/ControlRegistry.h"
#include "ui/window/ImageBatch.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowIcons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <utility>

namespace lustrane {

FilterWindow::FilterWindow(QWidget* parent) : QMainWindow(parent) {
    ensureUiResources();
    m_general = currentGeneralFilter();
    m_host = m_general ? dynamic_cast<IHostAdapter*>(m_general->hostAdapter()) : nullptr;
    m_session = std::make_unique<ParameterSession>(m_general, m_host);
    m_registry = std::make_unique<ControlRegistry>(this, m_session.get());
    m_presets = std::make_unique<PresetSelection>();
    m_trigger = std::make_unique<PreviewTrigger>();
    m_parameterClipboard = newParameterMap();
    m_placeholderThumbnail = drawnPicture(QStringLiteral("question"), 64);
    // The command line named the setting to open with ("-s:"); it wins over the last-used one.
    m_settingGiven = CommandLine::parse(QCoreApplication::arguments().mid(1)).hasSetting();
    setObjectName(QStringLiteral("FilterWindow"));
    if (m_general)
        connect(m_general, &GeneralFilter::newSettingLoaded, this, &FilterWindow::OnNewSettingLoaded);
    if (m_host)
        connect(m_host, &IHostAdapter::ImagePyramidDone, this, &FilterWindow::ForceReloadOfImages);
    wireSession();
    qApp->installEventFilter(this);
}

FilterWindow::~FilterWindow() {
    qApp->removeEventFilter(this);
    // The widgets go first, while the parts they may still report to are there.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        widgets.append(widget);
    for (const QPointer<QWidget>& widget : widgets)
        delete widget.data();
}

// The session says each change once; the panels, the preview and the batch hear it in
// that order.
void FilterWindow::wireSession() {
    ParameterSession* session = m_session.get();
    connect(session, &ParameterSession::presetLeft, m_presets.get(), &PresetSelection::leave);
    connect(session, &ParameterSession::titleChanged, this, &FilterWindow::UpdateWindowTitle);
    connect(session, &ParameterSession::changed, this,
            [this](int key, const QVariant& value) { HandleParameterChange(key, value); });
    connect(session, &ParameterSession::changed, m_trigger.get(), &PreviewTrigger::changed);
    connect(session, &ParameterSession::changed, this,
            [this] { ApplySettingToSelectedImages(currentMap()); });
    // The way back: every control of the key shows the value before the panels hear of it.
    connect(session, &ParameterSession::pushed, this, [this](int key, const QVariant& value) {
        emit CurrentParametersChanged(key, value);
        HandleParameterChange(key, value);
    });
    connect(session, &ParameterSession::stepRestored, this, [this](const ParameterMap& step, bool modified) {
        UpdateWindowTitle();
        m_presets->select(step, modified);
    });
    connect(session, &ParameterSession::imageSettingDue, this, [this](const ParameterMap& setting) {
        if (m_batch)
            m_batch->storeCurrent(setting);
    });
    connect(session, &ParameterSession::undone, this, &FilterWindow::UndoOccured);
    connect(session, &ParameterSession::redone, this, &FilterWindow::RedoOccured);
    connect(m_trigger.get(), &PreviewTrigger::firstPass, this, &FilterWindow::FilterStep1);
    connect(m_trigger.get(), &PreviewTrigger::secondPass, this, &FilterWindow::FilterStep2);
    connect(m_trigger.get(), &PreviewTrigger::rerunComingSoon, this, &FilterWindow::rerunFilterComingSoon);
}

ParameterMap& FilterWindow::currentMap() {
    return m_session->map();
}

QList<ParameterMap> FilterWindow::undoSteps() const {
    return m_session->steps();
}

int FilterWindow::stepsUndone() const {
    return m_session->stepsUndone();
}

bool FilterWindow::copyingParameters() const {
    return m_session->copying();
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

const QMultiMap<int, ParameterControl*>& FilterWindow::controlsByKey() const {
    return m_registry->byKey();
}

const QSet<int>& FilterWindow::unreadableFiles() const {
    static const QSet<int> none;
    return m_batch ? m_batch->thumbnails().unreadable() : none;
}

bool FilterWindow::isPreviewDone() const {
    return m_trigger->isDone();
}

bool FilterWindow::thumbnailsIdle() const {
    return !m_batch || m_batch->thumbnails().idle();
}

int FilterWindow::averageCharWidth() {
    return QFontMetrics(QFont()).averageCharWidth();
}

bool FilterWindow::readFilterDialogFlag(const QString& key) {
    return QSettings().value(QStringLiteral("FilterDialog/") + key, true).toBool();
}

void FilterWindow::InitializeUI() {
    BuildUI();
    // The previous version's presets are brought over once, by themselves.
    if (!QSettings().value(QStringLiteral("FilterDialog/User Settings Imported"), false).toBool())
        QTimer::singleShot(200, this, &FilterWindow::runUserSettingsImport);
    RestoreWindowState();
    // The opening setting is the base that undo returns to.
    AddStepToUndoStack();
    uiUsageCounts().remove(QStringLiteral("InPreviewModeSet"));
    uiUsageCounts().remove(QStringLiteral("HandDragSet"));
    UpdateWindowTitle();
    QTimer::singleShot(0, this, &FilterWindow::updateImagesFromHost);
}

// ---------------------------------------------------------------- panes

void FilterWindow::SetParameterPane(ControlLayoutWidget* pane) {
    if (m_rightBox) {
        if (m_parameterPane)
            m_parameterPane->hide();
        if (pane)
            pane->hide();
        if (m_parameterPane)
            m_rightBox->removeWidget(m_parameterPane);
        if (pane)
            m_rightBox->addWidget(pane, 0);
    }
    if (pane && readFilterDialogFlag(QStringLiteral("RightPane Visible")))
        pane->show();
    m_parameterPane = pane;
}

void FilterWindow::SetLeftPaneVisible(bool shown) {
    if (m_leftPane)
        m_leftPane->setVisible(shown);
    if (m_leftToggle)
        m_leftToggle->setIcon(shown ? m_leftIcon : m_rightIcon);
    if (shown && m_navigator)
        m_navigator->NewImage();
}

void FilterWindow::SetRightPaneVisible(bool shown) {
    if (m_parameterPane)
        m_parameterPane->setVisible(shown);
    if (m_rightToggle)
        m_rightToggle->setIcon(shown ? m_rightIcon : m_leftIcon);
}

void FilterWindow::SetBatchStripVisible(bool shown) {
    if (m_strip)
        m_strip->setVisible(shown);
    if (m_batchToggle)
        m_batchToggle->setIcon(shown ? m_downIcon : m_upIcon);
}

void FilterWindow::SetBatchControlsVisible(bool on) {
    if (m_strip)
        SetBatchStripVisible(on);
    for (QWidget* w : {static_cast<QWidget*>(m_nextButton), static_cast<QWidget*>(m_previousButton),
                       static_cast<QWidget*>(m_selectAllButton), static_cast<QWidget*>(m_batchToggle)})
        if (w)
            w->setVisible(on);
}

void FilterWindow::ShowHideBatchWidget() {
    if (!m_strip)
        return;
    const bool shown = !m_strip->isVisible();
    SetBatchStripVisible(shown);
    QSettings().setValue(QStringLiteral("FilterDialog/BatchWidget Visible"), shown);
}

void FilterWindow::ShowHideLeftPane() {
    const bool wasShown = readFilterDialogFlag(QStringLiteral("LeftPane Visible"));
    SetLeftPaneVisible(!wasShown);
    QSettings().setValue(QStringLiteral("FilterDialog/LeftPane Visible"), !wasShown);
}

void FilterWindow::ShowHideRightPane() {
    const bool wasShown = readFilterDialogFlag(QStringLiteral("RightPane Visible"));
    SetRightPaneVisible(!wasShown);
    QSettings().setValue(QStringLiteral("FilterDialog/RightPane Visible"), !wasShown);
}

void FilterWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    countUiUsage(QStringLiteral("WindowResized"));
}

// ---------------------------------------------------------------- notices

void FilterWindow::ShowNotifyPanel(int type, const QString& message, int infoType, const QString& infoUrl) {
    if (!m_notices)
        return;
    m_notices->SetNotification(type, message, infoType, infoUrl);
    m_notices->ShowNotification();
}

void FilterWindow::HideNotifyPanel() {
    if (m_notices)
        m_notices->HideNotification();
}

void FilterWindow::ReportUnreadableValue(int key, const QString& text) {
    QString name = parameterDisplayName(key);
    if (name.isEmpty()) {
        const char text4[] = {char((key >> 24) & 0xff), char((key >> 16) & 0xff), char((key >> 8) & 0xff),
                              char(key & 0xff), 0};
        name = QStringLiteral("'%1'").arg(QString::fromLatin1(text4));
    }
    ShowNotifyPanel(NotifyWarning,
                    tr("The value \"%1\" of %2 cannot be read; the control shows its default until "
                       "you change it.")
                        .arg(text.toHtmlEscaped(), name.toHtmlEscaped()));
}

// ---------------------------------------------------------------- registration

TabWidget* FilterWindow::AddTabPage(const QString& title, ControlLayoutWidget* pane) {
    if (!pane)
        pane = m_parameterPane;
    auto* page = new TabWidget;
    page->acceptsHorizontalWheel = false;
    page->setObjectName(QStringLiteral("rightScrollWidget"));
    if (pane && pane->mode() == 1)
        pane->pageLayout()->addWidget(page);
    else if (pane)
        pane->tabs()->addTab(page, title);
    return page;
}

void FilterWindow::ConnectControl(ParameterControl* control, bool replaceExisting) {
    control->attach(controlContext());
    m_registry->add(control, replaceExisting);
}

ParameterControl* FilterWindow::AddControl(ParameterControl* control, TabWidget* page, bool replaceExisting) {
    ConnectControl(control, replaceExisting);
    control->setMinimumWidth(ControlWidth());
    control->setMaximumWidth(ParameterPaneWidth() - ParameterPaneMargin());
    if (page)
        page->addToColumn(control);
    return control;
}

ParameterControl* FilterWindow::AddScalingControl(ParameterControl* control, TabWidget* page,
                                                  bool replaceExisting) {
    AddControl(control, page, replaceExisting);
    if (control->metaObject()->indexOfSlot("OnScalingChanged(int)") >= 0)
        connect(this, SIGNAL(ScalingModeChanged(int)), control, SLOT(OnScalingChanged(int)));
    return control;
}

ParameterControl* FilterWindow::AddControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                   bool replaceExisting) {
    section->AddWidget(control);
    section->setMinimumWidth(ControlWidth());
    ConnectControl(control, replaceExisting);
    return control;
}

ParameterControl* FilterWindow::AddScalingControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                          bool replaceExisting) {
    AddControlToRollUp(control, section, replaceExisting);
    if (control->metaObject()->indexOfSlot("OnScalingChanged(int)") >= 0)
        connect(this, SIGNAL(ScalingModeChanged(int)), control, SLOT(OnScalingChanged(int)));
    return control;
}

ParameterControl* FilterWindow::AddInPreviewControl(InPreviewParameterControl* control, TabWidget* page) {
    AddControl(control, page, true);
    if (m_scene)
        m_scene->addItem(control);
    return control;
}

// ---------------------------------------------------------------- parameter flow

void FilterWindow::OnUIParameterChanged(int key, QVariant value) {
    m_session->change(key, value);
}

void FilterWindow::OnNewSettingLoaded() {
    // A preset or F5 may bring sizes in the other unit than the radio shows.
    m_session->alignScalingMode();
    CopyCurrentParametersToControls();
    m_trigger->changed();
    m_session->setModified(false);
    UpdateWindowTitle();
    ApplySettingToSelectedImages(currentMap());
}

void FilterWindow::CopyCurrentParametersToControls() {
    m_session->pushToControls();
}

void FilterWindow::HandleParameterChange(int key, const QVariant& value) {
    m_registry->keepInStep(key, value);
}

void FilterWindow::ApplySettingToSelectedImages(const ParameterMap& setting) {
    if (m_batch)
        m_batch->applyToSelected(setting, currentMap());
}

void FilterWindow::UpdateSelectedSettingInTree() {
    m_presets->select(currentMap(), m_session->isModified());
}

void FilterWindow::UpdatePreview() {
    if (m_view)
        m_view->viewport()->update();
    if (m_scene)
        m_scene->update(QRectF());
}

void FilterWindow::PreviewProcessingDone() {
    m_trigger->done();
}

void FilterWindow::ForceReloadOfImages() {
    m_trigger->imageChanged();
    if (m_view)
        m_view->ResetForNewImage();
    if (m_navigator)
        m_navigator->NewImage();
}

void FilterWindow::TriggerRedraw(RedrawReason reason) {
    m_trigger->trigger(reason);
}

// ---------------------------------------------------------------- undo and presets

void FilterWindow::AddStepToUndoStack() {
    m_session->addStep();
}

void FilterWindow::ReRenderCachedSettings() {
    if (m_navigator)
        m_navigator->ReRenderCachedSettings();
}

void FilterWindow::Undo() {
    m_session->undo();
}

void FilterWindow::Redo() {
    m_session->redo();
}

void FilterWindow::LoadNeutralSettings() {}

void FilterWindow::LoadStartSetting() {
    if (UsesLastSettings()) {
        LoadLastSettings(filterShortName());
        return;
    }
    OnNewSettingLoaded();
    UpdateSelectedSettingInTree();
}

void FilterWindow::ActivateFactorySettingTab() {
    m_presets->showFactoryTab();
}

void FilterWindow::ActivateUserSettingTab() {
    m_presets->showUserTab();
}

void FilterWindow::DeleteSelectedUserPreset() {
    m_presets->deleteSelected();
}

void FilterWindow::PresetClick(SettingsTreeWidget* sender, bool isPreset) {
    m_presets->selectionReported(sender, isPreset);
}

// ---------------------------------------------------------------- OK and Cancel

void FilterWindow::OnOk() {
    if (m_closing)
        return;
    // A number still being typed into a box counts: commit it before acting.
    SliderEditBox::commitFocusedBox();
    emit rerunFilterComingSoon();
    m_session->storeForCurrentImage();
    m_closedAsCancel = 0;
    close();
}

void FilterWindow::OnCancel() {
    if (m_closing)
        return;
    emit rerunFilterComingSoon();
    reject();
}

void FilterWindow::reject() {
    m_closedAsCancel = 1;
    close();
}

void FilterWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (std::exchange(m_shownOnce, true))
        return;
    QTimer::singleShot(200, this, &FilterWindow::RequestPermisionForAnalytics);
    QTimer::singleShot(0, this, [this] {
        if (m_restoredSize.isValid() && size() != m_restoredSize &&
            m_restoredSize == m_restoredSize.expandedTo(minimumSizeHint()))
            resize(m_restoredSize);
    });
}

void FilterWindow::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    if (m_batch)
        m_batch->thumbnails().stop();
    m_trigger->stop();
    if (m_scene)
        m_scene->WaitForRenderingToStop();
    ThumbnailWidget::ClearRenderQueue();
    SaveWindowState(m_closedAsCancel == 0);
    recordCloseUsage();
    event->accept();
    emit mainWindowClosed();
}

} // namespace lustrane
