/*
 * Joins the smoke render's two stages: the set-up task fills the render's SmokePlumes slot, and
 * the drawing tasks then read it. The set-up stage comes first in the pipeline, because drawing
 * tasks draw no smoke until that slot is ready.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/smoke/SmokeRenderStageTask.h"
#include "effects/smoke/SmokeSettings.h"

namespace lustrane {

template <class T>
using SmokeSetupRenderStage = SettingsSetupRenderStage<T, SmokeSetupRenderStageTask<T>, SmokeSettings>;

template <class T> using SmokeRenderStage = EffectRenderStage<T, SmokeRenderStageTask<T>>;

template <class T>
class SmokeRenderPipeline : public StagedRenderPipeline<T, SmokeSetupRenderStage, SmokeRenderStage> {
public:
    explicit SmokeRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, SmokeSetupRenderStage, SmokeRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
