#include "ui/preview/ZoomLineEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

double numberOf(QString text) {
    return QVariant(text.remove(QLatin1Char('%'))).toDouble();
}

} // namespace

ZoomLineEdit::ZoomLineEdit(QWidget* parent) : QLineEdit(parent) {
    for (int key : {Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete,
                    Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Period})
        m_allowedKeys.insert(static_cast<quint16>(key & 0xffff));
}

ZoomLineEdit::~ZoomLineEdit() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QComboBox* ZoomLineEdit::box() const {
    return qobject_cast<QComboBox*>(parentWidget());
}

QString ZoomLineEdit::zoomText(double zoom) {
    const QString text = QStringLiteral("%1%").arg(zoom * 100, 0, 'f', 1);
    if (text.endsWith(QLatin1String(".0%")))
        return QStringLiteral("%1%").arg(static_cast<qint64>(std::floor(zoom * 100 + 0.5)));
    return text;
}

QString ZoomLineEdit::normalizedText(const QString& text) const {
    const double v = numberOf(text);
    if (!(v > 3200) && !(v < 1))
        return text;
    static const QString removed =
        QStringLiteral("-`~!@#$%^&*()_+=|:;<>,?/{}'\"[]\\") + QChar(0x97) + QChar(0xab) + QChar(0xbb);
    QString kept;
    for (const QChar c : text) {
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!letter && !removed.contains(c))
            kept += c;
    }
    bool ok = false;
    const double h = kept.toDouble(&ok);
    return zoomText(ok ? std::clamp(h / 100, 0.01, 32.0) : m_currentZoom);
}

ZoomItemRef ZoomLineEdit::selectZoomItem(double zoom, bool makeCurrent) {
    QComboBox* combo = box();
    if (!combo)
        return {};
    ZoomItemRef ref{
        true, combo->findData(QVariant(zoom), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive), zoom};
    if (ref.index == -1) {
        int i = 0;
        while (i < combo->count() && combo->itemData(i, Qt::UserRole).toDouble() < zoom)
            ++i;
        combo->insertItem(i, zoomText(zoom), QVariant(zoom));
        ref.existed = false;
        ref.index = i;
    }
    if (makeCurrent)
        combo->setCurrentIndex(ref.index);
    return ref;
}

void ZoomLineEdit::replaceCustomItem(const ZoomItemRef& found) {
    if (found.existed)
        return;
    if (QComboBox* combo = box(); combo && m_customItem.index != -1) {
        const int old = combo->findData(QVariant(m_customItem.zoom));
        if (old != -1)
            combo->removeItem(old);
        m_customItem = ZoomItemRef();
    }
    m_customItem = found;
    if (QComboBox* combo = box())
        m_customItem.index = combo->findData(QVariant(found.zoom));
}

double ZoomLineEdit::typedZoom() const {
    bool ok = false;
    const double h = QString(text()).remove(QLatin1Char('%')).toDouble(&ok);
    return ok ? std::clamp(h / 100, 0.01, 32.0) : m_currentZoom;
}

// Return and Enter always; Escape while a zoom is being typed (it puts the zoom back, as the
// number fields do, rather than cancelling the window).
bool ZoomLineEdit::claimsShortcut(QEvent* event) const {
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
           (key->key() == Qt::Key_Escape && isModified());
}

// The window's Return and Enter shortcuts would fire before the key press reaches the field:
// claiming them keeps Return to finishing the typed zoom. The number fields answer every
// shortcut question of the application first (so that Return there is OK), and the combo box
// holds the focus for the field, so while the field has the focus it listens ahead of them.
// On a real display the question goes to the top-level window before the focus widget, so
// the field claims it whoever is asked, as long as the focus is its own.
bool ZoomLineEdit::event(QEvent* event) {
    if (claimsShortcut(event)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FocusIn && qApp) {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    } else if (event->type() == QEvent::FocusOut && qApp) {
        qApp->removeEventFilter(this);
    }
    return QLineEdit::event(event);
}

// The field's own widgets, or the top-level window that holds it.
bool ZoomLineEdit::ownsTarget(QObject* watched) const {
    if (watched == this || watched == parentWidget())
        return true;
    const QWidget* top = window();
    return top && top->windowHandle() && watched == top->windowHandle();
}

bool ZoomLineEdit::eventFilter(QObject* watched, QEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    if ((focus == this || (focus && focus == parentWidget())) && claimsShortcut(event) && ownsTarget(watched)) {
        event->accept();
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

void ZoomLineEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (!event->isAutoRepeat() && (event->modifiers() & Qt::ControlModifier) &&
        (key == Qt::Key_Z || key == Qt::Key_Y)) {
        if (QWidget* target = parentWidget() ? parentWidget()->parentWidget() : nullptr) {
            event->setAccepted(false);
            QApplication::sendEvent(target, event);
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && isModified()) {
        QLineEdit::setText(zoomText(m_currentZoom));
        selectAll();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return applies the typed zoom here and goes no further (not to the window's OK).
        m_currentZoom = typedZoom();
        const ZoomItemRef found = selectZoomItem(m_currentZoom, true);
        replaceCustomItem(found);
        emit NewZoomLevelTypedIn(m_currentZoom);
        event->accept();
        return;
    }
    // Delete and Backspace come without text on some platforms; they still must not remove the "%".
    const QString typed = event->text().isEmpty() && (key == Qt::Key_Delete || key == Qt::Key_Backspace)
                              ? QString(QChar(key == Qt::Key_Delete ? 0x7f : 0x08))
                              : event->text();
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = typed.at(0);
    const quint16 low = static_cast<quint16>(key & 0xffff);
    const bool allowedKey = m_allowedKeys.contains(low);
    const bool digit =
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.unicode() > 127 && c.isNumber());
    if (!digit && !allowedKey)
        return;
    if (c == QLatin1Char('.') && text().contains(QLatin1Char('.')))
        return;
    if (!text().contains(QLatin1Char('%'))) {
        const bool blocked = blockSignals(true);
        QLineEdit::setText(normalizedText(text() + QLatin1Char('%')));
        setCursorPosition(text().size() - 1);
        blockSignals(blocked);
    } else {
        if (hasSelectedText()) {
            if (selectedText().endsWith(QLatin1Char('%'))) {
                const int start = selectionStart();
                setSelection(start, selectedText().size() - 1);
            }
        } else if (cursorPosition() == text().size()) {
            if (key != Qt::Key_Backspace)
                return;
            setCursorPosition(text().size() - 1);
        }
        if (!hasSelectedText() && cursorPosition() == text().size() - 1 && key == Qt::Key_Delete)
            return;
    }
    if (!hasSelectedText() && !allowedKey) {
        const double v = numberOf(text() + typed);
        if (v > 3200 || v < 1)
            return;
    }
    QLineEdit::keyPressEvent(event);
}

void ZoomLineEdit::focusOutEvent(QFocusEvent* event) {
    m_currentZoom = typedZoom();
    replaceCustomItem(selectZoomItem(m_currentZoom, true));
    QLineEdit::focusOutEvent(event);
}

void ZoomLineEdit::newZoomValue(double newZoom) {
    const bool blocked = blockSignals(true);
    QObject* parent = this->parent();
    const bool parentBlocked = parent ? parent->blockSignals(true) : false;
    m_currentZoom = newZoom;
    replaceCustomItem(selectZoomItem(newZoom, true));
    blockSignals(blocked);
    if (parent)
        parent->blockSignals(parentBlocked);
}

void ZoomLineEdit::setText(const QString& new_text) {
    QLineEdit::setText(normalizedText(new_text));
}

void ZoomLineEdit::paste() {
    QLineEdit::paste();
    QLineEdit::setText(normalizedText(text()));
}

} // namespace lustrane
