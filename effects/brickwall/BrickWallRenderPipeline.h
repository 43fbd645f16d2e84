#pragma once

#include "effects/brickwall/BrickWallRenderStageTask.h"
#include "effects/brickwall/BrickWallRows.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

template <class T>
class BrickWallRenderStage : public SettingsRenderStage<T, BrickWallRenderStageTask<T>, BrickWallSettings> {
public:
    using Base = SettingsRenderStage<T, BrickWallRenderStageTask<T>, BrickWallSettings>;
    using Base::Base;

    // The render's fields are made here, on the driving thread, before any task reads them.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks = Base::createTasks(count, context);
        BrickWallFields::of(context, renderSettings<BrickWallSettings>(context));
        return tasks;
    }

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }
};

template <class T> class BrickWallRenderPipeline : public StagedRenderPipeline<T, BrickWallRenderStage> {
public:
    explicit BrickWallRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, BrickWallRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
