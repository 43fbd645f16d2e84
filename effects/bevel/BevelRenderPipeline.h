#pragma once

#include "effects/bevel/BevelRenderStageTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"

namespace lustrane {

template <class T> class BevelRenderStage : public EffectRenderStage<T, BevelRenderStageTask<T>> {
public:
    using EffectRenderStage<T, BevelRenderStageTask<T>>::EffectRenderStage;
};

// Smaller tiles than most effects: every task keeps two float maps over its
// part grown by the bevel width.
template <class T> class BevelRenderPipeline : public StagedRenderPipeline<T, BevelRenderStage> {
public:
    explicit BevelRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, BevelRenderStage>(filter, TileMemory{150, 0.3f, 0}) {}
    BevelRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, BevelRenderStage>(filter, memory) {}
};

} // namespace lustrane
