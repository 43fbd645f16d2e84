#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/lightning/LightningRenderStageTask.h"

namespace lustrane {

template <class T>
class LightningRenderStage : public SettingsRenderStage<T, LightningRenderStageTask<T>, LightningSettings> {
    using Base = SettingsRenderStage<T, LightningRenderStageTask<T>, LightningSettings>;

public:
    using Base::SettingsRenderStage;

    // The settings and the bolt, once per render, on the driving thread, before any task runs.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.parameters)
            lightningBolt(context);
        return Base::createTasks(count, context);
    }
};

template <class T>
class LightningGlowStage : public SettingsSetupRenderStage<T, LightningGlowTask<T>, LightningSettings> {
    using Base = SettingsSetupRenderStage<T, LightningGlowTask<T>, LightningSettings>;

public:
    using Base::SettingsSetupRenderStage;

    // The bolt on the driving thread, before its task blurs the bolt's glow.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.parameters)
            lightningBolt(context);
        return Base::createTasks(count, context);
    }
};

template <class T>
class LightningRenderPipeline : public StagedRenderPipeline<T, LightningGlowStage, LightningRenderStage> {
public:
    explicit LightningRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, LightningGlowStage, LightningRenderStage>(filter,
                                                                            TileMemory{100, 0.5f, 0}) {}
};

} // namespace lustrane
