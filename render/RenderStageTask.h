#pragma once

#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"

#include <memory>

namespace lustrane {

template <class T> class RenderStage;

// One part of one stage of one tile. Signals failure only by throwing
// (RenderAbortException, std::bad_alloc, anything else); ProcessTask turns
// that into a result code.
template <class T> class RenderStageTask {
public:
    using SinkPtr = std::shared_ptr<ProgressUpdateSink>;

    RenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : stage(stage), context(context) {}
    RenderStageTask(const RenderStageTask&) = delete;
    RenderStageTask& operator=(const RenderStageTask&) = delete;

    virtual void run() {}
    virtual SinkPtr progressSink() const { return sink; }
    virtual void setProgressSink(SinkPtr newSink) { sink = std::move(newSink); }
    virtual ~RenderStageTask() = default;

    RenderStage<T>* stage;
    const RenderContext<T>* context;
    SinkPtr sink;

protected:
    void reportProgress(double fraction) const {
        if (sink)
            sink->update(fraction);
    }
    void checkAbort() const {
        if (context)
            context->checkAbort();
    }
    // The render's D, made on first use: for the one task that prepares it (RenderSlots).
    template <class D> D& renderSlot() const { return context->renderSlots->template slot<D>(); }
    // The render's D as an earlier stage left it; null when none did or without a context.
    template <class D> const D* findRenderSlot() const {
        return context && context->renderSlots ? context->renderSlots->template find<D>() : nullptr;
    }
};

// The base of every effect task: renders into a view of the context's output
// over its own part.
template <class T> class TileRenderStageTask : public RenderStageTask<T> {
public:
    // part must lie inside the bounds of context->output.
    TileRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context, const Rect& part)
        : RenderStageTask<T>(stage, context), outputView(std::make_shared<Image<T>>(*context->output, part)) {
    }

    std::shared_ptr<Image<T>> outputView;
};

template <class T> using RenderStageTaskPtr = std::shared_ptr<RenderStageTask<T>>;
template <class T> using RenderStageTaskList = std::vector<RenderStageTaskPtr<T>>;

} // namespace lustrane
