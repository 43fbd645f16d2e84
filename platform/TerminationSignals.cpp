#include "platform/TerminationSignals.h"

#include <csignal>
#include <unistd.h>

namespace lustrane {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onTerminationSignal(int signal) {
    if (g_signal == SIGINT && signal == SIGINT)
        _exit(128 + SIGINT);
    if (g_signal == 0)
        g_signal = signal;
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

void installTerminationSignalFlag() {
    setAction(SIGINT, &onTerminationSignal);
    setAction(SIGTERM, &onTerminationSignal);
}

void removeTerminationSignalFlag() {
    setAction(SIGINT, SIG_DFL);
    setAction(SIGTERM, SIG_DFL);
}

int terminationSignal() {
    return g_signal;
}

void resetTerminationSignal() {
    g_signal = 0;
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace lustrane
