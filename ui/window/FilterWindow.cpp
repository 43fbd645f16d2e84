#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
#include "app/ImageIO.h"
#include "app/ImageIOException.h"
#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "render/FinalRender.h"
#include "render/IHostAdapter.h"
#include "render/RenderRequest.h"
#include "ui/common/StyleHelpers.h"
#include "ui/common/UiResources.h"
#include "ui/common/UsageMaps.h"
#include "ui/controls/ParameterControl.h"
#include "ui/controls/SliderEditBox.h"
#include "ui/controls/VTRollUpControl.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/preview/ZoomLineEdit.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/WindowIcons.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cstring>

namespace lustrane {

FilterWindow::FilterWindow(QWidget* parent) : QMainWindow(parent) {
    ensureUiResources();
    m_general = currentGeneralFilter();
    m_host = m_general ? dynamic_cast<IHostAdapter*>(m_general->hostAdapter()) : nullptr;
    m_parameterClipboard = newParameterMap();
    m_placeholderThumbnail = drawnPicture(QStringLiteral("question"), 64);
    setObjectName(QStringLiteral("FilterWindow"));
    if (m_general)
        connect(m_general, &GeneralFilter::newSettingLoaded, this, &FilterWindow::OnNewSettingLoaded);
    if (m_host)
        connect(m_host, &IHostAdapter::ImagePyramidDone, this, &FilterWindow::ForceReloadOfImages);
    connect(&m_redrawTimer, &QTimer::timeout, this, &FilterWindow::RedrawTimerTimeout);
    connect(&m_thumbnailWatcher, &QFutureWatcher<StripResult>::finished, this,
            &FilterWindow::thumbnailLoaded);
    m_redrawTimer.start(10);
    qApp->installEventFilter(this);
}

FilterWindow::~FilterWindow() {
    qApp->removeEventFilter(this);
    if (m_thumbnailJobAbort)
        m_thumbnailJobAbort->setAborted();
    m_thumbnailWatcher.waitForFinished();
}

ParameterMap& FilterWindow::currentMap() {
    static ParameterMap none;
    return m_general ? m_general->currentParameters() : none;
}

int FilterWindow::averageCharWidth() {
    return QFontMetrics(QFont()).averageCharWidth();
}

bool FilterWindow::readFilterDialogFlag(const QString& key) {
    return QSettings().value(QStringLiteral("FilterDialog/") + key, true).toBool();
}

// ---------------------------------------------------------------- building

void FilterWindow::InitializeUI() {
    BuildUI();
    LoadStartSetting();
    // The opening setting is the base that undo returns to.
    AddStepToUndoStack();
    uiUsageCounts().remove(QStringLiteral("InPreviewModeSet"));
    uiUsageCounts().remove(QStringLiteral("HandDragSet"));
    UpdateWindowTitle();
    QTimer::singleShot(0, this, &FilterWindow::updateImagesFromHost);
}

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
    m_helpAction->setEnabled(false); // no help pages in this build
    m_preferencesAction = new QAction(tr("Preferences..."), this);
    m_preferencesAction->setShortcut(QKeySequence(tr("Ctrl+K")));
    m_preferencesAction->setEnabled(false);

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
    connect(neutral, &QShortcut::activated, this, &FilterWindow::LoadNeutralSettings);
    // The last-used setting is not kept in this build: the key does nothing.
    new QShortcut(QKeySequence(tr("Ctrl+L", "Load Last Settings")), this);
    auto* save = new QShortcut(QKeySequence(tr("Ctrl+S", "Save Current Setting")), this);
    connect(save, &QShortcut::activated, this, &FilterWindow::onSaveCurrentSettings);
}

QToolBar* FilterWindow::CreateToolBar() {
    auto* bar = new QToolBar(tr("ToolBar"));
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
    m_handButton->setChecked(true);
    connect(m_handButton, &QToolButton::clicked, this, &FilterWindow::setHandDrag);
    m_zoomButton =
        tool(inPreview ? QStringLiteral("MiddleTabTool") : QStringLiteral("RightTabTool"),
             QStringLiteral("zoom"), tr("Switches to the Zoom tool; zooms in or out of the preview window."));
    connect(m_zoomButton, &QToolButton::clicked, this, &FilterWindow::setZoomTool);
    if (inPreview) {
        m_inPreviewButton =
            tool(QStringLiteral("RightTabTool"), QStringLiteral("inpreview"), InPreviewToolTip());
        connect(m_inPreviewButton, &QToolButton::clicked, this, &FilterWindow::setInPreviewTool);
    }
    bar->addSeparator();
    m_splitModeBox = new QComboBox;
    m_splitModeBox->setIconSize(QSize(24, 24));
    m_splitModeBox->setFocusPolicy(Qt::NoFocus);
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
    connect(m_compareButton, &QToolButton::pressed, this, &FilterWindow::originalPressed);
    connect(m_compareButton, &QToolButton::released, this, &FilterWindow::originalReleased);
    bar->addWidget(m_compareButton);
    bar->addSeparator();
    m_matteBox = new QComboBox;
    m_matteBox->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
    m_matteBox->setToolTip(tr("Changes the way the background is drawn on images with transparency"));
    const int matte = QSettings().value(QStringLiteral("FilterDialog/Preview Matte"), 0).toInt();
    m_matteBox->setCurrentIndex(matte >= 0 && matte < 4 ? matte : -1);
    connect(m_matteBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        QSettings().setValue(QStringLiteral("FilterDialog/Preview Matte"), index);
        TriggerRedraw(3);
    });
    bar->addWidget(m_matteBox);
    bar->addSeparator();
    auto* help = new QToolButton;
    help->setObjectName(QStringLiteral("toolbarHelpButton"));
    help->setFocusPolicy(Qt::NoFocus);
    help->setPopupMode(QToolButton::InstantPopup);
    help->setIcon(drawnIcon(QStringLiteral("help")));
    help->setIconSize(QSize(24, 24));
    help->setToolTip(tr("Configuration and help options"));
    help->setStyleSheet(
        QStringLiteral("QToolButton#toolbarHelpButton "
                       "{padding-left:9px;padding-right:9px;padding-top:3px;padding-bottom:3px;}"));
    auto* menu = new QMenu(tr("Help"), help);
    menu->addAction(m_helpAction);
    menu->addSeparator();
    menu->addAction(m_preferencesAction);
    QAction* about = menu->addAction(tr("About %1...").arg(BaseGraphicsApplication::productName()));
    about->setEnabled(false);
    help->setMenu(menu);
    bar->addWidget(help);
    return bar;
}

void FilterWindow::CreatePreview() {
    m_scene = new Preview(this, m_host);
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
    const auto shortcut = [this](const QKeySequence& keys, auto* receiver, auto target) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, receiver, target);
    };
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_Equal), m_view, &PreviewView::ZoomIn);
    shortcut(QKeySequence::ZoomIn, m_view, &PreviewView::ZoomIn);
    shortcut(QKeySequence::ZoomOut, m_view, &PreviewView::ZoomOut);
    shortcut(QKeySequence(QStringLiteral("Escape")), this, &FilterWindow::OnCancel);
    shortcut(QKeySequence(QStringLiteral("Enter")), this, &FilterWindow::OnOk);
    shortcut(QKeySequence(QStringLiteral("Return")), this, &FilterWindow::OnOk);
    connect(m_view, &PreviewView::geometryChanged, this, &FilterWindow::TriggerRedraw);
    auto* menu = new QMenu(this);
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
    m_zoomBox->setEditable(true);
    m_zoomField = new ZoomLineEdit;
    m_zoomField->setAlignment(Qt::AlignRight);
    m_zoomField->setMaxLength(7);
    m_zoomBox->setLineEdit(m_zoomField);
    m_zoomBox->setMinimumContentsLength(8);
    m_zoomBox->setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), 12));
    const std::pair<const char*, double> levels[] = {
        {"12.5%", 0.125}, {"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"100%", 1},
        {"200%", 2},      {"400%", 4},   {"800%", 8},  {"1600%", 16}, {"3200%", 32}};
    for (const auto& level : levels)
        m_zoomBox->addItem(QString::fromLatin1(level.first), level.second);
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    auto* validator = new QDoubleValidator(12.5, 3200, 2, m_zoomBox);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_zoomBox->setValidator(validator);
    m_zoomBox->setToolTip(tr("Type to set a new zoom level or choose one from the menu"));
    section->AddToolBarWidget(m_zoomBox);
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
    if (!m_settingsWidget) {
        m_settingsWidget = new QWidget;
        m_settingsWidget->setMinimumWidth(SettingsWidgetMinimumWidth());
    }
    pane->setMinimumWidth(ParameterPaneWidth() + ParameterPaneMargin());
    pane->setObjectName(QStringLiteral("settingsPane"));
    pane->setStyleSheet(fontSizeStyleSheet(QStringLiteral("QGroupBox"), 14));
    setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), 12));
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(pane, &ControlLayoutWidget::currentChanged, this, &FilterWindow::currentTabChanged);
    return pane;
}

void FilterWindow::BuildSettingsPane() {}

void FilterWindow::BuildUI() {
    CreateActions();
    m_leftIcon = drawnIcon(QStringLiteral("left"));
    m_rightIcon = drawnIcon(QStringLiteral("right"));
    m_upIcon = drawnIcon(QStringLiteral("up"));
    m_downIcon = drawnIcon(QStringLiteral("down"));
    QToolBar* toolBar = CreateToolBar();
    CreatePreview();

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
    centralBox->addWidget(m_noticesWidget, 0);
    centralBox->addWidget(m_view, 1);

    auto* toolRow = new QHBoxLayout;
    toolRow->addStretch();
    toolRow->addWidget(toolBar);
    toolRow->addStretch();

    const auto collapseButton = [](const QString& tip, QSizePolicy::Policy h, QSizePolicy::Policy v) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("CollapsiblePaneButton"));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setSizePolicy(h, v);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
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
    m_leftPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);

    m_navigator = new ThumbnailWidget(m_host, 260);
    m_navigator->setObjectName(QStringLiteral("Thumbnail"));
    m_navigator->setToolTip(tr("Movable box shows how much of your image is visible in the preview window"));

    m_parameterPane = CreateParameterPane();
    BuildEffectPanels();
    BuildSettingsPane();
    leftColumn->addWidget(m_settingsWidget, 10);
    leftColumn->addWidget(CreateNavigator(), 0);
    for (SettingsTreeWidget* tree : {m_factoryTree, m_userTree}) {
        if (!tree)
            continue;
        connect(tree, &SettingsTreeWidget::HoveringOverSetting, m_navigator,
                &ThumbnailWidget::ShowThisSetting);
        connect(tree, &SettingsTreeWidget::RequestingRenderingOfSettings, m_navigator,
                &ThumbnailWidget::PreRenderTheseSettings);
    }
    if (m_userTree)
        connect(m_userTree, &SettingsTreeWidget::SettingsChanged, m_navigator,
                &ThumbnailWidget::ReRenderTheseSettings);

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

    auto* bottomRight = new QWidget;
    bottomRight->setObjectName(QStringLiteral("bottomRightWidget"));
    auto* bottomBox = new QHBoxLayout(bottomRight);
    m_okButton = new QPushButton(tr("OK"));
    m_okButton->setObjectName(QStringLiteral("mainOKButton"));
    m_okButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_okButton->setStyleSheet(QStringLiteral("QPushButton { font-size:10.5pt; }"));
    connect(m_okButton, &QPushButton::clicked, this, &FilterWindow::OnOk);
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("mainCancelButton"));
    m_cancelButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_cancelButton->setStyleSheet(QStringLiteral("QPushButton { font-size:10.5pt; }"));
    connect(m_cancelButton, &QPushButton::clicked, this, &FilterWindow::OnCancel);
    bottomBox->addWidget(m_okButton);
    const bool batchCapable = m_host && m_host->isBatchCapable();
    if (batchCapable) {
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

    m_strip = new MultipleThumbnailsWidget(this, 50);
    m_strip->setToolTip(
        tr("Select the photo to process. Use the %1 and Shift keys to select multiple photos.")
            .arg(tr("Ctrl")));
    m_strip->SetItemStyleSheet(QStringLiteral("QListView {background-color: #f0f0f0;}"));
    connect(m_strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, this,
            &FilterWindow::UpdateForNewImageSelected);
    connect(m_strip, &MultipleThumbnailsWidget::MaximumItemSizeChanged, this, [this](int) {
        for (int id : m_host ? m_host->imageIDs() : QList<int>())
            requestThumbnail(id);
    });

    auto* mainArea = new QWidget;
    auto* grid = new QGridLayout(mainArea);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    SetLeftPaneVisible(true);
    SetRightPaneVisible(true);
    grid->addLayout(leftBox, 0, 0, 2, 1);
    grid->addWidget(central, 0, 1);
    grid->addWidget(m_rightPane, 0, 2);
    auto* toolContainer = new QWidget;
    toolContainer->setObjectName(QStringLiteral("mainToolBar"));
    toolContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolContainer->setLayout(toolRow);
    grid->addWidget(toolContainer, 1, 1);
    grid->addWidget(bottomRight, 1, 2);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 10);
    grid->setColumnStretch(2, 0);
    grid->setRowStretch(0, 10);
    grid->setRowStretch(1, 0);

    m_verticalSplitter = new QSplitter(Qt::Vertical);
    m_verticalSplitter->addWidget(mainArea);
    m_verticalSplitter->addWidget(m_strip);
    m_verticalSplitter->setCollapsible(1, false);
    m_batchToggle =
        collapseButton(tr("Show or hide the batch area"), QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_batchToggle, &QToolButton::clicked, this, &FilterWindow::ShowHideBatchWidget);
    auto* centre = new QWidget;
    auto* centreBox = new QVBoxLayout(centre);
    centreBox->setContentsMargins(0, 0, 0, 0);
    centreBox->setSpacing(0);
    centreBox->addWidget(m_verticalSplitter);
    centreBox->addWidget(m_batchToggle);
    setCentralWidget(centre);
    SetBatchControlsVisible(m_host && m_host->hasMultipleImages());

    connect(m_scene, &Preview::CurrentRectangleChanged, m_navigator, &ThumbnailWidget::setCurrentRectangle);
    connect(m_scene, &Preview::CurrentZoomChanged, m_zoomField, &ZoomLineEdit::newZoomValue);
    connect(m_navigator, &ThumbnailWidget::viewRecentered, m_view, &PreviewView::recenterView);
    connect(m_zoomButton, &CustomButton::doubleClicked, m_view, &PreviewView::ZoomOneToOne);
    connect(m_zoomField, &ZoomLineEdit::NewZoomLevelTypedIn, m_view, &PreviewView::setZoomLevel);
    // The in-preview tool waits for an effect with handles in the preview (ManageinPreviewModeButtonStates).
    ManageinPreviewModeButtonStates();
    if (m_inPreviewButton && m_inPreviewButton->isEnabled())
        setInPreviewTool();
    else
        setHandDrag();

    SetLeftPaneVisible(readFilterDialogFlag(QStringLiteral("LeftPane Visible")));
    SetRightPaneVisible(readFilterDialogFlag(QStringLiteral("RightPane Visible")));
    SetBatchStripVisible(m_host && m_host->hasMultipleImages() &&
                         readFilterDialogFlag(QStringLiteral("BatchWidget Visible")));
    // Window state is not kept yet: the window opens at a fixed place and size.
    setGeometry(100, 100, 800, 600);
}

void FilterWindow::updateOkButton() {
    if (!m_okButton)
        return;
    if (m_host && m_host->isBatchCapable() && m_host->imageCount() >= 2) {
        m_okButton->setText(tr("Finish Batch"));
        m_okButton->setToolTip(tr("Finish the batch session. The current setting will be applied to any "
                                  "unmodified images in the batch list."));
    } else {
        m_okButton->setText(tr("OK"));
        m_okButton->setToolTip(tr("Applies the filter with the current setting"));
    }
}

QString FilterWindow::InPreviewToolTip() const {
    return tr(
        "Switches to the Adjustment Tool; used to adjust the controls in the preview that are specific to "
        "this filter");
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

void FilterWindow::HandleSplitModeChange() {
    static const char* const names[] = {"NO_SPLIT", "HORIZONTAL", "VERTICAL", "HORIZONTAL_BA", "VERTICAL_BA"};
    const int mode = m_splitModeBox ? m_splitModeBox->currentIndex() : 0;
    if (mode < 0 || mode > 4)
        return;
    countUiUsage(QStringLiteral("SplitMode-") + QLatin1String(names[mode]));
    if (m_scene)
        m_scene->setSplitMode(static_cast<SPLITMODE>(mode));
    TriggerRedraw(3);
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
    connect(this, &FilterWindow::CurrentParametersChanged, control, &ParameterControl::SetValueWithKey);
    connect(control, &ParameterControl::ValueChanged, this, &FilterWindow::OnUIParameterChanged);
    connect(control, &ParameterControl::UnreadableValuePushed, this, &FilterWindow::ReportUnreadableValue);
    // Every concrete control declares its own AddUndoStep().
    if (control->metaObject()->indexOfSignal("AddUndoStep()") >= 0)
        connect(control, SIGNAL(AddUndoStep()), this, SLOT(AddStepToUndoStack()));
    for (int key : control->GetKeys()) {
        if (replaceExisting) {
            auto it = m_controlsByKey.find(key);
            if (it != m_controlsByKey.end())
                it.value() = control;
            else
                m_controlsByKey.insert(key, control);
        } else {
            m_controlsByKey.insert(key, control);
        }
    }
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
    ParameterMap& map = currentMap();
    if (!parameterBool(map, keys::SettingModified)) {
        if (!m_copyingParameters) {
            if (key != keys::FilterMode) {
                countUiUsage(QStringLiteral("ParamModified"));
                map.insert(keys::SettingModified, true);
                if (m_general && m_general->filter())
                    m_general->filter()->setModified(true, effectCodeOf(map));
            }
            if (m_factoryTree)
                m_factoryTree->setCurrentItem(nullptr);
            if (m_userTree)
                m_userTree->setCurrentItem(nullptr);
            if (m_deletePresetAction)
                m_deletePresetAction->setVisible(false);
        }
        UpdateWindowTitle();
    }
    if (!m_copyingParameters) {
        map.insert(key, value);
        if (m_host)
            m_host->setImageSettings(m_host->currentImageIndex(), map);
        if (key == keys::FilterMode && m_general && m_general->filter())
            countUiUsage(
                QStringLiteral("FilterVisited-%1").arg(m_general->filter()->effectShortName(value.toInt())));
    }
    HandleParameterChange(key, value);
    m_step1Sent = m_step2Sent = m_previewDone = false;
    if (!m_redrawTimer.isActive())
        m_redrawTimer.start(10);
    ApplySettingToSelectedImages(map);
}

void FilterWindow::OnNewSettingLoaded() {
    CopyCurrentParametersToControls();
    m_step1Sent = m_step2Sent = m_previewDone = false;
    if (!m_redrawTimer.isActive())
        m_redrawTimer.start(10);
    ParameterMap& map = currentMap();
    map.insert(keys::SettingModified, false);
    if (m_general && m_general->filter())
        m_general->filter()->setModified(false, effectCodeOf(map));
    UpdateWindowTitle();
    ApplySettingToSelectedImages(map);
}

void FilterWindow::CopyCurrentParametersToControls() {
    m_copyingParameters = true;
    const ParameterMap map = currentMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        emit CurrentParametersChanged(it.key(), it.value());
        HandleParameterChange(it.key(), it.value());
    }
    m_copyingParameters = false;
}

void FilterWindow::HandleParameterChange(int key, const QVariant& value) {
    const QList<ParameterControl*> controls = m_controlsByKey.values(key);
    if (controls.size() < 2)
        return;
    for (ParameterControl* control : controls)
        control->SetValueWithKey(key, value);
}

void FilterWindow::ApplySettingToSelectedImages(const ParameterMap& setting) {
    if (!m_strip || !m_host)
        return;
    QList<int> selected;
    m_strip->QueueSelectedThumbnails(selected);
    m_host->setImageSettings(m_host->currentImageIndex(), currentMap());
    for (int id : selected) {
        if (id != m_host->currentImageIndex())
            m_host->setImageSettings(id, setting);
        requestThumbnail(id);
    }
}

void FilterWindow::selectInTree(const ParameterMap& map, bool modified) {
    if (!modified)
        selectInTree(parameterBool(map, keys::UserSetting), map.value(keys::SettingCategory).toString(),
                     map.value(keys::SettingName).toString());
}

void FilterWindow::selectInTree(bool user, const QString& category, const QString& name) {
    SettingsTreeWidget* tree = user ? m_userTree : m_factoryTree;
    // A setting that is no preset (the neutral one) selects nothing.
    if (tree && !category.isEmpty() && (tree->isFilling() || tree->HasSetting(category, name)))
        tree->SelectSetting(category, name, false);
}

void FilterWindow::UpdateSelectedSettingInTree() {
    const ParameterMap& map = currentMap();
    selectInTree(map, parameterBool(map, keys::SettingModified));
}

void FilterWindow::UpdatePreview() {
    if (m_view)
        m_view->viewport()->update();
    if (m_scene)
        m_scene->update(QRectF());
}

void FilterWindow::ForceReloadOfImages() {
    if (m_changeClock.isValid() && m_changeClock.elapsed() > 10)
        emit rerunFilterComingSoon();
    m_step1Sent = m_step2Sent = m_previewDone = false;
    m_changeClock.restart();
    if (m_view)
        m_view->ResetForNewImage();
    if (m_navigator)
        m_navigator->NewImage();
}

void FilterWindow::TriggerRedraw(RedrawReason reason) {
    const qint64 elapsed = m_changeClock.isValid() ? m_changeClock.elapsed() : 0;
    if (reason == 1) {
        if (!m_step1Sent && elapsed >= 10) {
            m_step1Sent = true;
            emit FilterStep1();
        }
        if (!m_step2Sent && elapsed >= 500) {
            m_step2Sent = true;
            emit FilterStep2();
        }
    } else if (reason == 2) {
        if (elapsed > 10)
            emit rerunFilterComingSoon();
        m_step1Sent = m_step2Sent = m_previewDone = false;
        m_changeClock.restart();
    } else if (reason == 3) {
        m_step1Sent = m_step2Sent = m_previewDone = false;
        if (!m_redrawTimer.isActive())
            m_redrawTimer.start(10);
    }
}

void FilterWindow::UpdateWindowTitle() {
    QString title = BaseGraphicsApplication::applicationTitle();
    if (m_general) {
        const QString setting = m_general->title();
        if (!setting.isEmpty())
            title += QStringLiteral(" - ") + setting;
        if (parameterBool(currentMap(), keys::SettingModified))
            title += QStringLiteral(" *");
    }
    if (m_host && !m_host->currentImageName().isEmpty())
        title +=
            QStringLiteral(" [") + QFileInfo(m_host->currentImageName()).fileName() + QStringLiteral("]");
    setWindowTitle(title);
}

void FilterWindow::onSaveCurrentSettings() {
    emit SaveCurrentSettings();
    UpdateWindowTitle();
}

// ---------------------------------------------------------------- undo

void FilterWindow::AddStepToUndoStack() {
    if (m_undoInProgress || m_copyingParameters)
        return;
    const ParameterMap& map = currentMap();
    const int n = m_undoSteps.size();
    const int u = m_stepsUndone;
    if (n - u > 0) {
        if (u < 0) {
            m_stepsUndone = 0;
            m_undoSteps.append(map);
            return;
        }
        if (map == m_undoSteps.at(n - u - 1))
            return;
    }
    for (int dropped = 0; dropped < u && m_undoSteps.size() > 1; ++dropped)
        m_undoSteps.removeLast();
    m_stepsUndone = 0;
    m_undoSteps.append(map);
}

void FilterWindow::Undo() {
    const int n = m_undoSteps.size();
    const int u = m_stepsUndone;
    if (!m_general || n == 0) {
        QApplication::beep();
        return;
    }
    // A change made since the current step is undone first: back to that step.
    int target = n - u - 2;
    if (u >= 0 && currentMap() != m_undoSteps.at(n - u - 1))
        target = n - u - 1;
    else if (u + 1 >= n) {
        QApplication::beep();
        return;
    } else {
        m_stepsUndone = u + 1;
    }
    countUiUsage(QStringLiteral("UnDo"));
    applyUndoStep(m_undoSteps.at(target));
    emit UndoOccured();
}

void FilterWindow::Redo() {
    const int n = m_undoSteps.size();
    const int u = m_stepsUndone;
    if (!m_general || u < 1) {
        QApplication::beep();
        return;
    }
    countUiUsage(QStringLiteral("ReDo"));
    m_stepsUndone = u - 1;
    applyUndoStep(m_undoSteps.at(n - u));
    emit RedoOccured();
}

void FilterWindow::applyUndoStep(const ParameterMap step) {
    m_undoInProgress = true;
    const bool wasModified = parameterBool(step, keys::SettingModified);
    m_general->loadSetting(step);
    currentMap().insert(keys::SettingModified, wasModified);
    if (m_general->filter())
        m_general->filter()->setModified(wasModified, effectCodeOf(currentMap()));
    if (m_host)
        m_host->setImageSettings(m_host->currentImageIndex(), currentMap());
    UpdateWindowTitle();
    selectInTree(step, wasModified);
    m_undoInProgress = false;
}

void FilterWindow::LoadNeutralSettings() {}

void FilterWindow::LoadStartSetting() {
    if (!currentMap().contains(keys::FilterMode)) {
        LoadNeutralSettings();
        return;
    }
    OnNewSettingLoaded();
    UpdateSelectedSettingInTree();
}

// ---------------------------------------------------------------- presets

void FilterWindow::ActivateFactorySettingTab() {
    if (m_settingsTabs)
        m_settingsTabs->setCurrentIndex(0);
}

void FilterWindow::ActivateUserSettingTab() {
    if (m_settingsTabs)
        m_settingsTabs->setCurrentIndex(1);
}

void FilterWindow::DeleteSelectedUserPreset() {
    if (m_userTree && m_userTree->onDeleteSetting() && m_deletePresetAction)
        m_deletePresetAction->setVisible(false);
}

void FilterWindow::PresetClick(SettingsTreeWidget* sender, bool isPreset) {
    if (sender == m_userTree && m_deletePresetAction)
        m_deletePresetAction->setVisible(isPreset);
}

// ---------------------------------------------------------------- tools

void FilterWindow::selectTool(int mode) {
    if (m_handButton)
        m_handButton->setChecked(mode == 0);
    if (m_inPreviewButton)
        m_inPreviewButton->setChecked(mode == 1);
    if (m_zoomButton)
        m_zoomButton->setChecked(mode == 2);
    m_toolMode = mode;
    ManageinPreviewControlVisibility();
    if (m_view)
        QMetaObject::invokeMethod(m_view, "_q_unsetViewportCursor");
}

void FilterWindow::setHandDrag() {
    selectTool(0);
    if (m_view)
        m_view->useHandDrag();
    countUiUsage(QStringLiteral("HandDragSet"));
}

void FilterWindow::setZoomTool() {
    selectTool(2);
    if (m_view)
        m_view->useZoomTool();
    countUiUsage(QStringLiteral("ZoomToolSet"));
}

void FilterWindow::setInPreviewTool() {
    if (!m_inPreviewButton || !m_inPreviewButton->isEnabled())
        return;
    selectTool(1);
    if (m_view)
        m_view->useInPreviewTool();
    emit InPreviewToolSelected();
    countUiUsage(QStringLiteral("InPreviewModeSet"));
}

void FilterWindow::setInPreviewEnabled(bool enabled) {
    if (m_inPreviewButton)
        m_inPreviewButton->setEnabled(enabled);
}

void FilterWindow::newZoomChosen(int index) {
    if (!m_zoomBox || index < 0)
        return;
    const double factor = m_zoomBox->itemData(index, Qt::UserRole).toDouble();
    if (m_view && factor > 0) {
        countUiUsage(QStringLiteral("ZoomLevelChanged"));
        m_view->setZoomLevel(factor);
    }
}

void FilterWindow::originalPressed() {
    if (m_scene) {
        m_scene->setShowOriginal(true);
        countUiUsage(QStringLiteral("OriginalPressed"));
    }
    ManageinPreviewControlVisibility();
}

void FilterWindow::originalReleased() {
    if (m_scene)
        m_scene->setShowOriginal(false);
    ManageinPreviewControlVisibility();
}

void FilterWindow::ManageinPreviewControlVisibility() {
    if (!m_scene)
        return;
    for (QGraphicsItem* item : m_scene->items())
        if (auto* control = dynamic_cast<InPreviewParameterControl*>(item))
            static_cast<QGraphicsItem*>(control)->setVisible(m_toolMode == 1);
}

bool FilterWindow::isOwnObject(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == this || isAncestorOf(widget));
}

bool FilterWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Keys typed into another window of the program are that window's own.
    if (m_closing || !isOwnObject(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    const bool typing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus);
    const bool inBox = qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
    const int code = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (type == QEvent::KeyPress) {
        if (key->isAutoRepeat())
            return !typing && (code == Qt::Key_Space || code == Qt::Key_Comma || code == Qt::Key_Period);
        if (m_compareButton)
            m_compareButton->setDown(false);
        if (m_scene && !BaseGraphicsApplication::spaceKeyHeld())
            m_scene->setShowOriginal(false);
        ManageinPreviewControlVisibility();
        if (typing)
            return false;
        switch (code) {
        case Qt::Key_Space:
            if (m_scene) {
                m_scene->setShowOriginal(true);
                countUiUsage(QStringLiteral("OriginalPressed"));
            }
            ManageinPreviewControlVisibility();
            BaseGraphicsApplication::setSpaceKeyHeld(true);
            if (m_view)
                m_view->spacePressed();
            return true;
        case Qt::Key_H:
            if (mods == Qt::NoModifier) {
                setHandDrag();
                return true;
            }
            break;
        case Qt::Key_Z:
            if (mods == Qt::NoModifier) {
                setZoomTool();
                return true;
            }
            break;
        case Qt::Key_A:
            if (mods == Qt::NoModifier) {
                if (m_general && m_general->filter() && m_general->filter()->hasInPreviewTool())
                    setInPreviewTool();
                return true;
            }
            if (mods == Qt::ControlModifier && !inBox && m_strip) {
                m_strip->SetAllSelected(true);
                return true;
            }
            break;
        case Qt::Key_Period:
            if (!inBox) {
                if (m_factoryTree)
                    m_factoryTree->movetoNextSetting();
                return true;
            }
            break;
        case Qt::Key_Comma:
            if (!inBox && m_factoryTree)
                m_factoryTree->movetoPreviousSetting();
            return true;
        case Qt::Key_D:
            if (mods == Qt::ControlModifier && m_strip) {
                m_strip->SelectCurrentOnly();
                return true;
            }
            break;
        case Qt::Key_C:
            if (mods == Qt::ControlModifier)
                m_parameterClipboard = currentMap();
            break;
        default:
            break;
        }
        return false;
    }
    if (key->isAutoRepeat())
        return !typing && code == Qt::Key_Space;
    if (!typing && code == Qt::Key_Space) {
        BaseGraphicsApplication::setSpaceKeyHeld(false);
        if (m_scene)
            m_scene->setShowOriginal(false);
        ManageinPreviewControlVisibility();
        if (m_view)
            m_view->spaceReleased();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- OK and Cancel

void FilterWindow::OnOk() {
    if (m_closing)
        return;
    // A number still being typed into a box counts: commit it before acting.
    SliderEditBox::commitFocusedBox();
    emit rerunFilterComingSoon();
    if (m_host)
        m_host->setImageSettings(m_host->currentImageIndex(), currentMap());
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

void FilterWindow::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    m_thumbnailAbort.setAborted();
    if (m_thumbnailJobAbort)
        m_thumbnailJobAbort->setAborted();
    m_thumbnailQueue.clear();
    m_redrawTimer.stop();
    if (m_scene)
        m_scene->WaitForRenderingToStop();
    ThumbnailWidget::ClearRenderQueue();
    uiUsageCounts()[QStringLiteral("UndoStackSize")] = m_undoSteps.size();
    event->accept();
    emit mainWindowClosed();
}

} // namespace lustrane
