#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/snowdrift/SnowDriftRenderStageTask.h"
#include "image/geometry/BalancedParts.h"

#include <memory>

namespace lustrane {

// The dust map's reach around a part: its recursive blur (σ 0.8) carries the map's
// edge in by about 15σ before it falls below float precision.
constexpr int kSnowDriftInputMargin = 14;

template <class T>
using SnowDriftSetupStage = SettingsSetupRenderStage<T, SnowDriftSetupStageTask<T>, SnowDriftSettings>;

template <class T> class SnowDriftRenderStage : public EffectRenderStage<T, SnowDriftRenderStageTask<T>> {
public:
    using EffectRenderStage<T, SnowDriftRenderStageTask<T>>::EffectRenderStage;
    // Parts of the tile of about equal work, one task each: dust and drifts lie only over the
    // selection's rectangle, the rest of the tile is only copied.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks;
        if (!context.output)
            return tasks;
        const Rect tile = context.output->bounds();
        const RectList parts = BalancedParts::splitOverArea(tile, count, context.scaledMaskRect);
        for (const Rect& part : parts)
            if (!part.isEmpty())
                tasks.push_back(std::make_shared<SnowDriftRenderStageTask<T>>(this, &context, part));
        return tasks;
    }
    // The dust reads the picture around each part, for its blur.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)context;
        (void)scaledSize;
        inputRect = outputTile.inflated(kSnowDriftInputMargin);
    }
};

template <class T>
class SnowDriftRenderPipeline : public StagedRenderPipeline<T, SnowDriftSetupStage, SnowDriftRenderStage> {
public:
    explicit SnowDriftRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, SnowDriftSetupStage, SnowDriftRenderStage>(filter,
                                                                             TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
