/*
 * Sums raw counter differences and divides down to milliseconds only when the time is read, so
 * repeated start and stop cycles lose no fractions. The earlier intervals sit in one sum, and the
 * running one is known only by its start count.
 */
#include "image/Stopwatch.h"

#include <algorithm>
#include <chrono>

namespace lustrane {

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

std::int64_t Stopwatch::performanceCounter() {
    return Clock::now().time_since_epoch().count();
}

std::int64_t Stopwatch::performanceFrequency() {
    // A period of 1/1000000000 s gives 1000000000 counts per second.
    return Clock::period::den / Clock::period::num;
}

Stopwatch::Stopwatch() : Stopwatch(&Stopwatch::performanceCounter, performanceFrequency()) {}

// A counter slower than 1 kHz would give zero counts per millisecond; read it as one.
Stopwatch::Stopwatch(Counter counter, std::int64_t countsPerSecond)
    : m_counter(counter), m_countsPerMillisecond(std::max<std::int64_t>(countsPerSecond / 1000, 1)) {}

void Stopwatch::start() {
    if (m_running)
        m_accumulatedCounts = 0;
    m_startCount = m_counter();
    m_running = true;
}

void Stopwatch::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_accumulatedCounts += m_counter() - m_startCount;
}

void Stopwatch::reset() {
    m_accumulatedCounts = 0;
    if (m_running)
        m_startCount = m_counter();
}

std::int64_t Stopwatch::elapsedMs() const {
    std::int64_t counts = m_accumulatedCounts;
    if (m_running)
        counts += m_counter() - m_startCount;
    // At 1000000 counts per second, 2999 counts / 1000 give 2 ms.
    return counts / m_countsPerMillisecond;
}

} // namespace lustrane
