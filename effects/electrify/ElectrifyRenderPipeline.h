#pragma once

#include "effects/electrify/ElectrifyRenderStageTask.h"
#include "effects/electrify/ElectrifySettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"
#include "renderkit/raster/BoltGenerator.h"

#include <memory>
#include <mutex>

namespace lustrane {

// The arcs of one render, placed once over the whole shape (SharedDataSetupStage).
template <class T> struct ElectrifyArcSet {
    using Settings = ElectrifySettings;
    static Rect inputRect(const RenderContext<T>& context, const ElectrifySettings& settings) {
        (void)context;
        (void)settings;
        return Rect();
    }
    // Places them at the first call of the render; later calls return at once.
    void build(const RenderContext<T>& context, const ElectrifySettings& settings, ProgressUpdateSink* sink);
    bool isReady() const { return placed() != nullptr; }
    std::shared_ptr<const BoltGenerator> placed() const;
    // The arcs' glow over the whole image, or null when each task blurs its own.
    std::shared_ptr<const BoltGlow> sharedGlow() const;

    mutable std::mutex mutex;
    std::shared_ptr<const BoltGenerator> arcs;
    std::shared_ptr<const BoltGlow> glow;
};

template <class T>
class ElectrifyRenderStage : public SettingsRenderStage<T, ElectrifyRenderStageTask<T>, ElectrifySettings> {
public:
    using SettingsRenderStage<T, ElectrifyRenderStageTask<T>, ElectrifySettings>::SettingsRenderStage;

    // The glow blurs the selection's edge from beyond the tile.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        inputRect = outputTile.inflated(
            BoltGenerator::blurMarginFor(renderSettings<ElectrifySettings>(context).glowRadius));
    }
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
