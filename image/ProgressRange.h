#pragma once

#include "image/ProgressUpdateSink.h"

namespace lustrane {

// Maps 0..1 of one phase onto [from, to] of a parent sink, so nested steps
// report one rising progress. The parent is not owned and must be set before
// the first update.
class ProgressRange : public ProgressUpdateSink {
public:
    ProgressRange() = default;
    ProgressRange(ProgressUpdateSink* parent, double from, double to)
        : m_parent(parent), m_from(from), m_to(to) {}

    void set(ProgressUpdateSink* parent, double from, double to) {
        m_parent = parent;
        m_from = from;
        m_to = to;
    }

    void update(double fraction) override;

    ProgressUpdateSink* parent() const { return m_parent; }
    double from() const { return m_from; }
    double to() const { return m_to; }

private:
    ProgressUpdateSink* m_parent = nullptr;
    double m_from = 0.0;
    double m_to = 1.0;
};

} // namespace lustrane
