/*
 * Keeps two process-wide numbers that replace the usual tile edge and task count while they are
 * above zero. Negative values are stored as zero, which means no override.
 */
#include "render/RenderTuning.h"

#include "platform/CoreCount.h"

#include <algorithm>
#include <atomic>

namespace lustrane {

namespace {
// Read by render threads while a test on the main thread may set them.
std::atomic<int> g_tileEdge{0};
std::atomic<int> g_threadCount{0};
} // namespace

void setTileEdgeOverride(int edge) {
    g_tileEdge.store(std::max(edge, 0));
}

int tileEdgeOverride() {
    return g_tileEdge.load();
}

void setThreadCountOverride(int count) {
    g_threadCount.store(std::max(count, 0));
}

int threadCountOverride() {
    return g_threadCount.load();
}

int renderThreadCount(bool multithreaded) {
    if (!multithreaded)
        return 1;
    // Read once, so the test and the returned value agree even if another thread changes the
    // override in between.
    const int count = threadCountOverride();
    return count > 0 ? count : platform::usableCoreCount();
}

RenderTuningScope::RenderTuningScope(int tileEdge, int threadCount)
    : m_tileEdge(tileEdgeOverride()), m_threadCount(threadCountOverride()) {
    setTileEdgeOverride(tileEdge);
    setThreadCountOverride(threadCount);
}

// Restoring the saved values lets scopes nest, provided the inner one ends first.
RenderTuningScope::~RenderTuningScope() {
    setTileEdgeOverride(m_tileEdge);
    setThreadCountOverride(m_threadCount);
}

} // namespace lustrane
