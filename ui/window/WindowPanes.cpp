/*
 * Builds the window's panes, shows and hides them, and works out where Tab goes. The build methods
 * depend on each other: the first parameter pane must exist before buildRightPane, and the right
 * pane before buildMainArea, which puts it in the grid; showStoredPanes comes after the left pane
 * is filled, because it measures it. The set...Visible methods change the widgets and the arrows
 * on their toggles, while the toggle methods also store the choice in QSettings for the next
 * window. nextTabStop reads the layout as it is on the screen at each call.
 */
#include "ui/window/WindowPanes.h"

#include "filter/ParameterRegistry.h"
#include "ui/common/StyleHelpers.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/WindowIcons.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace lustrane {

namespace {

// The size policies decide the shape: fixed by expanding gives an upright bar beside a pane,
// expanding by fixed a flat one below it. The button has no parent until a layout takes it.
QToolButton* collapseButton(const QString& tip, QSizePolicy::Policy h, QSizePolicy::Policy v) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("CollapsiblePaneButton"));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setContentsMargins(0, 0, 0, 0);
    button->setIconSize(QSize(10, 10));
    button->setSizePolicy(h, v);
    // Showing and hiding a pane is a command the keyboard reaches too (Tab, then Space); the
    // flat button shows the focus with a frame of its own.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral(
        "QToolButton#CollapsiblePaneButton:focus { border: 1px solid #3d8ee6; background-color: #dce9f9; }"));
    return button;
}

// A key that was never stored reads as true, so every pane shows on the first run. Reader and
// writer must use the same prefix, as in "FilterDialog/LeftPane Visible".
bool paneFlag(const QString& key) {
    return QSettings().value(QStringLiteral("FilterDialog/") + key, true).toBool();
}

void setPaneFlag(const QString& key, bool shown) {
    QSettings().setValue(QStringLiteral("FilterDialog/") + key, shown);
}

} // namespace

WindowPanes::WindowPanes(FilterWindow& window)
    : m_window(window), m_leftIcon(drawnIcon(QStringLiteral("left"))),
      m_rightIcon(drawnIcon(QStringLiteral("right"))), m_upIcon(drawnIcon(QStringLiteral("up"))),
      m_downIcon(drawnIcon(QStringLiteral("down"))) {}

WindowPanes::~WindowPanes() = default;

// Made on the first call and kept, so createParameterPane and buildLeftPane may ask for it in
// either order. It has no parent until buildLeftPane puts it in the left column.
QWidget* WindowPanes::settingsWidget() {
    if (!m_settingsWidget) {
        m_settingsWidget = new QWidget;
        m_settingsWidget->setMinimumWidth(kNavigatorSide);
    }
    return m_settingsWidget;
}

ControlLayoutWidget* WindowPanes::createParameterPane() {
    auto* pane = new ControlLayoutWidget(0);
    // Called for its effect alone: the settings widget exists from here on, even before
    // buildLeftPane asks for it.
    settingsWidget();
    pane->setMinimumWidth(m_window.ParameterPaneWidth() + m_window.ParameterPaneMargin());
    pane->setObjectName(QStringLiteral("settingsPane"));
    pane->setStyleSheet(fontSizeStyleSheet(QStringLiteral("QGroupBox"), 14));
    // This replaces the window's whole style sheet each time a pane is made. The pane carries a
    // sheet of its own for its group boxes, and in Qt a widget's own sheet takes precedence over
    // that of its ancestors.
    m_window.setStyleSheet(fontSizeStyleSheet(QStringLiteral("*"), 12));
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(pane, &ControlLayoutWidget::currentChanged, &m_window, &FilterWindow::currentTabChanged);
    return pane;
}

void WindowPanes::setParameterPane(ControlLayoutWidget* pane) {
    // The pane shown stays as it is: hidden for a moment it would lose the focus (an undo
    // in one of its fields installs it again).
    if (pane && pane == m_parameterPane && m_rightBox && m_rightBox->indexOf(pane) >= 0)
        return;
    // The focus in the pane that goes would pass to the next widget Qt finds, wherever that
    // is: it goes to OK, where Return means OK as in a new window.
    QWidget* focus = QApplication::focusWidget();
    // This has to be found out before the old pane is hidden, because hiding it already moves the
    // focus elsewhere.
    const bool focusLeaves = focus && m_parameterPane && m_parameterPane->isAncestorOf(focus);
    if (m_rightBox) {
        // Taking a widget out of a layout neither hides it nor changes its parent, so without this
        // the old pane would stay on the screen. It is not deleted, and the caller can install it
        // again.
        if (m_parameterPane)
            m_parameterPane->hide();
        if (pane)
            pane->hide();
        if (m_parameterPane)
            m_rightBox->removeWidget(m_parameterPane);
        if (pane)
            m_rightBox->addWidget(pane, 0);
    }
    // With the right pane collapsed the new pane stays hidden, so changing the effect does not
    // open it again.
    if (pane && paneFlag(QStringLiteral("RightPane Visible")))
        pane->show();
    m_parameterPane = pane;
    if (focusLeaves && m_okButton)
        m_okButton->setFocus(Qt::OtherFocusReason);
}

// The notices above the preview.
QWidget* WindowPanes::buildPreviewPane(QWidget* view) {
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("centralPanelWidget"));
    auto* centralBox = new QVBoxLayout(central);
    centralBox->setContentsMargins(1, 0, 1, 1);
    centralBox->setSpacing(0);
    auto* noticesWidget = new QWidget;
    noticesWidget->setObjectName(QStringLiteral("notificationsWidget"));
    noticesWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* noticeGrid = new QGridLayout(noticesWidget);
    m_notices = new NotificationPanel(noticesWidget);
    noticeGrid->addWidget(m_notices, 0, 0);
    m_notices->setMaximumWidth(800);
    m_notices->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With stretch 0 here and 1 for the view, spare height goes to the preview.
    centralBox->addWidget(noticesWidget, 0);
    centralBox->addWidget(view, 1);
    return central;
}

// The settings (effect and presets) over the navigator.
QBoxLayout* WindowPanes::buildLeftPane(QWidget* navigator) {
    m_leftToggle =
        collapseButton(tr("Show or hide the left pane"), QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(m_leftToggle, &QToolButton::clicked, this, &WindowPanes::toggleLeftPane);
    // The toggle stands beside the pane and not inside it, so it stays on the screen when the pane
    // is hidden. That is why a layout is returned and not the pane itself.
    auto* leftBox = new QHBoxLayout;
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(0);
    m_leftPane = new QWidget(&m_window);
    m_leftPane->setObjectName(QStringLiteral("leftPaneWidget"));
    leftBox->addWidget(m_leftPane);
    // The collapse buttons sit at their panes' inner edges, so they can be reached.
    leftBox->addWidget(m_leftToggle);
    auto* leftColumn = new QVBoxLayout(m_leftPane);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(4);
    // As narrow as its contents allow (showStoredPanes fixes the width), and free to shrink in
    // height, so that a screen of 1280 × 800 keeps half the window for the preview.
    m_leftPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The settings take the spare height; the navigator, with stretch 0, keeps to what it asks
    // for.
    leftColumn->addWidget(settingsWidget(), 10);
    leftColumn->addWidget(navigator, 0);
    return leftBox;
}

// The parameter pane of the current effect.
void WindowPanes::buildRightPane() {
    // The box holds the parameter pane and nothing else, so setParameterPane can exchange its
    // contents without touching the toggle next to it.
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
    connect(m_rightToggle, &QToolButton::clicked, this, &WindowPanes::toggleRightPane);
    rightOuter->addWidget(m_rightToggle);
    rightOuter->addLayout(m_rightBox);
    m_rightPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// OK and Cancel, with the batch's navigation between them when the host takes batches.
QWidget* WindowPanes::buildButtonPane(const QList<QToolButton*>& batchButtons) {
    auto* bottomRight = new QWidget;
    bottomRight->setObjectName(QStringLiteral("bottomRightWidget"));
    auto* bottomBox = new QHBoxLayout(bottomRight);
    const auto mainButton = [](const QString& text, const QString& name) {
        auto* button = new QPushButton(text);
        button->setObjectName(name);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // OK is the default button and wears its frame all the time; the focus shows as a
        // frame of its own, on OK as on Cancel.
        button->setStyleSheet(QStringLiteral("QPushButton { font-size:10.5pt; } "
                                             "QPushButton:focus { border: 2px solid #3d8ee6; border-radius: "
                                             "3px; background-color: #eaf2fc; }"));
        return button;
    };
    m_okButton = mainButton(tr("OK"), QStringLiteral("mainOKButton"));
    connect(m_okButton, &QPushButton::clicked, &m_window, &FilterWindow::OnOk);
    m_cancelButton = mainButton(tr("Cancel"), QStringLiteral("mainCancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, &m_window, &FilterWindow::OnCancel);
    bottomBox->addWidget(m_okButton);
    // Kept so that setBatchControlsVisible can show and hide them later; the layout places them
    // between OK and Cancel in the order of the list.
    m_batchButtons = batchButtons;
    for (QToolButton* button : batchButtons)
        bottomBox->addWidget(button);
    m_cancelButton->setToolTip(
        batchButtons.isEmpty()
            ? tr("Cancels the filter and closes the preview window")
            : tr("Cancels the filter and closes the preview window.  All previous work will be lost."));
    m_okButton->setDefault(true);
    bottomBox->addWidget(m_cancelButton);
    return bottomRight;
}

// The panes in their grid, the tool bar under the preview, the strip below all of it.
QWidget* WindowPanes::buildMainArea(QToolBar* toolBar, QWidget* central, QBoxLayout* left, QWidget* buttons,
                                    QWidget* strip) {
    m_strip = strip;
    auto* toolRow = new QHBoxLayout;
    // Equal stretches on both sides keep the tool bar centred under the preview.
    toolRow->addStretch();
    toolRow->addWidget(toolBar);
    toolRow->addStretch();
    auto* mainArea = new QWidget;
    auto* grid = new QGridLayout(mainArea);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // Gives the toggles their first arrows. The user's stored choice is applied later, by
    // showStoredPanes.
    setLeftPaneVisible(true);
    setRightPaneVisible(true);
    // The left column spans both rows. The buttons have a cell of their own below the right pane,
    // so OK and Cancel stay when the controls are hidden.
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
    grid->setColumnStretch(1, 10);
    grid->setColumnStretch(2, 0);
    grid->setRowStretch(0, 10);
    grid->setRowStretch(1, 0);

    m_verticalSplitter = new QSplitter(Qt::Vertical);
    m_verticalSplitter->addWidget(mainArea);
    m_verticalSplitter->addWidget(strip);
    // Dragging the splitter cannot squeeze the strip away to nothing; hiding it is left to the
    // toggle, whose arrow then matches.
    m_verticalSplitter->setCollapsible(1, false);
    // Room the window gains goes to the preview; the strip keeps its own height.
    m_verticalSplitter->setStretchFactor(0, 1);
    m_verticalSplitter->setStretchFactor(1, 0);
    m_batchToggle =
        collapseButton(tr("Show or hide the batch area"), QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_batchToggle, &QToolButton::clicked, this, &WindowPanes::toggleBatchStrip);
    auto* centre = new QWidget;
    auto* centreBox = new QVBoxLayout(centre);
    centreBox->setContentsMargins(0, 0, 0, 0);
    centreBox->setSpacing(0);
    centreBox->addWidget(m_verticalSplitter);
    // Outside the splitter, so the toggle remains when the strip is hidden.
    centreBox->addWidget(m_batchToggle);
    return centre;
}

void WindowPanes::showStoredPanes(bool batch) {
    // The width is taken from the finished contents, so widgets added to the pane after this call
    // do not widen it.
    m_leftPane->setFixedWidth(m_leftPane->minimumSizeHint().width());
    setLeftPaneVisible(paneFlag(QStringLiteral("LeftPane Visible")));
    setRightPaneVisible(paneFlag(QStringLiteral("RightPane Visible")));
    // Without a batch the strip is hidden whatever was stored, and the stored choice is left alone
    // for the next batch.
    setBatchStripVisible(batch && paneFlag(QStringLiteral("BatchWidget Visible")));
}

// The arrow shows which way the pane will move: left while it is shown, right while it is hidden.
// Nothing is stored here. The signal goes out on every call with true, even if the pane was
// visible already.
void WindowPanes::setLeftPaneVisible(bool shown) {
    if (m_leftPane)
        m_leftPane->setVisible(shown);
    if (m_leftToggle)
        m_leftToggle->setIcon(shown ? m_leftIcon : m_rightIcon);
    if (shown)
        emit leftPaneShown();
}

// Only the parameter pane is hidden, not m_rightPane around it, because that also holds the toggle
// that brings the controls back.
void WindowPanes::setRightPaneVisible(bool shown) {
    if (m_parameterPane)
        m_parameterPane->setVisible(shown);
    if (m_rightToggle)
        m_rightToggle->setIcon(shown ? m_rightIcon : m_leftIcon);
}

void WindowPanes::setBatchStripVisible(bool shown) {
    if (m_strip)
        m_strip->setVisible(shown);
    if (m_batchToggle)
        m_batchToggle->setIcon(shown ? m_downIcon : m_upIcon);
}

// Switches the strip, the batch buttons and the toggle together, without reading or writing the
// stored choice.
void WindowPanes::setBatchControlsVisible(bool on) {
    if (m_strip)
        setBatchStripVisible(on);
    for (QToolButton* button : m_batchButtons)
        button->setVisible(on);
    if (m_batchToggle)
        m_batchToggle->setVisible(on);
}

void WindowPanes::toggleBatchStrip() {
    if (!m_strip)
        return;
    // Goes by what is on the screen and not by the stored flag, since showStoredPanes and
    // setBatchControlsVisible can hide the strip while the flag still says true.
    const bool shown = !m_strip->isVisible();
    setBatchStripVisible(shown);
    setPaneFlag(QStringLiteral("BatchWidget Visible"), shown);
}

void WindowPanes::toggleLeftPane() {
    // Goes by the stored flag, which matches the pane once showStoredPanes has run. On a first run
    // the flag reads as true, so the first click hides the pane and stores false.
    const bool wasShown = paneFlag(QStringLiteral("LeftPane Visible"));
    setLeftPaneVisible(!wasShown);
    setPaneFlag(QStringLiteral("LeftPane Visible"), !wasShown);
}

void WindowPanes::toggleRightPane() {
    const bool wasShown = paneFlag(QStringLiteral("RightPane Visible"));
    setRightPaneVisible(!wasShown);
    setPaneFlag(QStringLiteral("RightPane Visible"), !wasShown);
}

// A notice that comes before buildPreviewPane has made the panel is dropped. The text is set
// first, so that the panel appears with its new contents.
void WindowPanes::showNotice(int type, const QString& message, int infoType, const QString& infoUrl) {
    if (!m_notices)
        return;
    m_notices->SetNotification(type, message, infoType, infoUrl);
    m_notices->ShowNotification();
}

void WindowPanes::hideNotice() {
    if (m_notices)
        m_notices->HideNotification();
}

void WindowPanes::reportUnreadableValue(int key, const QString& text) {
    QString name = parameterDisplayName(key);
    if (name.isEmpty()) {
        // A key without a display name is shown as its four bytes read as characters, highest
        // first: 0x41424344 gives 'ABCD'. The 0 at the end closes the string for fromLatin1.
        const char text4[] = {char((key >> 24) & 0xff), char((key >> 16) & 0xff), char((key >> 8) & 0xff),
                              char(key & 0xff), 0};
        name = QStringLiteral("'%1'").arg(QString::fromLatin1(text4));
    }
    // Both texts are escaped, so a "<" in them cannot be taken for markup. They go into one call
    // of arg, which fills both places at once; with two calls a "%2" inside the value would be
    // replaced by the name.
    showNotice(NotifyWarning,
               tr("The value \"%1\" of %2 cannot be read; the control shows its default until "
                  "you change it.")
                   .arg(text.toHtmlEscaped(), name.toHtmlEscaped()),
               0, QString());
}

namespace {

// A widget Tab can reach and its place. Column 0 is the left pane, 1 the preview, 2 the right pane
// with OK and Cancel, 3 the strip.
struct TabStop {
    QWidget* widget;
    int column;
    QRect rect; // in the window's coordinates
};

// A widget with a focus proxy is left out because the proxy takes the focus in its place and would
// count twice. The window test drops the contents of separate windows, such as dialogs, which
// findChildren also lists.
bool isTabStop(QWidget* w, QWidget* window) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisible() &&
           w->window() == window;
}

// The widgets in rows (a row holds those that overlap the first one's middle height), the
// rows top to bottom and each row left to right.
void sortByRows(std::vector<TabStop>& stops) {
    std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    for (auto rowStart = stops.begin(); rowStart != stops.end();) {
        const int middle = rowStart->rect.center().y();
        // With widgets 20 high at tops 0, 4 and 30, the first one's middle is 9: the tops 0 and 4
        // lie above it and form the row, and 30 starts the next. The sort by middle height must
        // come first, as the search stops at the first widget that lies lower.
        auto rowEnd =
            std::find_if(rowStart, stops.end(), [middle](const TabStop& s) { return s.rect.top() > middle; });
        std::stable_sort(rowStart, rowEnd,
                         [](const TabStop& a, const TabStop& b) { return a.rect.x() < b.rect.x(); });
        rowStart = rowEnd;
    }
}

} // namespace

QWidget* WindowPanes::nextTabStop(QWidget* focus, bool next) const {
    QWidget* window = &m_window;
    const auto rectOf = [window](QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    // A hidden pane gets a limit that no widget's centre reaches: -1 on the left, one past the
    // window's width on the right. Its column then stays empty.
    const int leftEnd = m_leftPane && m_leftPane->isVisible() ? rectOf(m_leftPane).right() : -1;
    const int rightStart =
        m_rightPane && m_rightPane->isVisible() ? rectOf(m_rightPane).left() : window->width() + 1;
    std::vector<TabStop> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isTabStop(w, window))
            continue;
        const QRect rect = rectOf(w);
        int column = 1;
        // The strip is tested first because it runs below all the panes; by horizontal position
        // alone its widgets would be spread over the other columns.
        if (m_strip && (w == m_strip || m_strip->isAncestorOf(w)))
            column = 3;
        else if (rect.center().x() <= leftEnd)
            column = 0;
        else if (rect.center().x() >= rightStart)
            column = 2;
        stops.push_back({w, column, rect});
    }
    if (stops.empty())
        return nullptr;
    std::vector<TabStop> ordered;
    // The columns are sorted one by one, so rows never mix widgets of different panes that happen
    // to lie at the same height.
    for (int column = 0; column < 4; ++column) {
        std::vector<TabStop> part;
        std::copy_if(stops.begin(), stops.end(), std::back_inserter(part),
                     [column](const TabStop& s) { return s.column == column; });
        sortByRows(part);
        ordered.insert(ordered.end(), part.begin(), part.end());
    }
    // The focus may be on a part of a stop (a list box's field).
    const auto at = std::find_if(ordered.begin(), ordered.end(), [focus](const TabStop& s) {
        return focus && (s.widget == focus || s.widget->isAncestorOf(focus));
    });
    const int count = int(ordered.size());
    // With no focus, or with the focus outside the stops, Tab starts at the first stop and
    // Shift+Tab at the last.
    if (at == ordered.end())
        return (next ? ordered.front() : ordered.back()).widget;
    const int index = int(at - ordered.begin());
    // Adding count - 1 steps back without a negative remainder: with 5 stops, index 0 goes back to
    // 4, and forward from 4 comes 0. A single stop leads to itself.
    return ordered[size_t((index + (next ? 1 : count - 1)) % count)].widget;
}

} // namespace lustrane
