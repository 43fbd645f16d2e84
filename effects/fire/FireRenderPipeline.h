#pragma once

#include "effects/fire/FireRenderStageTask.h"
#include "effects/fire/FireSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

template <class T> class FireSetupRenderStage : public SetupRenderStage<T, FireSetupRenderStageTask<T>> {
public:
    using SetupRenderStage<T, FireSetupRenderStageTask<T>>::SetupRenderStage;

    // The settings are read here, on the driving thread, before any task runs.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.parameters)
            renderSettings<FireSettings>(context);
        return SetupRenderStage<T, FireSetupRenderStageTask<T>>::createTasks(count, context);
    }
};

template <class T> using FireRenderStage = EffectRenderStage<T, FireRenderStageTask<T>>;

template <class T>
class FireRenderPipeline : public StagedRenderPipeline<T, FireSetupRenderStage, FireRenderStage> {
public:
    explicit FireRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, FireSetupRenderStage, FireRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
