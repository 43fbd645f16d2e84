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

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

// The keys typed anywhere in the window that reach the preview's tools, the strip and the
// presets before the widget with the focus.
namespace lustrane {

bool PreviewTools::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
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
    if (code == Qt::Key_C && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
        m_window.windowBatch().copySetting(m_window.currentMap());
    if (typing)
        return false;
    return keyPressed(key, qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus));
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
        return !typing && key.key() == Qt::Key_Space;
    if (typing || key.key() != Qt::Key_Space)
        return false;
    BaseGraphicsApplication::setSpaceKeyHeld(false);
    showOriginal(false);
    if (m_view)
        m_view->spaceReleased();
    return true;
}

} // namespace lustrane
