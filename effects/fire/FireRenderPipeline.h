/*
 * Joins the two stages of a Fire render: the setup stage prepares the settings and the shared
 * flames, and the drawing stage that follows reads them.
 */
#pragma once

#include "effects/fire/FireRenderStageTask.h"
#include "effects/fire/FireSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

template <class T>
using FireSetupRenderStage = SettingsSetupRenderStage<T, FireSetupRenderStageTask<T>, FireSettings>;

template <class T> using FireRenderStage = EffectRenderStage<T, FireRenderStageTask<T>>;

template <class T>
class FireRenderPipeline : public StagedRenderPipeline<T, FireSetupRenderStage, FireRenderStage> {
public:
    // Both stages are handed to the base as templates and take the pipeline's sample type T.
    explicit FireRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, FireSetupRenderStage, FireRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
