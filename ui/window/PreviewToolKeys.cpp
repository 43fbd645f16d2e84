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
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QTextEdit>

#include <utility>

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

// Whether the widget with the focus acts on Space itself: it claims the key when asked, as
// the presets tree, the effect switcher and the colour swatch do, or it is a button, a list
// or a list box, which Qt's own widgets press, select or open with it.
bool takesSpace(QWidget* focus) {
    if (!focus)
        return false;
    if (qobject_cast<QAbstractButton*>(focus) || qobject_cast<QAbstractItemView*>(focus) ||
        qobject_cast<QComboBox*>(focus))
        return true;
    QKeyEvent question(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    question.ignore();
    QCoreApplication::sendEvent(focus, &question);
    return question.isAccepted();
}

} // namespace

bool PreviewTools::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && m_window.isOwnObject(watched))
        m_keyboardDriven = false;
    if (type == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_keyboardDriven = true;
    }
    if (type == QEvent::ShortcutOverride)
        return shortcutQuestion(*static_cast<QKeyEvent*>(event));
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Keys typed into another window of the program are that window's own.
    if (m_window.isClosing() || !m_window.isOwnObject(watched))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    const bool typing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus);
    if (type == QEvent::KeyRelease)
        return keyReleased(key, typing);
    const int code = key.key();
    if (key.isAutoRepeat())
        return !typing && (code == Qt::Key_Space || code == Qt::Key_Comma || code == Qt::Key_Period);
    // Any key ends a comparison started with the compare button.
    if (m_compareButton)
        m_compareButton->setDown(false);
    if (m_scene && !BaseGraphicsApplication::spaceKeyHeld())
        m_scene->setShowOriginal(false);
    showHandles();
    // Ctrl+C takes the setting wherever the focus is; a text field still copies its own
    // selected text, so the key goes on to it.
    if (code == Qt::Key_C && plainModifiers(key) == Qt::ControlModifier)
        m_window.windowBatch().copySetting(m_window.currentMap());
    // Ctrl+D is no editing key of a field here (on X11 a line edit would delete with it, and
    // a number field would lose its number): it selects the current image wherever the focus is.
    if (code == Qt::Key_D && plainModifiers(key) == Qt::ControlModifier && m_window.batchStrip()) {
        m_window.batchStrip()->SelectCurrentOnly();
        return true;
    }
    // Moving the focus with the keyboard gives Space to the widget it lands on; after a click
    // Space shows the original again, wherever the focus was left.
    if (code == Qt::Key_Tab || code == Qt::Key_Backtab || (code >= Qt::Key_Home && code <= Qt::Key_PageDown))
        m_keyboardDriven = true;
    if (typing)
        return false;
    if (isReturn(code) && plainModifiers(key) == Qt::NoModifier && focus != m_window.okButton()) {
        if (QAbstractButton* button = pressableButton(focus)) {
            button->animateClick();
            return true;
        }
    }
    if (code == Qt::Key_Space && m_keyboardDriven && takesSpace(focus)) {
        m_spaceToFocus = true;
        return false;
    }
    return keyPressed(key, qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus));
}

// The window's Return and Enter (OK) fire before the key reaches the widget with the focus,
// unless it claims them here: a button then presses itself.
bool PreviewTools::shortcutQuestion(QKeyEvent& key) {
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

bool PreviewTools::keyReleased(const QKeyEvent& key, bool typing) {
    if (key.isAutoRepeat())
        return !typing && key.key() == Qt::Key_Space && !m_spaceToFocus;
    if (typing || key.key() != Qt::Key_Space)
        return false;
    // The widget that took the press takes the release too (a button is pressed on it).
    if (std::exchange(m_spaceToFocus, false))
        return false;
    BaseGraphicsApplication::setSpaceKeyHeld(false);
    showOriginal(false);
    if (m_view)
        m_view->spaceReleased();
    return true;
}

} // namespace lustrane
