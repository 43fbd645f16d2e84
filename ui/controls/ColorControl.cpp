/*
 * Lets a user edit one colour and reports a choice as a value followed by an undo step. The
 * swatch's dialog, the menu entries and the eyedropper all end in pick(), which shows the colour,
 * sends it typed and as text and then asks for the undo step; a value pushed in through
 * SetValueWithKey only changes the swatch. The six-colour history is shared by the living controls
 * through a counted static and is written to QSettings on each addition. The eyedropper is an
 * application-wide event filter that previews pixels on the swatch until a button release or
 * Escape ends it.
 */
#include "ui/controls/ColorControl.h"

#include "filter/values/VTColorText.h"
#include "render/IHostAdapter.h"
#include "ui/common/KeyClaims.h"
#include "ui/controls/ControlResources.h"
#include "ui/controls/widgets/VTColorDialog.h"
#include "ui/controls/widgets/VTColorQt.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace lustrane {

namespace {

// The history lives as long as at least one control is counted: the first constructor creates it
// and the last destructor drops it.
struct SharedHistory {
    std::unique_ptr<ColorHistory> history;
    int controls = 0;
};
SharedHistory& shared() {
    static SharedHistory s;
    return s;
}

const char* const kHistoryGroup = "ColorHistory";

} // namespace

// --- ColorHistory ---

ColorHistory::ColorHistory() : m_colors(6) {
    QSettings settings;
    settings.beginGroup(QLatin1String(kHistoryGroup));
    // A missing entry reaches colorFromString as an empty string. The vector has its six slots
    // from the start, so at() is valid for 0 to 5 whatever the settings hold.
    for (int i = 0; i < 6; ++i)
        colorFromString(m_colors[std::size_t(i)], settings.value(QString::number(i), QString()).toString());
    settings.endGroup();
}

void ColorHistory::addColor(const VTColor& color) {
    // Runs from the back: slot 4 goes to 5 first and 0 to 1 last, which drops the oldest colour.
    // Counting upwards would copy slot 0 into all the others. Equal colours are not merged, so
    // picking one twice fills two slots.
    for (int i = 4; i >= 0; --i)
        m_colors[std::size_t(i + 1)] = m_colors[std::size_t(i)];
    m_colors[0] = color;
    QSettings settings;
    settings.beginGroup(QLatin1String(kHistoryGroup));
    // Each addition moves the whole list, so all six entries are rewritten and not just the
    // newest.
    for (int i = 0; i < 6; ++i)
        settings.setValue(QString::number(i), colorToString(m_colors[std::size_t(i)]));
    settings.endGroup();
}

// --- helpers ---

QIcon colorIcon(const VTColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(1, 1, 14, 14), Qt::white);
    painter.fillRect(QRect(2, 2, 12, 12), toQColor(color));
    return QIcon(pixmap);
}

QColor screenPixel(const QPoint& globalPos) {
    // A position in a gap between screens belongs to none; the primary screen then stands in.
    // Without any screen the result is an invalid colour, which callers test with isValid().
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QColor();
    // The grab counts from the screen's own corner. On a screen whose geometry starts at x = 1920,
    // the global x 2000 becomes the local x 80.
    const QPoint local = globalPos - screen->geometry().topLeft();
    const QImage image = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QColor();
    return QColor(image.pixel(0, 0));
}

// --- ColorControlSwatch ---

ColorControlSwatch::ColorControlSwatch(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 24);
    // Tab reaches it and Return opens the dialog, as a click does.
    setFocusPolicy(Qt::TabFocus);
}

// The window's Return (OK) would fire before the key reached the swatch.
bool ColorControlSwatch::event(QEvent* event) {
    return claimKey(event, isPlainReturn) || QWidget::event(event);
}

void ColorControlSwatch::keyPressEvent(QKeyEvent* event) {
    // A held key repeats, and the repeats go to the base class, so holding Return does not open
    // the dialog again after it closes. The first press is accepted even while the dialog is open.
    if (isPlainReturn(*event) && !event->isAutoRepeat()) {
        event->accept();
        if (!m_dialogOpen)
            openColorDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorControlSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_armed = true;
}

void ColorControlSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // A left release counts only after a left press on the swatch. The release of another button
    // in between clears m_armed as well, so that gesture opens nothing.
    if (event->button() == Qt::LeftButton && m_armed && !m_dialogOpen)
        openColorDialog();
    m_armed = false;
}

void ColorControlSwatch::openColorDialog() {
    if (m_dialogOpen)
        return;
    // Raised for as long as the dialog is built and asked for its colour, so a key or click
    // handled in the meantime cannot start a second one.
    m_dialogOpen = true;
    VTColorDialog dialog(m_color, QApplication::activeWindow(), m_context);
    m_color = dialog.getColor();
    m_dialogOpen = false;
    // Only an accepted dialog is announced; the owning control turns the signal into a value, an
    // undo step and a history entry.
    if (!dialog.wasRejected()) {
        emit ColorPicked(m_color);
    }
    update();
}

void ColorControlSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(isEnabled() ? QColor(Qt::black) : QColor(QStringLiteral("#999999")));
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, hence
    // the minus one. The fill below runs from (2, 2) to (29, 21) on the 32 × 24 swatch, leaving a
    // one-pixel gap inside the frame. A disabled swatch shows the grey frame without its colour.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    if (isEnabled())
        painter.fillRect(QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3)), opaqueQColor(m_color));
    // The keyboard focus: the frame in the focus colour, two pixels wide.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(1, 1, width() - 2, height() - 2);
    }
}

// --- ColorControl ---

ColorHistory* ColorControl::history() {
    // Null before the first control is built and after the last one is gone.
    return shared().history.get();
}

ColorControl::ColorControl(int key, const QString& label, const QString& toolTip, bool withEyedropper)
    : m_key(key), m_historyActions(6, nullptr), m_withEyedropper(withEyedropper) {
    ensureControlResources();
    qRegisterMetaType<VTColor>();
    // Must come before buildMenu(), which reads the history for its icons.
    if (shared().controls++ == 0)
        shared().history = std::make_unique<ColorHistory>();
    m_white = VTColor::fromRgb(255, 255, 255);
    m_black = VTColor::fromRgb(0, 0, 0);
    setToolTip(toolTip);
    m_label = new QLabel(label);
    m_swatch = new ColorControlSwatch;
    connect(m_swatch, &ColorControlSwatch::ColorPicked, this, &ColorControl::SwatchColorPicked);
    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("colorControlButton"));
    m_menuButton->setIcon(QIcon(QStringLiteral(":/icons/color_picker_menu_16_normal.png")));
    buildMenu();
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(
        QStringLiteral("QToolButton#colorControlButton {padding-left:9px;padding-right:"
                       "11px;padding-top:3px;padding-bottom:3px;}"));
    // Lets eventFilter() see a press on the button before the button does, so the menu that pops
    // up is already the fresh one.
    m_menuButton->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    layout->addWidget(m_label);
    layout->addWidget(m_swatch);
    layout->addWidget(m_menuButton);
    connect(this, &ColorControl::colorSelected, this, &ColorControl::EyeDropperColorSelected);
}

ColorControl::~ColorControl() {
    // The override cursor belongs to the application, not to this control: destroyed in eyedropper
    // mode without this, the control would leave the cursor behind.
    if (m_eyedropperActive) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    if (--shared().controls == 0)
        shared().history.reset();
    // The menu has no parent, and QToolButton::setMenu does not take ownership, so the control has
    // to delete it.
    delete m_menu;
}

VTColor ColorControl::color() const {
    return m_swatch->color();
}

void ColorControl::setColor(const VTColor& color) {
    m_swatch->setColor(color);
}

void ColorControl::buildMenu() {
    auto* menu = new QMenu;
    if (m_withEyedropper)
        menu->addAction(QIcon(QStringLiteral(":/icons/eyedropper_16_normal.png")), tr("Eyedropper"), this,
                        &ColorControl::EyedropperSelected);
    menu->addSeparator();
    menu->addAction(colorIcon(m_foreground), tr("Foreground Color"), this, &ColorControl::ForegroundSelected);
    menu->addAction(colorIcon(m_background), tr("Background Color"), this, &ColorControl::BackgroundSelected);
    menu->addSeparator();
    menu->addAction(colorIcon(m_black), tr("Black"), this, &ColorControl::BlackSelected);
    menu->addAction(colorIcon(m_white), tr("White"), this, &ColorControl::WhiteSelected);
    menu->addSeparator();
    for (int i = 0; i < 6; ++i) {
        QAction* action = menu->addAction(colorIcon(history()->at(i)), tr("History %1").arg(i), this,
                                          &ColorControl::ColorHistorySelected);
        // ColorHistorySelected is shared by the six entries and reads the position back from the
        // sending action.
        action->setData(i);
        m_historyActions[std::size_t(i)] = action;
    }
    // The button gets the new menu before the old one is deleted, so it never holds a deleted
    // menu. m_historyActions already points at the new actions here.
    m_menuButton->setMenu(menu);
    delete m_menu;
    m_menu = menu;
}

void ColorControl::takeContext(const ControlContext& context) {
    ParameterControl::takeContext(context);
    m_swatch->setContext(context);
    // Without a host, the two host colours and the existing menu stay as they are. With one, the
    // menu is rebuilt because its icons were painted from the earlier colours.
    if (!context.host)
        return;
    context.host->foregroundColor(m_foreground.space, m_foreground.components);
    context.host->backgroundColor(m_background.space, m_background.components);
    buildMenu();
}

void ColorControl::refreshHistoryIcons() {
    // Repaints the icons in place and leaves the menu object alone. The slots are null until
    // buildMenu() has filled them.
    for (int i = 0; i < 6; ++i)
        if (QAction* action = m_historyActions[std::size_t(i)])
            action->setIcon(colorIcon(history()->at(i)));
}

void ColorControl::pick(const VTColor& color) {
    // The undo step comes last, so a listener has the new value by the time it records one.
    // Callers that only want to show a colour use setColor(), which emits none of these signals.
    m_swatch->setColor(color);
    emit valueChanged(color);
    emit ValueChanged(m_key, QVariant(colorToString(color)));
    emit AddUndoStep();
}

void ColorControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    VTColor color;
    // Unreadable text shows a default VTColor and is reported. No value signal goes out here, so a
    // push from outside is not echoed as an edit.
    if (!readColorText(value, color)) {
        color = VTColor();
        reportUnreadable(key, value);
    }
    m_swatch->setColor(color);
}

void ColorControl::SwatchColorPicked(VTColor c) {
    pick(c);
    // Only colours from the dialog and the eyedropper enter the history. Foreground, background,
    // black, white and the history entries go through pick() alone, so choosing an old colour does
    // not reorder the list.
    history()->addColor(c);
    refreshHistoryIcons();
}

void ColorControl::ForegroundSelected() {
    pick(m_foreground);
}

void ColorControl::BackgroundSelected() {
    pick(m_background);
}

void ColorControl::WhiteSelected() {
    pick(m_white);
}

void ColorControl::BlackSelected() {
    pick(m_black);
}

void ColorControl::ColorHistorySelected() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const VTColor c = history()->at(std::clamp(action->data().toInt(), 0, 5));
    pick(c);
}

void ColorControl::EyeDropperColorSelected(QRgb color) {
    const VTColor c = VTColor::fromQColor(QColor(color));
    pick(c);
}

void ColorControl::EyedropperSelected() {
    // A second start would push another override cursor and overwrite the saved colour with a
    // previewed one.
    if (m_eyedropperActive)
        return;
    m_eyedropperActive = true;
    m_beforeEyedropper = m_swatch->color();
    qApp->installEventFilter(this);
    // The hot spot (0, 15) is the bottom left pixel of a 16 × 16 image.
    QApplication::setOverrideCursor(
        QCursor(QPixmap(QStringLiteral(":/icons/eyedropper_16_normal.png")), 0, 15));
}

void ColorControl::endEyedropper(bool keep, const QPoint& globalPos) {
    // The mode is fully undone before a signal goes out, so slots run with the normal cursor and
    // without the filter.
    qApp->removeEventFilter(this);
    m_eyedropperActive = false;
    QApplication::restoreOverrideCursor();
    if (!keep) {
        m_swatch->setColor(m_beforeEyedropper);
        return;
    }
    const QColor pixel = screenPixel(globalPos);
    if (!pixel.isValid()) {
        m_swatch->setColor(m_beforeEyedropper);
        return;
    }
    // Reaches pick() through EyeDropperColorSelected, so the edit is reported before the history
    // shifts. An unreadable pixel has already returned above with the old colour restored and
    // nothing reported.
    emit colorSelected(pixel.rgb());
    history()->addColor(VTColor::fromQColor(pixel));
    refreshHistoryIcons();
}

bool ColorControl::eventFilter(QObject* watched, QEvent* event) {
    // The press is not consumed: after the rebuild it goes on to the button, which opens the menu.
    if (watched == m_menuButton && event->type() == QEvent::MouseButtonPress)
        buildMenu();
    if (!m_eyedropperActive)
        return ParameterControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QColor pixel = screenPixel(static_cast<QMouseEvent*>(event)->globalPos());
        // Preview only: the swatch changes but no value is sent. Where the pixel cannot be read,
        // the last preview stays.
        if (pixel.isValid())
            m_swatch->setColor(VTColor::fromQColor(pixel));
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Presses are swallowed so that the widget under the cursor does not react to the sampling
        // click; the release takes the colour, whichever button it was.
        return true;
    case QEvent::MouseButtonRelease:
        endEyedropper(true, static_cast<QMouseEvent*>(event)->globalPos());
        return true;
    case QEvent::KeyPress:
        // Escape leaves the mode and puts the colour back.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            endEyedropper(false, QPoint());
            return true;
        }
        return ParameterControl::eventFilter(watched, event);
    default:
        return ParameterControl::eventFilter(watched, event);
    }
}

} // namespace lustrane
