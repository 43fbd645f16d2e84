#pragma once

#include "render/delegates/ProgressAbortDelegate.h"

#include <atomic>

namespace lustrane {

// The window's abort for renders nobody waits for (strip thumbnails): set once
// when the window starts to close, never cleared.
class LowPriorityAbort : public ProgressAbortDelegate {
public:
    bool isAborted() override { return m_aborted.load(std::memory_order_relaxed); }
    void setProgress(double) override {}
    void setOverallProgress(double) override {}

    void setAborted() { m_aborted.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_aborted{false};
};

} // namespace lustrane
