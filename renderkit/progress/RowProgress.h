#pragma once

#include "image/ProgressUpdateSink.h"

#include <cstdint>
#include <mutex>

namespace lustrane {

// Progress of a pass over rows that several threads share: every finished row moves
// the sink to from + (to - from) × rows done ÷ rows, reported in rising order.
class RowProgress {
public:
    RowProgress(ProgressUpdateSink* sink, double from, double to, std::int64_t rows)
        : m_sink(sink), m_from(from), m_to(to), m_rows(rows > 0 ? rows : 1) {}
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    void rowDone() {
        if (!m_sink)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        m_sink->update(m_from + (m_to - m_from) * double(m_done) / double(m_rows));
    }

private:
    ProgressUpdateSink* m_sink;
    double m_from;
    double m_to;
    std::int64_t m_rows;
    std::int64_t m_done = 0;
    std::mutex m_mutex;
};

// A sink that maps 0 .. 1 onto from .. to of a parent sink (nothing without a parent).
class ProgressSubRange : public ProgressUpdateSink {
public:
    ProgressSubRange(ProgressUpdateSink* parent, double from, double to)
        : m_parent(parent), m_from(from), m_to(to) {}
    void update(double value) override {
        if (m_parent)
            m_parent->update(m_from + (m_to - m_from) * value);
    }
    ProgressUpdateSink* sinkOrNull() { return m_parent ? this : nullptr; }

private:
    ProgressUpdateSink* m_parent;
    double m_from;
    double m_to;
};

} // namespace lustrane
