#pragma once

#include <QString>

namespace lustrane {

// Failed assertions as the filter application shows them: the message goes to
// the debug output and, while a window is up, into a Yes/No box on the main
// thread ("Continue viewing failed assertions?"; No stops every later box).
// A failure on another thread is handed to the main thread and waits for the
// answer at most kAssertionWaitMs, so that a main thread that is itself
// waiting for that worker (a preview tile ending its pass) is never deadlocked.
constexpr int kAssertionWaitMs = 3000;

// Installs the hook into the process-wide AssertionHandler; call on the main thread.
void installFailedAssertionHook();
void failedAssertionHook(const char* file, unsigned line, const char* function, int* result);
bool failedAssertionDialogsOn();
// Back to the state at program start (tests).
void resetFailedAssertionDialogs();

void debugLogQString(const QString& text);

} // namespace lustrane
