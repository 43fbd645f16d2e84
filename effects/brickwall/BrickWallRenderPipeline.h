#pragma once

#include "effects/brickwall/BrickWallRenderStageTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"

#include <memory>

namespace lustrane {

template <class T> class BrickWallRenderStage : public EffectRenderStage<T, BrickWallRenderStageTask<T>> {
public:
    using EffectRenderStage<T, BrickWallRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const BrickWallSettings>(
                BrickWallSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale));
        return EffectRenderStage<T, BrickWallRenderStageTask<T>>::createTasks(count, context);
    }
    const BrickWallSettings& settings() const { return *m_settings; }

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }

private:
    std::unique_ptr<const BrickWallSettings> m_settings;
};

template <class T> class BrickWallRenderPipeline : public StagedRenderPipeline<T, BrickWallRenderStage> {
public:
    explicit BrickWallRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, BrickWallRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
