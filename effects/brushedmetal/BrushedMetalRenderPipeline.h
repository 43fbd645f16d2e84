#pragma once

#include "effects/brushedmetal/BrushedMetalRenderStageTask.h"
#include "effects/brushedmetal/BrushedMetalSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

// The hand-brushed ring patch, made once a render in a task of its own, so that a large brush's
// patch shows progress and stops when asked. Its share of a tile's progress ends once it is made.
template <class T>
class BrushedMetalSetupRenderStage
    : public SettingsSetupRenderStage<T, BrushedMetalSetupRenderStageTask<T>, BrushedMetalRender<T>> {
public:
    using SettingsSetupRenderStage<T, BrushedMetalSetupRenderStageTask<T>,
                                   BrushedMetalRender<T>>::SettingsSetupRenderStage;

    double progressWeight(const RenderContext<T>& context) override {
        const BrushedMetalRing<T>* ring = context.renderSlots->template find<BrushedMetalRing<T>>();
        return ring && ring->built ? 0.0 : 0.5;
    }
};

template <class T>
class BrushedMetalRenderStage
    : public SettingsRenderStage<T, BrushedMetalRenderStageTask<T>, BrushedMetalRender<T>> {
public:
    using SettingsRenderStage<T, BrushedMetalRenderStageTask<T>, BrushedMetalRender<T>>::SettingsRenderStage;
};

template <class T>
class BrushedMetalRenderPipeline
    : public StagedRenderPipeline<T, BrushedMetalSetupRenderStage, BrushedMetalRenderStage> {
public:
    using Staged = StagedRenderPipeline<T, BrushedMetalSetupRenderStage, BrushedMetalRenderStage>;

    explicit BrushedMetalRenderPipeline(Filter* filter) : Staged(filter, TileMemory{100, 0.3f, 0}) {}
    BrushedMetalRenderPipeline(Filter* filter, const TileMemory& memory) : Staged(filter, memory) {}
};

} // namespace lustrane
