#pragma once

class QEvent;
class QKeyEvent;

namespace lustrane {

// Return or Enter (the keypad's too) without another modifier.
bool isPlainReturn(const QKeyEvent& key);

// The window's shortcuts (OK on Return) fire before the focused widget sees the key: a widget
// that takes such a key itself claims it from its event(). True when the event was claimed.
bool claimKey(QEvent* event, bool (*takes)(const QKeyEvent&));

} // namespace lustrane
