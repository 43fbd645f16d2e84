#pragma once

#include "effects/drip/DripRenderStageTask.h"
#include "effects/drip/DripShape.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"

#include <memory>

namespace lustrane {

template <class T> class DripRenderStage : public EffectRenderStage<T, DripRenderStageTask<T>> {
public:
    using EffectRenderStage<T, DripRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const DripSettings>(DripShape<T>::readSettings(context));
        return EffectRenderStage<T, DripRenderStageTask<T>>::createTasks(count, context);
    }
    const DripSettings& settings() const { return *m_settings; }

    // The whole shape and the room below it: a tile that cuts through the
    // drips must still see the shape they run from.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        const DripSettings s =
            context.parameters
                ? DripSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale)
                : DripSettings();
        inputRect = Rect::united(outputTile, dripShapeArea(context, s));
    }

private:
    std::unique_ptr<const DripSettings> m_settings;
};

template <class T> using DripSetupStage = SharedDataSetupStage<T, DripShape<T>>;

template <class T>
class DripRenderPipeline : public StagedRenderPipeline<T, DripSetupStage, DripRenderStage> {
public:
    explicit DripRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, DripSetupStage, DripRenderStage>(filter, TileMemory{200, 0.3f, 0}) {}
    DripRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, DripSetupStage, DripRenderStage>(filter, memory) {}
};

} // namespace lustrane
