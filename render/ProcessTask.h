#pragma once

#include "image/RenderException.h"
#include "image/VTResult.h"
#include "render/RenderSlotWatch.h"
#include "render/RenderStageTask.h"

#include <new>

namespace lustrane {

// Runs fn and turns what it throws into a result: abort 1, out of memory
// -108, anything else -1. No exception leaves a pool thread.
template <class F> VTResult runCatchingRenderFailures(F&& fn) noexcept {
    try {
        fn();
        return kResultDone;
    } catch (const RenderAbortException&) {
        return kResultAborted;
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    } catch (...) {
        return kResultFailed;
    }
}

// The map functor of a stage's mapped-reduce.
template <class T> class ProcessTask {
public:
    using result_type = VTResult;

    virtual ~ProcessTask() = default;
    virtual VTResult operator()(RenderStageTaskPtr<T> task) const {
        const RenderContext<T>* context = task->context;
        const RunningTaskScope running(RunningTaskMark{task.get(), task->stage,
                                                       context ? context->renderSlots.get() : nullptr,
                                                       context ? context->tileIndex : 0});
        const VTResult result = runCatchingRenderFailures([&] { task->run(); });
        task.reset();
        return result;
    }
};

} // namespace lustrane
