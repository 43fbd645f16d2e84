#pragma once

// A FIFO without a writer, for tests that code under test never opens one:
// opening it to read would block for ever. A watcher opens its writing end
// whenever someone holds it open to read, which lets that reader go (it then
// reads the end of the stream), and remembers it, so such a test fails
// instead of hanging.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lustrane::test {

class UnwrittenFifo {
public:
    explicit UnwrittenFifo(std::string path) : m_path(std::move(path)) {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_watcher = std::thread([this] { watch(); });
    }
    ~UnwrittenFifo() {
        m_stop = true;
        m_watcher.join();
        ::unlink(m_path.c_str());
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }
    // Someone opened it to read.
    bool wasOpened() const { return m_opened; }

private:
    void watch() {
        while (!m_stop) {
            // Succeeds only while a reader has it open.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_watcher;
};

} // namespace lustrane::test
