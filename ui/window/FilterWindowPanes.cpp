/*
 * Builds the whole window out of widgets and connects their signals. BuildUI() runs the builders
 * in a fixed order, because they pass their results on through members: the actions are used by
 * the tool bar, the preview and the navigator, the tool bar leaves a holder for the zoom box, and
 * the left pane creates the parameter pane that the right pane lays out. Connections between
 * widgets of different builders wait until both ends exist. The stored visibility of the panes is
 * applied last, over the fully built layout.
 */
#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "render/IHostAdapter.h"
#include "ui/common/StyleHelpers.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/StripThumbnails.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/preview/ZoomLineEdit.h"
#include "ui/window/ImageBatch.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowIcons.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// The window's panes, one builder each; BuildUI puts them together.
namespace lustrane {

namespace {

// The navigator's square; the left pane is as wide as it needs.
constexpr int kNavigatorSide = 200;

// The button has no parent yet; the layout that takes it gives it one. It refuses the focus, so a
// click on it does not pull the keyboard away from a field being edited. The callers pass the
// policies so that it stretches along the edge of its pane: upwards at the sides, sideways below
// the batch strip.
QToolButton* collapseButton(const QString& tip, QSizePolicy::Policy h, QSizePolicy::Policy v) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("CollapsiblePaneButton"));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setContentsMargins(0, 0, 0, 0);
    button->setIconSize(QSize(10, 10));
    button->setSizePolicy(h, v);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Must run before the other builders, which put these actions into menus and sections and connect
// them to the view. The zoom actions get their targets later, in CreatePreview(), because the view
// does not exist yet.
void FilterWindow::CreateActions() {
    m_oneToOneAction = new QAction(tr("1:1"), this);
    m_oneToOneAction->setShortcut(QKeySequence(tr("CTRL+ALT+0")));
    m_oneToOneAction->setToolTip(tr("Zoom to the actual pixels"));
    m_fitAction = new QAction(tr("Fit"), this);
    m_fitAction->setShortcut(QKeySequence(tr("CTRL+0")));
    m_fitAction->setToolTip(tr("Shrink the image to fit in the preview window"));
    m_zoomInAction = new QAction(drawnIcon(QStringLiteral("zoom")), tr("Zoom In"), this);
    m_zoomInAction->setToolTip(tr("Zoom into the image by one zoom step"));
    m_zoomOutAction = new QAction(drawnIcon(QStringLiteral("zoom")), tr("Zoom Out"), this);
    m_zoomOutAction->setToolTip(tr("Zoom out by one zoom step"));
    m_helpAction = new QAction(tr("Online Help..."), this);
    m_helpAction->setShortcut(QKeySequence::HelpContents);
    connect(m_helpAction, &QAction::triggered, this, &FilterWindow::Help);
    m_preferencesAction = new QAction(tr("Preferences..."), this);
    m_preferencesAction->setShortcut(QKeySequence(tr("Ctrl+K")));
    connect(m_preferencesAction, &QAction::triggered, this, &FilterWindow::ShowPreferences);
    m_aboutAction = new QAction(tr("About %1...").arg(BaseGraphicsApplication::productName()), this);
    connect(m_aboutAction, &QAction::triggered, this, &FilterWindow::OnHelpMenuAbout);
    // Their keys work while the menu is closed, too.
    addAction(m_helpAction);
    addAction(m_preferencesAction);

    // Undo and redo fire only while the focus is in this window or one of its child widgets. The
    // box with the focus is committed first, so that an edit still open there is settled before
    // the history moves.
    auto* undo = new QShortcut(QKeySequence(tr("Ctrl+Z", "Undo")), this);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        SliderEditBox::commitFocusedBox();
        Undo();
    });
    auto* redo = new QShortcut(QKeySequence(tr("Ctrl+Y", "Redo")), this);
    redo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(redo, &QShortcut::activated, this, [this] {
        SliderEditBox::commitFocusedBox();
        Redo();
    });
    auto* neutral = new QShortcut(QKeySequence(tr("F5", "Load Neutral Settings")), this);
    // This shortcut and the two after it keep Qt's default context, so they work whenever the
    // window is active, wherever the focus is.
    connect(neutral, &QShortcut::activated, this, &FilterWindow::LoadNeutralSettings);
    auto* last = new QShortcut(QKeySequence(tr("Ctrl+L", "Load Last Settings")), this);
    // LoadLastSettings has overloads; the cast picks the one without arguments, which the signal
    // can call.
    connect(last, &QShortcut::activated, this, QOverload<>::of(&FilterWindow::LoadLastSettings));
    auto* save = new QShortcut(QKeySequence(tr("Ctrl+S", "Save Current Setting")), this);
    connect(save, &QShortcut::activated, this, &FilterWindow::onSaveCurrentSettings);
}

void FilterWindow::CreateToolButtons(QToolBar* bar) {
    // The third tool exists only for a filter that has one. The object names give the place in the
    // row and not the tool: with three buttons zoom is MiddleTabTool, with two it is RightTabTool
    // and closes the row.
    const bool inPreview = m_general && m_general->filter() && m_general->filter()->hasInPreviewTool();
    const auto tool = [&](const QString& name, const QString& icon, const QString& tip) {
        auto* button = new CustomButton;
        button->setObjectName(name);
        button->setIcon(drawnIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setCheckable(true);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
        return button;
    };
    m_handButton = tool(QStringLiteral("LeftTabTool"), QStringLiteral("hand"),
                        tr("Switches to the Hand tool; moves the image within the preview window."));
    // The connections below use clicked, which setChecked() does not emit. The hand can therefore
    // be shown as chosen here without setHandDrag() running before there is a view.
    m_handButton->setChecked(true);
    connect(m_handButton, &QToolButton::clicked, this, &FilterWindow::setHandDrag);
    m_zoomButton =
        tool(inPreview ? QStringLiteral("MiddleTabTool") : QStringLiteral("RightTabTool"),
             QStringLiteral("zoom"), tr("Switches to the Zoom tool; zooms in or out of the preview window."));
    connect(m_zoomButton, &QToolButton::clicked, this, &FilterWindow::setZoomTool);
    // Without such a tool no button is created, so code that uses m_inPreviewButton has to test it
    // first, as BuildUI() does.
    if (inPreview) {
        m_inPreviewButton =
            tool(QStringLiteral("RightTabTool"), QStringLiteral("inpreview"), InPreviewToolTip());
        connect(m_inPreviewButton, &QToolButton::clicked, this, &FilterWindow::setInPreviewTool);
    }
}

QToolButton* FilterWindow::CreateHelpButton() {
    auto* help = new QToolButton;
    help->setObjectName(QStringLiteral("toolbarHelpButton"));
    help->setFocusPolicy(Qt::NoFocus);
    // The button has no action of its own; a press opens the menu at once.
    help->setPopupMode(QToolButton::InstantPopup);
    help->setIcon(drawnIcon(QStringLiteral("help")));
    help->setIconSize(QSize(24, 24));
    help->setToolTip(tr("Configuration and help options"));
    help->setStyleSheet(
        QStringLiteral("QToolButton#toolbarHelpButton "
                       "{padding-left:9px;padding-right:9px;padding-top:3px;padding-bottom:3px;}"));
    // setMenu() does not take ownership, so the menu gets the button as its parent and is deleted
    // with it.
    auto* menu = new QMenu(tr("Help"), help);
    menu->addAction(m_helpAction);
    menu->addSeparator();
    menu->addAction(m_preferencesAction);
    menu->addAction(m_aboutAction);
    // The upload command takes either a tool bar or a menu, with null for the other.
    // CreateToolBar() makes the opposite call for the bar.
    AddUploadCommand(nullptr, menu);
    help->setMenu(menu);
    return help;
}

QToolBar* FilterWindow::CreateToolBar() {
    auto* bar = new QToolBar(tr("ToolBar"));
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    CreateToolButtons(bar);
    bar->addSeparator();
    m_splitModeBox = new QComboBox;
    m_splitModeBox->setIconSize(QSize(24, 24));
    m_splitModeBox->setFocusPolicy(Qt::NoFocus);
    // Five items, with the icons split0 to split4 and no text; the index is what
    // HandleSplitModeChange receives. They are added before the signal is connected, because the
    // first item moves the index from -1 to 0 and would otherwise report a change while there is
    // no preview.
    for (int i = 0; i < 5; ++i)
        m_splitModeBox->addItem(drawnIcon(QStringLiteral("split%1").arg(i)), QString());
    m_splitModeBox->setToolTip(tr("Selects split mode for the preview"));
    connect(m_splitModeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FilterWindow::HandleSplitModeChange);
    bar->addWidget(m_splitModeBox);
    auto* spacer = new QWidget;
    spacer->setMinimumWidth(2);
    bar->addWidget(spacer);
    m_compareButton = new QToolButton(this);
    m_compareButton->setObjectName(QStringLiteral("OriginalButton"));
    m_compareButton->setText(tr("Before"));
    m_compareButton->setToolTip(tr("Press to show original image"));
    // Press and release are connected separately instead of clicked, so the original is shown for
    // as long as the button is held.
    connect(m_compareButton, &QToolButton::pressed, this, &FilterWindow::originalPressed);
    connect(m_compareButton, &QToolButton::released, this, &FilterWindow::originalReleased);
    bar->addWidget(m_compareButton);
    bar->addSeparator();
    // Stays empty for now. CreateNavigator() puts the zoom box into its layout later, which is why
    // the tool bar has to be built first.
    m_zoomHolder = new QWidget;
    auto* zoomRow = new QHBoxLayout(m_zoomHolder);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_zoomHolder);
    bar->addSeparator();
    m_matteBox = new QComboBox;
    m_matteBox->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
    m_matteBox->setToolTip(tr("Changes the way the background is drawn on images with transparency"));
    const int matte = QSettings().value(QStringLiteral("FilterDialog/Preview Matte"), 0).toInt();
    // A stored number outside 0 to 3 selects nothing instead of a wrong matte: 2 selects Gray, 7
    // becomes -1. A stored text that is no number reads as 0 and selects Grid.
    m_matteBox->setCurrentIndex(matte >= 0 && matte < 4 ? matte : -1);
    // Connected after the stored index is set, so that restoring it neither writes the setting
    // back nor asks for a redraw.
    connect(m_matteBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        QSettings().setValue(QStringLiteral("FilterDialog/Preview Matte"), index);
        TriggerRedraw(3);
    });
    fillMatteBoxIcons(nullptr);
    bar->addWidget(m_matteBox);
    bar->addSeparator();
    AddUploadCommand(bar, nullptr);
    bar->addWidget(CreateHelpButton());
    return bar;
}

void FilterWindow::CreatePreview() {
    m_scene = new Preview(this, m_host, m_general);
    // The scene gets a function and not a map, so the snapshot is taken from the session at the
    // moment of the call. The lambda holds this window's pointer and must not be called once the
    // window is gone.
    m_scene->setSettingSource([this] { return m_session->snapshot(); });
    // The window drives the scene through the first three signals: two start a filter step and one
    // aborts a running render. The two after them go the other way, asking for a new run and
    // reporting the end of a render.
    connect(this, &FilterWindow::FilterStep1, m_scene, &Preview::RunFilterStep1);
    connect(this, &FilterWindow::FilterStep2, m_scene, &Preview::RunFilterStep2);
    connect(this, &FilterWindow::rerunFilterComingSoon, m_scene, &Preview::abortRendering);
    connect(m_scene, &Preview::forcePipelineRerun, this, &FilterWindow::UpdateView);
    connect(m_scene, &Preview::PreviewProcessingDone, this, &FilterWindow::PreviewProcessingDone);
    m_view = new PreviewView(m_host, m_scene);
    m_view->setObjectName(QStringLiteral("PreviewView"));
    connect(m_oneToOneAction, &QAction::triggered, m_view, &PreviewView::ZoomOneToOne);
    connect(m_fitAction, &QAction::triggered, m_view, &PreviewView::ZoomFit);
    connect(m_zoomInAction, &QAction::triggered, m_view, &PreviewView::ZoomIn);
    connect(m_zoomOutAction, &QAction::triggered, m_view, &PreviewView::ZoomOut);
    // The receiver and the target are generic, so one helper serves the view's zoom slots as well
    // as the window's own. The shortcuts belong to the window and not to the receiver.
    const auto shortcut = [this](const QKeySequence& keys, auto* receiver, auto target) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, receiver, target);
    };
    // On many keyboards plus is the shifted equals key, so Ctrl with equals lets the user zoom in
    // without Shift, beside the platform's own zoom keys.
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_Equal), m_view, &PreviewView::ZoomIn);
    shortcut(QKeySequence::ZoomIn, m_view, &PreviewView::ZoomIn);
    shortcut(QKeySequence::ZoomOut, m_view, &PreviewView::ZoomOut);
    shortcut(QKeySequence(QStringLiteral("Escape")), this, &FilterWindow::OnCancel);
    // Qt tells the keypad's Enter from the main Return key, so both need a shortcut to reach
    // OnOk().
    shortcut(QKeySequence(QStringLiteral("Enter")), this, &FilterWindow::OnOk);
    shortcut(QKeySequence(QStringLiteral("Return")), this, &FilterWindow::OnOk);
    // A move or a change of size in the view leads to a redraw; the signal's argument arrives as
    // the reason.
    connect(m_view, &PreviewView::geometryChanged, this, &FilterWindow::TriggerRedraw);
    auto* menu = new QMenu(this);
    // These are the same action objects as elsewhere in the window, so their connections to the
    // view serve this menu too.
    menu->addAction(m_fitAction);
    menu->addAction(m_oneToOneAction);
    menu->addAction(m_zoomInAction);
    menu->addAction(m_zoomOutAction);
    m_view->setContextMenu(menu);
}

QWidget* FilterWindow::CreateNavigator() {
    auto* section = new VTRollUpControl(tr("Navigator"), 18);
    section->AddToolBarAction(m_oneToOneAction);
    section->AddToolBarAction(m_fitAction);
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName(QStringLiteral("zoomLevelCombo"));
    // The box must be editable before it can take a line edit of our own, and it owns that field
    // afterwards.
    m_zoomBox->setEditable(true);
    m_zoomField = new ZoomLineEdit;
    m_zoomField->setAlignment(Qt::AlignRight);
    m_zoomField->setMaxLength(7);
    m_zoomBox->setLineEdit(m_zoomField);
    m_zoomBox->setMinimumContentsLength(8);
    m_zoomBox->setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), 12));
    // The text shows percent and the item data holds the factor: 12.5% carries 0.125 and 3200%
    // carries 32.
    const std::pair<const char*, double> levels[] = {
        {"12.5%", 0.125}, {"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"100%", 1},
        {"200%", 2},      {"400%", 4},   {"800%", 8},  {"1600%", 16}, {"3200%", 32}};
    for (const auto& level : levels)
        m_zoomBox->addItem(QString::fromLatin1(level.first), level.second);
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A zoom level typed by hand is not added to the list, which keeps these ten entries.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    // The limits are in percent and match the ends of the list: 0.125 × 100 = 12.5 and 32 × 100 =
    // 3200. The validator is set on the field currently in the box, so it has to follow
    // setLineEdit().
    auto* validator = new QDoubleValidator(12.5, 3200, 2, m_zoomBox);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_zoomBox->setValidator(validator);
    m_zoomBox->setToolTip(tr("Type to set a new zoom level or choose one from the menu"));
    // The tool bar's holder is preferred; the section's own bar takes the zoom box if no holder
    // was made.
    if (m_zoomHolder)
        m_zoomHolder->layout()->addWidget(m_zoomBox);
    else
        section->AddToolBarWidget(m_zoomBox);
    // Connected after the list is filled, so that the first item becoming current does not count
    // as a chosen zoom.
    connect(m_zoomBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FilterWindow::newZoomChosen);
    if (m_navigator) {
        m_navigator->setContentsMargins(0, 0, 0, 0);
        section->AddWidget(m_navigator);
    }
    return section;
}

ControlLayoutWidget* FilterWindow::CreateParameterPane() {
    auto* pane = new ControlLayoutWidget(0);
    // BuildLeftPane() needs this widget for its column. It is created here if nothing has set it
    // before, with at least the navigator's width.
    if (!m_settingsWidget) {
        m_settingsWidget = new QWidget;
        m_settingsWidget->setMinimumWidth(kNavigatorSide);
    }
    pane->setMinimumWidth(ParameterPaneWidth() + ParameterPaneMargin());
    pane->setObjectName(QStringLiteral("settingsPane"));
    pane->setStyleSheet(fontSizeStyleSheet(QStringLiteral("QGroupBox"), 14));
    // This sheet goes to the window itself and not to the pane. Qt prefers a widget's own sheet to
    // an inherited one, so the pane's rule for group boxes still holds inside it.
    setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), 12));
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(pane, &ControlLayoutWidget::currentChanged, this, &FilterWindow::currentTabChanged);
    return pane;
}

// The notices above the preview.
QWidget* FilterWindow::BuildPreviewPane() {
    // Needs m_view, so CreatePreview() must have run before.
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("centralPanelWidget"));
    auto* centralBox = new QVBoxLayout(central);
    centralBox->setContentsMargins(1, 0, 1, 1);
    centralBox->setSpacing(0);
    m_noticesWidget = new QWidget;
    m_noticesWidget->setObjectName(QStringLiteral("notificationsWidget"));
    m_noticesWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* noticeGrid = new QGridLayout(m_noticesWidget);
    m_notices = new NotificationPanel(m_noticesWidget);
    noticeGrid->addWidget(m_notices, 0, 0);
    m_notices->setMaximumWidth(800);
    m_notices->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The stretch factors 0 and 1 give spare height to the view, while the notices above it take
    // what they need.
    centralBox->addWidget(m_noticesWidget, 0);
    centralBox->addWidget(m_view, 1);
    return central;
}

// The settings (effect and presets) over the navigator. The effect panels are built here,
// before the right pane exists, so only the current one is laid out there.
QBoxLayout* FilterWindow::BuildLeftPane() {
    m_leftToggle =
        collapseButton(tr("Show or hide the left pane"), QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(m_leftToggle, &QToolButton::clicked, this, &FilterWindow::ShowHideLeftPane);
    auto* leftBox = new QHBoxLayout;
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(0);
    m_leftPane = new QWidget(this);
    m_leftPane->setObjectName(QStringLiteral("leftPaneWidget"));
    leftBox->addWidget(m_leftPane);
    // The collapse buttons sit at their panes' inner edges, so they can be reached.
    leftBox->addWidget(m_leftToggle);
    auto* leftColumn = new QVBoxLayout(m_leftPane);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(4);
    // As narrow as its contents allow (BuildUI fixes the width), and free to shrink in height, so
    // that a screen of 1280 × 800 keeps half the window for the preview.
    m_leftPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // Created before the preset trees are connected below, since it receives their signals, and
    // before CreateNavigator(), which adds it to the section only if it exists.
    m_navigator = new ThumbnailWidget(m_host, m_general, kNavigatorSide);
    m_navigator->setObjectName(QStringLiteral("Thumbnail"));
    m_navigator->setToolTip(tr("Movable box shows how much of your image is visible in the preview window"));

    // The pane comes first because BuildEffectPanels() and BuildRightPane() follow it;
    // CreateParameterPane() also provides the m_settingsWidget used a few lines down.
    m_parameterPane = CreateParameterPane();
    BuildEffectPanels();
    BuildSettingsPane();
    // With stretch 10 against 0 the settings take the spare height and the navigator keeps its
    // own.
    leftColumn->addWidget(m_settingsWidget, 10);
    leftColumn->addWidget(CreateNavigator(), 0);
    // Hovering over a preset shows it in the navigator, and the tree can ask for settings to be
    // rendered ahead. A tree that is missing is skipped.
    for (SettingsTreeWidget* tree : {factoryTree(), userTree()}) {
        if (!tree)
            continue;
        connect(tree, &SettingsTreeWidget::HoveringOverSetting, m_navigator,
                &ThumbnailWidget::ShowThisSetting);
        connect(tree, &SettingsTreeWidget::RequestingRenderingOfSettings, m_navigator,
                &ThumbnailWidget::PreRenderTheseSettings);
    }
    // Only the user tree gets these connections: presets are saved, renamed and deleted there, and
    // a changed one has to be rendered again in the navigator.
    if (userTree()) {
        connect(userTree(), &SettingsTreeWidget::SettingsChanged, m_navigator,
                &ThumbnailWidget::ReRenderTheseSettings);
        // The title and the current setting follow what happens to its preset.
        connect(userTree(), &SettingsTreeWidget::presetSaved, this, &FilterWindow::presetSaved);
        connect(userTree(), &SettingsTreeWidget::presetRenamed, this, &FilterWindow::presetRenamed);
        connect(userTree(), &SettingsTreeWidget::presetDeleted, this, &FilterWindow::presetDeleted);
    }
    return leftBox;
}

// The parameter pane of the current effect.
void FilterWindow::BuildRightPane() {
    // The parameter pane sits in a layout of its own, nested in the outer one, so that the
    // collapse button can stand before it at the edge towards the preview. BuildLeftPane() must
    // have created the pane.
    m_rightBox = new QHBoxLayout;
    m_rightBox->setSpacing(0);
    m_rightBox->addWidget(m_parameterPane);
    m_rightPane = new QWidget;
    m_rightPane->setObjectName(QStringLiteral("rightPaneWidget"));
    auto* rightOuter = new QHBoxLayout(m_rightPane);
    rightOuter->setSpacing(0);
    rightOuter->setContentsMargins(1, 0, 0, 1);
    m_rightToggle =
        collapseButton(tr("Show or hide the controls"), QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(m_rightToggle, &QToolButton::clicked, this, &FilterWindow::ShowHideRightPane);
    rightOuter->addWidget(m_rightToggle);
    rightOuter->addLayout(m_rightBox);
    m_rightPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// OK and Cancel, with the batch's navigation between them when the host takes batches.
QWidget* FilterWindow::BuildButtonPane() {
    auto* bottomRight = new QWidget;
    bottomRight->setObjectName(QStringLiteral("bottomRightWidget"));
    auto* bottomBox = new QHBoxLayout(bottomRight);
    const auto mainButton = [](const QString& text, const QString& name) {
        auto* button = new QPushButton(text);
        button->setObjectName(name);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet(QStringLiteral("QPushButton { font-size:10.5pt; }"));
        return button;
    };
    m_okButton = mainButton(tr("OK"), QStringLiteral("mainOKButton"));
    connect(m_okButton, &QPushButton::clicked, this, &FilterWindow::OnOk);
    m_cancelButton = mainButton(tr("Cancel"), QStringLiteral("mainCancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, &FilterWindow::OnCancel);
    bottomBox->addWidget(m_okButton);
    // Without a batch-capable host the three navigation buttons are not created, and code that
    // enables them has to test the pointers. With one, the row reads OK, previous, select all,
    // next, Cancel.
    if (m_host && m_host->isBatchCapable()) {
        const auto navButton = [](const QString& icon, const QString& tip) {
            auto* button = new QToolButton;
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            button->setIcon(drawnIcon(icon));
            button->setToolTip(tip);
            return button;
        };
        m_nextButton = navButton(QStringLiteral("next"), tr("Move to the next image in the batch"));
        connect(m_nextButton, &QToolButton::clicked, this, &FilterWindow::MoveNext);
        m_previousButton =
            navButton(QStringLiteral("previous"), tr("Move to the previous image in the batch"));
        connect(m_previousButton, &QToolButton::clicked, this, &FilterWindow::MovePrevious);
        m_selectAllButton =
            navButton(QStringLiteral("selectall"), tr("Select or deselect all images in the batch"));
        connect(m_selectAllButton, &QToolButton::clicked, this, &FilterWindow::SelectAllNone);
        m_cancelButton->setToolTip(
            tr("Cancels the filter and closes the preview window.  All previous work will be lost."));
        bottomBox->addWidget(m_previousButton);
        bottomBox->addWidget(m_selectAllButton);
        bottomBox->addWidget(m_nextButton);
    } else {
        m_cancelButton->setToolTip(tr("Cancels the filter and closes the preview window"));
    }
    updateOkButton();
    m_okButton->setDefault(true);
    bottomBox->addWidget(m_cancelButton);
    return bottomRight;
}

// The strip of input images, and the batch that keeps their settings and thumbnails.
void FilterWindow::BuildStrip() {
    m_strip = new MultipleThumbnailsWidget(this, 50);
    m_strip->setToolTip(
        tr("Select the photo to process. Use the %1 and Shift keys to select multiple photos.")
            .arg(tr("Ctrl")));
    // Every selected image takes the next change: the selection must show.
    m_strip->SetItemStyleSheet(
        QStringLiteral("QListView {background-color: #f0f0f0;} "
                       "QListView::item:selected {background-color: #9cc3ee; border: 2px solid #2f74c8;}"));
    // The batch works on the strip, so the strip is created first. Its thumbnails report files
    // that cannot be read and damaged ones through two signals, and both end up as warnings in the
    // notices.
    m_batch = std::make_unique<ImageBatch>(m_host, m_strip);
    connect(&m_batch->thumbnails(), &StripThumbnails::unreadableFile, this,
            [this](const QString& message) { ShowNotifyPanel(NotifyWarning, message); });
    connect(&m_batch->thumbnails(), &StripThumbnails::damagedFile, this,
            [this](const QString& message) { ShowNotifyPanel(NotifyWarning, message); });
    // The slot's bool result is dropped here; it matters to filesAdded(), which calls the same
    // function directly.
    connect(m_strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, this,
            &FilterWindow::UpdateForNewImageSelected);
    // A new item size asks for a thumbnail of every image the host lists. The size itself is not
    // used, and without a host the list is empty.
    connect(m_strip, &MultipleThumbnailsWidget::MaximumItemSizeChanged, this, [this](int) {
        for (int id : m_host ? m_host->imageIDs() : QList<int>())
            m_batch->thumbnails().request(id);
    });
}

// Goes through the class and not through m_batch, because BuildButtonPane() calls it before
// BuildStrip() has created the batch.
void FilterWindow::updateOkButton() {
    ImageBatch::updateOkButton(m_okButton, m_host);
}

QString FilterWindow::InPreviewToolTip() const {
    return tr(
        "Switches to the Adjustment Tool; used to adjust the controls in the preview that are specific to "
        "this filter");
}

// The panes in their grid, the tool bar under the preview, the strip below all of it.
QWidget* FilterWindow::BuildMainArea(QToolBar* toolBar, QWidget* central, QBoxLayout* left,
                                     QWidget* buttons) {
    auto* toolRow = new QHBoxLayout;
    // The stretches on both sides keep the tool bar in the middle of its row.
    toolRow->addStretch();
    toolRow->addWidget(toolBar);
    toolRow->addStretch();
    auto* mainArea = new QWidget;
    auto* grid = new QGridLayout(mainArea);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    SetLeftPaneVisible(true);
    SetRightPaneVisible(true);
    // The grid has three columns and two rows. The left pane spans both rows, the notices and
    // preview stand over the tool bar, and the parameter pane over the buttons.
    grid->addLayout(left, 0, 0, 2, 1);
    grid->addWidget(central, 0, 1);
    grid->addWidget(m_rightPane, 0, 2);
    auto* toolContainer = new QWidget;
    toolContainer->setObjectName(QStringLiteral("mainToolBar"));
    toolContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolContainer->setLayout(toolRow);
    grid->addWidget(toolContainer, 1, 1);
    grid->addWidget(buttons, 1, 2);
    grid->setColumnStretch(0, 0);
    // The middle column and the upper row take the spare room, so a larger window enlarges the
    // preview and not the side panes or the bars.
    grid->setColumnStretch(1, 10);
    grid->setColumnStretch(2, 0);
    grid->setRowStretch(0, 10);
    grid->setRowStretch(1, 0);

    m_verticalSplitter = new QSplitter(Qt::Vertical);
    m_verticalSplitter->addWidget(mainArea);
    m_verticalSplitter->addWidget(m_strip);
    // Index 1 is the strip. Dragging the handle cannot shrink it to nothing; hiding it is left to
    // the button below.
    m_verticalSplitter->setCollapsible(1, false);
    // Room the window gains goes to the preview; the strip keeps its own height.
    m_verticalSplitter->setStretchFactor(0, 1);
    m_verticalSplitter->setStretchFactor(1, 0);
    m_batchToggle =
        collapseButton(tr("Show or hide the batch area"), QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_batchToggle, &QToolButton::clicked, this, &FilterWindow::ShowHideBatchWidget);
    auto* centre = new QWidget;
    auto* centreBox = new QVBoxLayout(centre);
    centreBox->setContentsMargins(0, 0, 0, 0);
    centreBox->setSpacing(0);
    centreBox->addWidget(m_verticalSplitter);
    centreBox->addWidget(m_batchToggle);
    return centre;
}

// The order of these calls is binding: actions, tool bar, preview, left pane, right pane, buttons
// and strip each rely on members set earlier. BuildMainArea() comes last, as it places what the
// others have built.
void FilterWindow::BuildUI() {
    CreateActions();
    m_leftIcon = drawnIcon(QStringLiteral("left"));
    m_rightIcon = drawnIcon(QStringLiteral("right"));
    m_upIcon = drawnIcon(QStringLiteral("up"));
    m_downIcon = drawnIcon(QStringLiteral("down"));
    QToolBar* toolBar = CreateToolBar();
    CreatePreview();
    QWidget* central = BuildPreviewPane();
    QBoxLayout* left = BuildLeftPane();
    BuildRightPane();
    QWidget* buttons = BuildButtonPane();
    BuildStrip();
    setCentralWidget(BuildMainArea(toolBar, central, left, buttons));
    SetBatchControlsVisible(m_host && m_host->hasMultipleImages());

    // These connections join widgets of different builders and so have to wait until here. The
    // scene reports its visible part and zoom to the navigator and the zoom field; the navigator
    // and the field send a new centre or a typed zoom back to the view.
    connect(m_scene, &Preview::CurrentRectangleChanged, m_navigator, &ThumbnailWidget::setCurrentRectangle);
    connect(m_scene, &Preview::CurrentZoomChanged, m_zoomField, &ZoomLineEdit::newZoomValue);
    connect(m_navigator, &ThumbnailWidget::viewRecentered, m_view, &PreviewView::recenterView);
    connect(m_zoomButton, &CustomButton::doubleClicked, m_view, &PreviewView::ZoomOneToOne);
    connect(m_zoomField, &ZoomLineEdit::NewZoomLevelTypedIn, m_view, &PreviewView::setZoomLevel);
    // The in-preview tool waits for an effect with handles in the preview (ManageinPreviewModeButtonStates).
    ManageinPreviewModeButtonStates();
    // Read after the button states are brought up to date above. The window starts with the
    // in-preview tool if its button exists and is enabled, otherwise with the hand.
    if (m_inPreviewButton && m_inPreviewButton->isEnabled())
        setInPreviewTool();
    else
        setHandDrag();

    // Measured now that the pane has its contents; an earlier call would fix the width of an empty
    // pane.
    m_leftPane->setFixedWidth(m_leftPane->minimumSizeHint().width());
    // The stored flags replace the visible state that BuildMainArea() gave both panes.
    SetLeftPaneVisible(readFilterDialogFlag(QStringLiteral("LeftPane Visible")));
    SetRightPaneVisible(readFilterDialogFlag(QStringLiteral("RightPane Visible")));
    // The strip needs both more than one image and the stored flag. With a single image or no host
    // it stays hidden, and the flag is not even read.
    SetBatchStripVisible(m_host && m_host->hasMultipleImages() &&
                         readFilterDialogFlag(QStringLiteral("BatchWidget Visible")));
}

} // namespace lustrane
