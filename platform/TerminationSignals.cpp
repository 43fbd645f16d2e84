#include "platform/TerminationSignals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace lustrane {

namespace {

// Set in a handler, read on other threads too (the host's watch): lock-free atomics are
// safe in both places, where a volatile flag is a data race between threads.
std::atomic<int> g_signal{0};
std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flags are set in a signal handler");

extern "C" void onTerminationSignal(int signal) {
    // A second Ctrl-C ends the process whatever came first.
    if (signal == SIGINT && ++g_interrupts >= 2)
        _exit(128 + SIGINT);
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns EINTR, so its caller sees the flag.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

} // namespace

void installTerminationSignalFlag() {
    // A parent that started us with these blocked (or ignored) would leave us
    // deaf to them: the actions are set and the signals let through.
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) {
        setAction(signal, &onTerminationSignal);
        sigaddset(&set, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void removeTerminationSignalFlag() {
    for (int signal : kSignals)
        setAction(signal, SIG_DFL);
}

int terminationSignal() {
    return g_signal;
}

void resetTerminationSignal() {
    g_signal = 0;
    g_interrupts = 0;
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace lustrane
