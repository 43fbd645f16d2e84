/*
 * Keeps the abort flag process-wide and the poll callback per thread, so a callback runs only on
 * the thread that registered it.
 */
#include "render/FinalRenderingAbort.h"

#include "image/RenderException.h"

#include <atomic>

namespace lustrane {

namespace {
std::atomic<bool> g_finalRenderAborted{false};
thread_local const std::function<void()>* t_poll = nullptr;
thread_local bool t_inPoll = false;
} // namespace

FinalRenderingAbort::FinalRenderingAbort() {
    g_finalRenderAborted.store(false, std::memory_order_relaxed);
}

bool FinalRenderingAbort::isAborted() const {
    if (t_poll && !t_inPoll) {
        // Resets the flag even when the callback throws; polling before the load lets this same
        // call report an abort it raises.
        struct InPoll {
            InPoll() { t_inPoll = true; }
            ~InPoll() { t_inPoll = false; }
        } inPoll;
        (*t_poll)();
    }
    return g_finalRenderAborted.load(std::memory_order_relaxed);
}

void FinalRenderingAbort::checkAbort() const {
    if (isAborted())
        throw RenderAbortException();
}

void FinalRenderingAbort::setAborted() {
    g_finalRenderAborted.store(true, std::memory_order_relaxed);
}

FinalRenderingAbort::PollScope::PollScope(const std::function<void()>& poll) : m_before(t_poll) {
    // Stores only the address, so poll must outlive the scope; nested scopes must end in reverse
    // order.
    t_poll = &poll;
}

FinalRenderingAbort::PollScope::~PollScope() {
    t_poll = m_before;
}

} // namespace lustrane
