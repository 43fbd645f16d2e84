#pragma once

namespace lustrane {

// Ctrl-C and a closing terminal (SIGINT, SIGTERM) become a flag that a long
// run polls, so that it can stop between tiles and leave every file whole.
// The handler only records the signal; a second SIGINT while the first is
// being handled ends the process at once with status 130.
void installTerminationSignalFlag();
// Puts the default actions back (the flag keeps its value).
void removeTerminationSignalFlag();
// The signal received since installation (SIGINT or SIGTERM), else 0.
int terminationSignal();
// Test hook: clears the flag.
void resetTerminationSignal();

// Whether standard error is a terminal, where a progress line may be redrawn in place.
bool standardErrorIsTerminal();

} // namespace lustrane
