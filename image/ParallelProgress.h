#pragma once

#include "image/ProgressUpdateSink.h"

#include <mutex>

namespace lustrane {

// Funnels progress from the parts of one parallel pixel operation into one
// sink: calls are serialised, and only values above the last one forwarded
// pass, so the sink sees a rising sequence whatever order the parts run in.
// The first value always passes. A null sink makes every call a no-op.
class ParallelProgress {
public:
    explicit ParallelProgress(ProgressUpdateSink* sink) : m_sink(sink) {}
    ParallelProgress(const ParallelProgress&) = delete;
    ParallelProgress& operator=(const ParallelProgress&) = delete;

    bool hasSink() const { return m_sink != nullptr; }

    void report(double value) {
        if (!m_sink)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_reported && !(value > m_last))
            return;
        m_reported = true;
        m_last = value;
        m_sink->update(value);
    }

private:
    ProgressUpdateSink* m_sink;
    std::mutex m_mutex;
    double m_last = 0.0;
    bool m_reported = false;
};

// A sub-interval [from, to] of the scale of a ParallelProgress.
struct ProgressSpan {
    ParallelProgress* progress = nullptr;
    double from = 0.0;
    double to = 1.0;

    double at(double fraction) const { return from + (to - from) * fraction; }
    void report(double fraction) const {
        if (progress)
            progress->report(at(fraction));
    }
    ProgressSpan sub(double a, double b) const { return ProgressSpan{progress, at(a), at(b)}; }
};

} // namespace lustrane
