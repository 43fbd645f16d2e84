#include "link/HostWatch.h"

#include "platform/Process.h"
#include "platform/TerminationSignals.h"

#include <chrono>

namespace lustrane::link {

HostWatch::HostWatch(int hostProcessId, Action noticed, Action lastResort, int periodMs, int graceMs)
    : m_noticed(std::move(noticed)), m_lastResort(std::move(lastResort)), m_periodMs(periodMs),
      m_graceMs(graceMs) {
    m_thread = std::thread([this, hostProcessId] { run(hostProcessId); });
}

HostWatch::~HostWatch() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool HostWatch::waitFor(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void HostWatch::run(int hostProcessId) {
    // Held from the start, so that the id cannot be reused by another process under us.
    const std::unique_ptr<platform::ProcessHandle> host = platform::ProcessHandle::open(hostProcessId);
    // Without a pidfd (refused by the system), the id alone.
    const auto alive = [&] { return host ? host->isAlive() : platform::processRuns(hostProcessId); };
    int status = 0;
    while (status == 0) {
        if (!waitFor(m_periodMs))
            return;
        if (const int signal = terminationSignal())
            status = 128 + signal;
        else if (!alive())
            status = 1;
    }
    m_status = status;
    m_noticed(status);
    if (waitFor(m_graceMs))
        m_lastResort(status);
}

} // namespace lustrane::link
