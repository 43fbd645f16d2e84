#pragma once

#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"
#include "render/RenderContext.h"
#include "render/RenderStageTask.h"

#include <memory>
#include <vector>

namespace lustrane {

template <class T> class RenderPipeline;

// One pass of a pipeline over an output tile. createTasks cuts the tile into
// parts that do not overlap, so the tasks need no lock.
template <class T> class RenderStage {
public:
    explicit RenderStage(RenderPipeline<T>* pipeline = nullptr) : pipeline(pipeline) {}
    RenderStage(const RenderStage&) = delete;
    RenderStage& operator=(const RenderStage&) = delete;
    virtual ~RenderStage() = default;

    // One task per non-empty part of the bounds of context.output cut into count parts.
    virtual RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) = 0;

    // Writes into inputRect (passed empty) the input this stage needs for the
    // output tile, in scaled image coordinates. The default asks for none.
    virtual void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                                    const RenderContext<T>& context, const IntSize& scaledSize,
                                    Rect& inputRect) {
        (void)outputTile;
        (void)scaledMaskRect;
        (void)context;
        (void)scaledSize;
        (void)inputRect;
    }

    // A further buffer that the driver fills with the whole input scaled to the
    // buffer's size before the stage runs; none by default.
    virtual std::shared_ptr<VTImageBuffer> extraInputRect(const PixelFormat& format,
                                                          const RenderContext<T>& context) {
        (void)format;
        (void)context;
        return nullptr;
    }

    // The part of the output tile whose every sample the tasks write before they read it, so that
    // the driver need not copy the input there first; none by default.
    virtual Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) {
        (void)outputTile;
        (void)context;
        return Rect();
    }

    // This stage's share of one tile's progress relative to the other stages.
    virtual double progressWeight(const RenderContext<T>& context) {
        (void)context;
        return 1.0;
    }

    RenderPipeline<T>* pipeline;

protected:
    // The common createTasks: near-square parts of the output tile, one task
    // of type Task (constructed from this stage, the context and the part) each.
    template <class Task> RenderStageTaskList<T> makePartTasks(int count, const RenderContext<T>& context) {
        RenderStageTaskList<T> tasks;
        if (!context.output)
            return tasks;
        for (const Rect& part : context.output->bounds().splitIntoParts(count < 1 ? 1 : count))
            if (!part.isEmpty())
                tasks.push_back(std::make_shared<Task>(this, &context, part));
        return tasks;
    }
};

template <class T> using RenderStagePtr = std::shared_ptr<RenderStage<T>>;

} // namespace lustrane
