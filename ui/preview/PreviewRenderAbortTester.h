#pragma once

#include "image/AbortTester.h"

#include <atomic>

namespace lustrane {

// The abort flag of one preview tile: written on the main thread, polled by the
// stage tasks on the pool.
class PreviewRenderAbortTester : public AbortTester {
public:
    bool isAborted() const override { return m_aborted.load(std::memory_order_acquire); }
    void setAborted(bool aborted) { m_aborted.store(aborted, std::memory_order_release); }

private:
    std::atomic<bool> m_aborted{false};
};

} // namespace lustrane
