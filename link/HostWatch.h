#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lustrane::link {

// Watches, from a thread of its own, the host's process (through a pidfd) and
// the termination signals, so that either is seen within a tenth of a second
// whatever the main thread is doing: a window, a final render, a wait for a
// reply. On the first, noticed runs on the watch thread with the status the
// program is to end with (1 for the host's death, 128 + the signal number);
// should the program still run graceMs later, lastResort runs there too.
class HostWatch {
public:
    using Action = std::function<void(int status)>;

    HostWatch(int hostProcessId, Action noticed, Action lastResort, int periodMs = 100, int graceMs = 4000);
    ~HostWatch();
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;

    // 0 while the host lives and no signal came.
    int status() const { return m_status; }

private:
    void run(int hostProcessId);
    bool waitFor(int ms);

    Action m_noticed;
    Action m_lastResort;
    const int m_periodMs;
    const int m_graceMs;
    std::atomic<int> m_status{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace lustrane::link
