#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/smoke/SmokeRenderStageTask.h"
#include "effects/smoke/SmokeSettings.h"

namespace lustrane {

template <class T> class SmokeSetupRenderStage : public SetupRenderStage<T, SmokeSetupRenderStageTask<T>> {
public:
    using SetupRenderStage<T, SmokeSetupRenderStageTask<T>>::SetupRenderStage;

    // The settings are read here, on the driving thread, before any task runs.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.parameters)
            renderSettings<SmokeSettings>(context);
        return SetupRenderStage<T, SmokeSetupRenderStageTask<T>>::createTasks(count, context);
    }
};

template <class T> using SmokeRenderStage = EffectRenderStage<T, SmokeRenderStageTask<T>>;

template <class T>
class SmokeRenderPipeline : public StagedRenderPipeline<T, SmokeSetupRenderStage, SmokeRenderStage> {
public:
    explicit SmokeRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, SmokeSetupRenderStage, SmokeRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
