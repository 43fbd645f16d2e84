#include "render/FinalRenderingAbort.h"

#include "image/RenderException.h"

#include <atomic>

namespace lustrane {

namespace {
std::atomic<bool> g_finalRenderAborted{false};
}

FinalRenderingAbort::FinalRenderingAbort() {
    g_finalRenderAborted.store(false, std::memory_order_relaxed);
}

bool FinalRenderingAbort::isAborted() const {
    return g_finalRenderAborted.load(std::memory_order_relaxed);
}

void FinalRenderingAbort::checkAbort() const {
    if (isAborted())
        throw RenderAbortException();
}

void FinalRenderingAbort::setAborted() {
    g_finalRenderAborted.store(true, std::memory_order_relaxed);
}

} // namespace lustrane
