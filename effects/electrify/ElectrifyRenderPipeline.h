#pragma once

#include "effects/electrify/ElectrifyRenderStageTask.h"
#include "effects/electrify/ElectrifySettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"
#include "renderkit/raster/BoltGenerator.h"

#include <memory>
#include <mutex>

namespace lustrane {

// The arcs of one render, placed once over the whole shape (SharedDataSetupStage).
template <class T> struct ElectrifyArcSet {
    using Settings = ElectrifySettings;
    static ElectrifySettings readSettings(const RenderContext<T>& context);
    static Rect inputRect(const RenderContext<T>& context, const ElectrifySettings& settings) {
        (void)context;
        (void)settings;
        return Rect();
    }
    // Places them at the first call of the render; later calls return at once.
    void build(const RenderContext<T>& context, const ElectrifySettings& settings, ProgressUpdateSink* sink);
    bool isReady() const { return placed() != nullptr; }
    std::shared_ptr<const BoltGenerator> placed() const;

    mutable std::mutex mutex;
    std::shared_ptr<const BoltGenerator> arcs;
};

template <class T> class ElectrifyRenderStage : public EffectRenderStage<T, ElectrifyRenderStageTask<T>> {
public:
    using EffectRenderStage<T, ElectrifyRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const ElectrifySettings>(ElectrifyArcSet<T>::readSettings(context));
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

template <class T> using ElectrifySetupStage = SharedDataSetupStage<T, ElectrifyArcSet<T>>;

template <class T>
class ElectrifyRenderPipeline : public StagedRenderPipeline<T, ElectrifySetupStage, ElectrifyRenderStage> {
public:
    explicit ElectrifyRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, ElectrifySetupStage, ElectrifyRenderStage>(filter,
                                                                             TileMemory{100, 0.5f, 0}) {}
    ElectrifyRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, ElectrifySetupStage, ElectrifyRenderStage>(filter, memory) {}
};

} // namespace lustrane
