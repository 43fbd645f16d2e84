#pragma once

#include <cstdint>

namespace lustrane {

// Millisecond stopwatch over a high-resolution monotonic counter. Belongs to one thread.
class Stopwatch {
public:
    using Counter = std::int64_t (*)();

    // Over the performance counter.
    Stopwatch();
    // Over any counter with the given frequency (tests drive it by hand).
    Stopwatch(Counter counter, std::int64_t countsPerSecond);

    // Restarts from zero when running; resumes, keeping the time so far, when stopped.
    void start();
    // Adds the running interval to the time so far; does nothing when stopped.
    void stop();
    // Clears the time so far; a running interval starts again now.
    void reset();

    bool running() const { return m_running; }
    // Whole milliseconds, truncated.
    std::int64_t elapsedMs() const;

    static std::int64_t performanceCounter();
    static std::int64_t performanceFrequency();

private:
    Counter m_counter;
    bool m_running = false;
    std::int64_t m_startCount = 0;
    std::int64_t m_accumulatedCounts = 0;
    std::int64_t m_countsPerMillisecond;
};

} // namespace lustrane
