/*
 * Switches the preview between its tools, sets zoom and split mode, and turns key events into
 * these commands. The tool setters go through selectTool(), which records m_toolMode, and the
 * visibility of the in-preview controls follows from that value. Keys enter at eventFilter(),
 * which sorts out foreign objects and auto-repeat, then passes the rest to keyPressed() or
 * keyReleased(); a true result consumes the key. The application's space-held flag ties a press to
 * its release, so that other keys pressed in between do not end the comparison.
 */
#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "ui/common/UsageMaps.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

// The preview's tools, the zoom, the comparison with the original and the keys that reach them.
namespace lustrane {

// Mode 0 is the hand, 1 the in-preview tool and 2 the zoom. The buttons, m_toolMode and the
// controls' visibility are brought in step here, but the view is not switched: the callers do that
// afterwards with the matching use...() call.
void FilterWindow::selectTool(int mode) {
    if (m_handButton)
        m_handButton->setChecked(mode == 0);
    if (m_inPreviewButton)
        m_inPreviewButton->setChecked(mode == 1);
    if (m_zoomButton)
        m_zoomButton->setChecked(mode == 2);
    m_toolMode = mode;
    ManageinPreviewControlVisibility();
    // The slot is private to Qt's graphics view, hence the call by name. A wrong name would still
    // compile and fail only at run time.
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
    // The A key gets here without a click, so the button's disabled state has to be checked in
    // code. Returning before selectTool() leaves the current tool untouched.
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
    // An entry whose data is missing or not a number converts to 0, which the test below rejects,
    // so the view is not given a zero or negative zoom.
    const double factor = m_zoomBox->itemData(index, Qt::UserRole).toDouble();
    if (m_view && factor > 0) {
        countUiUsage(QStringLiteral("ZoomLevelChanged"));
        m_view->setZoomLevel(factor);
    }
}

void FilterWindow::HandleSplitModeChange() {
    // The box index serves both as position in this list and as SPLITMODE value, so box entries,
    // names and enum must share one order. Index 3, for example, counts "SplitMode-HORIZONTAL_BA".
    // RestoreWindowState() removes these counters by the same names, so its list must change along
    // with this one.
    static const char* const names[] = {"NO_SPLIT", "HORIZONTAL", "VERTICAL", "HORIZONTAL_BA", "VERTICAL_BA"};
    const int mode = m_splitModeBox ? m_splitModeBox->currentIndex() : 0;
    if (mode < 0 || mode > 4)
        return;
    countUiUsage(QStringLiteral("SplitMode-") + QLatin1String(names[mode]));
    if (m_scene)
        m_scene->setSplitMode(static_cast<SPLITMODE>(mode));
    TriggerRedraw(3);
}

void FilterWindow::showOriginal(bool shown) {
    if (m_scene) {
        m_scene->setShowOriginal(shown);
        if (shown)
            countUiUsage(QStringLiteral("OriginalPressed"));
    }
    ManageinPreviewControlVisibility();
}

void FilterWindow::originalPressed() {
    showOriginal(true);
}

void FilterWindow::originalReleased() {
    showOriginal(false);
}

void FilterWindow::ManageinPreviewControlVisibility() {
    if (!m_scene)
        return;
    // The scene also holds other items, so the cast picks out the controls. They show only while
    // m_toolMode is 1.
    for (QGraphicsItem* item : m_scene->items())
        if (auto* control = dynamic_cast<InPreviewParameterControl*>(item))
            static_cast<QGraphicsItem*>(control)->setVisible(m_toolMode == 1);
}

bool FilterWindow::isOwnObject(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf() is true only within one window, so a dialog that has this window as parent
    // does not count as its own.
    return widget && (widget == this || isAncestorOf(widget));
}

bool FilterWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Keys typed into another window of the program are that window's own.
    if (m_closing || !isOwnObject(watched))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    // A focused combo box or spin box is not typing in this sense. It is reported to keyPressed()
    // as inBox, where just some of the keys give way to it.
    const bool typing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus);
    if (type == QEvent::KeyRelease)
        return keyReleased(key, typing);
    const int code = key.key();
    // A held key acts once, on its first press. Repeats of space, comma and period are swallowed
    // outside text fields so that they do not reach the focused widget; repeats of other keys pass
    // on without running a command.
    if (key.isAutoRepeat())
        return !typing && (code == Qt::Key_Space || code == Qt::Key_Comma || code == Qt::Key_Period);
    // Any key ends a comparison started with the compare button.
    if (m_compareButton)
        m_compareButton->setDown(false);
    // While space is held the original stays in view, even if another key is pressed. The first
    // press of space itself passes through here too, and keyPressed() then turns the original on.
    if (m_scene && !BaseGraphicsApplication::spaceKeyHeld())
        m_scene->setShowOriginal(false);
    ManageinPreviewControlVisibility();
    // Ctrl+C takes the setting wherever the focus is; a text field still copies its own
    // selected text, so the key goes on to it.
    if (code == Qt::Key_C && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
        m_parameterClipboard = currentMap();
    if (typing)
        return false;
    return keyPressed(key, qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus));
}

// The keypad flag is masked out, so a key from the number pad counts as unmodified. Combinations
// not handled here end in false and go on to the focused widget.
bool FilterWindow::keyPressed(const QKeyEvent& key, bool inBox) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Space:
        showOriginal(true);
        // The flag must stay set until the release, because eventFilter() reads it on each further
        // key press to decide whether the comparison ends.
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
            // A plain A is consumed even when the filter has no in-preview tool.
            return true;
        }
        // In a combo or spin box Ctrl+A is left to the box, which can use it for its own text.
        if (mods == Qt::ControlModifier && !inBox && m_strip) {
            m_strip->SetAllSelected(true);
            return true;
        }
        break;
    case Qt::Key_Period:
        // In a box the period passes through, so that a decimal point can be entered.
        if (!inBox) {
            if (factoryTree())
                factoryTree()->movetoNextSetting();
            return true;
        }
        break;
    case Qt::Key_Comma:
        if (!inBox && factoryTree())
            factoryTree()->movetoPreviousSetting();
        return true;
    case Qt::Key_D:
        if (mods == Qt::ControlModifier && m_strip) {
            m_strip->SelectCurrentOnly();
            return true;
        }
        break;
    case Qt::Key_V:
        // Pasting needs the focus on the strip or inside it, and uses the map that Ctrl+C stored
        // in eventFilter(). The key is not consumed and travels on afterwards.
        if (mods == Qt::ControlModifier && m_strip && QApplication::focusWidget() &&
            (QApplication::focusWidget() == m_strip || m_strip->isAncestorOf(QApplication::focusWidget())))
            PasteSettingsToSelectedImages(m_parameterClipboard);
        break;
    default:
        break;
    }
    return false;
}

bool FilterWindow::keyReleased(const QKeyEvent& key, bool typing) {
    // Some platforms send repeated releases while a key is held. Those of space are swallowed
    // here, or the comparison would end while the key is still down.
    if (key.isAutoRepeat())
        return !typing && key.key() == Qt::Key_Space;
    if (typing || key.key() != Qt::Key_Space)
        return false;
    // Undoes what the press of space did: the held flag, the original and the view's own space
    // state.
    BaseGraphicsApplication::setSpaceKeyHeld(false);
    showOriginal(false);
    if (m_view)
        m_view->spaceReleased();
    return true;
}

} // namespace lustrane
