#pragma once

#include "render/RenderStage.h"
#include "render/RenderStageTask.h"

#include <memory>

namespace lustrane {

// The stage shapes the effects share. Stages keep no state: everything a task
// needs is in the context, and what a set-up stage prepares for the later
// stages of the same render is in the render's slots (RenderSlots).

// One task per non-empty near-square part of the tile (one part per worker
// thread); reads the input under the tile itself; weight 1. Task is built
// from (stage, context, part).
template <class T, class Task> class EffectRenderStage : public RenderStage<T> {
public:
    explicit EffectRenderStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        return this->template makePartTasks<Task>(count, context);
    }
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)context;
        (void)scaledSize;
        inputRect = outputTile;
    }
    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 1.0;
    }
};

// The tile rendered by one task, whatever the thread count.
template <class T, class Task> class WholeTileRenderStage : public EffectRenderStage<T, Task> {
public:
    using EffectRenderStage<T, Task>::EffectRenderStage;
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        (void)count;
        return this->template makePartTasks<Task>(1, context);
    }
};

// Full-width strips, one task for every strip, also an empty one (its task
// gets an empty view and must cope with it).
template <class T, class Task> class StripRenderStage : public EffectRenderStage<T, Task> {
public:
    using EffectRenderStage<T, Task>::EffectRenderStage;
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks;
        if (!context.output)
            return tasks;
        for (const Rect& strip : context.output->bounds().splitIntoStrips(count < 1 ? 1 : count))
            tasks.push_back(std::make_shared<Task>(this, &context, strip));
        return tasks;
    }
};

// A stage that prepares shared data before the main stage: exactly one task,
// built from (stage, context), without an output view, which leaves the data
// in the render's slots (renderSlot<D>()) for the main stage's tasks
// (findRenderSlot<D>()); it reads no input and counts half a stage.
template <class T, class Task> class SetupRenderStage : public RenderStage<T> {
public:
    explicit SetupRenderStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        (void)count;
        return RenderStageTaskList<T>{std::make_shared<Task>(this, &context)};
    }
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledMaskRect;
        (void)context;
        (void)scaledSize;
        inputRect = Rect();
    }
    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 0.5;
    }
};

} // namespace lustrane
