#pragma once

#include "effects/corona/CoronaPasses.h"
#include "effects/corona/CoronaRenderStageTask.h"
#include "effects/corona/CoronaSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"

#include <memory>

namespace lustrane {

template <class T> class CoronaRenderStage : public EffectRenderStage<T, CoronaRenderStageTask<T>> {
public:
    using EffectRenderStage<T, CoronaRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile, on the driving thread: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const CoronaSettings>(CoronaShared<T>::readSettings(context));
        return EffectRenderStage<T, CoronaRenderStageTask<T>>::createTasks(count, context);
    }
    const CoronaSettings& settings() const { return *m_settings; }

private:
    std::unique_ptr<const CoronaSettings> m_settings;
};

template <class T> using CoronaSetupStage = SharedDataSetupStage<T, CoronaShared<T>>;

template <class T>
class CoronaRenderPipeline : public StagedRenderPipeline<T, CoronaSetupStage, CoronaRenderStage> {
public:
    explicit CoronaRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, CoronaSetupStage, CoronaRenderStage>(filter, TileMemory{200, 0.3f, 0}) {}
    CoronaRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, CoronaSetupStage, CoronaRenderStage>(filter, memory) {}
};

} // namespace lustrane
