/*
 * Keeps one process-wide recorder behind a mutex: the setter replaces it, and each event is handed
 * to a copy of it.
 */
#include "render/final/FinalRenderStatistics.h"

#include <mutex>
#include <utility>

namespace lustrane {

namespace {
std::mutex g_recorderMutex;
FinalRenderEventRecorder g_recorder;
} // namespace

void setFinalRenderEventRecorder(FinalRenderEventRecorder recorder) {
    std::lock_guard<std::mutex> lock(g_recorderMutex);
    g_recorder = std::move(recorder);
}

void recordFinalRenderEvent(VTResult result, const QDateTime& start,
                            const std::shared_ptr<VTImageBuffer>& input, const ParameterMap& parameters) {
    // The copy is called after the lock is released, so a slow recorder blocks no other thread and
    // one that installs another recorder cannot deadlock.
    FinalRenderEventRecorder recorder;
    {
        std::lock_guard<std::mutex> lock(g_recorderMutex);
        recorder = g_recorder;
    }
    if (!recorder)
        return;
    try {
        recorder(result, start, input, parameters);
    } catch (...) {
        // Statistics must never end a render run.
    }
}

} // namespace lustrane
