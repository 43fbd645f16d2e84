#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/lightning/LightningRenderStageTask.h"

namespace lustrane {

// A stage that makes the render's settings and bolt once per render, on the
// driving thread, before any of its tasks runs.
template <class T, class Stage> class BoltFirstStage : public Stage {
public:
    using Stage::Stage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.parameters)
            lightningBolt(context);
        return Stage::createTasks(count, context);
    }
};

// Blurs the bolt's glow, then draws the bolt.
template <class T>
using LightningGlowStage =
    BoltFirstStage<T, SettingsSetupRenderStage<T, LightningGlowTask<T>, LightningSettings>>;
template <class T>
using LightningRenderStage =
    BoltFirstStage<T, SettingsRenderStage<T, LightningRenderStageTask<T>, LightningSettings>>;

template <class T>
class LightningRenderPipeline : public StagedRenderPipeline<T, LightningGlowStage, LightningRenderStage> {
public:
    explicit LightningRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, LightningGlowStage, LightningRenderStage>(filter,
                                                                            TileMemory{100, 0.5f, 0}) {}
};

} // namespace lustrane
