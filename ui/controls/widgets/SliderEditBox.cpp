/*
 * Keeps a number and its text in step, in an integer or a double mode, with the installed
 * validator as the source of the range. Typing changes only the text; losing focus, Return or
 * commitFocusedBox runs commitText, which clamps, stores and emits, while the step keys store and
 * emit at once. Every setText also clears the line edit's modified flag, which decides whether
 * Escape undoes typing or passes on. An application-wide event filter lets the focused box answer
 * shortcut questions early. Set a range before use, since without a validator only the number type
 * limits the value.
 */
#include "ui/controls/widgets/SliderEditBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIntValidator>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
QString doubleText(double v) {
    return QString::number(v, 'f', 2);
}
int textWidth(const QFontMetrics& metrics, const QString& text) {
    return metrics.horizontalAdvance(text);
}
} // namespace

QValidator::State DoubleMaxValidator::validate(QString& input, int& pos) const {
    bool ok = false;
    const double v = input.toDouble(&ok);
    // Text that is not a number yet, such as a lone minus, counts as 0 here, so with a top of zero
    // or more it goes on to the base check.
    if ((ok ? v : 0.0) > top())
        return Invalid;
    return QDoubleValidator::validate(input, pos);
}

SliderEditBox::SliderEditBox(QWidget* parent) : QLineEdit(parent) {
    setStyleSheet(
        QStringLiteral("QLineEdit:!focus:!hover { border: none ; background-color: transparent; }"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaximumWidth(textWidth(fontMetrics(), QStringLiteral(" 999.99")));
    setFocusPolicy(Qt::StrongFocus);
    if (qApp)
        qApp->installEventFilter(this);
}

SliderEditBox::~SliderEditBox() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void SliderEditBox::setIntRange(int min, int max) {
    m_integerMode = true;
    // Ten times the maximum leaves room for one more digit, and the 64-bit product cannot overflow
    // for a large int.
    setMinimumWidth(textWidth(fontMetrics(), QString::number(qint64(max) * 10)));
    setValidator(new QIntValidator(min, max, this));
}

void SliderEditBox::setDoubleRange(double min, double max) {
    m_integerMode = false;
    auto* validator = new DoubleMaxValidator(min, max, 2, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    setValidator(validator);
    setMinimumWidth(textWidth(fontMetrics(), QString::number(max * 10, 'f', 3)));
}

void SliderEditBox::setIntValue(int v) {
    m_intValue = v;
    setText(QStringLiteral("%1").arg(v));
}

void SliderEditBox::setDoubleValue(double v) {
    m_doubleValue = v;
    setText(doubleText(v));
}

double SliderEditBox::rangeBottom() const {
    if (auto* i = qobject_cast<const QIntValidator*>(validator()))
        return i->bottom();
    if (auto* d = qobject_cast<const QDoubleValidator*>(validator()))
        return d->bottom();
    return m_integerMode ? double(INT_MIN) : -HUGE_VAL;
}

double SliderEditBox::rangeTop() const {
    if (auto* i = qobject_cast<const QIntValidator*>(validator()))
        return i->top();
    if (auto* d = qobject_cast<const QDoubleValidator*>(validator()))
        return d->top();
    return m_integerMode ? double(INT_MAX) : HUGE_VAL;
}

void SliderEditBox::commitText() {
    QString text = this->text();
    int pos = cursorPosition();
    const QValidator::State state = validator() ? validator()->validate(text, pos) : QValidator::Acceptable;
    if (m_integerMode) {
        bool ok = false;
        const qint64 read = text.trimmed().toLongLong(&ok, 10);
        if (text.isEmpty() || !ok || state == QValidator::Invalid) {
            setIntValue(m_intValue);
            emit valueChanged(m_intValue);
        } else {
            const qint64 bottom = qint64(rangeBottom()), top = qint64(rangeTop());
            // A number below the bottom can be merely Intermediate to the validator, so it gets
            // this far and is clamped: with a range of 10 to 100, typing 5 commits 10.
            const int v = int(read < bottom ? bottom : std::min(read, top));
            // The signal goes out before the value is stored, so a receiver that asks intValue()
            // during it still gets the old number.
            if (v != m_intValue)
                emit valueChanged(v);
            setIntValue(v);
        }
    } else {
        bool ok = false;
        const double read = text.trimmed().toDouble(&ok);
        if (text.isEmpty() || !ok || !std::isfinite(read) || state == QValidator::Invalid) {
            setDoubleValue(m_doubleValue);
            emit valueChanged(m_doubleValue);
        } else {
            const double v = read < rangeBottom() ? rangeBottom() : std::min(read, rangeTop());
            // Differences under 0.01 are not reported, so rounding in the shown text does not
            // count as an edit: a stored 0.504 shows as 0.50, and committing that stores 0.5
            // without a signal.
            if (std::fabs(v - m_doubleValue) >= 0.01)
                emit valueChanged(v);
            setDoubleValue(v);
        }
    }
    deselect();
}

// The cast gives null when nothing, or another kind of widget, has the focus, and the call then
// does nothing.
void SliderEditBox::commitFocusedBox() {
    if (auto* box = qobject_cast<SliderEditBox*>(QApplication::focusWidget()))
        box->commitText();
}

// Escape in a box whose typing is not committed yet undoes the typing, as on the desktop;
// only the next Escape reaches the window and cancels it, so no tuned setting is lost to it.
bool SliderEditBox::escapeUndoesTyping(QEvent* event) {
    // The cast holds because eventFilter calls this only for ShortcutOverride, which carries a
    // QKeyEvent.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const auto* box = qobject_cast<SliderEditBox*>(QApplication::focusWidget());
    return box && box->isModified();
}

void SliderEditBox::restoreValue() {
    if (m_integerMode)
        setIntValue(m_intValue);
    else
        setDoubleValue(m_doubleValue);
    selectAll();
}

// While the box has the focus it answers the window's shortcut question first (on a real
// display it is asked of the top-level window before the box), so that Return there is OK and
// Ctrl+Z the window's undo. Other widgets answer for themselves.
bool SliderEditBox::eventFilter(QObject* watched, QEvent* event) {
    // Accepting makes the key arrive as an ordinary key press in the box; ignoring leaves it to
    // the window's shortcuts. Returning true stops the event here, before QLineEdit can claim
    // Ctrl+Z for its own text undo.
    if (event->type() == QEvent::ShortcutOverride && QApplication::focusWidget() == this) {
        if (escapeUndoesTyping(event))
            event->accept();
        else
            event->ignore();
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

void SliderEditBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!event->isAutoRepeat() &&
        ((ctrl && (key == Qt::Key_Z || key == Qt::Key_Y)) || key == Qt::Key_Space)) {
        QWidget* target = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        if (target) {
            // The grandparent gets a copy, sent synchronously. The original is accepted even when
            // there is no grandparent, so a space is not typed and the key does not climb the
            // parents a second time.
            QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(),
                           ushort(event->count()));
            QApplication::sendEvent(target, &copy);
        }
        event->accept();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    int steps = 0;
    switch (key) {
    case Qt::Key_Up:
        // With the default double step of 0.1, Up adds 0.1 and Shift+Up adds 1.0.
        steps = shift ? 10 : 1;
        break;
    case Qt::Key_Down:
        steps = shift ? -10 : -1;
        break;
    case Qt::Key_PageUp:
        steps = 10;
        break;
    case Qt::Key_PageDown:
        steps = -10;
        break;
    case Qt::Key_Escape:
        if (!isModified()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        restoreValue();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return commits here and now, as focus loss does.
        commitText();
        // QLineEdit raises returnPressed and editingFinished from here, so the commit has to come
        // first for their receivers to find the new value stored.
        QLineEdit::keyPressEvent(event);
        return;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (m_integerMode)
        stepInt(steps * m_intStep);
    else
        stepDouble(steps * m_doubleStep);
    event->accept();
}

void SliderEditBox::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    const int key = event->key();
    // A held key emits valueChanged on each repeated press, but editingFinished comes once, at the
    // real release, so the whole run ends as one edit.
    if (!event->isAutoRepeat() &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown))
        emit editingFinished();
}

void SliderEditBox::focusInEvent(QFocusEvent* event) {
    selectAll();
    update();
    QLineEdit::focusInEvent(event);
}

void SliderEditBox::focusOutEvent(QFocusEvent* event) {
    // The base class can emit editingFinished, so the value is committed before it runs.
    commitText();
    QLineEdit::focusOutEvent(event);
}

void SliderEditBox::stepInt(int delta) {
    const qint64 bottom = qint64(std::floor(rangeBottom() + 0.5));
    const qint64 top = qint64(std::floor(rangeTop() + 0.5));
    // Stepping starts from the shown text, so typing that is not committed yet counts, and
    // unreadable text counts as 0. The sum is made in 64 bits to survive the int limits, then
    // clamped: in a range of 0 to 100, 95 plus 10 gives 100.
    qint64 v = qint64(text().trimmed().toInt()) + delta;
    v = v < bottom ? bottom : std::min(v, top);
    QString t = QStringLiteral("%1").arg(v);
    int pos = 0;
    // A result the validator does not accept leaves both text and stored value as they were and
    // emits nothing.
    if (validator() && validator()->validate(t, pos) != QValidator::Acceptable)
        return;
    m_intValue = int(v);
    setText(t);
    emit valueChanged(m_intValue);
}

void SliderEditBox::stepDouble(double delta) {
    double v = text().trimmed().toDouble() + delta;
    v = v < rangeBottom() ? rangeBottom() : std::min(v, rangeTop());
    QString t = doubleText(v);
    int pos = 0;
    if (validator() && validator()->validate(t, pos) != QValidator::Acceptable)
        return;
    // The stored and emitted number keeps its precision; only the text is rounded to two decimals.
    m_doubleValue = v;
    setText(t);
    emit valueChanged(m_doubleValue);
}

} // namespace lustrane
