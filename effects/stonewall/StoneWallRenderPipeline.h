#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/stonewall/StoneWallRenderStageTask.h"

#include <memory>

namespace lustrane {

template <class T> class StoneWallRenderStage : public EffectRenderStage<T, StoneWallRenderStageTask<T>> {
public:
    using EffectRenderStage<T, StoneWallRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const StoneWallSettings>(
                StoneWallSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale));
        return EffectRenderStage<T, StoneWallRenderStageTask<T>>::createTasks(count, context);
    }
    const StoneWallSettings& settings() const { return *m_settings; }

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }

private:
    std::unique_ptr<const StoneWallSettings> m_settings;
};

template <class T> class StoneWallRenderPipeline : public StagedRenderPipeline<T, StoneWallRenderStage> {
public:
    explicit StoneWallRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, StoneWallRenderStage>(filter, TileMemory{50, 0.3f, 0}) {}
    StoneWallRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, StoneWallRenderStage>(filter, memory) {}
};

} // namespace lustrane
