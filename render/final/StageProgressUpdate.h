#pragma once

#include "image/ProgressUpdateSink.h"
#include "render/FinalRenderingAbort.h"
#include "render/FinalRenderingProgress.h"
#include "render/RenderStageTask.h"
#include "render/RenderStageTaskProgress.h"
#include "render/delegates/ProgressAbortDelegate.h"

#include <algorithm>
#include <memory>

namespace lustrane {

// One progress tick of a running stage, on the main thread: turns the
// delegate's abort into the abort flag, and reports the slowest task.
// Anything the delegate throws becomes an abort.
template <class T>
void updateStageProgress(FinalRenderingAbort& abort, ProgressAbortDelegate* delegate,
                         const RenderStageTaskList<T>* tasks, ProgressUpdateSink* range,
                         FinalRenderingProgress* progress) {
    if (abort.isAborted())
        return;
    try {
        if (delegate && delegate->isAborted())
            FinalRenderingAbort::setAborted();
        double m = 1.0;
        if (tasks)
            for (const RenderStageTaskPtr<T>& task : *tasks) {
                const std::shared_ptr<ProgressUpdateSink> sink = task->progressSink();
                if (auto* p = dynamic_cast<const RenderStageTaskProgress*>(sink.get()))
                    m = std::min(p->fraction(), m);
            }
        if (range)
            range->update(m);
        if (delegate && progress)
            delegate->setProgress(static_cast<double>(progress->value()) / progress->total());
    } catch (...) {
        FinalRenderingAbort::setAborted();
    }
}

} // namespace lustrane
