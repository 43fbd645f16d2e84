#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/rust/RustRenderStageTask.h"

namespace lustrane {

// The rust of the whole selection, made once per render.
template <class T> class RustSetupRenderStage : public SetupRenderStage<T, RustSetupRenderStageTask<T>> {
public:
    using SetupRenderStage<T, RustSetupRenderStageTask<T>>::SetupRenderStage;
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
