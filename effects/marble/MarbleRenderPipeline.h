/*
 * Chains the two stages of a Marble render. The vein stage comes first because the render stage
 * composites the cracks it leaves in the render's slots.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/marble/MarbleRenderStageTask.h"
#include "effects/marble/MarbleSettings.h"
#include "effects/marble/MarbleVeinStageTask.h"

namespace lustrane {

template <class T> class MarbleVeinStage : public SetupRenderStage<T, MarbleVeinStageTask<T>> {
public:
    using SetupRenderStage<T, MarbleVeinStageTask<T>>::SetupRenderStage;
};

// Names MarbleSettings as the settings type, which its tasks fetch through renderSettings.
template <class T>
class MarbleRenderStage : public SettingsRenderStage<T, MarbleRenderStageTask<T>, MarbleSettings> {
public:
    using SettingsRenderStage<T, MarbleRenderStageTask<T>, MarbleSettings>::SettingsRenderStage;
};

template <class T>
class MarbleRenderPipeline : public StagedRenderPipeline<T, MarbleVeinStage, MarbleRenderStage> {
public:
    // Both stages share this tile memory estimate, passed on to the staged base.
    explicit MarbleRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, MarbleVeinStage, MarbleRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
