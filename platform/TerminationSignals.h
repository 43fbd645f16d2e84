#pragma once

namespace lustrane {

// Ctrl-C, SIGTERM and a closing terminal (SIGHUP) become a flag that a long
// run polls, so that it can stop between tiles and leave every file whole.
// The handler only records the first signal (blocking calls are interrupted,
// not restarted); a second SIGINT, whatever came first, ends the process at
// once with status 130.
void installTerminationSignalFlag();
// Puts the default actions back (the flag keeps its value).
void removeTerminationSignalFlag();
// The first signal received since installation (SIGINT, SIGTERM or SIGHUP), else 0.
int terminationSignal();
// Test hook: clears the flag.
void resetTerminationSignal();

// Whether standard error is a terminal, where a progress line may be redrawn in place.
bool standardErrorIsTerminal();

} // namespace lustrane
