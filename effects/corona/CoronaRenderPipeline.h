#pragma once

#include "effects/corona/CoronaPasses.h"
#include "effects/corona/CoronaRenderStageTask.h"
#include "effects/corona/CoronaSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"
#include "effects/frame/TileField.h"

#include <memory>

namespace lustrane {

// What the whole render shares (the colour table, noise, selection and, radiating from the
// selection, every part's field), built once with the pool to itself before the first tile.
template <class T> using CoronaSharedSetupStage = SharedDataSetupStage<T, CoronaShared<T>>;

// Radiating from the centre, the field under the tile, made before its parts are laid over.
template <class T> class CoronaSetupStage : public TileFieldSetupStage<T, CoronaCentreField> {
public:
    using TileFieldSetupStage<T, CoronaCentreField>::TileFieldSetupStage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        // Read on the driving thread, before any task of the render runs.
        coronaSettings(context);
        return TileFieldSetupStage<T, CoronaCentreField>::createTasks(count, context);
    }
};

template <class T> class CoronaRenderStage : public EffectRenderStage<T, CoronaRenderStageTask<T>> {
public:
    using EffectRenderStage<T, CoronaRenderStageTask<T>>::EffectRenderStage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        // Read on the driving thread, before any task of the render runs.
        coronaSettings(context);
        return EffectRenderStage<T, CoronaRenderStageTask<T>>::createTasks(count, context);
    }
};

template <class T>
using CoronaStagedPipeline =
    StagedRenderPipeline<T, CoronaSharedSetupStage, CoronaSetupStage, CoronaRenderStage>;

template <class T> class CoronaRenderPipeline : public CoronaStagedPipeline<T> {
public:
    explicit CoronaRenderPipeline(Filter* filter)
        : CoronaStagedPipeline<T>(filter, TileMemory{200, 0.3f, 0}) {}
    CoronaRenderPipeline(Filter* filter, const TileMemory& memory)
        : CoronaStagedPipeline<T>(filter, memory) {}
};

} // namespace lustrane
