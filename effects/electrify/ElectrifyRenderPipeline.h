#pragma once

#include "effects/electrify/ElectrifyRenderStageTask.h"
#include "effects/electrify/ElectrifySettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "renderkit/raster/BoltGenerator.h"

#include <memory>

namespace lustrane {

template <class T> class ElectrifyRenderStage : public EffectRenderStage<T, ElectrifyRenderStageTask<T>> {
public:
    using EffectRenderStage<T, ElectrifyRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const ElectrifySettings>(
                ElectrifySettings::read(*context.parameters, context.wholeImageBounds));
        return EffectRenderStage<T, ElectrifyRenderStageTask<T>>::createTasks(count, context);
    }
    const ElectrifySettings& settings() const { return *m_settings; }

    // The glow blurs the selection's edge from beyond the tile.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        const ElectrifySettings s =
            context.parameters ? ElectrifySettings::read(*context.parameters, context.wholeImageBounds)
                               : ElectrifySettings();
        inputRect = outputTile.inflated(BoltGenerator::blurMarginFor(s.glowRadius));
    }

private:
    std::unique_ptr<const ElectrifySettings> m_settings;
};

template <class T> class ElectrifyRenderPipeline : public StagedRenderPipeline<T, ElectrifyRenderStage> {
public:
    explicit ElectrifyRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, ElectrifyRenderStage>(filter, TileMemory{100, 0.5f, 0}) {}
    ElectrifyRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, ElectrifyRenderStage>(filter, memory) {}
};

} // namespace lustrane
