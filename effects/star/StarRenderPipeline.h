#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/star/StarRenderStageTask.h"

namespace lustrane {

// The shape, the ramp and the layer preference are the render's settings, made at the first
// tile on the driver's thread.
template <class T>
class StarRenderStage : public SettingsRenderStage<T, StarRenderStageTask<T>, StarRenderData<T>> {
public:
    using SettingsRenderStage<T, StarRenderStageTask<T>, StarRenderData<T>>::SettingsRenderStage;
};

template <class T> class StarRenderPipeline : public StagedRenderPipeline<T, StarRenderStage> {
public:
    explicit StarRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, StarRenderStage>(filter, TileMemory{50, 0.3f}) {}
};

} // namespace lustrane
