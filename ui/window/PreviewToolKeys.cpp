#include "ui/window/PreviewTools.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/WindowBatch.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>

// The keys typed anywhere in the window that reach the preview's tools, the strip and the
// presets before the widget with the focus.
namespace lustrane {

namespace {

Qt::KeyboardModifiers plainModifiers(const QKeyEvent& key) {
    return key.modifiers() & ~Qt::KeypadModifier;
}

bool isReturn(int code) {
    return code == Qt::Key_Return || code == Qt::Key_Enter;
}

// A push or tool button with the focus is pressed by Return as by Space, as on the desktop,
// and not taken for OK; a check box or radio button leaves Return to the window's OK.
QAbstractButton* pressableButton(QWidget* focus) {
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) ||
        !button->isEnabled())
        return nullptr;
    return button;
}

// A popup of the window (a list box's list, a menu, the effect popup) is open.
bool ownPopupOpen(const FilterWindow& window) {
    for (QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == &window)
            return true;
    return false;
}

} // namespace

bool PreviewTools::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride)
        return shortcutQuestion(*static_cast<QKeyEvent*>(event));
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Keys typed into another window of the program are that window's own.
    if (m_window.isClosing() || !m_window.isOwnObject(watched))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    // While the user types in a field, every key is the field's.
    const bool typing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus);
    if (type == QEvent::KeyRelease)
        return keyReleased(key, typing, watched);
    const int code = key.key();
    if (key.isAutoRepeat())
        return !typing && (code == Qt::Key_Space || code == Qt::Key_Comma || code == Qt::Key_Period);
    // Any key ends a comparison started with the compare button.
    if (m_compareButton)
        m_compareButton->setDown(false);
    if (m_scene && !BaseGraphicsApplication::spaceKeyHeld())
        m_scene->setShowOriginal(false);
    showHandles();
    if (typing)
        return false;
    if (isReturn(code) && plainModifiers(key) == Qt::NoModifier && focus != m_window.okButton()) {
        if (QAbstractButton* button = pressableButton(focus)) {
            button->animateClick();
            return true;
        }
    }
    forwardModifierKey(key, watched);
    // Ctrl+C takes the setting and still reaches the widget with the focus.
    if (code == Qt::Key_C && plainModifiers(key) == Qt::ControlModifier)
        m_window.windowBatch().copySetting(m_window.currentMap());
    return keyPressed(key, qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus));
}

// The Ctrl and Alt keys themselves choose the view's zoom-in and zoom-out tools wherever the
// focus is.
void PreviewTools::forwardModifierKey(const QKeyEvent& key, QObject* watched) {
    if ((key.key() != Qt::Key_Control && key.key() != Qt::Key_Alt) || !m_view || watched == m_view)
        return;
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), false, ushort(key.count()));
    QCoreApplication::sendEvent(m_view, &copy);
}

// The window's Return and Enter (OK) fire before the key reaches the widget with the focus,
// unless it claims them here: a button then presses itself.
bool PreviewTools::shortcutQuestion(QKeyEvent& key) {
    // Return and Escape in an open list or menu act on it alone. A list box's list closes on
    // the question itself, and the key would then go on to OK or Cancel.
    if (!m_window.isClosing() && plainModifiers(key) == Qt::NoModifier &&
        (isReturn(key.key()) || key.key() == Qt::Key_Escape) && ownPopupOpen(m_window)) {
        holdOkCancelKeys();
        return false;
    }
    QWidget* focus = QApplication::focusWidget();
    if (m_window.isClosing() || !focus || !m_window.isOwnObject(focus))
        return false;
    // Undo and redo work wherever the focus is in the window, a text field included, whose own
    // undo would otherwise take the keys.
    const QKeySequence pressed(int(plainModifiers(key)) | key.key());
    for (QShortcut* shortcut : m_window.findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (shortcut->context() == Qt::WidgetWithChildrenShortcut && shortcut->isEnabled() &&
            shortcut->key() == pressed) {
            key.ignore();
            return true;
        }
    }
    if (plainModifiers(key) != Qt::NoModifier)
        return false;
    if (!isReturn(key.key()) || focus == m_window.okButton() || !pressableButton(focus))
        return false;
    key.accept();
    return true;
}

void PreviewTools::holdOkCancelKeys() {
    for (QShortcut* shortcut : m_okCancelKeys)
        shortcut->setEnabled(false);
    QTimer::singleShot(0, this, [this] {
        for (QShortcut* shortcut : m_okCancelKeys)
            shortcut->setEnabled(true);
    });
}

bool PreviewTools::keyPressed(const QKeyEvent& key, bool inBox) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    MultipleThumbnailsWidget* strip = m_window.batchStrip();
    SettingsTreeWidget* factory = m_window.factoryTree();
    switch (key.key()) {
    case Qt::Key_Space:
        showOriginal(true);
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
            if (GeneralFilter* general = m_window.filterService();
                general && general->filter() && general->filter()->hasInPreviewTool())
                setInPreviewTool();
            return true;
        }
        if (mods == Qt::ControlModifier && !inBox && strip) {
            strip->SetAllSelected(true);
            return true;
        }
        break;
    case Qt::Key_Period:
        if (!inBox) {
            if (factory)
                factory->movetoNextSetting();
            return true;
        }
        break;
    case Qt::Key_Comma:
        if (!inBox && factory)
            factory->movetoPreviousSetting();
        return true;
    case Qt::Key_D:
        if (mods == Qt::ControlModifier && strip) {
            strip->SelectCurrentOnly();
            return true;
        }
        break;
    case Qt::Key_V:
        if (mods == Qt::ControlModifier && strip && QApplication::focusWidget() &&
            (QApplication::focusWidget() == strip || strip->isAncestorOf(QApplication::focusWidget())))
            m_window.windowBatch().pasteToSelected();
        break;
    default:
        break;
    }
    return false;
}

bool PreviewTools::keyReleased(const QKeyEvent& key, bool typing, QObject* watched) {
    if (typing)
        return false;
    if (key.isAutoRepeat())
        return key.key() == Qt::Key_Space;
    forwardModifierKey(key, watched);
    if (key.key() != Qt::Key_Space)
        return false;
    BaseGraphicsApplication::setSpaceKeyHeld(false);
    showOriginal(false);
    if (m_view)
        m_view->spaceReleased();
    return true;
}

} // namespace lustrane
