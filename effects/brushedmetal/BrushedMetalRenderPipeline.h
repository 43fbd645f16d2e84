#pragma once

#include "effects/brushedmetal/BrushedMetalRenderStageTask.h"
#include "effects/brushedmetal/BrushedMetalSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

template <class T>
class BrushedMetalRenderStage
    : public SettingsRenderStage<T, BrushedMetalRenderStageTask<T>, BrushedMetalRender<T>> {
public:
    using SettingsRenderStage<T, BrushedMetalRenderStageTask<T>, BrushedMetalRender<T>>::SettingsRenderStage;
};

template <class T>
class BrushedMetalRenderPipeline : public StagedRenderPipeline<T, BrushedMetalRenderStage> {
public:
    explicit BrushedMetalRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, BrushedMetalRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
    BrushedMetalRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, BrushedMetalRenderStage>(filter, memory) {}
};

} // namespace lustrane
