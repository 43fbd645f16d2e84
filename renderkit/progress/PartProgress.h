#pragma once

#include "image/ParallelProgress.h"

#include <atomic>
#include <cstdint>

namespace lustrane {

// Progress of one pass whose rows or columns are shared out over the pool: each started step
// counts once, and the sink receives from + (to - from) × started / total, rising whatever order
// the parts run in. A null sink makes it a no-op.
class PartProgress {
public:
    PartProgress(ProgressUpdateSink* sink, double from, double to, std::int64_t total)
        : m_progress(sink), m_from(from), m_to(to), m_total(total > 0 ? total : 1) {}

    // One more step begins.
    void step() {
        if (!m_progress.hasSink())
            return;
        const std::int64_t n = m_started.fetch_add(1);
        m_progress.report(m_from + (m_to - m_from) * double(n) / double(m_total));
    }

private:
    ParallelProgress m_progress;
    double m_from;
    double m_to;
    std::int64_t m_total;
    std::atomic<std::int64_t> m_started{0};
};

} // namespace lustrane
