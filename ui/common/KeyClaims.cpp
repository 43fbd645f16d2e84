/*
 * Decides which keys a widget keeps for itself, by accepting Qt's ShortcutOverride event so that
 * the key then arrives as an ordinary press.
 */
#include "ui/common/KeyClaims.h"

#include <QKeyEvent>

namespace lustrane {

bool isPlainReturn(const QKeyEvent& key) {
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

bool claimKey(QEvent* event, bool (*takes)(const QKeyEvent&)) {
    if (event->type() != QEvent::ShortcutOverride || !takes(*static_cast<QKeyEvent*>(event)))
        return false;
    event->accept();
    return true;
}

} // namespace lustrane
