/*
 * Builds the preview's tool bar, scene, view and navigator, and keeps the chosen tool, the tool
 * buttons and the in-preview handles in step. The constructor makes the actions that the view's
 * menu and the navigator share; the tool bar comes before the navigator, which puts its zoom box
 * there, and connectParts() comes last because it joins pieces from all three. Tool changes go
 * through selectTool(), which records the mode and refreshes the handles before the view is
 * switched. The live map is read only for the current effect's code, while renders draw on the
 * session's snapshots.
 */
#include "ui/window/PreviewTools.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "ui/common/StyleHelpers.h"
#include "ui/common/UsageMaps.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/prefs/PreferencesDialog.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/preview/ZoomLineEdit.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowBatch.h"
#include "ui/window/WindowIcons.h"
#include "ui/window/WindowPanes.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QTextEdit>
#include <QToolBar>

#include <memory>

namespace lustrane {

namespace {

// False also while there is no filter service or it holds no filter, and the tool bar is then
// built with two tools instead of three.
bool hasInPreviewTool(GeneralFilter* general) {
    return general && general->filter() && general->filter()->hasInPreviewTool();
}

// The effect's handles are in the scene when some in-preview control is active in it.
bool isActiveIn(QGraphicsItem* item, int code, InPreviewParameterControl** control) {
    // The scene also holds items that are no controls; the cast gives null for those, and the next
    // cast passes that null on.
    auto* c = dynamic_cast<InPreviewParameterControl*>(item);
    auto* owner = dynamic_cast<ObjectWithActiveMode*>(c);
    // The control is reported even when it is not active, so that showHandles() can tell another
    // effect's handle, which it hides, from a plain item, which it leaves alone.
    if (control)
        *control = c;
    // A control without an active mode never counts as active, whatever the code.
    return owner && owner->ActiveMode() == code;
}

} // namespace

PreviewTools::PreviewTools(FilterWindow& window, bool followEffects)
    : m_window(window), m_followsEffects(followEffects) {
    // A filter on the application sees the events of every widget, which is how keys reach the
    // tools wherever the focus is. It also sees other windows' keys, so eventFilter() has to sort
    // those out itself.
    qApp->installEventFilter(this);
    createActions();
}

PreviewTools::~PreviewTools() {
    // Done while the members still exist, since eventFilter() uses them for each key.
    qApp->removeEventFilter(this);
}

void PreviewTools::createActions() {
    // The window owns the actions, so the menu and the navigator's title bar can both show them
    // without either deleting them.
    m_oneToOneAction = new QAction(tr("1:1"), &m_window);
    m_oneToOneAction->setShortcut(QKeySequence(tr("CTRL+ALT+0")));
    m_oneToOneAction->setToolTip(tr("Zoom to the actual pixels"));
    m_fitAction = new QAction(tr("Fit"), &m_window);
    m_fitAction->setShortcut(QKeySequence(tr("CTRL+0")));
    m_fitAction->setToolTip(tr("Shrink the image to fit in the preview window"));
    // The two zoom step actions carry no keys of their own; createPreview() binds the keys
    // straight to the view.
    m_zoomInAction = new QAction(drawnIcon(QStringLiteral("zoom")), tr("Zoom In"), &m_window);
    m_zoomInAction->setToolTip(tr("Zoom into the image by one zoom step"));
    m_zoomOutAction = new QAction(drawnIcon(QStringLiteral("zoom")), tr("Zoom Out"), &m_window);
    m_zoomOutAction->setToolTip(tr("Zoom out by one zoom step"));
}

void PreviewTools::createToolButtons(QToolBar* bar) {
    // Asked once, when the bar is built. Without the tool m_inPreviewButton stays null, and the
    // methods that use it later check for that.
    const bool inPreview = hasInPreviewTool(m_window.filterService());
    const auto tool = [&](const QString& name, const QString& icon, const QString& tip) {
        auto* button = new CustomButton;
        button->setObjectName(name);
        button->setIcon(drawnIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setCheckable(true);
        button->setToolTip(tip);
        // A click on a tool leaves the focus where it was, for instance in a field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
        return button;
    };
    m_handButton = tool(QStringLiteral("LeftTabTool"), QStringLiteral("hand"),
                        tr("Switches to the Hand tool; moves the image within the preview window."));
    // Agrees with the initial m_toolMode of 0.
    m_handButton->setChecked(true);
    // The tools listen to clicked(), which setChecked() does not emit, so selectTool() can check
    // and uncheck the buttons without calling itself again.
    connect(m_handButton, &QToolButton::clicked, this, &PreviewTools::setHandDrag);
    // The object name follows the button's place in the row: zoom is the middle one of three, or
    // the right one of two.
    m_zoomButton =
        tool(inPreview ? QStringLiteral("MiddleTabTool") : QStringLiteral("RightTabTool"),
             QStringLiteral("zoom"), tr("Switches to the Zoom tool; zooms in or out of the preview window."));
    connect(m_zoomButton, &QToolButton::clicked, this, &PreviewTools::setZoomTool);
    if (inPreview) {
        m_inPreviewButton = tool(QStringLiteral("RightTabTool"), QStringLiteral("inpreview"),
                                 tr("Switches to the Adjustment Tool; used to adjust the controls in the "
                                    "preview that are specific to "
                                    "this filter"));
        connect(m_inPreviewButton, &QToolButton::clicked, this, &PreviewTools::setInPreviewTool);
    }
}

QComboBox* PreviewTools::createMatteBox() {
    m_matteBox = new QComboBox;
    m_matteBox->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
    m_matteBox->setToolTip(tr("Changes the way the background is drawn on images with transparency"));
    const int matte = QSettings().value(QStringLiteral("FilterDialog/Preview Matte"), 0).toInt();
    // A stored value outside the four entries selects nothing: 2 gives Gray, 7 gives -1.
    m_matteBox->setCurrentIndex(matte >= 0 && matte < 4 ? matte : -1);
    // Connected only after the stored choice is set, so restoring it neither writes the setting
    // back nor asks for a redraw.
    connect(m_matteBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        QSettings().setValue(QStringLiteral("FilterDialog/Preview Matte"), index);
        m_window.TriggerRedraw(3);
    });
    PreferencesDialog(m_window.filterService()).FillBackgroundStyleImages(m_matteBox);
    return m_matteBox;
}

// The tools, the split view, the comparison, the zoom box's place and the matte; the
// window's commands follow on the same bar.
QToolBar* PreviewTools::createToolBar() {
    auto* bar = new QToolBar(tr("ToolBar"));
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    createToolButtons(bar);
    bar->addSeparator();
    m_splitModeBox = new QComboBox;
    m_splitModeBox->setObjectName(QStringLiteral("splitModeBox"));
    m_splitModeBox->setIconSize(QSize(24, 24));
    m_splitModeBox->setFocusPolicy(Qt::NoFocus);
    // The position of an entry is its split mode: splitModeChanged() casts the index and looks its
    // name up, so the order here must match both.
    for (int i = 0; i < 5; ++i)
        m_splitModeBox->addItem(drawnIcon(QStringLiteral("split%1").arg(i)), QString());
    m_splitModeBox->setToolTip(tr("Selects split mode for the preview"));
    // Adding the first entry to an empty box makes it current and emits the signal; connecting
    // afterwards keeps that from counting as a choice by the user.
    connect(m_splitModeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewTools::splitModeChanged);
    bar->addWidget(m_splitModeBox);
    auto* spacer = new QWidget;
    spacer->setMinimumWidth(2);
    bar->addWidget(spacer);
    m_compareButton = new QToolButton(&m_window);
    m_compareButton->setObjectName(QStringLiteral("OriginalButton"));
    m_compareButton->setText(tr("Before"));
    m_compareButton->setToolTip(tr("Press to show original image"));
    // The original shows for as long as the button is held. A key press ends it too, but
    // setDown(false) emits no released(), so eventFilter() resets the scene itself.
    connect(m_compareButton, &QToolButton::pressed, this, [this] { showOriginal(true); });
    connect(m_compareButton, &QToolButton::released, this, [this] { showOriginal(false); });
    bar->addWidget(m_compareButton);
    bar->addSeparator();
    // Stays empty until createZoomBox() fills it. If the navigator were made before this bar, the
    // box would go to the navigator's title bar instead.
    m_zoomHolder = new QWidget;
    auto* zoomRow = new QHBoxLayout(m_zoomHolder);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_zoomHolder);
    bar->addSeparator();
    bar->addWidget(createMatteBox());
    bar->addSeparator();
    return bar;
}

void PreviewTools::createPreview() {
    m_scene = new Preview(&m_window, m_window.host(), m_window.filterService());
    // The scene gets a function and not a setting: each call takes the snapshot of that moment, so
    // a later edit cannot change a render that already holds one.
    m_scene->setSettingSource([this] { return m_window.session().snapshot(); });
    connect(&m_window, &FilterWindow::FilterStep1, m_scene, &Preview::RunFilterStep1);
    connect(&m_window, &FilterWindow::FilterStep2, m_scene, &Preview::RunFilterStep2);
    connect(&m_window, &FilterWindow::rerunFilterComingSoon, m_scene, &Preview::abortRendering);
    // The way back: the scene cannot start the steps itself, it asks the window, whose signals
    // above then run them.
    connect(m_scene, &Preview::forcePipelineRerun, &m_window, &FilterWindow::UpdateView);
    connect(m_scene, &Preview::PreviewProcessingDone, &m_window, &FilterWindow::PreviewProcessingDone);
    m_view = new PreviewView(m_window.host(), m_scene);
    m_view->setObjectName(QStringLiteral("PreviewView"));
    connect(m_oneToOneAction, &QAction::triggered, m_view, &PreviewView::ZoomOneToOne);
    connect(m_fitAction, &QAction::triggered, m_view, &PreviewView::ZoomFit);
    connect(m_zoomInAction, &QAction::triggered, m_view, &PreviewView::ZoomIn);
    connect(m_zoomOutAction, &QAction::triggered, m_view, &PreviewView::ZoomOut);
    // These shortcuts keep Qt's default window context. shortcutQuestion() looks only for
    // shortcuts with the widget-with-children context, so it passes over these although they are
    // direct children of the window too.
    const auto shortcut = [this](const QKeySequence& keys, auto* receiver, auto target) {
        auto* s = new QShortcut(keys, &m_window);
        connect(s, &QShortcut::activated, receiver, target);
        return s;
    };
    // On keyboards where plus is Shift and the equals key, this zooms in without Shift.
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_Equal), m_view, &PreviewView::ZoomIn);
    shortcut(QKeySequence::ZoomIn, m_view, &PreviewView::ZoomIn);
    shortcut(QKeySequence::ZoomOut, m_view, &PreviewView::ZoomOut);
    // Kept in a list so that holdOkCancelKeys() can switch all three off together. Enter on the
    // keypad and Return are different keys to Qt, so OK needs both.
    m_okCancelKeys = {shortcut(QKeySequence(QStringLiteral("Escape")), &m_window, &FilterWindow::OnCancel),
                      shortcut(QKeySequence(QStringLiteral("Enter")), &m_window, &FilterWindow::OnOk),
                      shortcut(QKeySequence(QStringLiteral("Return")), &m_window, &FilterWindow::OnOk)};
    connect(m_view, &PreviewView::geometryChanged, &m_window, &FilterWindow::TriggerRedraw);
    auto* menu = new QMenu(&m_window);
    menu->addAction(m_fitAction);
    menu->addAction(m_oneToOneAction);
    menu->addAction(m_zoomInAction);
    menu->addAction(m_zoomOutAction);
    m_view->setContextMenu(menu);
}

// The section is used only when there is no tool bar holder; it must then really be a
// VTRollUpControl, as the cast is unchecked.
void PreviewTools::createZoomBox(QWidget* section) {
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName(QStringLiteral("zoomLevelCombo"));
    m_zoomBox->setEditable(true);
    m_zoomField = new ZoomLineEdit;
    m_zoomField->setAlignment(Qt::AlignRight);
    // Just enough for 3200.00, the top of the validator's range with its two decimals.
    m_zoomField->setMaxLength(7);
    m_zoomBox->setLineEdit(m_zoomField);
    m_zoomBox->setMinimumContentsLength(8);
    m_zoomBox->setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), 12));
    // The label is in percent and the item's data is the factor the view takes: 12.5% stands for
    // 0.125. The validator below works in percent, with the same lowest and highest level as this
    // list.
    const std::pair<const char*, double> levels[] = {
        {"12.5%", 0.125}, {"25%", 0.25}, {"50%", 0.5}, {"75%", 0.75}, {"100%", 1},
        {"200%", 2},      {"400%", 4},   {"800%", 8},  {"1600%", 16}, {"3200%", 32}};
    for (const auto& level : levels)
        m_zoomBox->addItem(QString::fromLatin1(level.first), level.second);
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A typed level is applied but does not become a new entry, which would have no factor as its
    // data.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    auto* validator = new QDoubleValidator(12.5, 3200, 2, m_zoomBox);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_zoomBox->setValidator(validator);
    m_zoomBox->setToolTip(tr("Type to set a new zoom level or choose one from the menu"));
    if (m_zoomHolder)
        m_zoomHolder->layout()->addWidget(m_zoomBox);
    else
        static_cast<VTRollUpControl*>(section)->AddToolBarWidget(m_zoomBox);
    // Connected after the filling, because the first entry becomes current by itself and would
    // otherwise zoom the view to 12.5%.
    connect(m_zoomBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewTools::newZoomChosen);
}

QWidget* PreviewTools::createNavigator() {
    m_navigator = new ThumbnailWidget(m_window.host(), m_window.filterService(), WindowPanes::kNavigatorSide);
    m_navigator->setObjectName(QStringLiteral("Thumbnail"));
    m_navigator->setToolTip(tr("Movable box shows how much of your image is visible in the preview window"));
    auto* section = new VTRollUpControl(tr("Navigator"), 18);
    section->AddToolBarAction(m_oneToOneAction);
    section->AddToolBarAction(m_fitAction);
    createZoomBox(section);
    m_navigator->setContentsMargins(0, 0, 0, 0);
    section->AddWidget(m_navigator);
    return section;
}

// Needs the tool bar, the preview and the navigator to exist: connect() on a null object only
// prints a warning, and that link would then be missing. The scene reports its rectangle and zoom
// to the navigator and the zoom field, and both send the user's changes to the view.
void PreviewTools::connectParts() {
    connect(m_scene, &Preview::CurrentRectangleChanged, m_navigator, &ThumbnailWidget::setCurrentRectangle);
    connect(m_scene, &Preview::CurrentZoomChanged, m_zoomField, &ZoomLineEdit::newZoomValue);
    connect(m_navigator, &ThumbnailWidget::viewRecentered, m_view, &PreviewView::recenterView);
    // The first click of the pair has already chosen the zoom tool through clicked().
    connect(m_zoomButton, &CustomButton::doubleClicked, m_view, &PreviewView::ZoomOneToOne);
    connect(m_zoomField, &ZoomLineEdit::NewZoomLevelTypedIn, m_view, &PreviewView::setZoomLevel);
}

void PreviewTools::selectStartTool() {
    // The in-preview tool waits for an effect with handles in the preview.
    if (m_followsEffects)
        followEffect(m_window.currentMap().value(keys::FilterMode).toInt(), m_window.session().copying());
    // Read after followEffect(), which enables or disables the button for the current effect. When
    // effects are not followed, the button keeps its initial enabled state.
    if (m_inPreviewButton && m_inPreviewButton->isEnabled())
        setInPreviewTool();
    else
        setHandDrag();
}

// The modes are 0 for the hand, 1 for the in-preview tool and 2 for zoom. Buttons and view may
// still be missing, so each is checked.
void PreviewTools::selectTool(int mode) {
    if (m_handButton)
        m_handButton->setChecked(mode == 0);
    if (m_inPreviewButton)
        m_inPreviewButton->setChecked(mode == 1);
    if (m_zoomButton)
        m_zoomButton->setChecked(mode == 2);
    // Set before showHandles(), which decides by this mode.
    m_toolMode = mode;
    showHandles();
    // A private slot of QGraphicsView, reachable only by name. It takes away a cursor that an item
    // under the mouse had put on the viewport, which could otherwise outlast the tool change.
    if (m_view)
        QMetaObject::invokeMethod(m_view, "_q_unsetViewportCursor");
}

void PreviewTools::setHandDrag() {
    selectTool(0);
    if (m_view)
        m_view->useHandDrag();
    countUiUsage(QStringLiteral("HandDragSet"));
}

void PreviewTools::setZoomTool() {
    selectTool(2);
    if (m_view)
        m_view->useZoomTool();
    countUiUsage(QStringLiteral("ZoomToolSet"));
}

void PreviewTools::setInPreviewTool() {
    // The A key and the start-up choice come here as well, so this check keeps the tool from being
    // chosen for an effect without handles.
    if (!m_inPreviewButton || !m_inPreviewButton->isEnabled())
        return;
    selectTool(1);
    if (m_view)
        m_view->useInPreviewTool();
    emit m_window.InPreviewToolSelected();
    countUiUsage(QStringLiteral("InPreviewModeSet"));
}

void PreviewTools::followEffect(int code, bool copying) {
    bool enabled = false;
    if (m_scene)
        for (QGraphicsItem* item : m_scene->items())
            if ((enabled = isActiveIn(item, code, nullptr)))
                break;
    // Must come before setInPreviewTool() below, which does nothing while the button is disabled.
    if (m_inPreviewButton)
        m_inPreviewButton->setEnabled(enabled);
    // An effect with handles selects the tool at once, also when a preset or undo brings it;
    // leaving it gives back the hand. Copying the same effect again keeps the user's tool.
    const bool entered = code != m_toolEffect;
    m_toolEffect = code;
    // With the hand chosen and handles present, going from effect 5 to 7 selects the tool even
    // during a copy. Effect 5 again selects it only when not copying.
    if (enabled && m_toolMode != 1 && (entered || !copying))
        setInPreviewTool();
    if (!enabled && m_toolMode == 1)
        setHandDrag();
}

void PreviewTools::showHandles() {
    if (!m_scene)
        return;
    const int code = m_window.currentMap().value(keys::FilterMode).toInt();
    // When effects are not followed, the mode alone decides, and showing the original does not
    // hide the handles.
    const bool shown = m_toolMode == 1 && (!m_followsEffects || !m_scene->isShowOriginal());
    for (QGraphicsItem* item : m_scene->items()) {
        InPreviewParameterControl* control = nullptr;
        const bool active = isActiveIn(item, code, &control);
        // Items that are no controls, such as other contents of the scene, keep their visibility.
        if (control)
            item->setVisible(shown && (active || !m_followsEffects));
    }
}

void PreviewTools::newZoomChosen(int index) {
    // The index is -1 when the box has no current entry.
    if (!m_zoomBox || index < 0)
        return;
    const double factor = m_zoomBox->itemData(index, Qt::UserRole).toDouble();
    // Missing data reads as 0, which is no zoom level and is ignored.
    if (m_view && factor > 0) {
        countUiUsage(QStringLiteral("ZoomLevelChanged"));
        m_view->setZoomLevel(factor);
    }
}

void PreviewTools::splitModeChanged() {
    static const char* const names[] = {"NO_SPLIT", "HORIZONTAL", "VERTICAL", "HORIZONTAL_BA", "VERTICAL_BA"};
    // Without a box the mode is 0, no split. The check below keeps -1, a box without a choice,
    // away from the name table and the cast.
    const int mode = m_splitModeBox ? m_splitModeBox->currentIndex() : 0;
    if (mode < 0 || mode > 4)
        return;
    countUiUsage(QStringLiteral("SplitMode-") + QLatin1String(names[mode]));
    if (m_scene)
        m_scene->setSplitMode(static_cast<SPLITMODE>(mode));
    m_window.TriggerRedraw(3);
}

void PreviewTools::showOriginal(bool shown) {
    if (m_scene) {
        m_scene->setShowOriginal(shown);
        // Only showing is counted, so one press and release of the button counts once.
        if (shown)
            countUiUsage(QStringLiteral("OriginalPressed"));
    }
    // After the scene has its new state, because showHandles() asks it whether the original is
    // shown.
    showHandles();
}

void PreviewTools::refreshMatte(PreferencesDialog* dialog) {
    if (!m_matteBox)
        return;
    dialog->FillBackgroundStyleImages(m_matteBox);
    const int matte = QSettings().value(QStringLiteral("FilterDialog/Preview Matte"), 0).toInt();
    // Without the block, the box's own handler would save the index and redraw: a stored 7 would
    // select -1 here and then be overwritten by it.
    const QSignalBlocker block(m_matteBox);
    m_matteBox->setCurrentIndex(matte >= 0 && matte < m_matteBox->count() ? matte : -1);
}

} // namespace lustrane
