#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/reptileskin/ReptileSkinRenderStageTask.h"
#include "effects/reptileskin/ReptileSkinSettings.h"

#include <memory>

namespace lustrane {

// The render's noise, made once before its first tile.
template <class T>
class ReptileSkinSetupRenderStage : public SetupRenderStage<T, ReptileSkinSetupRenderStageTask<T>> {
public:
    using SetupRenderStage<T, ReptileSkinSetupRenderStageTask<T>>::SetupRenderStage;
};

template <class T> class ReptileSkinRenderStage : public EffectRenderStage<T, ReptileSkinRenderStageTask<T>> {
public:
    using EffectRenderStage<T, ReptileSkinRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const ReptileSkinSettings>(ReptileSkinSettings::read(
                *context.parameters, context.wholeImageBounds, context.inverseScale));
        return EffectRenderStage<T, ReptileSkinRenderStageTask<T>>::createTasks(count, context);
    }
    const ReptileSkinSettings& settings() const { return *m_settings; }

    // Every cell that reaches the output, whole: its colour is the average under all of it.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize&, Rect& inputRect) override {
        const ReptileSkinSettings s =
            ReptileSkinSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale);
        if (s.seamless) {
            inputRect = scaledMaskRect;
            return;
        }
        const IntSize reach = s.cellReach();
        inputRect = outputTile.inflatedXY(reach.width, reach.height);
    }

private:
    std::unique_ptr<const ReptileSkinSettings> m_settings;
};

template <class T>
class ReptileSkinRenderPipeline
    : public StagedRenderPipeline<T, ReptileSkinSetupRenderStage, ReptileSkinRenderStage> {
public:
    explicit ReptileSkinRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, ReptileSkinSetupRenderStage, ReptileSkinRenderStage>(
              filter, TileMemory{450, 0.5f}) {}
};

} // namespace lustrane
