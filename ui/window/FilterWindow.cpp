/*
 * Builds the filter window from its parts and carries parameter changes between them. An edit
 * enters through OnUIParameterChanged into the session, whose signals then reach the controls
 * sharing the key, the effect panels, the preview trigger and the batch. A loaded setting goes the
 * other way: OnNewSettingLoaded has the session push it into the controls, then starts the preview
 * and the batch once. The constructor makes and wires the parts, but the panes come with
 * InitializeUI, which must run before the window is used. However the window is closed, closeEvent
 * does the shutdown once and saves the state according to whether OK was pressed.
 */
#include "ui/window/FilterWindow.h"

#include "app/console/CommandLine.h"
#include "filter/GeneralFilter.h"
#include "render/IHostAdapter.h"
#include "ui/common/UiResources.h"
#include "ui/common/UsageMaps.h"
#include "ui/controls/widgets/ParameterControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTrigger.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/window/ControlRegistry.h"
#include "ui/window/EffectSwitch.h"
#include "ui/window/HelpMenu.h"
#include "ui/window/ImageBatch.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/PreviewTools.h"
#include "ui/window/SettingsPane.h"
#include "ui/window/WindowBatch.h"
#include "ui/window/WindowCommands.h"
#include "ui/window/WindowPanes.h"
#include "ui/window/WindowStateStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace lustrane {

FilterWindow::FilterWindow(QWidget* parent, Kind kind) : QMainWindow(parent) {
    ensureUiResources();
    const bool effects = kind == Kind::Effects;
    m_general = currentGeneralFilter();
    // Stays null without a filter service, or when its adapter is not an IHostAdapter; later uses
    // test for it.
    m_host = m_general ? dynamic_cast<IHostAdapter*>(m_general->hostAdapter()) : nullptr;
    // The session comes before the registry, which takes its pointer. The parts that receive the
    // window get it half built, so their constructors must not count on parts made further down.
    m_session = std::make_unique<ParameterSession>(m_general, m_host);
    m_registry = std::make_unique<ControlRegistry>(this, m_session.get());
    m_presets = std::make_unique<PresetSelection>();
    m_trigger = std::make_unique<PreviewTrigger>();
    m_panes = std::make_unique<WindowPanes>(*this);
    m_tools = std::make_unique<PreviewTools>(*this, effects);
    m_batch = std::make_unique<WindowBatch>(*this);
    m_state = std::make_unique<WindowStateStore>(*this);
    m_commands = std::make_unique<WindowCommands>(*this);
    m_settingsPane = std::make_unique<SettingsPane>(*this);
    m_consent = std::make_unique<UsageConsent>(*this);
    // The command line named the setting to open with ("-s:"); it wins over the last-used one.
    m_settingGiven = CommandLine::parse(QCoreApplication::arguments().mid(1)).hasSetting();
    setObjectName(QStringLiteral("FilterWindow"));
    if (m_general)
        connect(m_general, &GeneralFilter::newSettingLoaded, this, &FilterWindow::OnNewSettingLoaded);
    if (m_host)
        connect(m_host, &IHostAdapter::ImagePyramidDone, this, [this] {
            // The view and the navigator are tested because an image can be ready before BuildUI
            // has made them.
            m_trigger->imageChanged();
            if (previewView())
                previewView()->ResetForNewImage();
            if (navigator())
                navigator()->NewImage();
        });
    // Has to follow the creation of the presets, the trigger and the batch, since it connects to
    // them.
    wireSession();
    m_help = std::make_unique<HelpMenu>(*this, effects);
    // Made last, because the effect panels are created with this window and may ask for its parts.
    // In the plain window it stays null.
    if (effects)
        m_effects = std::make_unique<EffectSwitch>(*this);
}

FilterWindow::~FilterWindow() {
    // Taken off the application first, so that the tools do not filter events sent while the
    // widgets are being deleted.
    qApp->removeEventFilter(m_tools.get());
    // The switch goes while the panes are still there: its destructor checks which of them have a
    // parent and deletes the rest itself.
    m_effects.reset();
    // The widgets go first, while the parts they may still report to are there.
    QList<QPointer<QWidget>> widgets;
    // Deleting one widget may take another in the list with it; its QPointer is then null, and
    // deleting null does nothing.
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
    // Qt calls directly connected slots in the order of their connection, so moving one of these
    // three connects changes who hears a change first.
    connect(session, &ParameterSession::changed, this,
            [this](int key, const QVariant& value) { HandleParameterChange(key, value); });
    connect(session, &ParameterSession::changed, m_trigger.get(), &PreviewTrigger::changed);
    connect(session, &ParameterSession::changed, m_batch.get(), &WindowBatch::applyToSelected);
    // The way back: every control of the key shows the value before the panels hear of it.
    connect(session, &ParameterSession::pushed, this, [this](int key, const QVariant& value) {
        emit CurrentParametersChanged(key, value);
        // Neither the trigger nor the batch is connected to pushed. OnNewSettingLoaded calls them
        // once after the whole setting, instead of once for each key.
        HandleParameterChange(key, value);
    });
    connect(session, &ParameterSession::stepRestored, this, [this](const ParameterMap& step, bool modified) {
        UpdateWindowTitle();
        m_presets->select(step, modified);
    });
    connect(session, &ParameterSession::imageSettingDue, this, [this](const ParameterMap& setting) {
        // There may be no image batch, and then the setting is not stored here.
        if (ImageBatch* batch = m_batch ? m_batch->batch() : nullptr)
            batch->storeCurrent(setting);
    });
    connect(session, &ParameterSession::undone, this, &FilterWindow::UndoOccured);
    connect(session, &ParameterSession::redone, this, &FilterWindow::RedoOccured);
    connect(m_trigger.get(), &PreviewTrigger::firstPass, this, &FilterWindow::FilterStep1);
    connect(m_trigger.get(), &PreviewTrigger::secondPass, this, &FilterWindow::FilterStep2);
    connect(m_trigger.get(), &PreviewTrigger::rerunComingSoon, this, &FilterWindow::rerunFilterComingSoon);
}

// Shared by edits and pushed values: the other controls of the key are brought in step before the
// effect switch reacts.
void FilterWindow::HandleParameterChange(int key, const QVariant& value) {
    m_registry->keepInStep(key, value);
    if (m_effects)
        m_effects->changed(key, value);
}

void FilterWindow::InitializeUI() {
    BuildUI();
    // The previous version's presets are brought over once, by themselves.
    if (!QSettings().value(QStringLiteral("FilterDialog/User Settings Imported"), false).toBool())
        QTimer::singleShot(200, m_help.get(), &HelpMenu::runUserSettingsImport);
    // Needs the widgets from BuildUI, and comes before the first undo step so that the step holds
    // the restored setting.
    m_state->restore();
    // The opening setting is the base that undo returns to.
    AddStepToUndoStack();
    // Drops what building and restoring may have counted under these two names, so the counts
    // start from here.
    uiUsageCounts().remove(QStringLiteral("InPreviewModeSet"));
    uiUsageCounts().remove(QStringLiteral("HandDragSet"));
    UpdateWindowTitle();
    // The window opens with the focus where Return means OK.
    if (QPushButton* ok = okButton())
        ok->setFocus(Qt::OtherFocusReason);
    // A delay of zero waits for the event loop, so the images are fetched after this method has
    // returned.
    QTimer::singleShot(0, m_batch.get(), &WindowBatch::updateImagesFromHost);
}

// Each step uses results of earlier ones: the help menu needs the tool bar, the preview pane needs
// the view, the batch needs the OK button from the button pane, and buildMainArea needs m_left,
// set in buildLeftPane. Keep that order when adding a step.
void FilterWindow::BuildUI() {
    m_commands->createShortcuts();
    QToolBar* toolBar = m_tools->createToolBar();
    m_help->addToToolBar(toolBar);
    m_tools->createPreview();
    QWidget* central = m_panes->buildPreviewPane(m_tools->view());
    buildLeftPane(m_tools->createNavigator());
    m_panes->buildRightPane();
    QWidget* buttons = m_panes->buildButtonPane(m_batch->buildButtons());
    m_batch->updateOkButton(okButton());
    MultipleThumbnailsWidget* strip = m_batch->build();
    setCentralWidget(m_panes->buildMainArea(toolBar, central, m_left, buttons, strip));
    m_panes->setBatchControlsVisible(m_host && m_host->hasMultipleImages());
    m_tools->connectParts();
    m_tools->selectStartTool();
    m_panes->showStoredPanes(m_host && m_host->hasMultipleImages());
}

// The settings (the effect and presets) over the navigator. The effect panels are built
// before the right pane exists, so only the current one is laid out there.
void FilterWindow::buildLeftPane(QWidget* navigatorSection) {
    m_panes->createFirstPane();
    if (m_effects) {
        // Gives the panels their panes before the switcher exists, so there is something to show
        // by the time an effect can be chosen.
        m_effects->buildPanels();
        m_settingsPane->buildWithEffects(m_panes->settingsWidget(), m_effects->buildSection());
    } else {
        m_settingsPane->buildPlain(m_panes->settingsWidget());
    }
    m_left = m_panes->buildLeftPane(navigatorSection);
    connect(m_panes.get(), &WindowPanes::leftPaneShown, navigator(), &ThumbnailWidget::NewImage);
    // Must come after the settings pane, which holds the preset trees that are connected here.
    wirePresets();
}

// The navigator shows the preset under the pointer; the title and the current setting follow
// what happens to the user's preset.
void FilterWindow::wirePresets() {
    ThumbnailWidget* thumbnail = navigator();
    // Both trees can show and pre-render settings in the navigator; saving, renaming and deleting
    // are wired for the user's tree alone.
    for (SettingsTreeWidget* tree : {factoryTree(), userTree()}) {
        connect(tree, &SettingsTreeWidget::HoveringOverSetting, thumbnail, &ThumbnailWidget::ShowThisSetting);
        connect(tree, &SettingsTreeWidget::RequestingRenderingOfSettings, thumbnail,
                &ThumbnailWidget::PreRenderTheseSettings);
    }
    SettingsTreeWidget* user = userTree();
    connect(user, &SettingsTreeWidget::SettingsChanged, thumbnail, &ThumbnailWidget::ReRenderTheseSettings);
    connect(user, &SettingsTreeWidget::presetSaved, m_commands.get(), &WindowCommands::presetSaved);
    connect(user, &SettingsTreeWidget::presetRenamed, m_commands.get(), &WindowCommands::presetRenamed);
    connect(user, &SettingsTreeWidget::presetDeleted, m_commands.get(), &WindowCommands::presetDeleted);
}

// ---------------------------------------------------------------- PanelHost

TabWidget* FilterWindow::AddTabPage(const QString& title, ControlLayoutWidget* pane) {
    if (!pane)
        pane = parameterPane();
    // In mode 1 the page goes straight into the pane's layout and the title is unused; otherwise
    // it becomes a tab with that title. Without a pane the page is returned with no parent, and
    // the caller has to place it.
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
    // The control gets its host and filter before the registry adds it, so it has its context
    // before values can reach it.
    control->attach(controlContext());
    m_registry->add(control, replaceExisting);
}

ParameterControl* FilterWindow::AddControl(ParameterControl* control, TabWidget* page, bool replaceExisting) {
    ConnectControl(control, replaceExisting);
    // Minimum and maximum are the same number, which fixes the width. With an average character
    // width of 7, the pane is 21 * 7 + 200 = 347, the margin 2 * 7 + 4 = 18, and the control 329.
    control->setMinimumWidth(ControlWidth());
    control->setMaximumWidth(ParameterPaneWidth() - ParameterPaneMargin());
    // Without a page the control is connected and sized, but the caller has to lay it out.
    if (page)
        page->addToColumn(control);
    return control;
}

ParameterControl* FilterWindow::AddScalingControl(ParameterControl* control, TabWidget* page,
                                                  bool replaceExisting) {
    AddControl(control, page, replaceExisting);
    // The slot is optional, so it is looked up by its text signature first; connecting to a
    // missing one would fail with a warning at run time. A control that renames the slot or
    // changes its argument type silently stops following the scaling mode.
    if (control->metaObject()->indexOfSlot("OnScalingChanged(int)") >= 0)
        connect(this, SIGNAL(ScalingModeChanged(int)), control, SLOT(OnScalingChanged(int)));
    return control;
}

ParameterControl* FilterWindow::AddControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                   bool replaceExisting) {
    // Unlike AddControl, this sets a minimum width on the section and leaves the control's own
    // width alone.
    section->AddWidget(control);
    section->setMinimumWidth(ControlWidth());
    ConnectControl(control, replaceExisting);
    return control;
}

ParameterControl* FilterWindow::AddScalingControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                          bool replaceExisting) {
    AddControlToRollUp(control, section, replaceExisting);
    // The same optional slot as in AddScalingControl; keep the two tests alike.
    if (control->metaObject()->indexOfSlot("OnScalingChanged(int)") >= 0)
        connect(this, SIGNAL(ScalingModeChanged(int)), control, SLOT(OnScalingChanged(int)));
    return control;
}

ParameterControl* FilterWindow::AddInPreviewControl(InPreviewParameterControl* control, TabWidget* page) {
    // The control takes the place of an earlier one under its keys, and also becomes an item of
    // the preview scene if that exists.
    AddControl(control, page, true);
    if (previewScene())
        previewScene()->addItem(control);
    return control;
}

RadioGroupControl* FilterWindow::CreateModeFilter() {
    // Null means that the presets pages get no filter; a derived window can return one.
    return nullptr;
}

// ---------------------------------------------------------------- the parameter flow

void FilterWindow::OnUIParameterChanged(int key, QVariant value) {
    // Nothing else is updated here: the session answers with its signals, and wireSession passes
    // them on.
    m_session->change(key, value);
}

void FilterWindow::OnNewSettingLoaded() {
    // A preset or F5 may bring sizes in the other unit than the radio shows.
    m_session->alignScalingMode();
    // The scaling mode is aligned before this, so the controls receive sizes and mode that agree.
    m_session->pushToControls();
    m_trigger->changed();
    // Comes after the push, so that the freshly loaded setting counts as unmodified when the title
    // is updated.
    m_session->setModified(false);
    UpdateWindowTitle();
    m_batch->applyToSelected();
}

// ---------------------------------------------------------------- OK and Cancel

// Tab follows the screen, not the order the panes were built in.
bool FilterWindow::focusNextPrevChild(bool next) {
    // With no next stop from the panes, Qt's own tab order decides.
    if (QWidget* stop = m_panes ? m_panes->nextTabStop(QApplication::focusWidget(), next) : nullptr) {
        stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

void FilterWindow::OnOk() {
    if (m_closing)
        return;
    // A number still being typed into a box counts: commit it before acting. Any other field
    // (a seed) commits what was typed when it loses the focus.
    SliderEditBox::commitFocusedBox();
    // Clearing the focus makes such a field commit. A focus outside this window is left alone.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    emit rerunFilterComingSoon();
    // Must follow both commits above, or the value typed last would be missing from the stored
    // setting.
    m_session->storeForCurrentImage();
    // Set before close, because closeEvent reads it to tell OK from a cancel.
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
    // The common path of cancelling. It has no m_closing test of its own, as closeEvent ignores a
    // repeated close.
    m_closedAsCancel = 1;
    close();
}

void FilterWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // exchange returns the old value: false on the first show, which goes on, and true on later
    // ones, which stop here.
    if (std::exchange(m_shownOnce, true))
        return;
    QTimer::singleShot(200, m_consent.get(), &UsageConsent::ask);
    // Put off to the event loop, so the stored size is applied after the first show has been
    // handled.
    QTimer::singleShot(0, m_state.get(), &WindowStateStore::applyRestoredSize);
}

void FilterWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Counts resize events, not drags: one drag can add many, and a resize made by the program
    // counts as well.
    countUiUsage(QStringLiteral("WindowResized"));
}

void FilterWindow::closeEvent(QCloseEvent* event) {
    // A second close is accepted without repeating the shutdown, so the state is saved and
    // mainWindowClosed sent just once.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    // The batch and the trigger are stopped before the wait below, so that they do not start new
    // rendering while the window waits for the current one to end.
    m_batch->stop();
    m_trigger->stop();
    if (previewScene())
        previewScene()->WaitForRenderingToStop();
    ThumbnailWidget::ClearRenderQueue();
    // Passes true after OK, when m_closedAsCancel is 0, and false after any other close. It runs
    // while the widgets still exist.
    m_state->save(m_closedAsCancel == 0);
    m_commands->recordCloseUsage();
    event->accept();
    // Sent last, when rendering has stopped and the state is saved, so a listener may go on from
    // there.
    emit mainWindowClosed();
}

} // namespace lustrane
