#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/glow/GlowRenderData.h"
#include "effects/glow/GlowRenderStageTask.h"

namespace lustrane {

// The settings, the preference, the colour table and the mask are read at
// the render's first createTasks, on the driving thread, before any task runs.

// The distance field, once per render, at the first tile.
template <class T>
class GlowSetupStage : public SettingsSetupRenderStage<T, GlowSetupStageTask<T>, GlowSettings> {
public:
    using SettingsSetupRenderStage<T, GlowSetupStageTask<T>, GlowSettings>::SettingsSetupRenderStage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.output && context.parameters)
            glowRenderData(context);
        return SettingsSetupRenderStage<T, GlowSetupStageTask<T>, GlowSettings>::createTasks(count, context);
    }
};

template <class T> class GlowRenderStage : public EffectRenderStage<T, GlowRenderStageTask<T>> {
public:
    using EffectRenderStage<T, GlowRenderStageTask<T>>::EffectRenderStage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.output && context.parameters)
            glowRenderData(context);
        return EffectRenderStage<T, GlowRenderStageTask<T>>::createTasks(count, context);
    }
};

template <class T>
class GlowRenderPipeline : public StagedRenderPipeline<T, GlowSetupStage, GlowRenderStage> {
public:
    explicit GlowRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, GlowSetupStage, GlowRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
