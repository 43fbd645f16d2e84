/*
 * Places a small button inside a text field and reserves room for it, so that text and button
 * never overlap. Each text change swaps the button's picture, and a plain Return is claimed in
 * event() so that keyPressEvent() can turn it into searchDone().
 */
#include "ui/window/LineEditWithButton.h"

#include "ui/common/KeyClaims.h"
#include "ui/window/WindowIcons.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace lustrane {

LineEditWithButton::LineEditWithButton(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this)) {
    m_button->setObjectName(QStringLiteral("ClearSearchButton"));
    m_button->setIcon(drawnIcon(QStringLiteral("search")));
    m_button->setIconSize(QSize(16, 16));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral(
        "QToolButton#ClearSearchButton { border: none; padding: 0px; background: transparent; }"));
    // clear() sends textChanged but not textEdited, so listeners can tell it from typing. On an
    // empty field it changes nothing.
    connect(m_button, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEditWithButton::updateCloseButton);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize button = m_button->sizeHint();
    // Typed text never runs under the button.
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; } ").arg(button.width() + frame + 1));
    const QSize least = minimumSizeHint();
    setMinimumSize(qMax(least.width(), button.height() + 2 * frame + 2),
                   qMax(least.height(), button.height() + 2 * frame + 2));
}

// Return ends the search, not the window: without the claim the window's OK would fire first.
bool LineEditWithButton::event(QEvent* event) {
    // A claimed key ends here; everything else takes the field's usual way.
    return claimKey(event, isPlainReturn) || QLineEdit::event(event);
}

void LineEditWithButton::keyPressEvent(QKeyEvent* event) {
    if (isPlainReturn(*event)) {
        // Not passed on to QLineEdit, so returnPressed is not sent for this key.
        emit searchDone();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEditWithButton::updateCloseButton(const QString& text) {
    m_showsClear = !text.isEmpty();
    m_button->setIcon(drawnIcon(m_showsClear ? QStringLiteral("clear") : QStringLiteral("search")));
}

void LineEditWithButton::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize size = m_button->sizeHint();
    // right() is the width minus 1. In a field 200 wide with a frame of 2 and a button 20 wide, x
    // is 199 - 2 - 20 = 177, which is just where the padding of 20 + 2 + 1 = 23 begins.
    m_button->move(rect().right() - frame - size.width(), (rect().bottom() + 1 - size.height()) / 2);
}

} // namespace lustrane
