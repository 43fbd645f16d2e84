/*
 * Joins the settings, the stage and the task of the Clouds render by naming them as template
 * arguments; the staging itself comes from the base classes.
 */
#pragma once

#include "effects/clouds/CloudsRenderStageTask.h"
#include "effects/clouds/CloudsSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

template <class T>
class CloudsRenderStage : public SettingsRenderStage<T, CloudsRenderStageTask<T>, CloudsSettings> {
public:
    using SettingsRenderStage<T, CloudsRenderStageTask<T>, CloudsSettings>::SettingsRenderStage;
};

template <class T> class CloudsRenderPipeline : public StagedRenderPipeline<T, CloudsRenderStage> {
public:
    explicit CloudsRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, CloudsRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
    // For a caller that brings its own tile memory figures instead of the defaults above.
    CloudsRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, CloudsRenderStage>(filter, memory) {}
};

} // namespace lustrane
