#pragma once

#include "image/ProgressUpdateSink.h"

#include <atomic>

namespace lustrane {

// A task's progress: stored by the task's thread, read by the progress timer.
// A stale value only delays the display, so relaxed ordering is enough.
class RenderStageTaskProgress : public ProgressUpdateSink {
public:
    void update(double value) override { m_fraction.store(value, std::memory_order_relaxed); }
    double fraction() const { return m_fraction.load(std::memory_order_relaxed); }

private:
    std::atomic<double> m_fraction{0.0};
};

} // namespace lustrane
