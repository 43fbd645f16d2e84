/*
 * Joins the rust effect's two stages into one pipeline: a setup stage builds the layers for the
 * whole selection, then a render stage lays them over each tile. Setup has to come first, because
 * the tile tasks look the layers up in a render slot and draw nothing if they find none.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/rust/RustRenderStageTask.h"
#include "effects/rust/RustSettings.h"

namespace lustrane {

// The rust of the whole selection, made once per render.
template <class T>
class RustSetupRenderStage : public SettingsSetupRenderStage<T, RustSetupRenderStageTask<T>, RustSettings> {
public:
    using SettingsSetupRenderStage<T, RustSetupRenderStageTask<T>, RustSettings>::SettingsSetupRenderStage;
};

template <class T> class RustRenderStage : public EffectRenderStage<T, RustRenderStageTask<T>> {
public:
    using EffectRenderStage<T, RustRenderStageTask<T>>::EffectRenderStage;
};

template <class T>
class RustRenderPipeline : public StagedRenderPipeline<T, RustSetupRenderStage, RustRenderStage> {
public:
    explicit RustRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, RustSetupRenderStage, RustRenderStage>(filter, TileMemory{100, 0.3f}) {}
};

} // namespace lustrane
