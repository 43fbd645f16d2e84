#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/stonewall/StoneWallRenderStageTask.h"
#include "effects/stonewall/StoneWallSettings.h"
#include "image/geometry/BalancedParts.h"

#include <memory>

namespace lustrane {

template <class T>
class StoneWallRenderStage : public SettingsRenderStage<T, StoneWallRenderStageTask<T>, StoneWallSettings> {
public:
    using SettingsRenderStage<T, StoneWallRenderStageTask<T>, StoneWallSettings>::SettingsRenderStage;

    // Parts of the tile of about equal work, one task each: the wall is built only over the
    // selection's rectangle, the rest of the tile is only finished. Even parts of the whole tile
    // would give the tasks inside the selection all the work and leave the others nearly idle.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        renderSettingsReadBy<StoneWallSettings>(
            context, [this](const RenderContext<T>& c) { return this->readSettings(c); });
        RenderStageTaskList<T> tasks;
        if (!context.output)
            return tasks;
        const Rect tile = context.output->bounds();
        const RectList parts = BalancedParts::splitOverArea(tile, count, context.scaledMaskRect);
        for (const Rect& part : parts)
            if (!part.isEmpty())
                tasks.push_back(std::make_shared<StoneWallRenderStageTask<T>>(this, &context, part));
        return tasks;
    }

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }
};

template <class T> class StoneWallRenderPipeline : public StagedRenderPipeline<T, StoneWallRenderStage> {
public:
    explicit StoneWallRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, StoneWallRenderStage>(filter, TileMemory{50, 0.3f, 0}) {}
    StoneWallRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, StoneWallRenderStage>(filter, memory) {}
};

} // namespace lustrane
