#pragma once

#include "effects/brickwall/BrickWallRenderStageTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"

namespace lustrane {

template <class T> class BrickWallRenderStage : public EffectRenderStage<T, BrickWallRenderStageTask<T>> {
public:
    using EffectRenderStage<T, BrickWallRenderStageTask<T>>::EffectRenderStage;
};

template <class T> class BrickWallRenderPipeline : public StagedRenderPipeline<T, BrickWallRenderStage> {
public:
    explicit BrickWallRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, BrickWallRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
    BrickWallRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, BrickWallRenderStage>(filter, memory) {}
};

} // namespace lustrane
